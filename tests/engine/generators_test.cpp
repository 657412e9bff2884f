/*
 * Checks the wave table generators by exact integers at chosen entries, by counting how often a
 * value occurs and, for the pulse, entry by entry. Filled marks a fresh table with a value the
 * generators do not produce, runs one generator on it and returns it, so that CountOf can tell how
 * many entries were left unwritten. Parameters outside the useful range get tests of their own:
 * some act as the nearest limit, others raise FloatError and must leave the table as it was.
 */
#include "dsp/generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace tph;

namespace {

// It has to lie beyond the table's usual peak of 32760, since Circular with parameter 2 already
// reaches 46330.
constexpr std::int32_t Untouched = 1000000; // no generator reaches it

Real48 R(long double v) { return ToReal48(v); }

WaveTable Filled(const std::function<void(WaveTable&)>& fill, std::int32_t start = Untouched)
{
    WaveTable t;
    t.fill(start);
    fill(t);
    return t;
}

int CountOf(const WaveTable& t, std::int32_t v) { return static_cast<int>(std::count(t.begin(), t.end(), v)); }

} // namespace

// The entries sit at the start, crest and end of each half, where an index off by one shows. The
// saw tooth falls by 32760 / 2205 = 14.86 an entry, giving 32745 at 1 and 15 at 2204. The
// triangle's second half is already one step down at 2205, so it reaches -32775 at 3307, past the
// usual peak. Circular 2 starts at 32760 and crests at 32760 times the root of 2, which is 46330.
TEST(Generators, WorkedEntries)
{
    struct Case {
        const char* name;
        std::function<void(WaveTable&)> fill;
        std::vector<std::pair<int, std::int32_t>> entries;
    } cases[] = {
        {"Sine", FillSine,
         {{0, 0}, {1, 47}, {1102, 32760}, {1103, 32760}, {2205, 0}, {2206, -47}, {3307, -32760}, {4409, -47}}},
        {"Square", FillSquare, {{0, 32760}, {2204, 32760}, {2205, -32760}, {4409, -32760}}},
        {"SawTooth", FillSawTooth, {{0, 32760}, {1, 32745}, {2204, 15}, {2205, 0}, {4409, -32745}}},
        {"Triangular", FillTriangular,
         {{0, 0}, {1, 30}, {1102, 32745}, {2204, 0}, {2205, -30}, {3307, -32775}, {4409, -30}}},
        {"ExponentialTooth", FillExponentialTooth, {{0, 32760}, {2205, 8778}, {4409, -32736}}},
        {"SineSign", FillSineSign,
         {{0, 0}, {1, 32532}, {2, 32645}, {2205, 4}, {2206, -32992}, {2207, -32875}, {4409, -32992}}},
        {"ParabolicTooth 0", [](WaveTable& t) { FillParabolicTooth(t, 0); }, {{0, 32760}, {2205, -16380}}},
        {"ParabolicTooth 1", [](WaveTable& t) { FillParabolicTooth(t, 1); },
         {{0, 32760}, {1, 32730}, {2204, 0}, {2205, -32760}, {4409, 0}}},
        {"ParabolicTooth 2", [](WaveTable& t) { FillParabolicTooth(t, 2); },
         {{0, 0}, {2204, 32730}, {2205, 0}, {4409, -32730}}},
        {"ParabolicTooth 3", [](WaveTable& t) { FillParabolicTooth(t, 3); }, {{0, -32760}, {4409, 32730}}},
        {"Circular 1", [](WaveTable& t) { FillCircular(t, R(1)); },
         {{0, 0}, {1, 1395}, {1102, 32760}, {2204, 1395}, {2205, 0}, {3307, -32760}}},
        {"Circular 2", [](WaveTable& t) { FillCircular(t, R(2)); },
         {{0, 32760}, {1102, 46330}, {2205, -32760}}},
        {"RampTooth", FillRampTooth, {{0, 32760}, {1, 32745}, {2204, 15}, {2205, -32760}, {4409, -15}}},
        {"LogarithmicTooth 0", [](WaveTable& t) { FillLogarithmicTooth(t, R(0)); },
         {{0, -32760}, {4409, 32734}}},
        {"LogarithmicTooth 1", [](WaveTable& t) { FillLogarithmicTooth(t, R(1)); },
         {{4364, 32708}, {4365, 32760}, {4409, 32760}}},
    };
    for (const Case& c : cases) {
        WaveTable t = Filled(c.fill);
        for (auto [i, v] : c.entries)
            EXPECT_EQ(t[i], v) << c.name << " T[" << i << "]";
        // Every generator here writes the whole table.
        EXPECT_EQ(CountOf(t, Untouched), 0) << c.name;
    }
}

TEST(Generators, LogarithmicToothFlatTop)
{
    WaveTable p1 = Filled([](WaveTable& t) { FillLogarithmicTooth(t, R(1)); });
    // The flat top has 44 entries for each unit of the parameter and one more: 45 at 1 and 4401 at
    // 100. Entry 8 is then the last one below the top, and 150 gives the same table as 100.
    EXPECT_EQ(CountOf(p1, 32760), 45); // T[4365..4409]
    WaveTable p100 = Filled([](WaveTable& t) { FillLogarithmicTooth(t, R(100)); });
    EXPECT_EQ(CountOf(p100, 32760), 4401);
    EXPECT_LT(p100[8], 32760);
    EXPECT_EQ(Filled([](WaveTable& t) { FillLogarithmicTooth(t, R(150)); }), p100);
    // The curve rises steadily, slowly at first.
    WaveTable p0 = Filled([](WaveTable& t) { FillLogarithmicTooth(t, R(0)); });
    // The average step of this curve is nearly 15, from -32760 to 32734 over 4409 steps.
    EXPECT_EQ(p0[1] - p0[0], 9);
    EXPECT_TRUE(std::is_sorted(p0.begin(), p0.end()));
}

TEST(Generators, NegativeParametersActAsZero)
{
    // Only an instrument file can bring these; they must stay inside the table.
    for (long double p : {-0.001L, -1.0L, -1e30L}) {
        EXPECT_EQ(Filled([&](WaveTable& t) { FillLogarithmicTooth(t, R(p)); }),
                  Filled([](WaveTable& t) { FillLogarithmicTooth(t, R(0)); }));
        EXPECT_EQ(Filled([&](WaveTable& t) { FillSquareDutyCycle(t, R(p)); }),
                  Filled([](WaveTable& t) { FillSquareDutyCycle(t, R(0)); }));
    }
}

// The high part has 44 P + 1 entries, so P = 0 still leaves one and P = 50 gives 2201. Beyond 100
// the count stays at 4401, which keeps the last 9 entries low even at the widest setting.
TEST(Generators, SquareDutyCycleHighPart)
{
    struct Case {
        long double p;
        int high;
    } cases[] = {{0, 1}, {1, 45}, {50, 2201}, {100, 4401}, {1e30L, 4401}};
    for (const Case& c : cases) {
        WaveTable t = Filled([&](WaveTable& w) { FillSquareDutyCycle(w, R(c.p)); });
        EXPECT_EQ(CountOf(t, 32760), c.high) << static_cast<double>(c.p);
        EXPECT_EQ(CountOf(t, -32760), 4410 - c.high) << static_cast<double>(c.p);
        EXPECT_EQ(t[c.high - 1], 32760);
    }
}

// With n = 44 P cut to a whole number, a part on its own covers entries 0 to n. When both are on,
// the upper part ends at n - 1 and the lower one runs from n to 2n: for P = 1 that is 0 to 43 and
// 44 to 88. The limit of 50 puts 2n at 4400, still inside the table, and the entries after it stay
// 0.
TEST(Generators, PulseParts)
{
    struct Case {
        bool upper, lower;
        long double p;
        int highFrom, highTo, lowFrom, lowTo; // inclusive; from > to means none
    } cases[] = {
        {true, false, 1, 0, 44, 1, 0},
        {true, true, 1, 0, 43, 44, 88},
        {false, true, 1, 1, 0, 0, 44},
        {false, false, 1, 1, 0, 1, 0},
        {true, true, 0.01L, 0, 0, 1, 2},   // clamped up to 0.025: n = 1
        {true, true, -5, 0, 0, 1, 2},
        {true, true, 50, 0, 2199, 2200, 4400},
        {true, true, 1e30L, 0, 2199, 2200, 4400}, // clamped down to 50
    };
    for (const Case& c : cases) {
        WaveTable t = Filled([&](WaveTable& w) { FillPulse(w, c.upper, c.lower, R(c.p)); });
        for (int i = 0; i < WaveTableLength; ++i) {
            // A range such as 1 to 0 matches no entry, so a part that is off falls through to the
            // next choice.
            std::int32_t want = i >= c.highFrom && i <= c.highTo ? 32760
                                : i >= c.lowFrom && i <= c.lowTo ? -32760
                                                                 : 0;
            ASSERT_EQ(t[i], want) << c.upper << c.lower << " p=" << static_cast<double>(c.p) << " i=" << i;
        }
    }
}

// Unchanged is not the same as silent: the marks must all survive, where a generator that cleared
// the table would leave zeros.
TEST(Generators, ParabolicToothUnknownModeWritesNothing)
{
    for (std::uint8_t mode : {4, 7, 255}) {
        WaveTable t = Filled([&](WaveTable& w) { FillParabolicTooth(w, mode); });
        EXPECT_EQ(CountOf(t, Untouched), 4410) << int(mode);
    }
}

// The curve takes the root of P less a square that is 1 at the edge of each half, so a P below 1
// gives a negative number at the very first entry. At 4.4e9 the root is about 66332, and 32760
// times that no longer fits in 32 bits.
TEST(Generators, CircularFailsBeforeWritingAnything)
{
    for (long double p : {0.5L, 0.999999L, 0.0L, -3.0L, 4.4e9L, 1e30L}) {
        WaveTable t;
        t.fill(7);
        try {
            FillCircular(t, R(p));
            ADD_FAILURE() << "no error for P = " << static_cast<double>(p);
        } catch (const FloatError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
        EXPECT_EQ(CountOf(t, 7), 4410) << static_cast<double>(p);
    }
}

TEST(Generators, CircularWithALargeParameterFailsMidWayAndKeepsTheTable)
{
    // Ends of each half fit in 32 bits, the crest does not: the error comes
    // part way through, and still nothing of the table is replaced.
    WaveTable t;
    t.fill(7);
    // The value whose root times 32760 lands on 2147483647.5, about 4.297e9. Adding 0.5 puts the
    // crest above it while the edges, 1 lower, stay below.
    const long double limit = (2147483647.5L / 32760) * (2147483647.5L / 32760);
    const long double p = RoundReal48(limit + 0.5L); // P - 1 fits, P - 0 does not
    EXPECT_THROW(FillCircular(t, R(p)), FloatError);
    EXPECT_EQ(CountOf(t, 7), 4410);
}

TEST(Generators, SilenceAndSymmetricHalves)
{
    EXPECT_EQ(CountOf(Filled(FillSilence), 0), 4410);
    // The unary plus turns each lambda into a plain function pointer; the braced list needs one
    // common type, and every lambda has its own.
    for (auto fill : {+[](WaveTable& t) { FillRampTooth(t); }, +[](WaveTable& t) { FillCircular(t, R(1.5L)); },
                      +[](WaveTable& t) { FillParabolicTooth(t, 2); }}) {
        WaveTable t = Filled(fill);
        // Here the second half is the first one negated, entry for entry. That does not hold for
        // all shapes: the triangle has 0 at entry 0 but -30 at entry 2205.
        for (int i = 0; i < 2205; ++i)
            ASSERT_EQ(t[i + 2205], -t[i]) << i;
    }
}
