/*
 * Runs the wave table modifiers on tables with known content and checks which entries end up
 * where. Identity shows the entry read for each output, and Varied shows whether a table is left
 * or restored exactly. The modifiers change the table in place, so a fresh copy is made for each
 * case.
 */
#include "dsp/modifiers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace tph;

namespace {

// Entry i holds i, so a warped table shows which input entries were read.
WaveTable Identity()
{
    WaveTable t;
    for (int i = 0; i < WaveTableLength; ++i)
        t[i] = i;
    return t;
}

// Mixed values with both ends of the 32-bit range at 17 and 18, where a careless negation or a
// detour through a narrower type would show.
WaveTable Varied()
{
    WaveTable t;
    for (int i = 0; i < WaveTableLength; ++i)
        t[i] = (i * 7919) % 65536 - 32768 + (i % 2 ? 3 : 0);
    t[17] = INT32_MIN;
    t[18] = INT32_MAX;
    return t;
}

} // namespace

TEST(Modifiers, ProportionalStretchLastIndexRead)
{
    // A factor and its reciprocal stop at the same entry: 0.1 and 10 at 2046, 0.5 and 2 at 4074.
    // With 1 the last output reads the last entry, 4409.
    struct Case {
        long double k;
        std::int32_t last;
    } cases[] = {{0.01L, 371}, {0.1L, 2046}, {10, 2046}, {0.5L, 4074}, {2, 4074},
                 {0.99L, 4409}, {1, 4409}, {1.01L, 4409}, {50, 668}};
    for (const Case& c : cases) {
        WaveTable t = Identity();
        ProportionalStretch(t, ToReal48(c.k));
        EXPECT_EQ(t[4409], c.last) << static_cast<double>(c.k);
        EXPECT_EQ(t[0], 0);
        // Sorted output means that the read position never steps back.
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end())) << static_cast<double>(c.k);
    }
}

TEST(Modifiers, ProportionalStretchDirection)
{
    WaveTable fast = Identity(), slow = Identity();
    ProportionalStretch(fast, ToReal48(2));
    ProportionalStretch(slow, ToReal48(0.5L));
    // k = 2 reads about two entries per output first and half an entry at
    // the end; k = 0.5 the other way round.
    EXPECT_GT(fast[100] - fast[0], 190);
    EXPECT_LT(fast[4409] - fast[4309], 60);
    EXPECT_LT(slow[100] - slow[0], 60);
    EXPECT_GT(slow[4409] - slow[4309], 190);
    WaveTable v = Varied();
    ProportionalStretch(v, ToReal48(1));
    EXPECT_TRUE(v == Varied());
}

TEST(Modifiers, CustomStretchReadsTheHarmonicSeries)
{
    // The last entries fit 1 + k * H, rounded, where H is the sum 1 + 1/2 + 1/3 and so on over the
    // table, about 8.97. For k = 10 that is 90.7, so 91. For k = 1000 it would be far past the
    // end, and the index is held at 4409.
    struct Case {
        long double k;
        std::int32_t last;
    } cases[] = {{0, 1}, {1, 10}, {10, 91}, {100, 898}, {1000, 4409}, {1e30L, 4409}};
    for (const Case& c : cases) {
        WaveTable t = Identity();
        CustomStretch(t, ToReal48(c.k));
        EXPECT_EQ(t[0], 1) << static_cast<double>(c.k);
        EXPECT_EQ(t[4409], c.last) << static_cast<double>(c.k);
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    }
    WaveTable v = Varied();
    CustomStretch(v, ToReal48(0));
    // With k = 0 the position never leaves entry 1, so all 4410 outputs hold that one value.
    EXPECT_EQ(std::count(v.begin(), v.end(), Varied()[1]), 4410);
}

TEST(Modifiers, FactorsOutsideTheirDomainLeaveTheTable)
{
    // Zero is missing here because it is a valid factor for CustomStretch, though not for
    // ProportionalStretch.
    for (long double k : {-1.0L, -1e30L}) {
        WaveTable t = Varied();
        CustomStretch(t, ToReal48(k));
        EXPECT_TRUE(t == Varied());
    }
    for (long double k : {0.0L, -0.5L}) {
        WaveTable t = Varied();
        ProportionalStretch(t, ToReal48(k));
        EXPECT_TRUE(t == Varied());
    }
}

TEST(Modifiers, ExtremeFactorsStayInsideTheTable)
{
    // Far beyond what the editor passes: only defined, in-range reads matter.
    for (long double k : {1e-30L, 1e-12L, 1e12L, 1e37L}) {
        WaveTable t = Identity();
        ProportionalStretch(t, ToReal48(k));
        for (std::int32_t v : t)
            ASSERT_TRUE(v >= 0 && v <= 4409) << static_cast<double>(k);
    }
}

TEST(Modifiers, MirrorAndReverseUndoThemselves)
{
    WaveTable t = Varied();
    MirrorWave(t);
    EXPECT_EQ(t[0], -Varied()[0]);
    EXPECT_EQ(t[18], -INT32_MAX);
    // INT32_MIN has no positive counterpart in 32 bits, so it stays as it is; that also lets the
    // second mirroring restore the table.
    EXPECT_EQ(t[17], INT32_MIN);
    MirrorWave(t);
    EXPECT_TRUE(t == Varied());
    ReverseWave(t);
    EXPECT_EQ(t[0], Varied()[4409]);
    EXPECT_EQ(t[4409], Varied()[0]);
    ReverseWave(t);
    EXPECT_TRUE(t == Varied());
}

TEST(Modifiers, BellWave)
{
    WaveTable c;
    c.fill(1234);
    BellWave(c);
    EXPECT_EQ(std::count(c.begin(), c.begin() + 2205, 1234), 2205);
    EXPECT_EQ(std::count(c.begin() + 2205, c.end(), -1234), 2205);

    WaveTable t = Identity();
    BellWave(t);
    for (int j = 0; j < 2205; ++j) {
        // Each half reads every second entry, and the second half is negated: output 2205 + j
        // holds minus entry 2 * j.
        ASSERT_EQ(t[j], 2 * j);
        ASSERT_EQ(t[2205 + j], -2 * j);
    }
    BellWave(t); // halves the period once more
    EXPECT_EQ(t[1], 4);
    EXPECT_EQ(t[1102], 4408);
    EXPECT_EQ(t[1103], -2); // entry 2206 of the once-belled table
    EXPECT_EQ(t[1104], -6);
    // Entry 2 of the once-belled table is 4, negated to -4; below, entry 2206 is -2 and so becomes
    // 2.
    EXPECT_EQ(t[2205 + 1], -4);
    EXPECT_EQ(t[2205 + 1103], 2);
}
