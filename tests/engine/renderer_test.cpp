/*
 * Tests the renderer in two ways: against values worked out by hand, and against the literal
 * rendering, value by value and block by block. Constant tables take phase out of the output,
 * while a table holding its own indices lets the output tell which entry was read. Plain switches
 * off filters, slide and ramp, so a test turns on just what it looks at. The comparisons also
 * cover error texts, the number of values written before a fault, and the record's bytes.
 */
#include "dsp/envelope.h"
#include "core/errors.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "dsp/real48.h"
#include "render_fixtures.h"
#include "render_reference.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tph;
using namespace tph::fixtures;

namespace {

WaveTable Filled(std::int32_t v)
{
    WaveTable t;
    t.fill(v);
    return t;
}

// Entry i holds i, so wherever the mix passes a table through, the output is the index that was
// read.
WaveTable Ramp()
{
    WaveTable t;
    for (int i = 0; i < WaveTableLength; ++i)
        t[i] = i;
    return t;
}

// Nothing but the mix: no filters, sliding or synchroniser ramp.
TInstrumentRec Plain(long double seconds = 0.01L)
{
    // What is not set here keeps its default, among it the IntMul of 2.2 and DivFact of 1.1 that
    // the worked values below rest on.
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(seconds);
    r.SmoothOn = 0;
    r.SlideOn = 0;
    r.AutoSync = 0;
    r.PinchOn = 0;
    return r;
}

std::vector<std::uint8_t> Bytes(const TInstrumentRec& r)
{
    std::vector<std::uint8_t> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

} // namespace

TEST(RenderedSampleCount, OneMoreThanTheRoundedLength)
{
    // The count is Round(seconds * 44100) + 1: 0.05 s gives 2205 + 1. A length of -0.00001 s
    // rounds to 0 and still gives one value, while -0.001 s rounds to -44 and is reported as 0,
    // not as -43.
    struct Case {
        long double seconds;
        std::int32_t count;
    } cases[] = {{0.5L, 22051}, {0.05L, 2206}, {500, 22050001}, {0.00001L, 1},
                 {-0.00001L, 1}, {-0.001L, 0}, {-500, 0}};
    for (const Case& c : cases) {
        TInstrumentRec r = Plain(c.seconds);
        EXPECT_EQ(RenderedSampleCount(r), c.count) << static_cast<double>(c.seconds);
    }
    TInstrumentRec r = Plain(1e30L);
    EXPECT_THROW(RenderedSampleCount(r), FloatError);
    // 2^31 - 1 as N: the count wraps, as a 32-bit count would.
    r = Plain(2147483647.0L / 44100);
    EXPECT_EQ(RenderedSampleCount(r), INT32_MIN);
}

TEST(RenderSample, WritesFullBlocksThenTheRest)
{
    // Values take two bytes and a block holds 16384 of them. For 22051 values the rest is 5667, or
    // 11334 bytes. An exact multiple must not be followed by an empty write.
    struct Case {
        std::int32_t count;
        std::vector<std::size_t> sizes;
    } cases[] = {{1, {2}}, {16384, {32768}}, {16385, {32768, 2}}, {22051, {32768, 11334}},
                 {32768, {32768, 32768}}, {0, {}}};
    const WaveTable sine = [] { WaveTable t; FillSine(t); return t; }();
    for (const Case& c : cases) {
        TInstrumentRec r = FreshInstrument();
        r.SampleLength = ToReal48((c.count - 1) / 44100.0L);
        // Guards the way the length was derived. A count of 0 comes from a slightly negative
        // length.
        ASSERT_EQ(RenderedSampleCount(r), c.count);
        Rendered out = Render(r, sine, sine);
        EXPECT_EQ(out.error, "");
        EXPECT_EQ(out.sizes, c.sizes) << c.count;
        EXPECT_EQ(out.values.size(), static_cast<std::size_t>(c.count));
    }
}

TEST(RenderSample, MixWorkedValues)
{
    // IntMul 2.2, DivFact 1.1, OverDrive 1, no synchroniser ramp.
    struct Case {
        // With these factors the output is b - 2 * a * b * b / 32760^2. For 1000 and 1000 that is
        // 1000 - 1.86, rounded to 998; a negative a adds instead.
        std::int32_t a, b, out;
    } cases[] = {{16380, 16380, 8190}, {32760, 32760, -32760}, {0, 12345, 12345},
                 {23456, 0, 0}, {1000, 1000, 998}, {-1000, 1000, 1002}};
    for (const Case& c : cases) {
        Rendered out = Render(Plain(), Filled(c.a), Filled(c.b));
        ASSERT_EQ(out.error, "");
        EXPECT_EQ(out.at(0), c.out) << c.a << " " << c.b;
    }
}

TEST(RenderSample, FirstValueReadsEntryZeroOfBothTables)
{
    WaveTable t1 = Filled(0), t2 = Filled(0);
    t1[0] = 16380;
    t2[0] = 16380;
    Rendered out = Render(Plain(), t1, t2);
    // Both tables have to be read at entry 0 for this: a zero from the first would give 16380, and
    // a zero from the second 0.
    EXPECT_EQ(out.at(0), 8190);
    EXPECT_EQ(out.at(1), 0);
}

TEST(RenderSample, SilentCarrierSilencesEverything)
{
    WaveTable sine;
    FillSine(sine);
    TInstrumentRec r = FreshInstrument();
    // With the carrier at 0 the subtracted product is 0 too. Smoothing zeros gives 0, and the
    // pinch multiplies the value by a factor, so 0 stays 0.
    r.PinchOn = 1;
    Rendered out = Render(r, sine, Filled(0));
    ASSERT_EQ(out.values.size(), 22051u);
    for (std::uint16_t v : out.values)
        ASSERT_EQ(v, 0);
    // Without a modulator the mix is the overdriven carrier.
    TInstrumentRec p = Plain();
    p.OverDrive = ToReal48(1.5L);
    // A zero modulator removes the product, which leaves 1.5 * 1000.
    Rendered od = Render(p, Filled(0), Filled(1000));
    for (std::size_t i = 0; i < od.values.size(); ++i)
        ASSERT_EQ(od.at(i), 1500) << i;
}

TEST(RenderSample, PhaseCounterRestartsAfterTheSyncPeriod)
{
    // At 110 Hz the table moves 11 entries per sample. Counter 401 gives 4411, which wraps to
    // entry 1, and the sample after it is back at counter 1 and entry 11. Entry 0 does not come
    // back after sample 0.
    struct Case {
        long double osc2;
        std::vector<std::pair<int, int>> expect; // sample, table entry read
    } cases[] = {
        // 110 Hz: period 401; the reset follows the read at counter 401.
        {110, {{0, 0}, {1, 11}, {400, 4400}, {401, 1}, {402, 11}, {802, 1}, {803, 11}}},
        // 29400 Hz: 44100 / 29400 = 1.5 rounds to 2.
        {29400, {{0, 0}, {1, 2940}, {2, 1470}, {3, 2940}, {4, 1470}, {5, 2940}}},
        // 32000 Hz: period 1, so from sample 1 on the counter stays 1.
        {32000, {{0, 0}, {1, 3200}, {2, 3200}, {3, 3200}, {400, 3200}}},
    };
    for (const Case& c : cases) {
        TInstrumentRec r = Plain(0.05L);
        r.Osc2Freq = ToReal48(c.osc2);
        // With oscillator 1 at zero the mix is the carrier alone, so the output is oscillator 2's
        // entry.
        Rendered out = Render(r, Filled(0), Ramp());
        for (auto [sample, entry] : c.expect)
            EXPECT_EQ(out.at(sample), entry) << static_cast<double>(c.osc2) << " at " << sample;
    }
}

TEST(RenderSample, OscillatorOneSharesTheCounterAtTenTimesTheRate)
{
    // With a full-scale constant carrier, IntMul 1 and DivFact 1, the output
    // is 32760 minus oscillator 1's value.
    TInstrumentRec r = Plain(0.05L);
    r.IntMul = ToReal48(1);
    r.DivFact = ToReal48(1);
    r.Osc1Freq = ToReal48(3);
    r.Osc2Freq = ToReal48(110);
    // Sample 401 still reads at counter 401, entry 1203. Both oscillators go by the one counter,
    // so the reset at oscillator 2's period takes oscillator 1 back as well.
    Rendered out = Render(r, Ramp(), Filled(32760));
    EXPECT_EQ(out.at(0), 32760);
    EXPECT_EQ(out.at(5), 32760 - 15);
    EXPECT_EQ(out.at(401), 32760 - 1203); // counter 401, then back to 1
    EXPECT_EQ(out.at(402), 32760 - 3);
    // A negative frequency (from a file) reads the table backwards from its
    // end rather than before its start.
    r.Osc1Freq = ToReal48(-3);
    // At counter 5 the product is -15, which wraps to 4410 - 15 = 4395.
    out = Render(r, Ramp(), Filled(32760));
    EXPECT_EQ(out.at(0), 32760);
    EXPECT_EQ(out.at(5), 32760 - 4395);
}

TEST(RenderSample, SynchroniserRampFallsOverEachPeriod)
{
    // Period 4 and a step of exactly 0.25; with both tables at full scale,
    // IntMul 1 and DivFact 1 the output is 32760 x (1 - ramp). The sample at
    // which the counter resets is mixed with the old ramp, the next with
    // 1 - step.
    TInstrumentRec r = Plain();
    r.IntMul = ToReal48(1);
    r.DivFact = ToReal48(1);
    r.Osc2Freq = ToReal48(11025);
    // Without the ramp the gain stays at 1 and the product cancels the carrier, hence 0
    // throughout.
    for (bool on : {true, false}) {
        r.AutoSync = on;
        Rendered out = Render(r, Filled(32760), Filled(32760));
        ASSERT_EQ(out.error, "");
        const std::vector<int> ramp = {0, 8190, 16380, 24570, 32760, 8190, 16380, 24570, 32760, 8190};
        for (std::size_t i = 0; i < ramp.size(); ++i)
            EXPECT_EQ(out.at(i), on ? ramp[i] : 0) << "sample " << i << (on ? " with" : " without") << " the ramp";
    }
}

TEST(RenderSample, ClampComesBeforeTheEnvelope)
{
    // An attack of 10 ms is 440 samples, so the gain at sample 220 is a half. Clamping first gives
    // 16383; an envelope applied first would give 20000, which the clamp lets through.
    for (std::int32_t v : {40000, -40000}) {
        TInstrumentRec r = Plain();
        r.Osc2EnvOn = 1;
        r.Osc2Attack = 10;
        Rendered out = Render(r, Filled(0), Filled(v));
        long double g = EnvelopeGain(220, 10, 0);
        long double expect = (v > 0 ? 32766 : -32766) * g;
        // The product is stored as a 6-byte real before rounding, and the expected value goes the
        // same way.
        EXPECT_EQ(out.at(220), Round(ToExtended(ToReal48(expect)))) << v;
        EXPECT_EQ(std::abs(out.at(220)), 16383) << v;
    }
}

TEST(RenderSample, AttackOfZeroSilencesTheFirstValueOnly)
{
    TInstrumentRec r = Plain();
    // The attack stays at 0, so its length is 0 and only index 0 falls within it, with gain 0.
    // From sample 1 on, the decay rate of 0 gives a gain of 1.
    r.Osc2EnvOn = 1;
    Rendered out = Render(r, Filled(0), Filled(1000));
    EXPECT_EQ(out.at(0), 0);
    EXPECT_EQ(out.at(1), 1000);
    EXPECT_EQ(out.at(2), 1000);
}

TEST(RenderSample, SlidingChangesTheFrequencyFromTheNextSample)
{
    // The entries are frequency times counter. In the first case they are 70 * 1, 40 * 2 and 15 *
    // 3, and with the slide at rest 15 * 100. In the upward case 160 * 2 is 320 and 190 * 3 is
    // 570.
    struct Case {
        long double freq, ratio;
        bool up;
        std::vector<std::pair<int, int>> expect; // sample, oscillator 1 entry
    } cases[] = {
        // 100 -> 70 -> 40 -> 15 (40 - 30 is less than 30), then it stays.
        {100, 30, false, {{0, 0}, {1, 70}, {2, 80}, {3, 45}, {4, 60}, {100, 1500}}},
        // 60 - 30 is not less than 30: 30, and only then 15.
        {60, 30, false, {{1, 30}, {2, 30}, {3, 45}}},
        // The same at a hundredth: 0.7, 0.4, 0.15.
        {1, 0.3L, false, {{1, 1}, {2, 1}, {1000, 150}, {2000, 300}}},
        {100, 30, true, {{0, 0}, {1, 130}, {2, 320}, {3, 570}}},
    };
    for (const Case& c : cases) {
        TInstrumentRec r = Plain(0.05L);
        r.IntMul = ToReal48(1);
        r.DivFact = ToReal48(1);
        r.Osc2Freq = ToReal48(1); // a long period: the counter runs freely
        r.Osc1Freq = ToReal48(c.freq);
        r.SlideOn = 1;
        r.SlideRatio = ToReal48(c.ratio);
        r.SlideUpDown = c.up;
        // Sliding changes the frequency while rendering, so the record is compared whole to show
        // that none of it reaches the caller.
        const auto before = Bytes(r);
        Rendered out = Render(r, Ramp(), Filled(32760));
        // With a full-scale carrier and both factors at 1 the output is 32760 minus the entry, so
        // this subtraction gives the entry back.
        for (auto [sample, entry] : c.expect)
            EXPECT_EQ(32760 - out.at(sample), entry) << static_cast<double>(c.freq) << " at " << sample;
        EXPECT_EQ(Bytes(r), before);
    }
}

TEST(RenderSample, SmoothingSeesThePreviousValueClampedButNotAttenuated)
{
    TInstrumentRec r = Plain();
    r.SmoothOn = 1;
    // Overdrive lifts sample 0 to about 360000, which is still far over the limit after smoothing.
    // The clamp makes it 32766, and half of that is 16383.
    r.OverDrive = ToReal48(10.99L);
    r.Attenuate = ToReal48(0.5L);
    WaveTable t2 = Filled(0);
    t2[0] = 32760;
    Rendered out = Render(r, Filled(0), t2);
    EXPECT_EQ(out.at(0), 16383);
    // 0 - (0 - 32766) / 2.1, halved.
    const long double power = ToExtended(ToReal48(2.1L));
    EXPECT_EQ(out.at(1), Round(ToExtended(ToReal48(32766 / power)) * 0.5L));
    // Had the attenuated 16383 been remembered instead, this would be 3901.
    EXPECT_EQ(out.at(1), 7801);
}

TEST(RenderSample, SmoothingComesBeforePinching)
{
    // A constant 1000 with both filters at their defaults. Sample 1 smooths
    // 1000 towards the clamped 32766 (16126.98) and the pinch throws that far
    // below; pinching first would give 3177000, which smooths to a positive
    // value.
    TInstrumentRec r = Plain();
    r.SmoothOn = 1;
    r.PinchOn = 1;
    Rendered out = Render(r, Filled(0), Filled(1000));
    ASSERT_EQ(out.error, "");
    // Smoothing 1000 from a previous value of 0 gives about 524, which the pinch lifts far past
    // the clamp.
    EXPECT_EQ(out.at(0), 32766);
    EXPECT_EQ(out.at(1), -32766);
    // Smoothing 1000 against -32766 gives about -15079, and the pinch turns that into a large
    // positive value.
    EXPECT_EQ(out.at(2), 32766);
}

TEST(RenderSample, AttenuatorScalesTheClampedValue)
{
    TInstrumentRec r = Plain();
    r.OverDrive = ToReal48(10.99L);
    r.Attenuate = ToReal48(0.001L);
    Rendered out = Render(r, Filled(0), Filled(32760));
    // The overdriven carrier is clamped to 32766 first, and a thousandth of that rounds to 33.
    // Attenuating before the clamp would give 360.
    EXPECT_EQ(out.at(0), 33);
    // Beyond 1 (from a file) only the low 16 bits are kept.
    r.Attenuate = ToReal48(3);
    out = Render(r, Filled(0), Filled(32760));
    // 98298 fits 32 bits, so there is no fault, and its low 16 bits are 32762.
    EXPECT_EQ(out.values.at(0), static_cast<std::uint16_t>(32766 * 3));
}

TEST(RenderSample, DeltaCodingStoresDifferencesModulo65536)
{
    TInstrumentRec r = Plain();
    // A tenth of 10 Hz is one entry per sample, so the four entries set below come out in turn.
    r.Osc2Freq = ToReal48(10); // entry k at sample k
    WaveTable t2 = Filled(0);
    t2[0] = 100;
    t2[1] = 50;
    t2[2] = -32766;
    t2[3] = 32766;
    Rendered plain = Render(r, Filled(0), t2, false);
    Rendered delta = Render(r, Filled(0), t2, true);
    EXPECT_EQ(plain.at(0), 100);
    EXPECT_EQ(plain.at(3), 32766);
    EXPECT_EQ(delta.at(0), 100);
    EXPECT_EQ(delta.at(1), -50);
    // From 50 down to -32766 is -32816, which is 32720 modulo 65536. The next step of 65532
    // becomes -4 in the same way.
    EXPECT_EQ(delta.at(2), 32720);
    EXPECT_EQ(delta.at(3), -4);
    // Decoding gives the plain values back, across block boundaries too.
    TInstrumentRec longer = FreshInstrument();
    // One second is 44101 values in three blocks, so the last value of a block has to be
    // remembered for the first difference of the next.
    longer.SampleLength = ToReal48(1);
    WaveTable sine;
    FillSine(sine);
    plain = Render(longer, sine, sine, false);
    delta = Render(longer, sine, sine, true);
    ASSERT_EQ(plain.values.size(), delta.values.size());
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < plain.values.size(); ++i) {
        // The running sum is cut to 16 bits at each step, which undoes the wrapping of the
        // differences.
        sum = static_cast<std::uint16_t>(sum + delta.values[i]);
        ASSERT_EQ(sum, plain.values[i]) << i;
    }
}

TEST(RenderSample, ErrorsEndTheRenderingAndLeaveTheRecordAsItWas)
{
    struct Case {
        const char* what;
        void (*setup)(TInstrumentRec&, WaveTable& t2);
        const char* error;
        std::size_t valuesWritten;
    } cases[] = {
        {"division factor 0", [](TInstrumentRec& r, WaveTable&) { r.DivFact = ToReal48(0); },
         "Floating point division by zero", 0},
        {"0 / 0 in the mix", [](TInstrumentRec& r, WaveTable& t) { r.DivFact = ToReal48(0); t.fill(0); },
         "Invalid floating point operation", 0},
        {"smoothing power 0", [](TInstrumentRec& r, WaveTable&) { r.SmoothOn = 1; r.SmoothPower = ToReal48(0); },
         "Floating point division by zero", 0},
        {"oscillator 2 at 0 Hz", [](TInstrumentRec& r, WaveTable&) { r.Osc2Freq = ToReal48(0); },
         "Floating point division by zero", 0},
        {"huge internal multiplier", [](TInstrumentRec& r, WaveTable&) { r.IntMul = ToReal48(1e38L); },
         "Floating point overflow", 0},
        {"attenuator beyond 32 bits", [](TInstrumentRec& r, WaveTable&) { r.Attenuate = ToReal48(1e6L); },
         "Invalid floating point operation", 0},
        {"envelope length wrapping to 0",
         [](TInstrumentRec& r, WaveTable&) { r.Osc1EnvOn = 1; r.Osc1Attack = 1 << 30; },
         "Floating point division by zero", 0},
        // A long upward slide with a slow carrier: Round(Osc1Freq x counter)
        // leaves 32 bits in the second block; the first stays written.
        {"upward slide", [](TInstrumentRec& r, WaveTable&) {
             // At 1 Hz the counter runs on for 44100 samples. The index grows like 5 * n * n and
             // passes 2^31 by about sample 20724, in the second block of 16384.
             r.Osc2Freq = ToReal48(1); r.SlideOn = 1; r.SlideUpDown = 1; r.SlideRatio = ToReal48(5);
         }, "Invalid floating point operation", 16384},
    };
    WaveTable sine;
    FillSine(sine);
    for (const Case& c : cases) {
        // One second is three blocks, so a rendering that went on after its fault would show in
        // the count of values.
        TInstrumentRec r = Plain(1);
        // The carrier is not zero, so a division factor of 0 gives a division by zero. The 0 / 0
        // case fills this table with zeros itself.
        WaveTable t2 = Filled(32760);
        c.setup(r, t2);
        // Taken after setup, so the case's own changes count as the original state.
        const auto before = Bytes(r);
        Rendered out = Render(r, sine, t2);
        EXPECT_EQ(out.error, c.error) << c.what;
        EXPECT_EQ(out.values.size(), c.valuesWritten) << c.what;
        EXPECT_EQ(Bytes(r), before) << c.what;
        // The literal rendering fails at the same place and restores the record.
        reference::Rendering ref = reference::RenderSample(r, sine, t2, false);
        EXPECT_EQ(ref.error, c.error) << c.what;
        EXPECT_EQ(ref.written, out.values) << c.what;
        EXPECT_EQ(Bytes(r), before) << c.what;
    }
}


TEST(RenderSample, DefaultInstrumentLikeTheLiteralRendering)
{
    // Three seconds: the slide comes to rest in the second block.
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(3);
    WaveTable sine;
    FillSine(sine);
    for (bool delta : {false, true}) {
        Rendered fast = Render(r, sine, sine, delta);
        // The literal rendering works on r itself but puts it back, so the second pass starts from
        // the same instrument.
        reference::Rendering ref = reference::RenderSample(r, sine, sine, delta);
        ASSERT_EQ(fast.error, "");
        ASSERT_EQ(ref.error, "");
        EXPECT_EQ(fast.sizes, ref.blockSizes);
        EXPECT_EQ(fast.values, ref.written);
    }
}

TEST(RenderSample, BitForBitLikeTheLiteralRendering)
{
    // The seed is fixed, so a failing instrument can be found again by its number. The counts at
    // the end depend on this sequence too.
    std::mt19937 rng(20240611);
    int faulted = 0, midBlock = 0;
    for (int i = 0; i < 300; ++i) {
        // Odd turns are wild, and every second one of those (1, 5, 9 and so on) is also delta
        // coded.
        const bool wild = i % 2 == 1;
        TInstrumentRec r = RandomInstrument(rng, wild);
        WaveTable t1 = RandomTable(rng), t2 = RandomTable(rng);
        const bool delta = i % 4 == 1;
        Rendered fast = Render(r, t1, t2, delta);
        // The literal rendering needs a record it may write to. The comparison with r further down
        // then shows that it restored it.
        TInstrumentRec copy = r;
        reference::Rendering ref = reference::RenderSample(copy, t1, t2, delta);
        // The error is compared first, then the block sizes, then the values, so the message names
        // the coarsest difference.
        ASSERT_EQ(fast.error, ref.error) << "instrument " << i;
        ASSERT_EQ(fast.sizes, ref.blockSizes) << "instrument " << i;
        ASSERT_EQ(fast.values, ref.written) << "instrument " << i;
        ASSERT_EQ(Bytes(copy), Bytes(r)) << "instrument " << i;
        if (!fast.error.empty()) {
            ++faulted;
            // Values beside an error mean that at least one whole block went out before the fault.
            midBlock += !fast.values.empty();
        }
    }
    // The wild instruments must really exercise the error paths.
    EXPECT_GT(faulted, 30);
    EXPECT_GT(midBlock, 3);
}

TEST(RenderSample, SettledRenderingsLikeTheLiteralRendering)
{
    // Renderings whose state settles early (the slide at rest, envelopes at
    // a constant gain), so that most blocks repeat with the phase counter,
    // and some in which the repetition must not hide a change or a fault.
    WaveTable sine, square;
    FillSine(sine);
    FillSquare(square);
    // Oscillator 1's table with one entry that overflows when scaled; at an
    // even frequency only even entries are read.
    WaveTable oddFault = Filled(1000);
    // At an amplitude of 1e35 this entry becomes about 3.3e39, beyond the limit of 2^127 or about
    // 1.7e38, while the 1000 of the other entries becomes 1e38 and fits.
    oddFault[7] = 32760;
    const WaveTable fullScale = Filled(32760);
    struct Case {
        const char* what;
        void (*setup)(TInstrumentRec&);
        const WaveTable& t1;
        const WaveTable& t2;
        const char* error;
    } cases[] = {
        {"modulator decays to silence, smoothing and pinch on",
         [](TInstrumentRec& r) {
             // The decay ends after 200 * 44 = 8800 samples, so the modulator is silent before the
             // first block is out.
             r.Osc1EnvOn = 1; r.Osc1Attack = 10; r.Osc1Decay = 200;
             r.Osc2EnvOn = 1; r.Osc2Attack = 0; r.Osc2Decay = 0;
             r.PinchOn = 1; r.PinchPower = ToReal48(50); r.PinchThreshold = ToReal48(60);
         }, sine, sine, ""},
        {"carrier decays to silence, the smoothed tail dies away",
         [](TInstrumentRec& r) {
             // The carrier is silent from about sample 13200. With a power of 1.002 the tail then
             // loses only about 0.2 % per sample, so the state keeps changing for long after.
             r.Osc2EnvOn = 1; r.Osc2Attack = 5; r.Osc2Decay = 300;
             r.SmoothPower = ToReal48(1.002L);
         }, square, sine, ""},
        {"attack, then a constant gain, while the slide comes to rest",
         [](TInstrumentRec& r) {
             // The attack ends at sample 4400. Sliding from 60 by 0.004 takes about 15000 samples,
             // so both are over within the first block.
             r.Osc1EnvOn = 1; r.Osc1Attack = 100; r.Osc1Decay = 0;
             r.Osc1Freq = ToReal48(60); r.SlideRatio = ToReal48(0.004L);
         }, square, sine, ""},
        {"upward slide too small to change the frequency",
         [](TInstrumentRec& r) {
             // Near 10000 a 6-byte real moves in steps of about 1.5e-8. Adding 1e-9 is less than
             // half a step and rounds back to the same frequency.
             r.Osc1Freq = ToReal48(10000); r.SlideUpDown = 1; r.SlideRatio = ToReal48(1e-9L);
         }, sine, sine, ""},
        {"period of one sample", [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(32000); }, sine, square, ""},
        {"longest period with per-phase tables",
         [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(44100.0L / 65536); r.SlideOn = 0; }, sine, sine, ""},
        {"one sample longer than that",
         [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(44100.0L / 65537); r.SlideOn = 0; }, sine, sine, ""},
        {"entries that would overflow but are never read",
         [](TInstrumentRec& r) {
             // Twice the counter, modulo the even 4410, is always even, so entry 7 is not read.
             // Scaling the whole table in advance must not raise its overflow.
             r.Osc1Ampl = ToReal48(1e35L); r.Osc1Freq = ToReal48(2); r.SlideOn = 0;
             r.IntMul = ToReal48(1e-35L); r.AutoSync = 0;
         }, oddFault, sine, ""},
        {"the same entry first read in a later block",
         [](TInstrumentRec& r) {
             // Round(2.00002 x 26463) is 52927, entry 7 again.
             r.Osc1Ampl = ToReal48(1e35L); r.Osc1Freq = ToReal48(2.00002L); r.SlideOn = 0;
             // At 1 Hz the counter gets as far as 44100. It reaches 26463 in the second block, and
             // 52927 - 12 * 4410 is 7.
             r.Osc2Freq = ToReal48(1); r.IntMul = ToReal48(1e-35L);
         }, oddFault, sine, "Floating point overflow"},
        {"slow smoothing reaches a level the attenuator cannot round in a later block",
         [](TInstrumentRec& r) {
             // The attenuator faults above a level of about 30000. With a power of 1.0001 the
             // output closes in on 32760 by a ten-thousandth of the gap per sample and gets there
             // after some 24700 samples, in the second block.
             r.SlideOn = 0; r.SmoothPower = ToReal48(1.0001L); r.Attenuate = ToReal48(71582);
             r.IntMul = ToReal48(0);
         }, sine, fullScale, "Invalid floating point operation"},
    };
    for (const Case& c : cases) {
        TInstrumentRec r = FreshInstrument();
        r.SampleLength = ToReal48(3);
        c.setup(r);
        for (bool delta : {false, true}) {
            Rendered fast = Render(r, c.t1, c.t2, delta);
            TInstrumentRec copy = r;
            reference::Rendering ref = reference::RenderSample(copy, c.t1, c.t2, delta);
            // The literal rendering is held to the expected text and the fast one to the literal,
            // so a case that no longer faults as intended is noticed too.
            EXPECT_EQ(ref.error, c.error) << c.what;
            EXPECT_EQ(fast.error, ref.error) << c.what;
            EXPECT_EQ(fast.sizes, ref.blockSizes) << c.what;
            EXPECT_EQ(fast.values, ref.written) << c.what;
            // True when the expected text is not empty, that is, when the case should fault.
            if (*c.error) {
                EXPECT_FALSE(fast.values.empty()) << c.what << ": the fault should strike after the first block";
            }
        }
    }
}

TEST(RenderSample, ReportsWhereTheValuesRepeatForGood)
{
    WaveTable sine, square;
    FillSine(sine);
    FillSquare(square);
    struct Case {
        const char* what;
        void (*setup)(TInstrumentRec&);
        bool settles;
    } cases[] = {
        {"default instrument: the slide comes to rest", [](TInstrumentRec&) {}, true},
        {"no slide, smoothing settles a few periods later",
         [](TInstrumentRec& r) { r.SlideOn = 0; r.SmoothOn = 1; r.SmoothPower = ToReal48(1.5L); }, true},
        {"envelopes decay to silence",
         [](TInstrumentRec& r) {
             // The longer decay ends at about sample 13200, well inside the two seconds rendered.
             r.Osc1EnvOn = 1; r.Osc1Attack = 10; r.Osc1Decay = 200;
             r.Osc2EnvOn = 1; r.Osc2Attack = 5; r.Osc2Decay = 300;
         }, true},
        {"period of one sample", [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(32000); }, true},
        {"upward slide never rests", [](TInstrumentRec& r) { r.SlideUpDown = 1; r.SlideRatio = ToReal48(0.0001L); }, false},
        {"period longer than the per-phase tables",
         [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(44100.0L / 65537); r.SlideOn = 0; }, false},
    };
    for (const Case& c : cases) {
        TInstrumentRec r = FreshInstrument();
        r.SampleLength = ToReal48(2);
        c.setup(r);
        Recorder rec;
        SettledLoop loop;
        RenderSample(r, square, sine, false, rec, &loop);
        // Cases that must not settle stop here; their loop has no start or period to use.
        ASSERT_EQ(loop.Found(), c.settles) << c.what;
        if (!c.settles)
            continue;
        // The period is the divisor in the index below, so zero has to be ruled out first.
        ASSERT_GT(loop.Period, 0) << c.what;
        const auto start = static_cast<std::size_t>(loop.Start);
        const auto period = static_cast<std::size_t>(loop.Period);
        // One whole period must lie inside the recorded values, or the index below would run past
        // them.
        ASSERT_LE(start + period, rec.values.size()) << c.what;
        // The loop played on is the rendering itself, here and further on.
        r.SampleLength = ToReal48(4);
        // The second rendering is twice as long, so the loop is also checked past the end of the
        // one it was found in.
        Recorder longer;
        RenderSample(r, square, sine, false, longer);
        // Each later value maps back into the first period. With start 20000 and period 401, index
        // 20900 is compared with 20000 + 900 % 401 = 20098.
        for (std::size_t i = start; i < longer.values.size(); ++i)
            ASSERT_EQ(longer.values[i], rec.values[start + (i - start) % period]) << c.what << " at " << i;
    }
}
