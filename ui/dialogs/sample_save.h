// What a sample file dialog's choice names: the container of the typed
// extension, else of the chosen filter; a name without a dot gets the
// container's extension.
#pragma once

#include "dialogs/file_dialog.h"
#include "formats/containers/container_table.h"

#include <QStringList>

// The save dialogs' filters, one per container, in the table's order.
QStringList SampleFilters();

const tph::ContainerFacts& ChosenContainer(FileDialog& dialog);
