/*
 * Checks the min/max summary of a 16-bit sample, and its peak and clip figures, against plain
 * scans that are slow but easy to trust. Seeded noise and a clipped tone are built at lengths
 * around the column count and the summary's own block sizes. Each sample is wrapped in a
 * SampleOverview, queried by columns or by range, and compared value for value with Direct. The
 * last test needs no overview: it derives clamp levels from an instrument record and passes them
 * to MeasureSample.
 */
#include "core/instrument.h"
#include "dsp/real48.h"
#include "preview/sample_overview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace tph;

namespace {

// The fixed seed repeats the same values on each run, so a failing column can be reproduced. The
// full 16-bit range is used, including -32768, which has no positive counterpart.
std::vector<std::int16_t> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<std::int16_t> v(n);
    for (auto& x : v)
        x = static_cast<std::int16_t>(d(rng));
    return v;
}

// A loud tone cut flat at +-limit, as the renderer's clamp leaves it.
std::vector<std::int16_t> Clipped(std::size_t n, int limit)
{
    std::vector<std::int16_t> v(n);
    // The clamp has to come before the narrowing cast, since 40000 does not fit in 16 bits.
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>(
            std::clamp(static_cast<int>(std::lround(40000.0 * std::sin(i * 0.01))), -limit, limit));
    return v;
}

// Reference answer for the half-open stretch [from, to). The end is cut to the sample's size, so a
// stretch wholly past the end, or one with from equal to to, returns the untouched MinMax. The
// first value replaces Min and Max instead of being compared with them, which relies on a new
// MinMax starting as Empty.
MinMax Direct(const std::vector<std::int16_t>& v, std::size_t from, std::size_t to)
{
    MinMax m;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) {
        m.Min = m.Empty ? v[i] : std::min(m.Min, v[i]);
        m.Max = m.Empty ? v[i] : std::max(m.Max, v[i]);
        m.Empty = false;
    }
    return m;
}

void ExpectSame(const MinMax& got, const MinMax& want, const std::string& where)
{
    EXPECT_EQ(got.Empty, want.Empty) << where;
    // Min and Max are compared only when both sides hold values; an empty result makes no promise
    // about them.
    if (!want.Empty && !got.Empty) {
        EXPECT_EQ(got.Min, want.Min) << where;
        EXPECT_EQ(got.Max, want.Max) << where;
    }
}

struct Case {
    const char* name;
    std::vector<std::int16_t> values;
};

std::vector<Case> Cases()
{
    constexpr std::size_t kWidth = 500; // the picture's columns
    std::vector<Case> c;
    c.push_back({"empty", {}});
    c.push_back({"one value", {-1234}});
    c.push_back({"one column short", Noise(kWidth - 1, 1)});
    c.push_back({"one per column", Noise(kWidth, 2)});
    c.push_back({"one column over", Noise(kWidth + 1, 3)});
    // One value more than kBucket x kFanOut, so a last, barely filled block must be handled too.
    c.push_back({"first level edge", Noise(SampleOverview::kBucket * SampleOverview::kFanOut + 1, 4)});
    c.push_back({"two seconds", Noise(88201, 5)});
    c.push_back({"clipped", Clipped(70001, 32766)});
    return c;
}

} // namespace

TEST(SampleOverview, ColumnsAreTheMinAndMaxOfEveryValueTheyCover)
{
    for (const Case& c : Cases()) {
        const SampleOverview ov(c.values);
        ASSERT_EQ(ov.Size(), c.values.size()) << c.name;
        // Whole sample at several widths, a stretch in the middle, and
        // zoomed in beyond one value per column.
        for (int columns : {1, 499, 500, 501, 1920}) {
            // The lower bound of 1.0 keeps the step above zero for the empty sample.
            const double per = std::max<double>(1.0, static_cast<double>(c.values.size())) / columns;
            const auto got = ov.Columns(0, per, columns);
            ASSERT_EQ(got.size(), static_cast<std::size_t>(columns));
            for (int col = 0; col < columns; ++col) {
                const auto a = static_cast<std::size_t>(std::floor(col * per));
                auto b = static_cast<std::size_t>(std::floor((col + 1) * per));
                // A column covers at least one value even when the step is below 1. With 500
                // values in 1920 columns the step is about 0.26, so column 1 runs from 0 to 0 and
                // is widened to [0, 1). With 88201 values in 500 columns it is 176.402, and column
                // 1 covers [176, 352).
                b = std::max(b, a + 1);
                ExpectSame(got[col], Direct(c.values, a, b),
                           std::string(c.name) + " columns " + std::to_string(columns) + " col " + std::to_string(col));
            }
        }
        // A fractional start checks that the position is floored after adding the column offset.
        // For the one-value sample it is 0.333: columns 0 to 2 show value 0, and column 3, at
        // 1.083, is already past the end and empty.
        const double first = c.values.size() / 3.0;
        const auto zoomed = ov.Columns(first, 0.25, 40);
        for (int col = 0; col < 40; ++col) {
            const auto a = static_cast<std::size_t>(std::floor(first + col * 0.25));
            ExpectSame(zoomed[col], Direct(c.values, a, a + 1), std::string(c.name) + " zoomed");
        }
    }
}

TEST(SampleOverview, AnyStretchMatchesADirectScan)
{
    for (const Case& c : Cases()) {
        const SampleOverview ov(c.values);
        std::mt19937 rng(7);
        // Ends may lie up to 10 past the sample, and equal ends give an empty stretch; both must
        // agree with Direct.
        std::uniform_int_distribution<std::size_t> d(0, c.values.size() + 10);
        for (int k = 0; k < 300; ++k) {
            std::size_t a = d(rng), b = d(rng);
            if (a > b)
                std::swap(a, b);
            ExpectSame(ov.Range(a, b), Direct(c.values, a, b),
                       std::string(c.name) + " [" + std::to_string(a) + "," + std::to_string(b) + ")");
        }
        ExpectSame(ov.Range(0, c.values.size()), Direct(c.values, 0, c.values.size()), c.name);
    }
}

TEST(SampleOverview, ColumnsOutsideTheSampleAreEmpty)
{
    const SampleOverview ov(Noise(100, 9));
    // Column c shows value c - 10, so the 100 values fill columns 10 to 109 and the rest stay
    // empty on both sides.
    const auto cols = ov.Columns(-10, 1, 130);
    for (int c = 0; c < 130; ++c)
        EXPECT_EQ(cols[c].Empty, c < 10 || c >= 110) << c;
}

TEST(SampleOverview, PeakAndClipsCountTheWrittenClampLevels)
{
    struct Row {
        long double attenuate;
        std::int32_t level;
        std::int16_t high, low;
    };
    // The clamp is at +-32766 before the attenuator, so the written limit is
    // Round(32766 x Attenuate); above 1 only its low 16 bits are written.
    const Row rows[] = {
        {1.0L, 32766, 32766, -32766},
        {0.5L, 16383, 16383, -16383},
        {0.001L, 33, 33, -33},
        {2.0L, 65532, -4, 4},
        {0.0L, 0, 0, 0},
    };
    // For 2.0 the level 65532 keeps its full value, while the written 16 bits read as 65532 -
    // 65536 = -4, which puts High below Low.
    for (const Row& r : rows) {
        TInstrumentRec rec{};
        rec.Attenuate = ToReal48(r.attenuate);
        const ClampLevels cl = ClampLevelsFor(rec);
        EXPECT_EQ(cl.Level, r.level);
        EXPECT_EQ(cl.High, r.high);
        EXPECT_EQ(cl.Low, r.low);
    }

    TInstrumentRec rec{};
    rec.Attenuate = ToReal48(1.0L);
    const auto clipped = Clipped(70001, 32766);
    const std::size_t atLimit = static_cast<std::size_t>(
        std::count_if(clipped.begin(), clipped.end(), [](std::int16_t v) { return v == 32766 || v == -32766; }));
    // Guards the comparison below: without enough values at the limit, a count of zero could pass
    // as correct.
    ASSERT_GT(atLimit, 1000u);
    SampleFacts f = MeasureSample(clipped, ClampLevelsFor(rec));
    EXPECT_EQ(f.Length, 70001u);
    EXPECT_EQ(f.Peak, 32766);
    EXPECT_EQ(f.Clipped, atLimit);

    // The same tone below the limit clips nothing; silence has no level.
    f = MeasureSample(Clipped(70001, 30000), ClampLevelsFor(rec));
    EXPECT_EQ(f.Peak, 30000);
    EXPECT_EQ(f.Clipped, 0u);
    rec.Attenuate = ToReal48(0.0L);
    f = MeasureSample(std::vector<std::int16_t>(10, 0), ClampLevelsFor(rec));
    // These zeros equal both clamp levels, yet a level of 0 must not count them as clipped.
    EXPECT_EQ(f.Clipped, 0u);
    EXPECT_EQ(f.Peak, 0);
    // The magnitude of -32768 is one more than a 16-bit value can hold, so Peak must be wider.
    EXPECT_EQ(MeasureSample({-32768}, ClampLevelsFor(rec)).Peak, 32768);

    EXPECT_TRUE(std::isinf(PeakDbfs(0)));
    EXPECT_DOUBLE_EQ(PeakDbfs(32768), 0.0);
    // Half of full scale: 20 x log10(16384 / 32768) is about -6.0206.
    EXPECT_NEAR(PeakDbfs(16384), -6.0206, 1e-4);
}
