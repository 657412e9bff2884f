/*
 * Loads, saves, copies and swaps the waveforms of oscillators 1 and 2 together with their
 * settings. The file commands run a dialog, do the file work, and only then change the editor or
 * the remembered own file, so an error on the way leaves both as they were. Copy and swap set
 * aside what they would overwrite before they write, and move the sliders along with the fields.
 */
#include "edit/oscillator_commands.h"

#include "desktop/file_commands.h"
#include "dialogs/error_box.h"
#include "dialogs/file_error.h"
#include "dsp/wave_kind.h"
#include "edit/set_control.h"
#include "files/custom_wave.h"
#include "files/twf_file.h"
#include "model/instrument_editor.h"

#include <QScrollBar>

#include <memory>

using namespace tph;

namespace {

// Latin-1 gives every byte a character, so no string is refused; SaveWave turns a caption back
// with toLatin1.
QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The shape settings that travel with a waveform, in their order.
void CopyShape(InstrumentEditor& editor, int to, TInstrumentRec from, int osc)
{
    // The record came in by value, so the writes below cannot change what is still to be read.
    const OscFields s = Osc(from, osc);
    // Turns a control of oscillator 1 into the same control of oscillator `to`.
    auto field = [to](ControlId osc1) { return OfOscillator(osc1, to); };
    editor.Set(field(ControlId::Osc1Param1), s.Param1);
    editor.Set(field(ControlId::Osc1Param2), s.Param2);
    editor.Set(field(ControlId::Osc1Upper), s.Upper);
    editor.Set(field(ControlId::Osc1Lower), s.Lower);
    editor.Set(field(ControlId::Osc1ParabolicMode), s.ParabolicMode);
    editor.Set(field(ControlId::Osc1Reserved), s.Reserved);
    editor.SetText(field(ControlId::Osc1CustomFile), s.CustomFile.str());
}

} // namespace

// The window is the parent and deletes this object; the editor and the own files are held by
// reference and must outlive it.
OscillatorCommands::OscillatorCommands(QWidget& window, OscillatorSliders sliders, InstrumentEditor& editor,
                                       OwnFiles& own, std::function<void(int)> draw)
    : QObject(&window), window_(window), sliders_(sliders), editor_(editor), own_(own), draw_(std::move(draw))
{
}

void OscillatorCommands::DrawBoth()
{
    draw_(1);
    draw_(2);
}

void OscillatorCommands::ChooseCustom(int osc)
{
    if (CustomOpenDialog.Execute(&window_)) {
        const std::string& name = CustomOpenDialog.FileName;
        // The name decides, not the chosen filter, and capitals count: "lead.TWF" is read as a
        // waveform file, "lead.twf" as 16-bit data.
        if (name.find(".TWF") != std::string::npos) {
            // Opened under the name as the record keeps it, so that what
            // loads now is what the instrument finds again. A refused file
            // raises before anything changes.
            const std::string stored = name.substr(0, 128);
            std::string caption;
            // A working copy for the loader to fill; the oscillator gets it from SetCustomWave,
            // once the load has succeeded.
            WaveTable table = editor_.Table(osc);
            OnFile(stored, [&] { LoadTWFWave(stored, caption, table); });
            editor_.SetCustomWave(osc, stored, table, Q(caption));
        } else {
            // Read here, strictly, rather than by the build, so that a file
            // that cannot serve is reported and changes nothing.
            const std::string stored = name.substr(0, 128);
            WaveTable table = editor_.Table(osc);
            OnFile(stored, [&] { ReadCustomWave(table, stored); });
            editor_.SetCustomWave(osc, stored, table, QString::fromLatin1(LabelCaption(wkCustom)));
        }
    }
    DrawBoth();
}

void OscillatorCommands::SaveWave(int osc)
{
    if (WaveSaveDialog.Execute(&window_)) {
        const bool twf = WaveSaveDialog.FilterIndex != 2;
        // A reference, so an extension added below stays in the dialog's own FileName.
        std::string& name = WaveSaveDialog.FileName;
        // With the first filter "bass" becomes "bass.TWF". A name that has a dot is left alone, so
        // "bass.v2" is refused by the check below.
        if (name.find('.') == std::string::npos)
            name += twf ? ".TWF" : ".RAW";
        // "Custom..." reads a name without ".TWF" as 16-bit data, which
        // would turn this file into noise when loaded back.
        if (twf && name.find(".TWF") == std::string::npos)
            throw WaveFileError("The name of a Tessaphon waveform file must contain \".TWF\" in capitals");
        if (MayReplace(&window_, name, own_.Wave, own_.Instrument)) {
            if (twf)
                OnFile(name, [&] { SaveTWFWave(name, editor_.Table(osc), editor_.Caption(osc).toLatin1().toStdString()); });
            else
                OnFile(name, [&] { SaveRawWave(name, editor_.Table(osc)); });
            // Noted after the write has gone through, so a failed save keeps the earlier own file.
            own_.Wave = OwnFileOf(name);
        }
    }
    DrawBoth();
}

void OscillatorCommands::CopyOscillator(int from, int to)
{
    // A copy of the whole record, because the calls below change the editor's own while fields are
    // still being read.
    TInstrumentRec source = editor_.Instrument();
    const OscFields s = Osc(source, from);
    editor_.Set(OfOscillator(ControlId::Osc1Freq, to), s.Freq);
    // The position comes straight from the other slider, with no mapping from the value in
    // between.
    SetPosition(FreqSB(to), FreqSB(from)->value());
    editor_.Set(OfOscillator(ControlId::Osc1Ampl, to), s.Ampl);
    SetPosition(AmplSB(to), AmplSB(from)->value());
    editor_.Set(OfOscillator(ControlId::Osc1Kind, to), s.Kind);
    editor_.SetCaption(to, editor_.Caption(from));
    // The table itself is handed over, not just the settings it came from, so a custom waveform
    // comes along too.
    editor_.SetTable(to, editor_.Table(from));
    draw_(to);
    CopyShape(editor_, to, source, from);
}

void OscillatorCommands::Copy1to2Click()
{
    editor_.NameStep("Copy Oscillator 1 to 2");
    CopyOscillator(1, 2);
}

void OscillatorCommands::Copy2to1Click()
{
    editor_.NameStep("Copy Oscillator 2 to 1");
    CopyOscillator(2, 1);
}

void OscillatorCommands::SwapOscilClick()
{
    editor_.NameStep("Swap Oscillators");
    // Oscillator 1 is set aside whole, as the copy below overwrites it. With frequencies 100 and
    // 200, the copy makes both 200, and the kept record then gives 100 to oscillator 2.
    const auto table = std::make_unique<WaveTable>(editor_.Table(1));
    const TInstrumentRec kept = editor_.Instrument();
    const int freqPos = FreqSB(1)->value();
    const int amplPos = AmplSB(1)->value();
    const QString caption = editor_.Caption(1);

    CopyOscillator(2, 1);

    // The same steps as CopyOscillator, but from the kept values: CopyOscillator(1, 2) would read
    // oscillator 1, which by now holds the settings of oscillator 2.
    editor_.Set(ControlId::Osc2Freq, kept.Osc1Freq);
    SetPosition(FreqSB(2), freqPos);
    editor_.Set(ControlId::Osc2Ampl, kept.Osc1Ampl);
    SetPosition(AmplSB(2), amplPos);
    editor_.Set(ControlId::Osc2Kind, kept.Osc1Kind);
    editor_.SetCaption(2, caption);
    editor_.SetTable(2, *table);
    draw_(2);
    CopyShape(editor_, 2, kept, 1);
}

// Oscillators count from 1 and the arrays from 0, so osc must be 1 or 2; it is not checked.
QScrollBar* OscillatorCommands::FreqSB(int osc) const { return sliders_.Freq[osc - 1]; }
QScrollBar* OscillatorCommands::AmplSB(int osc) const { return sliders_.Ampl[osc - 1]; }
