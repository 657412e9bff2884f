// The main window: every parameter control of the instrument, the waveform
// menus, the oscillator copy and swap, the file commands and the displays.
#pragma once

#include "dialogs/file_dialog.h"
#include "audio/media_player.h"
#include "edit/program.h"
#include "dialogs/replace_question.h"
#include "dialogs/sample_save.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class MainWindow;
}

class ControlBinding;
class EditMenu;
class QCheckBox;
class QLabel;
class ExportOptionsWindow;
class QLineEdit;
class QScrollBar;
class CurrentFile;
class ViewMenu;
class RecentFiles;
class SamplePreview;
class VariationsExport;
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

    FileDialog InstrumentOpen{false, {"Tessaphon 1.0 Instrument (*.TPH)", "All files (*)"}};
    FileDialog InstrumentSave{true, {"Tessaphon 1.0 Instrument (*.TPH)"}};
    FileDialog RAWSave{true, SampleFilters()};
    FileDialog CustomOpenDialog{false, {"16 Bit Signed RAW Data (*.RAW)", "Tessaphon RAW Waveform (*.TWF)"}};
    FileDialog WaveSaveDialog{true, {"Tessaphon RAW Waveform (*.TWF)", "16 Bit Signed RAW Data (*.RAW)"}};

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
    void SaveInstrumentClick();
    // Writes the open instrument file in place; asks for a name when there is none.
    void SaveClick();
    void SaveSampleClick();
    void ExportOptions1Click();
    void ExportVariationsClick();
    // File > Export Variations, with the name it last wrote.
    VariationsExport& Variations();
    // The Export Options dialog, made when first needed.
    ExportOptionsWindow& ExportOptions();

    // Waveforms.
    void DrawWave1();
    void DrawWave2();
    // A waveform from the oscillator's menu.
    void ChooseWave(int osc, std::uint8_t kind);
    void Osc1CustomClick();
    void Osc2CustomClick();
    // "Save &WaveForm...": the oscillator's current table as .TWF or 16-bit RAW.
    void Osc1SaveWaveformClick();
    void Osc2SaveWaveformClick();

    void Copy1to2Click();
    void Copy2to1Click();
    void SwapOscilClick();

    // The other windows.
    void Osc1OptionsClick();
    void Osc2OptionsClick();
    void InstrumentSampleSettings1Click();
    void AboutTessaphon1Click();
    void ContributorsClick();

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
    void SaveInstrumentTo(const std::string& name);
    bool SaveBeforeClosing();
    void Connect();
    // Connects every control of the record to the editor.
    void Bind();
    void ApplyDesignFonts();
    void ChooseCustom(int osc);
    void SaveWave(int osc);
    void CopyOscillator(int from, int to);
    void ShowCaptions();
    // The state replaced from elsewhere (undo, a kept session): the controls
    // and displays show it.
    void ShowReplaced();
    const tph::TInstrumentRec& rec() const { return editor_.Instrument(); }
    void DrawWave(int osc);
    void RefreshSampleSettings();

    QScrollBar* FreqSB(int osc) const;
    QScrollBar* AmplSB(int osc) const;

    // The desktop's additions: the recent list, dropped files, the sample's
    // drag handle.
    void ConnectDesktop();

    Program& prog_;
    InstrumentEditor& editor_;
    ControlBinding* binding_ = nullptr;
    SamplePreview* preview_ = nullptr;
    std::unique_ptr<Ui::MainWindow> ui_;
    std::unique_ptr<ExportOptionsWindow> exportOptions_;
    RecentFiles* recent_ = nullptr;
    CurrentFile* current_ = nullptr;
    ViewMenu* viewMenu_ = nullptr;
    EditMenu* editMenu_ = nullptr;
    // The instrument file opened or saved last, and the sample and waveform
    // files written last: saving onto them again asks nothing.
    std::optional<OwnFile> instrumentFile_;
    std::optional<OwnFile> sampleFile_;
    std::optional<OwnFile> waveFile_;
    std::unique_ptr<VariationsExport> variations_;
};
