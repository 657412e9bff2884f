// The export chain's treatment of level and silence: normalise, trim, the
// one-shot that an auto loop of a dying sound becomes, and dither.
#include "core/errors.h"
#include "export_fixtures.h"
#include "formats/bit_depth.h"
#include "formats/normalise.h"
#include "formats/prepared_sample.h"
#include "formats/trim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace tph;
using tph::fixtures::RenderTone;

namespace {

// A 300 Hz tone; with `decayMs` its carrier's envelope closes after that.
TInstrumentRec Tone(int decayMs = 0, long double seconds = 0.5L)
{
    // The namespace must be spelled out: a plain Tone(300, seconds) would pick this very function,
    // with 300 as the decay, and call itself without end.
    TInstrumentRec r = fixtures::Tone(300, seconds);
    if (decayMs) {
        r.Osc2EnvOn = 1;
        r.Osc2Attack = 0;
        r.Osc2Decay = decayMs;
    }
    return r;
}

// The container is set before the callback runs, so a test can still replace it. The tone is
// rendered anew on each call, so comparing the result with a separate RenderTone relies on
// rendering being repeatable.
PreparedSample Prepare(const TInstrumentRec& r, std::function<void(ExportFormat&)> set)
{
    ExportFormat f;
    f.Container = SampleContainer::XI;
    set(f);
    return PrepareSample(RenderTone(r), r, f);
}

// Magnitudes are taken as int, where -32768 becomes 32768, a value 16 bits cannot hold. An empty
// vector gives 0.
int Peak(const std::vector<std::int16_t>& v)
{
    int peak = 0;
    for (std::int16_t x : v)
        peak = std::max(peak, std::abs(static_cast<int>(x)));
    return peak;
}

} // namespace

TEST(ExportChain, AnAutoLoopOfASoundThatDiesAwayIsAOneShot)
{
    const struct {
        const char* what;
        TInstrumentRec r;
        int bits;
    } cases[] = {
        {"settles into silence", Tone(100), 16},
        {"a slide that keeps moving under a closed envelope", [] {
             TInstrumentRec r = Tone(100);
             r.SlideOn = 1;
             return r;
         }(), 16},
        {"fading out when it ends", Tone(495), 16},
        {"settles into values that are silence at 8 bits", [] {
             // The table's 32760 times 0.003 is about 98, less than half of the 256 that one 8-bit
             // step spans.
             TInstrumentRec r = Tone();
             r.Attenuate = ToReal48(0.003L); // peak 98
             return r;
         }(), 8},
    };
    for (const auto& c : cases) {
        const Rendering rendering = RenderTone(c.r);
        for (bool dither : {false, true}) {
            SCOPED_TRACE(c.what);
            const PreparedSample s = Prepare(c.r, [&](ExportFormat& f) {
                f.Loop.Mode = LoopMode::Auto;
                f.Bits = c.bits;
                // Only the 8-bit case changes with the flag; the 16-bit cases run twice with the
                // same format.
                f.Dither = dither && c.bits == 8;
            });
            EXPECT_TRUE(s.OneShot) << c.what;
            EXPECT_FALSE(s.Loop) << c.what;
            ASSERT_EQ(s.Count(), static_cast<std::int64_t>(rendering.Values.size())) << c.what << ": the whole sound";
            // The 8-bit branch reads the dither flag off the result: values equal to the plain
            // conversion are compared with that, others with the dithered conversion. The latter
            // works only because dithering the same input twice gives the same noise.
            if (c.bits == 16)
                EXPECT_EQ(s.Values16, rendering.Values) << c.what;
            else
                EXPECT_EQ(s.Values8, ToEightBits(rendering.Values, s.Values8 != ToEightBits(rendering.Values, false)))
                    << c.what;
        }
    }
    // A sound that holds its level still loops.
    const PreparedSample held = Prepare(Tone(), [](ExportFormat& f) { f.Loop.Mode = LoopMode::Auto; });
    EXPECT_FALSE(held.OneShot);
    EXPECT_TRUE(held.Loop);
    // At 16 bits the same quiet tone is a sound, and loops.
    TInstrumentRec quiet = Tone();
    // The same record as the last case above, so it is the depth alone that turns a one-shot into
    // a loop.
    quiet.Attenuate = ToReal48(0.003L);
    EXPECT_TRUE(Prepare(quiet, [](ExportFormat& f) { f.Loop.Mode = LoopMode::Auto; }).Loop);
}

TEST(ExportChain, DitherLeavesDigitalSilenceSilent)
{
    std::vector<std::int16_t> v(4000), moved(4000);
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Every third entry and all beyond 3000 are zero. The others run from -8993 to 11993 and
        // never meet zero themselves, as 9000 is no multiple of 7.
        v[i] = i % 3 == 0 || i > 3000 ? 0 : static_cast<std::int16_t>(static_cast<int>(i) * 7 - 9000);
        moved[i] = v[i] == 0 ? 1 : v[i];
    }
    // With its zeros replaced by 1, the second vector has noise added throughout. Equal results at
    // the nonzero entries show that a zero still uses up its share of the noise; if it were
    // skipped, all later noise would shift.
    const std::vector<std::int8_t> d = ToEightBits(v, true), m = ToEightBits(moved, true);
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == 0)
            ASSERT_EQ(d[i], 0) << i;
        else
            ASSERT_EQ(d[i], m[i]) << i << ": the noise elsewhere is what it was";
    }
    EXPECT_NE(m, ToEightBits(moved, false)) << "and there is noise";
}

TEST(ExportChain, TrimCutsTheSilentEndAndKeepsEverythingBefore)
{
    const TInstrumentRec r = Tone(100);
    const Rendering rendering = RenderTone(r);
    std::int64_t last = 0; // the last value beyond +-32
    for (std::size_t i = 0; i < rendering.Values.size(); ++i)
        if (std::abs(rendering.Values[i]) > SilentLevel16)
            last = static_cast<std::int64_t>(i);
    // The margin of 1000 also keeps the loop end used below, last + 500, inside the rendering.
    ASSERT_LT(last + 1000, static_cast<std::int64_t>(rendering.Values.size())) << "a silent end to cut";
    EXPECT_EQ(TrimmedLength(rendering.Values), last + 1);

    const PreparedSample s = Prepare(r, [](ExportFormat& f) { f.Trim = true; });
    ASSERT_EQ(s.Count(), last + 1);
    EXPECT_TRUE(std::equal(s.Values16.begin(), s.Values16.end(), rendering.Values.begin()));
    // Never inside a loop given by points.
    const PreparedSample looped = Prepare(r, [&](ExportFormat& f) {
        f.Trim = true;
        // The loop's end is exclusive, so a sample cut right behind the loop has last + 500
        // values, although the sound itself stops at last.
        f.Loop = {LoopMode::Points, 100, last + 500};
    });
    EXPECT_EQ(looped.Count(), last + 500);
    // At another rate the values kept are those of the whole sample there.
    const auto rated = [&](bool trim) {
        return Prepare(r, [&](ExportFormat& f) {
            f.Trim = trim;
            f.Rate = 22050;
        });
    };
    const PreparedSample whole = rated(false), cut = rated(true);
    // Half the rate keeps half of the last + 1 values, rounded up: with last = 4000, 4001 values
    // become 2001.
    EXPECT_EQ(cut.Count(), (last + 2) / 2);
    EXPECT_TRUE(std::equal(cut.Values16.begin(), cut.Values16.end(), whole.Values16.begin()));
    // Silence keeps one value.
    EXPECT_EQ(TrimmedLength(std::vector<std::int16_t>(100, 5)), 1);
}

TEST(ExportChain, NormaliseScalesThePeakAndKeepsTheLoop)
{
    TInstrumentRec r = Tone();
    r.Attenuate = ToReal48(0.3L);
    const Rendering rendering = RenderTone(r);
    // By the scale above, 0.3 leaves a peak near 9828, so all three levels raise the sound. The
    // targets are 29204 for -1 dB, 16422 for -6 dB and 32767 for 0 dB.
    for (double db : {-1.0, -6.0, 0.0}) {
        const PreparedSample s = Prepare(r, [&](ExportFormat& f) {
            f.Normalise = db;
            f.Loop.Mode = LoopMode::Auto;
        });
        const int want = static_cast<int>(std::lround(32767 * std::pow(10, db / 20)));
        EXPECT_NEAR(Peak(s.Values16), want, 1) << db;
        EXPECT_NEAR(PeakDbfs(s.Values16), db, 0.01) << db;
        // One gain for every value, and the loop the rendering's.
        const double gain = 32767 * std::pow(10, db / 20) / Peak(rendering.Values);
        // Half a unit is the most that a single rounding can add. The tight bound therefore
        // excludes a second rounding on the way as well as a gain that varies; 1e-9 allows for
        // floating point error in the product.
        for (std::size_t i = 0; i < s.Values16.size(); ++i)
            ASSERT_NEAR(s.Values16[i], rendering.Values[i] * gain, 0.5 + 1e-9) << db << " at " << i;
        // This has to be an ASSERT, because the next line dereferences the loop.
        ASSERT_TRUE(s.Loop);
        EXPECT_EQ(s.Loop->Start, rendering.Settled.Start);
    }
    // Silence has no peak to divide by, so it must come back unchanged.
    std::vector<std::int16_t> silence(10, 0);
    Normalise(silence, -1);
    EXPECT_EQ(silence, std::vector<std::int16_t>(10, 0));
    // The accepted range is -60 to 0 with both ends included, and the whole text must be a number:
    // a unit, a doubled sign, nan and inf are refused.
    for (const char* bad : {"", "1", "0.5", "-61", "nan", "-1dB", "--1", "inf"})
        EXPECT_FALSE(ParseNormalise(bad)) << bad;
    EXPECT_EQ(ParseNormalise("-1"), -1.0);
    EXPECT_EQ(ParseNormalise("-0.5"), -0.5);
    EXPECT_EQ(ParseNormalise("-60"), -60.0);
    EXPECT_EQ(ParseNormalise("0"), 0.0);
}
