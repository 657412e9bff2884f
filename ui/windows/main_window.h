// The main window: the layout of every parameter control of the instrument
// and the displays, wired to the parts that do the work (the file and
// oscillator commands, the menus, the preview).
#pragma once

#include "audio/media_player.h"
#include "edit/program.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>

namespace Ui {
class MainWindow;
}

class ControlBinding;
class FileCommands;
class OscillatorCommands;
struct OwnFiles;
class EditMenu;
class ExportOptionsWindow;
class CurrentFile;
class ViewMenu;
class RecentFiles;
class SamplePreview;
class WaveBox;


class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The instrument file the window holds, and whether it is saved.
    const CurrentFile& Current() const { return *current_; }
    ViewMenu* Views() const { return viewMenu_; }
    // Builds the window from its design and runs FormCreate.
    explicit MainWindow(Program& prog, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The design's inside, below the menu bar.
    static QSize CentralSize() { return {592, 519}; }

    Program& prog() { return prog_; }
    Ui::MainWindow* form() const { return ui_.get(); }
    MediaPlayer* MediaPlayer1() const;
    WaveBox* PaintBox1() const;
    WaveBox* PaintBox2() const;
    // Undo, redo, randomise and mutate.
    EditMenu* Edit() const { return editMenu_; }

    // The File menu's and the oscillators' commands, with their dialogs.
    FileCommands& Files() const { return *files_; }
    OscillatorCommands& Oscillators() const { return *oscillators_; }

    // Start-up and lifecycle.
    void FormCreate();
    void ReadConfig();
    void TessaphonOnActivate();
    void Exit1Click();

    // The record and the controls.
    void SetDefaultInstrument();
    void ApplyInstrument();
    // Sets the sliders, check boxes and factor boxes from the record (the
    // last two steps of ApplyInstrument).
    void ApplyControls();
    void ResetSynth1Click();
    void OpenInstrumentClick();
    // What "&Open Instrument..." does with a confirmed name; also for a name
    // from the command line, the recent list or a drop.
    void OpenInstrumentFile(const std::string& name);
    // The Export Options dialog, made when first needed.
    ExportOptionsWindow& ExportOptions();

    // Waveforms.
    void DrawWave1();
    void DrawWave2();
    // A waveform from the oscillator's menu.
    void ChooseWave(int osc, std::uint8_t kind);

    // The preview player's buttons.
    SamplePreview& Preview() const { return *preview_; }

signals:
    // The main window has closed: the program ends.
    void Closed();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    // Connects every control of the record to the editor.
    void Bind();
    void ShowCaptions();
    // The state replaced from elsewhere (undo, a kept session): the controls
    // and displays show it.
    void ShowReplaced();
    const tph::TInstrumentRec& rec() const { return editor_.Instrument(); }
    void DrawWave(int osc);

    // The desktop's additions: the recent list, dropped files, the sample's
    // drag handle.
    void ConnectDesktop();

    Program& prog_;
    InstrumentEditor& editor_;
    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<OwnFiles> own_;
    ControlBinding* binding_ = nullptr;
    SamplePreview* preview_ = nullptr;
    RecentFiles* recent_ = nullptr;
    CurrentFile* current_ = nullptr;
    FileCommands* files_ = nullptr;
    OscillatorCommands* oscillators_ = nullptr;
    ViewMenu* viewMenu_ = nullptr;
    EditMenu* editMenu_ = nullptr;
};
