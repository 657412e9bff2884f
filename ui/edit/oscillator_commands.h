// The oscillators' commands: a custom waveform from a file, the waveform
// saved to one, and the copy and swap of whole oscillators.
#pragma once

#include "dialogs/file_dialog.h"

#include <QObject>

#include <functional>

class InstrumentEditor;
class QScrollBar;
class QWidget;
struct OwnFiles;

// An oscillator's frequency and amplitude sliders, which copy and swap
// move along with the values.
struct OscillatorSliders {
    QScrollBar* Freq[2];
    QScrollBar* Ampl[2];
};

class OscillatorCommands : public QObject {
    Q_OBJECT
public:
    // `draw(osc)` draws an oscillator's display again.
    OscillatorCommands(QWidget& window, OscillatorSliders sliders, InstrumentEditor& editor, OwnFiles& own,
                       std::function<void(int)> draw);

    FileDialog CustomOpenDialog{false, {"16 Bit Signed RAW Data (*.RAW)", "Tessaphon RAW Waveform (*.TWF)"}};
    FileDialog WaveSaveDialog{true, {"Tessaphon RAW Waveform (*.TWF)", "16 Bit Signed RAW Data (*.RAW)"}};

    void ChooseCustom(int osc);
    // "Save &WaveForm...": the oscillator's current table as .TWF or 16-bit RAW.
    void SaveWave(int osc);
    void Copy1to2Click();
    void Copy2to1Click();
    void SwapOscilClick();

private:
    void CopyOscillator(int from, int to);
    void DrawBoth();
    QScrollBar* FreqSB(int osc) const;
    QScrollBar* AmplSB(int osc) const;

    QWidget& window_;
    OscillatorSliders sliders_;
    InstrumentEditor& editor_;
    OwnFiles& own_;
    std::function<void(int)> draw_;
};
