// The undo history: exact round trips, steps that fold, the bound, the
// names, and what a step costs.

#include "edit/instrument_history.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tph;

namespace {

// States are 35 KB: kept on the heap.
std::unique_ptr<InstrumentState> Fresh()
{
    // The wave tables are part of the state but not of the record, so they are built separately;
    // changing a kind in the record does not touch its table.
    auto s = std::make_unique<InstrumentState>();
    s->Instrument = FreshInstrument();
    BuildWaveTable(s->Instrument, 1, wkSine, s->WaveTable1);
    BuildWaveTable(s->Instrument, 2, wkSine, s->WaveTable2);
    return s;
}

TEST(InstrumentHistory, UndoAndRedoGiveTheExactStatesBack)
{
    // The states form a chain, each copied from the one before, so the state after one step is
    // exactly the state before the next.
    InstrumentHistory h;
    auto s0 = Fresh();
    auto s1 = std::make_unique<InstrumentState>(*s0);
    s1->Instrument.Osc1Freq = ToReal48(440);
    auto s2 = std::make_unique<InstrumentState>(*s1);
    s2->Instrument.Osc2Kind = wkSquare;
    BuildWaveTable(s2->Instrument, 2, wkSquare, s2->WaveTable2);

    EXPECT_FALSE(CanUndo(h));
    RecordStep(h, *s0, *s0, "nothing");
    EXPECT_FALSE(CanUndo(h)) << "an unchanged state is no step";
    RecordStep(h, *s0, *s1, "A", "a0", "a1");
    RecordStep(h, *s1, *s2, "B", "b0", "b1");
    EXPECT_EQ(UndoStep(h).Name, "B");

    // A step takes far less room than a state, so Undo and Redo work on the state handed in. It
    // must be the one the history currently stands at, here the newest, s2.
    auto cur = std::make_unique<InstrumentState>(*s2);
    ASSERT_TRUE(Undo(h, *cur));
    EXPECT_TRUE(SameState(*cur, *s1));
    // The undone step is now the next one to redo, with its name and both notes intact.
    EXPECT_EQ(RedoStep(h).Name, "B");
    EXPECT_EQ(RedoStep(h).AfterNote, "b1");
    ASSERT_TRUE(Undo(h, *cur));
    EXPECT_TRUE(SameState(*cur, *s0));
    EXPECT_EQ(RedoStep(h).BeforeNote, "a0");
    // With both steps undone, Undo reports false, and the two redos that follow still reach s2
    // exactly.
    EXPECT_FALSE(Undo(h, *cur));
    ASSERT_TRUE(Redo(h, *cur));
    ASSERT_TRUE(Redo(h, *cur));
    EXPECT_TRUE(SameState(*cur, *s2));
    EXPECT_FALSE(Redo(h, *cur));

    // A new step after an undo drops what could have been redone.
    ASSERT_TRUE(Undo(h, *cur));
    // Built from s1 because undoing B has just brought cur back there; the new step must start
    // from the state the history stands at.
    auto s3 = std::make_unique<InstrumentState>(*s1);
    s3->Instrument.PinchOn = 1;
    RecordStep(h, *cur, *s3, "C");
    EXPECT_FALSE(CanRedo(h));
    // A and C remain; B was dropped when C was recorded.
    EXPECT_EQ(h.Steps.size(), 2u);
    *cur = *s3;
    Undo(h, *cur);
    EXPECT_TRUE(SameState(*cur, *s1));
}

TEST(InstrumentHistory, AmendFoldsADragIntoOneStepAndDropsOneThatCameBack)
{
    InstrumentHistory h;
    auto start = Fresh();
    auto a = std::make_unique<InstrumentState>(*start);
    auto b = std::make_unique<InstrumentState>(*start);
    a->Instrument.Osc1Ampl = ToReal48(1.5L);
    b->Instrument.Osc1Ampl = ToReal48(2.5L);
    // The first record covered only the amplitude. If the amended step did not widen to take in
    // the frequency, undoing it would leave 300 behind.
    b->Instrument.Osc1Freq = ToReal48(300); // a change that reaches further
    RecordStep(h, *start, *a, "Oscillator 1 Amplitude");
    // Amending moves the end of the last step from a to b and keeps its beginning and name, so one
    // undo goes from b straight to start.
    AmendStep(h, *a, *b, "after");
    ASSERT_EQ(h.Steps.size(), 1u);
    EXPECT_EQ(UndoStep(h).Name, "Oscillator 1 Amplitude");
    EXPECT_EQ(UndoStep(h).AfterNote, "after");
    auto cur = std::make_unique<InstrumentState>(*b);
    Undo(h, *cur);
    EXPECT_TRUE(SameState(*cur, *start));
    Redo(h, *cur);
    EXPECT_TRUE(SameState(*cur, *b));

    // The amended step would now begin and end in the same state, so it is removed instead of
    // staying as an undo that does nothing.
    AmendStep(h, *b, *start);
    EXPECT_FALSE(CanUndo(h)) << "dragged back to where it started";
}

TEST(InstrumentHistory, KeepsTheLast200StepsAndWhatEachCosts)
{
    InstrumentHistory h;
    std::vector<std::unique_ptr<InstrumentState>> states;
    states.push_back(Fresh());
    // states[i] holds frequency 100 + i and is reached by step i. Of the 250 steps the oldest 50
    // fall off, so the oldest one kept leads from states[50] to states[51], and undoing everything
    // ends at frequency 150.
    for (int i = 1; i <= 250; ++i) {
        states.push_back(std::make_unique<InstrumentState>(*states.back()));
        states.back()->Instrument.Osc1Freq = ToReal48(100 + i);
        RecordStep(h, *states[i - 1], *states[i], "Oscillator 1 Frequency");
    }
    EXPECT_EQ(h.Steps.size(), 200u);
    auto cur = std::make_unique<InstrumentState>(*states.back());
    int undone = 0;
    while (Undo(h, *cur))
        ++undone;
    EXPECT_EQ(undone, 200);
    EXPECT_TRUE(SameState(*cur, *states[50]));

    // A slider step holds its six bytes twice; a new waveform a whole table.
    const std::size_t slider = StepBytes(h.Steps.front());
    // The steps are still in the history after being undone, ready for redo, which is why the
    // first one can be measured here.
    EXPECT_LT(slider, 300u);
    auto w = std::make_unique<InstrumentState>(*states[0]);
    w->Instrument.Osc1Kind = wkSawTooth;
    BuildWaveTable(w->Instrument, 1, wkSawTooth, w->WaveTable1);
    InstrumentHistory one;
    RecordStep(one, *states[0], *w, "Oscillator 1 Waveform");
    const std::size_t wave = StepBytes(one.Steps.front());
    // Room for the table before and after, plus 400 bytes for the changed kind, the name and the
    // bookkeeping.
    EXPECT_LT(wave, 2 * sizeof(WaveTable) + 400);
    ::testing::Test::RecordProperty("bytes_per_slider_step", static_cast<int>(slider));
    ::testing::Test::RecordProperty("bytes_per_waveform_step", static_cast<int>(wave));
    // The steps share one name and change the same field, so the first one's cost stands for all
    // 200; the 1000 covers the history itself.
    EXPECT_LT(HistoryBytes(h), 200 * slider + 1000);
}

TEST(InstrumentHistory, StepsAreNamedByWhatChanged)
{
    struct Case {
        const char* expected;
        std::function<void(InstrumentState&)> change;
    };
    // A change confined to one control takes that control's name, and a field changed along with
    // its own oscillator's table still counts as one. What spreads wider, or hits a byte without a
    // control, is called "Changes".
    const std::vector<Case> cases = {
        {"Oscillator 1 Frequency", [](InstrumentState& s) { s.Instrument.Osc1Freq = ToReal48(221); }},
        {"Oscillator 2 Decay", [](InstrumentState& s) { s.Instrument.Osc2Decay = 800; }},
        {"Smoothing", [](InstrumentState& s) { s.Instrument.SmoothOn = 0; }},
        {"Division Factor", [](InstrumentState& s) { s.Instrument.DivFact = ToReal48(3); }},
        {"Sample Length", [](InstrumentState& s) { s.Instrument.SampleLength = ToReal48(2); }},
        {"Instrument Name", [](InstrumentState& s) { s.Instrument.InstrName.assign("Bell"); }},
        {"Oscillator 2 Waveform",
         [](InstrumentState& s) {
             // Kind and table change together, and the kind decides the name: Waveform, not Shape.
             s.Instrument.Osc2Kind = wkSquare;
             BuildWaveTable(s.Instrument, 2, wkSquare, s.WaveTable2);
         }},
        {"Oscillator 1 Shape", [](InstrumentState& s) { s.WaveTable1[7] += 1; }},
        {"Oscillator 1 Shape",
         [](InstrumentState& s) {
             // A parameter and the table of the same oscillator make one Shape change.
             s.Instrument.Osc1Param1 = ToReal48(3);
             s.WaveTable1[0] = 5;
         }},
        {"Changes",
         [](InstrumentState& s) {
             // The same field on two oscillators is two changes, so neither name would be right.
             s.Instrument.Osc1Freq = ToReal48(221);
             s.Instrument.Osc2Freq = ToReal48(221);
         }},
        {"Changes", [](InstrumentState& s) { s.Instrument.Gap83 = 1; }},
        {"Changes",
         [](InstrumentState& s) {
             s.WaveTable1[0] = 5;
             s.WaveTable2[0] = 5;
         }},
    };
    auto before = Fresh();
    for (const Case& c : cases) {
        // Copied anew for each case, so that changes do not pile up from one case to the next.
        auto after = std::make_unique<InstrumentState>(*before);
        c.change(*after);
        EXPECT_EQ(ChangeName(*before, *after), c.expected);
    }
}

} // namespace
