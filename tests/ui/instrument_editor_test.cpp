// The editor tells the windows when an action changed the instrument: once
// per action, whichever way the action changed it, with the step's name.

#include "core/instrument.h"
#include "files/instrument_file.h"
#include "model/instrument_editor.h"
#include "dsp/real48.h"
#include "windows/main_window.h"
#include "ui_main_window.h"
#include "window_fixture.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace tph;

namespace {

// Records each Changed signal of the program's editor in seen, as the two states and the step name
// it carried. The tests then work the main window's widgets through u, or call the editor
// directly, and compare the notices with states taken by CaptureState. SetUp connects after
// StartMainWindow, so notices sent during start-up are not in seen.
class Editor : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        StartMainWindow();
        QObject::connect(&prog.Editor, &InstrumentEditor::Changed,
                         [this](const InstrumentState& before, const InstrumentState& after, const std::string& step) {
                             seen.push_back({before, after, step});
                         });
    }

    struct Seen {
        InstrumentState before, after;
        std::string step;
    };
    std::vector<Seen> seen;
};

TEST_F(Editor, StartsFromTheStateAfterStartUp)
{
    EXPECT_TRUE(SameState(prog.Editor.Told(), CaptureState(prog)));
    EXPECT_TRUE(seen.empty());
}

TEST_F(Editor, OneNoticePerActionWithTheStatesAround)
{
    struct Case {
        const char* what;
        std::function<void(Ui::MainWindow*)> act;
        const char* step; // nullptr: nothing changes
    };
    // The cases share one window and run in this order. The second Square1 case changes nothing
    // because the first has already set that waveform, and the reset has earlier edits to undo.
    // The slider step needs a start below the maximum, or the added 1 would be clamped away.
    const std::vector<Case> cases = {
        {"slider step", [](Ui::MainWindow* u) { u->O1AmplSB->setValue(u->O1AmplSB->value() + 1); },
         "Oscillator 1 Amplitude"},
        {"slider set to where it is", [](Ui::MainWindow* u) { u->O1AmplSB->setValue(u->O1AmplSB->value()); }, nullptr},
        {"check box", [](Ui::MainWindow* u) { u->PPCBox->toggle(); }, "Pinch/Punch"},
        {"waveform from the menu: the table changes", [](Ui::MainWindow* u) { u->Square1->trigger(); },
         "Oscillator 1 Waveform"},
        {"the same waveform again", [](Ui::MainWindow* u) { u->Square1->trigger(); }, nullptr},
        {"reset: many controls, one action", [](Ui::MainWindow* u) { u->ResetSynth1->trigger(); }, "Reset Synth"},
    };
    for (const Case& c : cases) {
        seen.clear();
        const InstrumentState before = CaptureState(prog);
        c.act(u);
        if (!c.step) {
            EXPECT_TRUE(seen.empty()) << c.what;
            continue;
        }
        // Has to be an ASSERT: the lines below index seen[0].
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_TRUE(SameState(seen[0].before, before)) << c.what;
        EXPECT_TRUE(SameState(seen[0].after, CaptureState(prog))) << c.what;
        // A notice whose two states are equal would be a false alarm.
        EXPECT_FALSE(SameState(seen[0].before, seen[0].after)) << c.what;
        EXPECT_EQ(seen[0].step, c.step) << c.what;
    }
}

TEST_F(Editor, OpenIsOneActionAndReplaceIsToldAtOnceAndOnce)
{
    // Two fields differ from a fresh instrument, yet opening the file must give one notice, not
    // one for each field.
    TInstrumentRec r = FreshInstrument();
    r.Osc1Freq = ToReal48(300);
    r.PinchOn = 1;
    SaveInstrument(Path("x.tph"), r);
    Answer(Path("x.tph"));
    u->OpenInstrumentAction->trigger();
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(ToExtended(seen[0].after.Instrument.Osc1Freq), 300.0L);
    EXPECT_EQ(seen[0].step, "Open Instrument");

    // A change made outside any action waits for the next notice; a whole
    // state replaced is told at once, after that change, under its own name,
    // and the controls show it.
    seen.clear();
    test::WithRecord(prog, [&](TInstrumentRec& rec) { rec.Osc2Freq = ToReal48(55); });
    EXPECT_TRUE(seen.empty());
    // Captured after the change to oscillator 2, so s holds the 55 as well and the replacement
    // does not undo it.
    InstrumentState s = CaptureState(prog);
    s.Instrument.Osc1Freq = ToReal48(440.25L);
    s.WaveTable2.fill(9);
    prog.Editor.Replace(s, "Mine");
    // The first notice is the waiting change to 55, the second the replacement.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(ToExtended(seen[0].after.Instrument.Osc2Freq), 55.0L);
    EXPECT_EQ(seen[1].step, "Mine");
    EXPECT_TRUE(SameState(seen[1].after, s));
    EXPECT_TRUE(SameState(CaptureState(prog), s)) << "the exact value, not the slider's step";
    // The bar has whole positions, so 440.25 shows as 440. If moving it ran its handler into the
    // record, the .25 would be lost and the comparison above would fail.
    EXPECT_EQ(u->Osc1FreqSB->value(), 440);
    // Nothing is left waiting, so a flush adds no third notice.
    prog.Editor.Flush();
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace
