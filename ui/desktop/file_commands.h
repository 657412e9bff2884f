// The File menu's commands on instrument and sample files: the dialogs,
// the open instrument file, and the files written last (saving onto them
// again asks nothing).
#pragma once

#include "dialogs/file_dialog.h"
#include "dialogs/instrument_open.h"
#include "dialogs/replace_question.h"
#include "dialogs/sample_save.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CurrentFile;
class ExportOptionsWindow;
class InstrumentEditor;
class QWidget;
class RecentFiles;
class VariationsExport;
struct Program;

// The files the window wrote or opened last, shared by its file commands.
struct OwnFiles {
    std::optional<OwnFile> Instrument;
    std::optional<OwnFile> Sample;
    std::optional<OwnFile> Wave;
};

class FileCommands : public QObject {
    Q_OBJECT
public:
    // `shown` makes the window show a record just read (controls, waves);
    // `redraw` draws both displays again, as every command ends.
    FileCommands(QWidget& window, Program& prog, RecentFiles& recent, CurrentFile& current, OwnFiles& own,
                 std::function<void()> shown, std::function<void()> redraw);
    ~FileCommands() override;

    FileDialog InstrumentOpen{false, InstrumentFilters()};
    FileDialog InstrumentSave{true, {"Tessaphon 1.0 Instrument (*.TPH)"}};
    FileDialog RAWSave{true, SampleFilters()};

    void OpenInstrumentClick();
    // What "&Open Instrument..." does with a confirmed name; also for a name
    // from the command line, the recent list or a drop.
    void OpenInstrumentFile(const std::string& name);
    void SaveInstrumentClick();
    // Writes the open instrument file in place; asks for a name when there is none.
    void SaveClick();
    // Before the window closes with unsaved changes: true when they are saved.
    bool SaveBeforeClosing();
    void SaveSampleClick();
    // The Export Options dialog, made when first needed.
    ExportOptionsWindow& ExportOptions();
    void ExportVariationsClick();
    // File > Export Variations, with the name it last wrote.
    VariationsExport& Variations();

private:
    void SaveInstrumentTo(const std::string& name);

    QWidget& window_;
    Program& prog_;
    RecentFiles& recent_;
    CurrentFile& current_;
    OwnFiles& own_;
    std::function<void()> shown_;
    std::function<void()> redraw_;
    ExportOptionsWindow* exportOptions_ = nullptr; // the window owns it
    std::unique_ptr<VariationsExport> variations_;
};
