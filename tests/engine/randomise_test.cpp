// Randomise and mutate: a fixed generator, results on the controls' steps
// that reload unchanged, always useful, and small mutations.

#include "edit/randomise.h"

#include "edit/control_table.h"
#include "core/number_text.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <memory>
#include <set>

using namespace tph;

namespace {

// FNV-1a over the record: pins the bytes a seed gives, on every machine.
std::uint64_t Fingerprint(const TInstrumentRec& r)
{
    std::uint64_t h = 1469598103934665603ULL;
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r);
    // The loop covers sizeof r, so unused bytes between fields count as well. The fingerprint
    // holds only while whatever fills a record also leaves those gaps the same on each run.
    for (std::size_t i = 0; i < sizeof r; ++i)
        h = (h ^ b[i]) * 1099511628211ULL;
    return h;
}

// Real and millisecond fields are the ones with a slider position. The tests use this to pass over
// switches and menus when they walk the control table.
bool IsSlider(const ControlEntry& c) { return c.Type == FieldType::Real || c.Type == FieldType::Milliseconds; }

TEST(Randomise, TheGeneratorIsSplitMix64)
{
    // The three values are the well-known first outputs of SplitMix64 from state 0, so a change to
    // its constants or shifts shows at once.
    SplitMix64 g{0};
    EXPECT_EQ(g.Next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(g.Next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(g.Next(), 0x06C45D188009454FULL);
    // Between includes both ends: -2 to 3 is six values, and the set must hold six after 2000
    // draws. Below leaves its bound out, so Below(7) gives 0 to 6.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = g.Between(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 3);
        seen.insert(v);
        ASSERT_LT(g.Below(7), 7u);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(Randomise, TheSameSeedGivesTheSameBytes)
{
    // A state carries two whole wavetables besides the record, so it is kept on the heap rather
    // than in the test's stack frame.
    auto a = std::make_unique<InstrumentState>(RandomInstrument(7));
    auto b = std::make_unique<InstrumentState>(RandomInstrument(7));
    auto c = std::make_unique<InstrumentState>(RandomInstrument(8));
    EXPECT_TRUE(SameState(*a, *b));
    EXPECT_FALSE(SameState(*a, *c));
    // Changing how a seed maps to an instrument breaks every saved seed.
    EXPECT_EQ(Fingerprint(a->Instrument), 704911450992178507ULL);
}

TEST(Randomise, EverySeedGivesAUsefulInstrumentOnTheControlsSteps)
{
    for (std::uint64_t seed = 0; seed < 150; ++seed) {
        SCOPED_TRACE(seed);
        auto s = std::make_unique<InstrumentState>(RandomInstrument(seed));
        const TInstrumentRec& r = s->Instrument;
        const Loudness l = MeasureLoudness(*s);
        ASSERT_TRUE(l.Useful()) << l.Peak << " " << l.ClippedShare;
        const long double length = ToExtended(r.SampleLength);
        EXPECT_GE(length, 0.5L);
        EXPECT_LE(length, 3.0L);
        for (std::uint8_t kind : {r.Osc1Kind, r.Osc2Kind}) {
            EXPECT_NE(MenuCaption(kind), nullptr) << int(kind);
            EXPECT_NE(kind, wkNone);
            EXPECT_NE(kind, wkCustom);
        }
        // What loading it makes of it: every slider lands on its own value.
        for (const ControlEntry& c : ControlTable()) {
            // Switches and menu choices have no slider position to send there and back.
            if (!IsSlider(c))
                continue;
            // The position is checked against the control's range before it is narrowed to int for
            // WriteSlider, so the cast below cannot cut it short.
            const long long p = SliderPosition(c, r);
            ASSERT_GE(p, c.Minimum) << c.Control;
            ASSERT_LE(p, c.Maximum) << c.Control;
            // The copy starts equal to r and has one field rewritten from its position. Comparing
            // that field's bytes shows whether a value lies exactly on a step; a value between two
            // steps would come back different.
            TInstrumentRec again = r;
            WriteSlider(c, static_cast<int>(p), again);
            EXPECT_EQ(std::memcmp(FieldBytes(c, again), FieldBytes(c, r), c.Size), 0) << c.Control;
        }
        // These two factors go through text with one decimal instead of a slider position, so a
        // value such as 2.25 would not survive. DivFact must not be zero because the mix divides
        // by it.
        for (Real48 factor : {r.IntMul, r.DivFact}) {
            const long double v = ToExtended(factor);
            EXPECT_NE(v, 0.0L);
            EXPECT_EQ(ToReal48(RoundReal48(*ParseNumber(FormatFixed(v, 1)))), factor);
        }
        // The copy's two tables are overwritten with ones built from the record's kinds, so the
        // states match only if the stored tables belong to those kinds.
        auto built = std::make_unique<InstrumentState>(*s);
        BuildWaveTable(r, 1, r.Osc1Kind, built->WaveTable1);
        BuildWaveTable(r, 2, r.Osc2Kind, built->WaveTable2);
        EXPECT_TRUE(SameState(*built, *s));
    }
}

TEST(Randomise, MutateMovesAFewSlidersALittle)
{
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        // Seeds 1000 to 1039 give other starting instruments than the 0 to 149 used in the test
        // above.
        auto s = std::make_unique<InstrumentState>(RandomInstrument(seed + 1000));
        auto m = std::make_unique<InstrumentState>(Mutate(*s, seed));
        auto again = std::make_unique<InstrumentState>(Mutate(*s, seed));
        EXPECT_TRUE(SameState(*m, *again));
        EXPECT_TRUE(MeasureLoudness(*m).Useful());
        // A mutation touches the record alone. Both wavetables stay as they were, which fits the
        // check below that no menu choice changes.
        EXPECT_TRUE(m->WaveTable1 == s->WaveTable1 && m->WaveTable2 == s->WaveTable2);
        int changed = 0;
        for (const ControlEntry& c : ControlTable()) {
            if (std::memcmp(FieldBytes(c, m->Instrument), FieldBytes(c, s->Instrument), c.Size) == 0)
                continue;
            // Anything that differs must be a slider, so a mutation that flips a switch or changes
            // a wave kind fails here.
            ASSERT_TRUE(IsSlider(c)) << c.Title;
            ++changed;
            const long long from = SliderPosition(c, s->Instrument), to = SliderPosition(c, m->Instrument);
            const long long moved = to > from ? to - from : from - to;
            // Up to 15 % of the useful range (for pitches: of the value),
            // several times when the same slider is picked again.
            const long long most = c.Scale == Scaling::Logarithmic
                                       ? from * 4 * 15 / 100 + 4
                                       : (c.UsefulMaximum - c.UsefulMinimum) * 4 * 15 / 100 + 4;
            // The bound leaves room for four moves of 15 % on one slider, plus four positions for
            // rounding. A useful range of 100 positions allows 100 * 4 * 15 / 100 + 4 = 64, and a
            // logarithmic slider at 200 allows 124.
            EXPECT_LE(moved, most) << c.Title;
            EXPECT_GE(to, c.Minimum);
            EXPECT_LE(to, c.Maximum);
        }
        // A mutation must change something, but no more than four fields. A slider picked twice
        // counts once here.
        EXPECT_GE(changed, 1);
        EXPECT_LE(changed, 4);
    }
}

} // namespace

TEST(Randomise, MutateKeepsACleanSoundsPeakWithinOneDecibel)
{
    int clean = 0;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        auto s = std::make_unique<InstrumentState>(RandomInstrument(seed + 2000));
        const Loudness before = MeasureLoudness(*s);
        auto m = std::make_unique<InstrumentState>(Mutate(*s, seed));
        const Loudness after = MeasureLoudness(*m);
        if (before.ClippedShare > 0)
            continue; // started clipped: nothing clean to keep
        ++clean;
        EXPECT_EQ(after.ClippedShare, 0.0);
        // The cast makes the ratio a floating point one. One decibel is a factor of about 1.122,
        // so a peak of 20000 may end between roughly 17825 and 22440.
        EXPECT_LE(std::abs(20 * std::log10(static_cast<double>(after.Peak) / before.Peak)), 1.0)
            << before.Peak << " -> " << after.Peak;
    }
    // Without this floor the test could pass with nearly all seeds skipped as clipped.
    EXPECT_GE(clean, 10);
    // The measure itself: a sound that was clipped keeps nothing.
    EXPECT_NEAR(LevelChange({20000, 0.0}, {22000, 0.0}), 0.8279, 1e-4);
    // The first argument is the sound before and the second after. A clipped start gives 0 however
    // far the peak falls, while a clean start that ends clipped gives infinity, worse than any
    // finite change.
    EXPECT_EQ(LevelChange({32766, 0.01}, {1000, 0.0}), 0.0);
    EXPECT_EQ(LevelChange({20000, 0.0}, {32766, 0.02}), HUGE_VAL);
}
