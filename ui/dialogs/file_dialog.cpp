/*
 * Execute packs the last confirmed name and filter into a request, hands it to the installed
 * runner or else to RunQtFileDialog, and stores the answer for next time.
 */
#include "dialogs/file_dialog.h"

#include "dialogs/error_box.h"

#include <QFile>
#include <QFileDialog>

#include <utility>

namespace {
FileDialogRunner& Runner()
{
    static FileDialogRunner runner;
    return runner;
}
} // namespace

FileDialogRunner SetFileDialogRunner(FileDialogRunner runner)
{
    // Returning the old runner lets a test put it back; an empty one brings the Qt dialog back.
    return std::exchange(Runner(), std::move(runner));
}

std::optional<FileDialogChoice> RunQtFileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Typed names need not exist (opening one then reports the missing
    // file), and saving replaces a file without asking.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(request.filters);
    // Filters count from 1 but the list from 0, so index 2 selects filters[1]. An index out of
    // range leaves the dialog's own selection.
    if (request.filterIndex >= 1 && request.filterIndex <= request.filters.size())
        dialog.selectNameFilter(request.filters[request.filterIndex - 1]);
    if (!request.fileName.empty())
        dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
    ModalLoop loop;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    FileDialogChoice choice;
    choice.fileName = QFile::encodeName(files.front()).toStdString();
    // indexOf gives -1 for a filter that is not in the list, which becomes 0 here and is then
    // raised to 1.
    choice.filterIndex = static_cast<int>(request.filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.filterIndex < 1)
        choice.filterIndex = 1;
    return choice;
}

bool FileDialog::Execute(QWidget* parent)
{
    // The values are matched by position, so they must follow the field order of
    // FileDialogRequest.
    FileDialogRequest request{save_, filters_, FileName, FilterIndex};
    std::optional<FileDialogChoice> choice =
        Runner() ? Runner()(parent, request) : RunQtFileDialog(parent, request);
    if (!choice)
        return false;
    FileName = choice->fileName;
    FilterIndex = choice->filterIndex;
    return true;
}
