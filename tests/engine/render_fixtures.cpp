/*
 * Supplies the renderer's tests with a recording sink, a wrapper that turns a thrown error into
 * data, and random instruments and tables. Render hands a Recorder to the renderer and moves what
 * it collected into the result, whether or not the rendering finished. RandomInstrument and
 * RandomTable draw from the caller's generator in a fixed order, so adding, removing or moving a
 * draw changes whatever that generator yields afterwards.
 */
#include "render_fixtures.h"

#include "core/errors.h"
#include "dsp/generators.h"
#include "dsp/real48.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tph::fixtures {

void Recorder::Write(const void* data, std::size_t size)
{
    // Values are 16 bits wide; an odd size would lose its last byte in the division below. The
    // data must also be aligned for 16-bit reads.
    EXPECT_EQ(size % 2, 0u);
    auto p = static_cast<const std::uint16_t*>(data);
    values.insert(values.end(), p, p + size / 2);
    sizes.push_back(size);
}

Rendered Render(const TInstrumentRec& r, const WaveTable& t1, const WaveTable& t2, bool delta, int jobs)
{
    Recorder rec;
    Rendered out;
    // An error ends the rendering, but blocks written before it stay in rec and are returned with
    // the message. An empty error means it ran to the end.
    try {
        RenderSample(r, t1, t2, delta, rec, RenderOptions{jobs}, &out.settled);
    } catch (const RuntimeError& e) {
        out.error = e.what();
    }
    out.values = std::move(rec.values);
    out.sizes = std::move(rec.sizes);
    return out;
}

long double Pick(std::mt19937& rng, std::initializer_list<long double> values)
{
    // The list must not be empty: size() - 1 would wrap to a huge upper bound.
    std::uniform_int_distribution<std::size_t> d(0, values.size() - 1);
    return values.begin()[d(rng)];
}

TInstrumentRec RandomInstrument(std::mt19937& rng, bool wild)
{
    auto u = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto coin = [&](int percent) { return u(1, 100) <= percent; };
    TInstrumentRec r = FreshInstrument();
    // One instrument in ten ends exactly on a block of 16384 values or one past it, where an error
    // in flushing would show.
    std::int32_t count = coin(10) ? Pick(rng, {16384, 16385, 32768, 32769}) : u(1, 20000);
    // A rendering writes one value more than its rounded length, so count - 1 goes into the
    // seconds.
    r.SampleLength = ToReal48((count - 1) / 44100.0L);
    r.Osc1Freq = ToReal48(coin(70) ? u(1, 32000) : u(1, 3200000) * 0.01L);
    r.Osc2Freq = ToReal48(coin(70) ? u(1, 32000) : u(1, 3200000) * 0.01L);
    r.Osc1Ampl = ToReal48(u(0, 1000) * 0.01L);
    r.Osc2Ampl = ToReal48(u(0, 1000) * 0.01L);
    for (int n = 1; n <= 2; ++n) {
        // The assignments through o reach r; that is how one loop body sets the fields of both
        // oscillators.
        OscFields o = Osc(r, n);
        o.EnvOn = coin(40);
        // The time is rounded to a 6-byte real in seconds before it becomes milliseconds. A draw
        // of 1500 gives 3 s and then 3000.
        o.Attack = coin(30) ? 0 : Round(ToExtended(ToReal48(u(0, 15000) * 0.002L)) * 1000);
        o.Decay = coin(30) ? 0 : Round(ToExtended(ToReal48(u(0, 30000) * 0.008L)) * 1000);
    }
    r.SmoothOn = coin(60);
    r.SmoothPower = ToReal48(u(1, 10000) * 0.002L + 1);
    r.PinchOn = coin(40);
    r.PinchPower = ToReal48(u(0, 100));
    r.PinchThreshold = ToReal48(u(0, 100));
    r.SlideOn = coin(60);
    r.SlideRatio = ToReal48(u(1, 10000) * 0.00003L);
    r.SlideUpDown = coin(50);
    // The draws run from 1 to 1000, so overdrive spans 1 to 10.99 and the attenuator below 1 down
    // to 0.001.
    r.OverDrive = ToReal48((u(1, 1000) - 1) * 0.01L + 1);
    r.Attenuate = ToReal48(1 - (u(1, 1000) - 1) * 0.001L);
    r.AutoSync = coin(70);
    r.IntMul = ToReal48(Pick(rng, {2.2L, 1.1L, 0.000001L, -3, 7.5L, 100, 1}));
    r.DivFact = ToReal48(Pick(rng, {1.1L, 2.2L, 0.000001L, -0.5L, 10, 1}));
    // For wild instruments the coin is not tossed at all, so the two kinds use up different
    // numbers of draws.
    if (!wild && coin(25)) {
        // Slides and envelopes that come to rest within the first block, so
        // that later blocks repeat with the phase counter.
        r.SampleLength = ToReal48(u(16385, 40000) / 44100.0L);
        r.Osc1Freq = ToReal48(u(1, 500) * 0.01L);
        r.SlideUpDown = 0;
        for (int n = 1; n <= 2; ++n) {
            OscFields o = Osc(r, n);
            // Attacks reach at most 200 ms and decays 320 ms. At 44 samples per millisecond that
            // is 8800 and 14080 samples, both inside the first block of 16384.
            o.Attack = 2 * u(0, 100);
            o.Decay = coin(50) ? 0 : 8 * u(1, 40);
        }
    }
    if (!wild)
        return r;
    // Draws of 13 to 17 all become 13, so the last case comes up five times in eighteen and each
    // other case once.
    switch (std::min(u(0, 17), 13)) {
    case 0: r.Osc1Freq = ToReal48(Pick(rng, {0, -220, -0.37L, 1e7L})); break;
    case 1: r.Osc2Freq = ToReal48(Pick(rng, {-110, 100000, 0.5L, -30000, 1e-3L})); break;
    case 2: r.Osc1Ampl = ToReal48(Pick(rng, {1e36L, -3, 1e30L})); break;
    case 3: r.Osc1EnvOn = r.Osc2EnvOn = 1;
        // An attack of 1 << 30 times 44 is a multiple of 2^32, so the length wraps to 0 while the
        // setting is not 0, and the rate divides by zero.
        r.Osc2Attack = static_cast<std::int32_t>(Pick(rng, {1 << 30, -5, 50000000, -100}));
        r.Osc1Decay = static_cast<std::int32_t>(Pick(rng, {-800, 1 << 30, 99999999}));
        break;
    case 4: r.SmoothOn = 1; r.SmoothPower = ToReal48(Pick(rng, {0, 1e-30L, -2, 1})); break;
    case 5: r.PinchOn = 1; r.PinchPower = ToReal48(Pick(rng, {0, 1e-20L, -10}));
        r.PinchThreshold = ToReal48(Pick(rng, {250, -5, 0, 1e30L})); break;
    case 6: r.SlideOn = 1; r.SlideUpDown = 1; r.SlideRatio = ToReal48(Pick(rng, {1e5L, 3e4L, 7})); break;
    case 7: r.SlideOn = 1; r.SlideRatio = ToReal48(Pick(rng, {-0.5L, 1e-38L, 0})); break;
    // The factor 1e5 faults only once the mix passes about 21474, where the product leaves 32
    // bits. With 65537 even the clamped 32766 still fits.
    case 8: r.Attenuate = ToReal48(Pick(rng, {1e5L, 65537, -2, 0})); break;
    case 9: r.IntMul = ToReal48(Pick(rng, {1e37L, 0, -1e20L})); break;
    case 10: r.DivFact = ToReal48(Pick(rng, {0, 1e-30L, -1e-20L})); break;
    case 11: r.OverDrive = ToReal48(Pick(rng, {1e34L, -1e30L, 0})); break;
    // Faults that build up slowly, so they strike in a later block.
    case 12: r.SampleLength = ToReal48(u(16385, 50000) / 44100.0L);
        r.Osc2Freq = ToReal48(Pick(rng, {1, 0.7L, 2}));
        r.SlideOn = 1; r.SlideUpDown = 1; r.SlideRatio = ToReal48(u(1, 20));
        break;
    case 13: r.SampleLength = ToReal48(u(16385, 50000) / 44100.0L);
        r.Attenuate = ToReal48(Pick(rng, {1e5L, 2e5L, 7e4L}));
        // The attack lasts 13200 to 48400 samples, so the carrier rises slowly. A factor of 7e4
        // leaves 32 bits at a level of about 30678, often well after the first block.
        r.Osc2EnvOn = 1; r.Osc2Attack = u(300, 1100); r.Osc2Decay = 0;
        r.Osc2Ampl = ToReal48(1);
        r.OverDrive = ToReal48(1);
        break;
    }
    return r;
}

WaveTable RandomTable(std::mt19937& rng)
{
    WaveTable t;
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: FillSine(t); break;
    case 1: FillSquare(t); break;
    case 2: FillSawTooth(t); break;
    case 3: FillSilence(t); break;
    // A lone negative entry among full-scale ones makes an error of one in the table index
    // visible.
    case 4: t.fill(32767); t[0] = -32768; break;
    default:
        // Entries go beyond 32766 both ways, so the clamp has work to do even at an amplitude of
        // 1.
        for (auto& v : t)
            v = std::uniform_int_distribution<std::int32_t>(-45000, 45000)(rng);
    }
    return t;
}

} // namespace tph::fixtures
