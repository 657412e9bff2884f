// The watch that tells the other windows when an action changed the
// instrument: once per action, whichever way the action changed it.

#include "core/instrument.h"
#include "files/instrument_file.h"
#include "edit/instrument_watch.h"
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

// Listens to the main window's InstrumentWatch and keeps each reported pair of states in seen. The
// tests trigger widgets and menu actions through u, then check how many pairs arrived and whether
// they match what CaptureState gives. The connection is made once the window has started, so seen
// holds what the test itself causes.
class Watch : public test::MainWindowFixture {
protected:
    void SetUp() override
    {
        StartMainWindow();
        QObject::connect(form->Watch(), &InstrumentWatch::Changed,
                         [this](const InstrumentState& before, const InstrumentState& after) {
                             seen.push_back({before, after});
                         });
    }

    struct Seen {
        InstrumentState before, after;
    };
    std::vector<Seen> seen;
};

TEST_F(Watch, StartsFromTheStateAfterStartUp)
{
    // The first notice will be measured against this state, so it has to match the program's real
    // one.
    EXPECT_TRUE(SameState(form->Watch()->Last(), CaptureState(prog)));
    EXPECT_TRUE(seen.empty());
}

TEST_F(Watch, OneNoticePerActionWithTheStatesAround)
{
    struct Case {
        const char* what;
        std::function<void(Ui::MainWindow*)> act;
        bool changes;
    };
    // Run in order on one window: the repeated waveform is a non-change only because the case
    // before it chose the same one.
    const std::vector<Case> cases = {
        {"slider step", [](Ui::MainWindow* u) { u->O1AmplSB->setValue(u->O1AmplSB->value() + 1); }, true},
        {"slider set to where it is", [](Ui::MainWindow* u) { u->O1AmplSB->setValue(u->O1AmplSB->value()); }, false},
        {"check box", [](Ui::MainWindow* u) { u->PPCBox->toggle(); }, true},
        {"waveform from the menu: the table changes", [](Ui::MainWindow* u) { u->Square1->trigger(); }, true},
        {"the same waveform again", [](Ui::MainWindow* u) { u->Square1->trigger(); }, false},
        {"reset: many controls, one action", [](Ui::MainWindow* u) { u->ResetSynth1->trigger(); }, true},
    };
    for (const Case& c : cases) {
        seen.clear();
        // Taken anew for each case, since the earlier cases have left their changes in place.
        const InstrumentState before = CaptureState(prog);
        c.act(u);
        if (!c.changes) {
            EXPECT_TRUE(seen.empty()) << c.what;
            continue;
        }
        // Stops the test here when there is no notice, before seen[0] is read.
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_TRUE(SameState(seen[0].before, before)) << c.what;
        EXPECT_TRUE(SameState(seen[0].after, CaptureState(prog))) << c.what;
        EXPECT_FALSE(SameState(seen[0].before, seen[0].after)) << c.what;
    }
}

TEST_F(Watch, OpenIsOneActionAndAcceptTakesAStateSilently)
{
    // Frequency and pinch both differ from the fresh instrument, but the open must be reported
    // once.
    TInstrumentRec r = FreshInstrument();
    r.Osc1Freq = ToReal48(300);
    r.PinchOn = 1;
    SaveInstrument(Path("x.tph"), r);
    Answer(Path("x.tph"));
    u->OpenInstrumentAction->trigger();
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(ToExtended(seen[0].after.Instrument.Osc1Freq), 300.0L);

    // A listener that sets the state itself is not told of its own change.
    prog.Instrument.Osc2Freq = ToReal48(55);
    // Makes the 55 part of the state the watch already knows. Without this call the Check below
    // would find a difference and report it.
    form->Watch()->Accept();
    // Drops the notice from the open, so the last check counts what Check sends.
    seen.clear();
    form->Watch()->Check();
    EXPECT_TRUE(seen.empty());
}

} // namespace
