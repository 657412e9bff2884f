// The renderer with workers gives what it gives on one thread: the same
// bytes in the same blocks, the same error after the same blocks, the same
// settled loop.
#include "core/errors.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "never_settling.h"
#include "render_fixtures.h"
#include "dsp/real48.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tph;
using namespace tph::fixtures;

namespace {

void SetCount(TInstrumentRec& r, std::int64_t count)
{
    r.SampleLength = ToReal48((count - 1) / 44100.0L);
    ASSERT_EQ(RenderedSampleCount(r), count);
}

} // namespace

TEST(ParallelRender, EveryNumberOfJobsRendersTheSame)
{
    std::mt19937 rng(1306);
    auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    WaveTable sine;
    FillSine(sine);
    int faulted = 0, afterFirstBlock = 0, settled = 0, long_ = 0;
    for (int i = 0; i < 48; ++i) {
        TInstrumentRec r;
        WaveTable t1 = sine, t2 = sine;
        switch (i % 6) {
        case 0: // as the controls make them, or with values only a file holds
        case 1:
            r = RandomInstrument(rng, i % 2 == 1);
            t1 = RandomTable(rng);
            t2 = RandomTable(rng);
            break;
        case 2: // the default instrument settles into a loop after the slide
            r = FreshInstrument();
            r.SmoothPower = ToReal48(Pick(rng, {2.1L, 1.2L, 1.002L, 21}));
            r.PinchOn = u(0, 1);
            break;
        case 3:
            r = fixtures::NeverSettlingInstrument();
            r.SmoothOn = u(0, 3) != 0;
            r.SmoothPower = ToReal48(Pick(rng, {2.1L, 1.2L, 1.002L}));
            break;
        case 4: // faults that build up slowly, in a later block
            r = FreshInstrument();
            // Round(Osc1Freq x counter) leaves 32 bits in block 2, 3 or 4.
            r.Osc2Freq = ToReal48(1);
            r.SlideUpDown = 1;
            r.SlideRatio = ToReal48(Pick(rng, {0.5L, 1, 1.5L}));
            r.PinchOn = u(0, 1);
            break;
        default: // a long period without per-phase tables, a ramp that goes on
            r = fixtures::NeverSettlingInstrument();
            r.Osc2Freq = ToReal48(Pick(rng, {0.5L, -110, 44100.0L / 65537}));
            t1 = RandomTable(rng);
            break;
        }
        const std::int64_t block = SampleBufferLength;
        switch (i % 6 == 4 ? 4 : u(0, 5)) {
        case 0: SetCount(r, Pick(rng, {0, 1, 2, 16383})); break;
        case 1: SetCount(r, block * u(2, 9)); break;
        case 2: SetCount(r, block * u(2, 9) + Pick(rng, {1, -1})); break;
        default: SetCount(r, u(70000, 160000)); break;
        }
        const bool delta = u(0, 2) == 0;
        const Rendered one = Render(r, t1, t2, delta, 1);
        for (int jobs : {2, 3, 8, 15}) {
            const Rendered many = Render(r, t1, t2, delta, jobs);
            ASSERT_EQ(many.error, one.error) << "instrument " << i << ", " << jobs << " jobs";
            ASSERT_EQ(many.sizes, one.sizes) << "instrument " << i << ", " << jobs << " jobs";
            ASSERT_EQ(many.values, one.values) << "instrument " << i << ", " << jobs << " jobs";
            ASSERT_EQ(many.settled.Start, one.settled.Start) << "instrument " << i << ", " << jobs << " jobs";
            ASSERT_EQ(many.settled.Period, one.settled.Period) << "instrument " << i << ", " << jobs << " jobs";
        }
        if (!one.error.empty()) {
            ++faulted;
            afterFirstBlock += one.sizes.size() > 0;
        }
        settled += one.settled.Found();
        long_ += one.sizes.size() > 4;
    }
    // The table must reach the paths it is for.
    EXPECT_GT(faulted, 6);
    EXPECT_GT(afterFirstBlock, 2);
    EXPECT_GT(settled, 4);
    EXPECT_GT(long_, 15);
}

TEST(ParallelRender, ASinkThatThrowsStopsTheWorkers)
{
    struct Stopper final : SampleSink {
        int writes = 0;
        void Write(const void*, std::size_t) override
        {
            if (++writes == 3)
                throw InOutError(ioDiskFull);
        }
    };
    WaveTable sine;
    FillSine(sine);
    TInstrumentRec r = fixtures::NeverSettlingInstrument();
    r.SampleLength = ToReal48(60);
    for (int jobs : {1, 2, 8, 15}) {
        Stopper sink;
        EXPECT_THROW(RenderSample(r, sine, sine, false, sink, RenderOptions{jobs}), InOutError) << jobs;
        EXPECT_EQ(sink.writes, 3) << jobs;
    }
}

TEST(ParallelRender, RunsThatSwingBetweenTheClampsEnds)
{
    // Smoothing and pinch throw a small carrier from one end of the clamp to
    // the other at every sample, so a block's values depend on which end
    // the block before stopped at, for as long as the swing lasts: both
    // guesses are needed. Forty blocks, so that the renderer learns that.
    WaveTable quiet, sine;
    FillSine(sine);
    for (int i = 0; i < WaveTableLength; ++i)
        quiet[i] = sine[i] / 20;
    const WaveTable constant = [] { WaveTable t; t.fill(1000); return t; }();
    struct Case {
        const char* what;
        const WaveTable& carrier;
        bool envelopes;
    } cases[] = {
        {"a constant carrier", constant, false},
        {"a quiet sine", quiet, false},
        {"a quiet sine under envelopes and a slide", quiet, true},
    };
    for (const Case& c : cases) {
        TInstrumentRec r = c.envelopes ? fixtures::NeverSettlingInstrument() : FreshInstrument();
        r.SmoothOn = r.PinchOn = 1;
        r.SlideOn = c.envelopes;
        SetCount(r, SampleBufferLength * 40 + 7);
        for (bool delta : {false, true}) {
            const Rendered one = Render(r, sine, c.carrier, delta, 1);
            ASSERT_EQ(one.error, "") << c.what;
            for (int jobs : {2, 8, 15}) {
                const Rendered many = Render(r, sine, c.carrier, delta, jobs);
                ASSERT_EQ(many.sizes, one.sizes) << c.what << ", " << jobs << " jobs";
                ASSERT_EQ(many.values, one.values) << c.what << ", " << jobs << " jobs";
                ASSERT_EQ(many.settled.Start, one.settled.Start) << c.what << ", " << jobs << " jobs";
            }
        }
    }
}
