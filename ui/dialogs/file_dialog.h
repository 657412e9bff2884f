// The open and save file dialogs of the main window, which offer the name and
// filter last confirmed in them again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

class QWidget;

struct FileDialogRequest {
    bool save = false;
    QStringList filters; // "Name (*.EXT)"
    std::string fileName;  // the name last confirmed, offered again
    int filterIndex = 1;   // 1-based, the filter last confirmed
};

struct FileDialogChoice {
    std::string fileName; // full path, in the file system's encoding
    int filterIndex = 1;
};

// What runs a dialog: returns the user's choice, or nothing when cancelled.
// Tests install their own to answer without a window.
using FileDialogRunner = std::function<std::optional<FileDialogChoice>(QWidget* parent, const FileDialogRequest&)>;
FileDialogRunner SetFileDialogRunner(FileDialogRunner runner);

// The toolkit's own dialog (not the desktop's), so that listing is the same
// everywhere: patterns match names in any case, so *.TPH lists bell.tph too.
std::optional<FileDialogChoice> RunQtFileDialog(QWidget* parent, const FileDialogRequest& request);

class FileDialog {
public:
    FileDialog(bool save, QStringList filters) : save_(save), filters_(std::move(filters)) {}

    // Runs the dialog; on confirmation FileName and FilterIndex hold the
    // choice and true is returned, on cancel nothing changes.
    bool Execute(QWidget* parent);

    std::string FileName;
    int FilterIndex = 1;
    const QStringList& Filters() const { return filters_; }

private:
    bool save_;
    QStringList filters_;
};
