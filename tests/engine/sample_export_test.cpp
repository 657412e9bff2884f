// The sample file options: loops, tuning, rate and depth, and how the
// containers carry them.
#include "formats/bit_depth.h"
#include "core/errors.h"
#include "core/instrument.h"
#include "formats/loop_points.h"
#include "core/note_name.h"
#include "formats/prepared_sample.h"
#include "render/renderer.h"
#include "formats/resample.h"
#include "formats/export_format.h"
#include "export_fixtures.h"
#include "formats/sample_writers.h"
#include "test_files.h"
#include "formats/tuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace tph;
using namespace tph::fixtures;
using tph::test::Bytes;
using tph::test::Le32;

namespace {

// Renders test tones, prepares or writes them under chosen options, and compares the outcome with
// something worked out another way: a longer rendering, a period found by search, a frequency
// formula or bytes at fixed offsets. An instrument record becomes a Rendering, PrepareSample turns
// that into values, a loop and a pitch, and WriteSampleFile goes from the record to a file whose
// bytes are read back. Format builds the options on the way: it starts from the defaults and lets
// an optional setter change them, so what a case leaves out stays at its default.
ExportFormat Format(SampleContainer c, std::function<void(ExportFormat&)> set = {})
{
    ExportFormat f;
    f.Container = c;
    if (set)
        set(f);
    return f;
}

// The smallest lag at which the second half of a rendering repeats exactly:
// its period, found by brute force.
std::int64_t MeasuredPeriod(const std::vector<std::int16_t>& v)
{
    // The first half is left out so that the onset, before the sound repeats, cannot hide the
    // period.
    const std::size_t half = v.size() / 2;
    // Lags stay below a quarter of the rendering, so more than that many pairs are compared for
    // each one. Going upwards, the first match is the smallest; a constant second half gives 1.
    for (std::size_t lag = 1; lag < half / 2; ++lag) {
        bool same = true;
        for (std::size_t i = half; i + lag < v.size() && same; ++i)
            same = v[i] == v[i + lag];
        if (same)
            return static_cast<std::int64_t>(lag);
    }
    // No lag fitted; callers must check for this before dividing by the period.
    return -1;
}

// What C-4 plays an XI sample at, by the XM linear-frequency rule; a
// rounding player takes the finetune down to 1/16 semitone first.
long double C4Frequency(long double sampleHz, int rate, XITuning t, bool rounding = false)
{
    // The shift rounds towards minus infinity, so 13 becomes 8 and -3 becomes -8, where a division
    // would turn -3 into 0.
    const int fine = rounding ? (t.Finetune >> 3) * 8 : t.Finetune;
    // With both fields at 0 the sample plays at 8363 Hz; a relative note of 12 doubles that to
    // 16726 Hz.
    const long double playRate = 8363.0L * std::exp2((t.RelativeNote + fine / 128.0L) / 12.0L);
    // Playing a sample at another rate than its own scales its frequency by the ratio of the two.
    return sampleHz * playRate / rate;
}

// The sign tells which is higher, and an octave is 1200, so callers take the absolute value before
// comparing with a tolerance.
long double Cents(long double a, long double b) { return 1200.0L * std::log2(a / b); }

} // namespace

TEST(SampleExport, EveryOptionOffWritesTodaysBytes)
{
    tph::test::TempDir dir("tph-export");
    const TInstrumentRec r = Tone(300, 0.5L);
    using Writer = void (*)(const std::string&, const TInstrumentRec&, const WaveTable&, const WaveTable&);
    // Each container is paired with its own direct writer, whose bytes are the reference for
    // WriteSampleFile with the options at their defaults.
    const struct {
        SampleContainer c;
        Writer today;
    } cases[] = {{SampleContainer::Wave, WriteWaveFile}, {SampleContainer::Raw, WriteRawFile},
                 {SampleContainer::XI, WriteXIFile}};
    for (const auto& c : cases) {
        for (bool dither : {false, true}) { // dither acts at 8 bits only
            const std::string today = (dir / "today").string(), now = (dir / "now").string();
            c.today(today, r, T().square, T().sine);
            WriteSampleFile(now, Format(c.c, [&](ExportFormat& f) { f.Dither = dither; }), r, T().square, T().sine);
            EXPECT_EQ(tph::test::ReadBytes(now), tph::test::ReadBytes(today)) << ContainerName(c.c);
        }
    }
}

TEST(SampleExport, TheAutoLoopIsTheRenderingContinued)
{
    // Each setter changes the 300 Hz tone before it is rendered; the second one replaces the whole
    // record, its length included. At 32000 Hz the period of 44100 / 32000 values rounds to 1, the
    // shortest there can be.
    const struct {
        const char* what;
        std::function<void(TInstrumentRec&)> set;
    } cases[] = {
        {"300 Hz tone", [](TInstrumentRec&) {}},
        {"the default instrument, its slide at rest", [](TInstrumentRec& r) { r = FreshInstrument(); r.SampleLength = ToReal48(2); }},
        {"smoothing settles periods later", [](TInstrumentRec& r) { r.SmoothOn = 1; r.SmoothPower = ToReal48(1.5L); }},
        {"a period of one value", [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(32000); }},
        {"55 Hz, longer than the minimum loop", [](TInstrumentRec& r) { r.Osc2Freq = ToReal48(55); r.Osc1Freq = ToReal48(11); }},
    };
    for (const auto& c : cases) {
        TInstrumentRec r = Tone(300, 0.5L);
        c.set(r);
        const Rendering rendering = RenderTone(r);
        // Without a settled stretch there is no loop to look at, so the test stops here.
        ASSERT_TRUE(rendering.Settled.Found()) << c.what;
        const PreparedSample s = PrepareSample(rendering, r, Format(SampleContainer::XI, [](ExportFormat& f) {
                                                   f.Loop.Mode = LoopMode::Auto;
                                               }));
        ASSERT_TRUE(s.Loop) << c.what;
        const LoopPoints l = *s.Loop;
        EXPECT_EQ(l.Start, rendering.Settled.Start) << c.what;
        // The same loop, worked out on the rendering in memory alone.
        EXPECT_EQ(PlanAutoLoop(rendering.Settled).value().Loop, l) << c.what;
        EXPECT_EQ(l.End, s.Count()) << c.what << ": the sample ends at the loop's end";
        const std::int64_t length = l.End - l.Start;
        EXPECT_GE(length, MinLoopValues) << c.what;
        // Together with the lower bound and the remainder check this pins the length to the
        // smallest multiple of the period that reaches the minimum. Were the minimum 1000 and the
        // period 147, that would be 7 periods, 1029 values.
        EXPECT_LT(length, MinLoopValues + rendering.Settled.Period) << c.what << ": the fewest periods";
        EXPECT_EQ(length % rendering.Settled.Period, 0) << c.what;
        // Played as a loop, value for value the rendering of twice the length.
        TInstrumentRec longer = r;
        // The extra 0.1 takes the reference past twice the length, so that the loop has to wrap
        // around.
        longer.SampleLength = ToReal48(2 * ToExtended(r.SampleLength) + 0.1L);
        const Rendering reference = RenderTone(longer);
        for (std::size_t i = 0; i < reference.Values.size(); ++i) {
            // Positions before the loop's end are read directly, later ones are folded back into
            // the loop. With a loop from 100 to 400, position 400 reads 100 and position 450 reads
            // 150.
            const std::int64_t at = static_cast<std::int64_t>(i) < l.End ? static_cast<std::int64_t>(i)
                                                                           : l.Start + (static_cast<std::int64_t>(i) - l.Start) % length;
            // ASSERT stops at the first difference, as one wrong loop point would otherwise report
            // thousands.
            ASSERT_EQ(s.Values16[static_cast<std::size_t>(at)], reference.Values[i]) << c.what << " at " << i;
        }
    }
}

TEST(SampleExport, AnAutoLoopOfASoundThatNeverSettlesFailsAndWritesNothing)
{
    tph::test::TempDir dir("tph-export");
    TInstrumentRec r = FreshInstrument(); // its slide is still moving after 0.5 s
    const std::string path = (dir / "x.xi").string();
    const ExportFormat f = Format(SampleContainer::XI, [](ExportFormat& f) { f.Loop.Mode = LoopMode::Auto; });
    try {
        WriteSampleFile(path, f, r, T().square, T().sine);
        // FAIL leaves the test at once, so the checks further down run only after the expected
        // error.
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        // The message has to name both the option and the reason, so that the user knows what to
        // change.
        EXPECT_NE(std::strstr(e.what(), "--loop auto"), nullptr) << e.what();
        EXPECT_NE(std::strstr(e.what(), "does not settle"), nullptr) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // The planner reports the same refusal as an empty result, without an exception.
    EXPECT_FALSE(PlanAutoLoop(RenderTone(r).Settled));
    // Points still work for it.
    WriteSampleFile(path, Format(SampleContainer::XI, [](ExportFormat& f) { f.Loop = {LoopMode::Points, 100, 2000}; }), r,
                    T().square, T().sine);
    const Bytes xi = tph::test::ReadBytes(path);
    // XI keeps a loop as start and length. Points 100 to 2000 hold 1900 values, which at two bytes
    // each give a start of 200 and a length of 3800.
    EXPECT_EQ(Le32(xi, 302), 200u);  // bytes of 16-bit values
    EXPECT_EQ(Le32(xi, 306), 3800u);
    EXPECT_EQ(xi.at(312), 0x11);     // 16-bit, forward loop
}

TEST(SampleExport, ResampledLoopsKeepWholePeriodsWhereTheRateAllows)
{
    const TInstrumentRec r = Tone(300, 0.5L);
    const Rendering rendering = RenderTone(r); // period 147
    TInstrumentRec longer = r;
    longer.SampleLength = ToReal48(1.5L);
    const Rendering reference = RenderTone(longer);
    // A loop is exact if some number of periods fills a whole number of values at the new rate. A
    // period of 147 becomes 73.5 values at 22050 Hz, so two are needed; at 8000 Hz three periods
    // make 80 values, and at 22051 Hz it takes 300 periods to make 22051 values.
    const struct {
        int rate;
        bool exact;
    } cases[] = {{22050, true}, {48000, true}, {8000, true}, {11025, true}, {96000, true}, {22051, true}};
    for (const auto& c : cases) {
        const PreparedSample s = PrepareSample(rendering, r, Format(SampleContainer::Wave, [&](ExportFormat& f) {
                                                   f.Loop.Mode = LoopMode::Auto;
                                                   f.Rate = c.rate;
                                               }));
        ASSERT_TRUE(s.Loop);
        const LoopPoints l = *s.Loop;
        EXPECT_EQ(l.Exact, c.exact) << c.rate;
        EXPECT_EQ(l.End, s.Count()) << c.rate;
        const std::int64_t length = l.End - l.Start;
        // The length goes back to values at 44100 Hz and is then divided by the period: 80 values
        // at 8000 Hz are 441, or 3 periods.
        const long double periods = static_cast<long double>(length) * 44100 / c.rate / 147;
        if (c.exact) {
            // Exact equality is fine here, because for whole periods both divisions come out as
            // whole numbers.
            EXPECT_EQ(periods, std::round(periods)) << c.rate << ": whole periods";
        }
        EXPECT_GE(static_cast<long double>(length) * 44100 / c.rate, MinLoopValues - 1) << c.rate;
        // A rounded loop drifts away from the reference with each pass, so comparing values would
        // prove nothing.
        if (!c.exact)
            continue;
        // Looped, it follows the longer rendering resampled, to within the
        // resampler's rounding.
        const std::vector<std::int16_t> want = Resample(reference.Values, 44100, c.rate);
        int worst = 0;
        // The last 4096 values are left out: the reference stops there while the loop goes on, so
        // the two need not agree near its end.
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(want.size()) - 4096; ++i) {
            const std::int64_t at = i < l.End ? i : l.Start + (i - l.Start) % length;
            const int off = std::abs(s.Values16[static_cast<std::size_t>(at)] - want[static_cast<std::size_t>(i)]);
            // Only the largest difference is kept, so a bad rate gives one failure and not one per
            // value.
            worst = std::max(worst, off);
        }
        EXPECT_LE(worst, 1) << c.rate;
    }
}

TEST(SampleExport, ALoopThatCannotHoldWholePeriodsIsRounded)
{
    // 110 Hz: a period of 401 values, prime; at 22051 Hz whole periods would
    // take 44100 of them.
    const TInstrumentRec r = Tone(110, 0.5L);
    const Rendering rendering = RenderTone(r);
    ASSERT_EQ(rendering.Settled.Period, 401);
    const PreparedSample s = PrepareSample(rendering, r, Format(SampleContainer::XI, [](ExportFormat& f) {
                                               f.Loop.Mode = LoopMode::Auto;
                                               f.Rate = 22051;
                                           }));
    ASSERT_TRUE(s.Loop);
    EXPECT_FALSE(s.Loop->Exact);
    // The number of periods in the loop, which is not whole here; the next check measures how far
    // off it is.
    const long double periods = static_cast<long double>(s.Loop->End - s.Loop->Start) * 44100 / 22051 / 401;
    // One period is about 200.5 values at the new rate, so the factor turns a fraction of a period
    // into output values. Half a value is the most that rounding the loop's end can cost.
    EXPECT_LT(std::abs(periods - std::round(periods)) * 401 * 22051 / 44100, 0.5L) << "within half a value";
    // Giving up on exactness must not make the loop grow: in 44100 Hz values it stays within the
    // exact limit plus one period.
    EXPECT_LE(static_cast<long double>(s.Loop->End - s.Loop->Start) * 44100 / 22051, MaxExactLoopValues + 401);
    EXPECT_EQ(s.Loop->End, s.Count());
}

TEST(SampleExport, AutoTuningPutsC4Within3CentsOnEitherKindOfPlayer)
{
    const struct {
        const char* what;
        long double hz;
        std::function<void(TInstrumentRec&)> set;
    } cases[] = {
        {"300 Hz", 300, {}},
        {"55 Hz", 55, {}},
        {"1760 Hz: a period of 25 values, 1764 Hz", 1760, {}},
        {"1000 Hz divided: period 44, oscillator 1 at a third, divider 3.3",
         1000, [](TInstrumentRec& r) { r.Osc1Freq = ToReal48(1000.0L / 30); r.DivFact = ToReal48(3.3L); }},
        {"oscillator 1 silent, a pure 440 Hz sine", 440, [](TInstrumentRec& r) { r.Osc1Ampl = ToReal48(0); }},
    };
    for (const auto& c : cases) {
        TInstrumentRec r = Tone(c.hz, 1);
        // Some cases have no setter, and calling an empty std::function throws.
        if (c.set)
            c.set(r);
        const Rendering rendering = RenderTone(r);
        const std::int64_t period = MeasuredPeriod(rendering.Values);
        ASSERT_GT(period, 0) << c.what;
        // The pitch comes from the measured period and not from the frequency asked for, since a
        // period is a whole number of values: 1760 Hz is rendered with 25 values and so sounds at
        // 1764 Hz.
        const long double hz = 44100.0L / period;
        // The rate must enter the tuning, or the same sound would come out at a different pitch in
        // each file.
        for (int rate : {44100, 22050, 8000}) {
            const PreparedSample s = PrepareSample(rendering, r, Format(SampleContainer::XI, [&](ExportFormat& f) {
                                                       f.Tune.Mode = TuneMode::Auto;
                                                       f.Rate = rate;
                                                   }));
            // 261.6256 Hz is C-4. A rounding player moves in steps of 1/16 semitone, or 6.25
            // cents, so even the nearest step can be 3.125 cents off; the limit of 3.2 leaves a
            // little room above that.
            for (bool rounding : {false, true})
                EXPECT_LT(std::abs(Cents(C4Frequency(hz, rate, s.XI, rounding), 261.6256L)), 3.2L)
                    << c.what << " at " << rate << (rounding ? ", rounding" : "");
            // The WAVE fields name the same pitch.
            const SmplTuning w = SmplTuningFor(s.Pitch);
            // The fraction counts in steps of a semitone divided by 2^32, fine enough for a much
            // tighter limit than XI allows.
            EXPECT_LT(std::abs(Cents(FrequencyOfPitch(w.UnityNote + w.PitchFraction / 4294967296.0L), hz)), 0.01L)
                << c.what;
        }
    }
}

TEST(SampleExport, AutoTuningHearsAPeriodThatRepeatsWithinTheSynchroniserPeriod)
{
    // Oscillator 2's table holds two cycles: at 300 Hz (147 values, odd)
    // the values repeat exactly only every 147, but the tone is 600 Hz. So
    // is a slide that never settles on oscillator 1, silent here.
    for (bool slide : {false, true}) {
        TInstrumentRec r = Tone(300, 1);
        r.Osc1Ampl = ToReal48(0);
        r.SlideOn = slide;
        r.SlideUpDown = 1;
        const Rendering rendering = RenderInMemory(r, T().square, T().twice);
        // With the slide on no settled stretch is found, so the frequency has to be heard from the
        // values themselves.
        ASSERT_EQ(rendering.Settled.Found(), !slide);
        const long double hz = RenderedFrequency(rendering.Values, rendering.Settled, r);
        // Taking the 147 values for the period would answer 300 Hz, 1200 cents too low.
        EXPECT_LT(std::abs(Cents(hz, 600)), 0.01L) << slide << ": " << static_cast<double>(hz);
    }
}

TEST(SampleExport, TuningFieldsForDeclaredNotes)
{
    // An octave starts at 12 times its number plus 12, so A-4 is 60 + 9 and C#3 is 48 + 1. A flat
    // names the same key as the sharp below it, and lower case is accepted.
    EXPECT_EQ(ParseNoteName("A-4"), 69);
    EXPECT_EQ(ParseNoteName("C#3"), 49);
    EXPECT_EQ(ParseNoteName("db3"), 49);
    EXPECT_EQ(ParseNoteName("C-4"), 60);
    EXPECT_EQ(ParseNoteName("G-9"), 127);
    // Besides malformed names this holds two that run off the ends: G#9 would be 128, one above
    // G-9, and Cb0 would be 11, below C-0.
    for (const char* bad : {"", "H-4", "C-", "C-10", "C+4", "A#", "4", "G#9", "Cb0"})
        EXPECT_FALSE(ParseNoteName(bad)) << bad;
    EXPECT_EQ(NoteName(61), "C#4");
    // A sample that sounds C-4 at 8363 Hz needs no transposition; one an
    // octave higher at the same rate needs -12 semitones.
    EXPECT_EQ(XITuningFor(60, 8363), (XITuning{0, 0}));
    EXPECT_EQ(XITuningFor(72, 8363), (XITuning{-12, 0}));
    // Today's fixed fields put a 44100 Hz sample at about C-5.
    EXPECT_NEAR(static_cast<double>(PitchOfXITuning(FixedXITuning, 44100)), 72.0, 0.01);
    // There and back may lose half of the smallest finetune step, 1/128 semitone; the 1e-9 covers
    // floating point.
    for (long double pitch : {30.0L, 57.3L, 62.3695L, 100.9L})
        for (int rate : {8000, 44100, 96000})
            EXPECT_NEAR(static_cast<double>(PitchOfXITuning(XITuningFor(pitch, rate), rate)), static_cast<double>(pitch),
                        0.5 / 128 + 1e-9);
    // For both kinds of player, in 1/128 semitones: a rounding one hears
    // the nearest 1/16 semitone, the other the nearest 1/128 where the
    // exact finetune lies above that.
    for (long double pitch = 40; pitch < 41; pitch += 1.0L / 1024) {
        // The pitches step by 1/1024 semitone across a whole semitone, eight to each finetune
        // step, so values between the steps are tried too.
        const XITuning x = XITuningForPlayers(pitch, 44100);
        // The transposition needed, in 1/128 semitones: the pitch that a tuning of zero would
        // bring to C-4, less the pitch the sample has.
        const long double exact = 128 * (PitchOfXITuning({0, 0}, 44100) - pitch);
        const long double heard = 128.0L * x.RelativeNote + x.Finetune;
        const long double rounded = 128.0L * x.RelativeNote + (x.Finetune >> 3) * 8;
        // 1/16 semitone is 8 of these units, so the nearest step lies at most 4 away.
        EXPECT_LE(std::abs(rounded - exact), 4 + 1e-9L) << static_cast<double>(pitch);
        EXPECT_LE(std::abs(heard - exact), 4 + 1e-9L) << static_cast<double>(pitch);
        // Above the rounded step the finetune can follow the exact value, because a rounding
        // player drops those low bits anyway. Below it even one unit less would send that player
        // down a whole step of 8, so there the finer player gives up some precision.
        if (exact >= rounded) {
            EXPECT_LE(std::abs(heard - exact), 0.5L + 1e-9L) << static_cast<double>(pitch);
        }
    }
    const SmplTuning t = SmplTuningFor(69.25L);
    EXPECT_EQ(t.UnityNote, 69u);
    // A quarter of a semitone is a quarter of 2^32.
    EXPECT_EQ(t.PitchFraction, 0x40000000u);
}

TEST(SampleExport, EightBitValues)
{
    const std::vector<std::int16_t> in{0, 127, 128, -128, -129, 256, 32767, -32768, 32640, -32640};
    // Values are divided by 256 and rounded to the nearest, halves upwards: 128 gives 1, but -128
    // gives 0. At the top 32767 and 32640 would round to 128 and are held at 127, the largest a
    // signed byte takes.
    const std::vector<std::int8_t> want{0, 0, 1, 0, -1, 1, 127, -128, 127, -127};
    EXPECT_EQ(ToEightBits(in, false), want);
    // Dither: reproducible, within one step, and on average no offset.
    std::vector<std::int16_t> ramp(20000);
    // Five ramps from -16000 to 15992 in steps of 8, well inside the range so that clamping cannot
    // shift the average.
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(static_cast<int>(i % 4000) * 8 - 16000);
    const auto a = ToEightBits(ramp, true), b = ToEightBits(ramp, true), plain = ToEightBits(ramp, false);
    // Two calls in a row must agree, so the dither may not carry state from one call to the next.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, plain);
    long double error = 0;
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        EXPECT_LE(std::abs(a[i] * 256 - ramp[i]), 2 * 256) << i;
        error += a[i] * 256.0L - ramp[i];
    }
    // Single errors may be large, but over 20000 values they must cancel to less than 8, a 32nd of
    // an 8-bit step.
    EXPECT_LT(std::abs(error / ramp.size()), 8.0L);
}

TEST(SampleExport, ContainersCarryRateDepthLoopAndTuning)
{
    tph::test::TempDir dir("tph-export");
    const TInstrumentRec r = Tone(300, 0.5L);
    const std::string path = (dir / "x").string();
    // All containers share one path and each write replaces the file before it, so the bytes are
    // returned as a copy.
    auto write = [&](SampleContainer c, std::function<void(ExportFormat&)> set) {
        WriteSampleFile(path, Format(c, set), r, T().square, T().sine);
        return tph::test::ReadBytes(path);
    };
    const Rendering rendering = RenderTone(r);

    // 8-bit WAVE at 22050 Hz: unsigned bytes, a pad byte after an odd data
    // chunk, and a smpl chunk after it with the loop's last value inclusive.
    const ExportFormat f8 = Format(SampleContainer::Wave, [](ExportFormat& f) {
        f.Rate = 22050;
        f.Bits = 8;
        f.Loop.Mode = LoopMode::Auto;
        f.Tune.Mode = TuneMode::Auto;
    });
    const PreparedSample s = PrepareSample(rendering, r, f8);
    const Bytes wav = write(SampleContainer::Wave, [&](ExportFormat& f) { f = f8; });
    // Offset 40 holds the size of the data chunk, whose bytes follow the 44-byte header.
    const std::uint32_t d = Le32(wav, 40);
    ASSERT_EQ(d, static_cast<std::uint32_t>(s.Count()));
    EXPECT_EQ(Le32(wav, 24), 22050u);
    // Bytes per second: one byte per value and one channel make it equal to the rate.
    EXPECT_EQ(Le32(wav, 28), 22050u);
    EXPECT_EQ(wav.at(32), 1);
    EXPECT_EQ(wav.at(34), 8);
    for (std::uint32_t i = 0; i < d; ++i)
        ASSERT_EQ(wav.at(44 + i), static_cast<std::uint8_t>(s.Values8[i] + 128)) << i;
    // Chunks start at even offsets, so an odd data size moves the next one by a byte.
    const std::size_t smpl = 44 + d + d % 2;
    ASSERT_EQ(Bytes(wav.begin() + static_cast<long>(smpl), wav.begin() + static_cast<long>(smpl) + 4), (Bytes{'s', 'm', 'p', 'l'}));
    // 36 bytes of fixed fields and 24 for the single loop.
    EXPECT_EQ(Le32(wav, smpl + 4), 60u);
    EXPECT_EQ(Le32(wav, smpl + 20), SmplTuningFor(s.Pitch).UnityNote);
    EXPECT_EQ(Le32(wav, smpl + 36), 1u);
    EXPECT_EQ(Le32(wav, smpl + 52), static_cast<std::uint32_t>(s.Loop->Start));
    EXPECT_EQ(Le32(wav, smpl + 56), static_cast<std::uint32_t>(s.Loop->End - 1));
    // The RIFF size counts what follows its first eight bytes, so it has to include the pad byte
    // and the smpl chunk.
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);

    // A tuning without a loop: a smpl chunk with no loops.
    const Bytes tuned = write(SampleContainer::Wave, [](ExportFormat& f) { f.Tune = {TuneMode::Note, 69}; });
    // The header, two bytes per value, then a smpl chunk of 8 + 36 bytes. Having no loop entries,
    // the chunk can be read back from the end of the file.
    EXPECT_EQ(tuned.size(), 44 + 2 * rendering.Values.size() + 44);
    EXPECT_EQ(Le32(tuned, tuned.size() - 8), 0u); // loops
    EXPECT_EQ(Le32(tuned, tuned.size() - 24), 69u); // unity note

    // A loop without a tuning: the pitch fields say nothing of the sound.
    const Bytes looped = write(SampleContainer::Wave, [](ExportFormat& f) { f.Loop = {LoopMode::Points, 100, 2000}; });
    // With one loop the chunk takes 8 + 36 + 24 = 68 bytes at the end of the file.
    const std::size_t at = looped.size() - 68;
    ASSERT_EQ(Bytes(looped.begin() + static_cast<long>(at), looped.begin() + static_cast<long>(at) + 4), (Bytes{'s', 'm', 'p', 'l'}));
    EXPECT_EQ(Le32(looped, at + 20), 60u); // unity note
    EXPECT_EQ(Le32(looped, at + 24), 0u);  // pitch fraction

    // 8-bit XI: delta-coded bytes, the 16-bit flag cleared, loop in bytes.
    const Bytes xi = write(SampleContainer::XI, [](ExportFormat& f) {
        f.Bits = 8;
        f.Loop.Mode = LoopMode::Auto;
    });
    const PreparedSample x = PrepareSample(rendering, r, Format(SampleContainer::XI, [](ExportFormat& f) {
                                               f.Bits = 8;
                                               f.Loop.Mode = LoopMode::Auto;
                                           }));
    EXPECT_EQ(xi.at(312), 0x01);
    // At one byte per value, length and loop points need no doubling.
    EXPECT_EQ(Le32(xi, 298), static_cast<std::uint32_t>(x.Count()));
    EXPECT_EQ(Le32(xi, 302), static_cast<std::uint32_t>(x.Loop->Start));
    EXPECT_EQ(Le32(xi, 306), static_cast<std::uint32_t>(x.Loop->End - x.Loop->Start));
    // As a signed byte this finetune is -28; with the relative note of 17 below it makes 16.78
    // semitones.
    EXPECT_EQ(xi.at(311), 0xE4); // fixed tuning kept
    EXPECT_EQ(xi.at(314), 0x11);
    std::uint8_t last = 0;
    for (std::size_t i = 0; i < x.Values8.size(); ++i) {
        // Each byte is the difference from the value before, and the sum wraps at 256: a stored 1
        // after 127 gives -128.
        last = static_cast<std::uint8_t>(last + xi.at(338 + i));
        ASSERT_EQ(static_cast<std::int8_t>(last), x.Values8[i]) << i;
    }

    // 8-bit RAW: signed bytes and nothing else.
    const Bytes raw = write(SampleContainer::Raw, [](ExportFormat& f) { f.Bits = 8; });
    ASSERT_EQ(raw.size(), rendering.Values.size());
    const auto eight = ToEightBits(rendering.Values, false);
    EXPECT_EQ(std::memcmp(raw.data(), eight.data(), raw.size()), 0);
}

TEST(SampleExport, BadFormatsNameTheOption)
{
    const struct {
        std::function<void(ExportFormat&)> set;
        SampleContainer c;
        const char* option;
    } cases[] = {
        {[](ExportFormat& f) { f.Loop = {LoopMode::Points, 5, 3}; }, SampleContainer::Wave, "--loop"},
        {[](ExportFormat& f) { f.Loop = {LoopMode::Points, 0, 1001}; }, SampleContainer::XI, "--loop"},
        {[](ExportFormat& f) { f.Loop.Mode = LoopMode::Auto; }, SampleContainer::Raw, "--loop"},
        {[](ExportFormat& f) { f.Tune.Mode = TuneMode::Auto; }, SampleContainer::Raw, "--tune"},
        {[](ExportFormat& f) { f.Rate = 0; }, SampleContainer::Wave, "--rate"},
        {[](ExportFormat& f) { f.Rate = 96001; }, SampleContainer::Wave, "--rate"},
        {[](ExportFormat& f) { f.Bits = 12; }, SampleContainer::Wave, "--bits"},
    };
    for (const auto& c : cases) {
        const std::string why = ExportFormatProblem(Format(c.c, c.set), 1000);
        // rfind at position 0 tests for a prefix. An accepted format gives an empty text, which
        // fails this check as well.
        EXPECT_EQ(why.rfind(c.option, 0), 0u) << why;
    }
    EXPECT_EQ(ExportFormatProblem(Format(SampleContainer::XI, [](ExportFormat& f) { f.Loop = {LoopMode::Points, 0, 1000}; }), 1000), "");
    EXPECT_FALSE(ParseLoop("5:3"));
    // Start and end may not be equal, as the loop would hold nothing.
    EXPECT_FALSE(ParseLoop("3:3"));
    EXPECT_FALSE(ParseLoop("-1:3"));
    EXPECT_FALSE(ParseLoop("1:"));
    EXPECT_EQ(ParseLoop("10:20"), (LoopRequest{LoopMode::Points, 10, 20}));
    EXPECT_FALSE(ParseRate("0"));
    EXPECT_FALSE(ParseRate("7999"));
    EXPECT_FALSE(ParseRate("22050.5"));
    EXPECT_EQ(ParseRate("96000"), 96000);
    EXPECT_FALSE(ParseBits("12"));
    EXPECT_FALSE(ParseTune("H-4"));
    // Texts must survive parsing and printing unchanged.
    for (const char* text : {"off", "auto", "10:20"})
        EXPECT_EQ(LoopText(*ParseLoop(text)), text);
    for (const char* text : {"fixed", "auto", "C#3"})
        EXPECT_EQ(TuneText(*ParseTune(text)), text);
}

TEST(SampleExport, AutoTuningOfSilenceFails)
{
    TInstrumentRec r = Tone(300, 0.5L);
    r.Osc2Ampl = ToReal48(0);
    // Silence has no frequency to tune to, so preparing it must throw and not settle on some
    // pitch.
    EXPECT_THROW(PrepareSample(RenderTone(r), r, Format(SampleContainer::XI, [](ExportFormat& f) { f.Tune.Mode = TuneMode::Auto; })),
                 RuntimeError);
}

TEST(Resample, GivesTheSameSoundAlignedAtTheNewRate)
{
    // A 1 kHz sine, read back at each rate against the sine itself: same
    // time, same amplitude, no delay, to within the rounding.
    const long double pi = 3.14159265358979323846L;
    // One and a half seconds, 66150 values. The sine lies below half of even the lowest rate, 8000
    // Hz, so it has to survive at each one.
    std::vector<std::int16_t> in(3 * 44100 / 2);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<std::int16_t>(std::lround(10000 * std::sin(2 * pi * 1000 * i / 44100)));
    for (int rate : {8000, 22050, 44100, 48000, 96000}) {
        const std::vector<std::int16_t> out = Resample(in, 44100, rate);
        // The duration is kept: at 8000 Hz the 66150 values become 12000.
        EXPECT_EQ(out.size(), static_cast<std::size_t>(std::llround(in.size() * static_cast<double>(rate) / 44100))) << rate;
        long worst = 0;
        // Only the middle half is compared, as near the ends the resampler has no neighbouring
        // values on one side.
        for (std::size_t j = out.size() / 4; j < 3 * out.size() / 4; ++j)
            worst = std::max(worst, std::labs(out[j] - std::lround(10000 * std::sin(2 * pi * 1000 * j / rate))));
        EXPECT_LE(worst, 2) << rate;
    }
    EXPECT_TRUE(Resample({}, 44100, 22050).empty());
}
