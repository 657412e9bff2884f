/*
 * Offers one filter for each container in table order and, after the dialog has run, turns its
 * choice back into a container; the filter number finds the right one because both follow that
 * order.
 */
#include "dialogs/sample_save.h"

#include <optional>

using namespace tph;

QStringList SampleFilters()
{
    QStringList filters;
    for (const ContainerFacts& c : Containers())
        filters << QString::fromStdString(DialogFilter(c));
    return filters;
}

const ContainerFacts& ChosenContainer(FileDialog& dialog)
{
    const auto containers = Containers();
    // FilterIndex counts from 1, and a number outside the list falls back to the first container.
    // With 3 containers, 3 picks element 2, while 0 and 4 pick element 0.
    const int index =
        dialog.FilterIndex >= 1 && dialog.FilterIndex <= static_cast<int>(containers.size()) ? dialog.FilterIndex : 1;
    // A typed extension that names a container wins over the filter.
    const std::optional<SampleContainer> typed = ContainerOfFileName(dialog.FileName);
    const ContainerFacts& container = typed ? FactsOf(*typed) : containers[static_cast<std::size_t>(index - 1)];
    if (dialog.FileName.find('.') == std::string::npos)
        dialog.FileName += DialogExtension(container);
    return container;
}
