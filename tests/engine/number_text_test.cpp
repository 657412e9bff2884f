/*
 * Checks the way from typed text to a number and back. ParseNumber gives an extended value,
 * nullopt for text that is not a number, or a FloatError when the value is too large. ToReal48
 * then narrows it to the 6-byte real and may raise the same error, and FormatFixed turns values
 * into text with a set number of decimals.
 */
#include "core/number_text.h"

#include "dsp/real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace tph;

TEST(NumberText, ParsesTheSyntax)
{
    // Leading spaces are allowed, and digits may be missing before an exponent, so e5 is 0. A zero
    // mantissa makes a huge exponent harmless, and a value too small to hold becomes 0 without an
    // error.
    struct Case {
        const char* text;
        long double value;
    } cases[] = {
        {"0", 0},          {"5", 5},         {".5", 0.5L},      {"+.5e1", 5},      {"e5", 0},
        {"E5", 0},         {"  12", 12},     {"-3", -3},        {"+7", 7},         {"-.5", -0.5L},
        {"220.4", 220.4L}, {"0.1", 0.1L},    {"2.2", 2.2L},     {"1e3", 1000},     {"1E-2", 0.01L},
        {"1.e5", 100000},  {".e5", 0},       {"007.50", 7.5L},  {"0e999999", 0},   {"1e-99999", 0},
        {"12345678901234567890", 12345678901234567890.0L},
    };
    for (const Case& c : cases) {
        auto v = ParseNumber(c.text);
        ASSERT_TRUE(v.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(*v, c.value) << '"' << c.text << '"';
    }
    // -0 equals 0 in a comparison, so the sign has to be looked at by itself.
    EXPECT_TRUE(std::signbit(*ParseNumber("-0")));
}

TEST(NumberText, RejectsWhatIsNotANumber)
{
    // Trailing spaces are refused, unlike leading ones. A point with nothing after it is refused
    // too, although 1.e5 is accepted.
    const char* texts[] = {"",   " ",   "   ", "1 ",  "5.",  "1e",  "1.2.3", "abc", "+",   "-",  ".",
                           "e",  "1e+", "1x",  " +",  "++1", "1,5", "\t1",   "1e5.0", "0x10", "1e 5", "- 1"};
    for (const char* t : texts)
        EXPECT_FALSE(ParseNumber(t).has_value()) << '"' << t << '"';
}

TEST(NumberText, OverflowRaises)
{
    // The extended type ends near 1.19e4932, so each of these is beyond it, the last through its
    // digits alone.
    for (const std::string& t : {std::string("1e5000"), std::string("-1e4933"), std::string(5000, '9')}) {
        try {
            ParseNumber(t);
            ADD_FAILURE() << t.substr(0, 20);
        } catch (const FloatError& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
    // Within the extended range, but not a 6-byte real from 2^127 on.
    EXPECT_NO_THROW(ToReal48(*ParseNumber("1.7e38")));
    // 2^127 is about 1.70141e38: 1.7e38 still fits below it and 1.7015e38 does not.
    EXPECT_THROW(ToReal48(*ParseNumber("1.7015e38")), FloatError);
    EXPECT_NO_THROW(ParseNumber("1e4931"));
}

// Thousands of digits whose value a 6-byte real holds give that value; the
// digits alone must never overflow. nullopt: "Floating point overflow",
// from the conversion or from the store into the 6-byte real.
TEST(NumberText, VeryLongNumbersGiveTheirValue)
{
    const std::string z5000(5000, '0');
    // Digits and exponent have to be weighed together. 5000 nines with e-4990 come to just under
    // 1e10, which rounds to 1e10 in a 6-byte real, while e-1 after 5000 zeros still leaves 1e4999,
    // too large to convert.
    struct Case {
        std::string text;
        std::optional<long double> value;
    } cases[] = {
        {"1" + z5000 + "e-5000", 1},
        {"-25" + std::string(6000, '0') + "e-6000", -25},
        {"1." + z5000, 1},
        {"  +3.5" + z5000 + "1", 3.5L},
        {"0." + z5000 + "1e5001", 1},
        {"00" + z5000 + "7", 7},
        {std::string(5000, '9') + "e-4990", 1e10L},
        {"1" + std::string(4950, '0') + "e-4950", 1},
        {"220" + z5000 + "e-5000", 220},
        {"1" + z5000 + "e-4961", std::nullopt}, // 1e39: too large for 6 bytes
        {"1" + z5000, std::nullopt},             // too large to convert at all
        {"1" + z5000 + "e-1", std::nullopt},
        {"1" + z5000 + "e99999999999999999999", std::nullopt},
        {"1" + z5000 + "e-99999999999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + "... (" + std::to_string(c.text.size()) + " characters)");
        // Either call may throw, and both use the same text, so one handler serves the two ways to
        // overflow.
        try {
            const std::optional<long double> v = ParseNumber(c.text);
            ASSERT_TRUE(v.has_value());
            const Real48 stored = ToReal48(*v);
            ASSERT_TRUE(c.value.has_value()) << "gave " << static_cast<double>(*v);
            // Compared as 6-byte reals, since the extended values may differ in their last bits.
            EXPECT_EQ(stored, ToReal48(*c.value));
        } catch (const FloatError& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
            // An error is right only in the rows that expect no value.
            EXPECT_FALSE(c.value.has_value());
        }
    }
}

TEST(NumberText, FormatsFixedPoint)
{
    // Halves go away from zero, so 2.25 gives 2.3 and -2.25 gives -2.3. The sign is that of the
    // value before rounding, but a negative zero is not below zero and gets none.
    struct Case {
        long double value;
        int decimals;
        const char* text;
    } cases[] = {
        {220, 1, "220.0"},
        {32000, 1, "32000.0"},
        {1, 2, "1.00"},
        {0, 3, "0.000"},
        {RoundReal48(1 * 0.002L + 1), 3, "1.002"},
        {RoundReal48(10000 * 0.002L + 1), 3, "21.000"},
        {RoundReal48(233 * 0.00003L), 5, "0.00699"},
        {RoundReal48(0.007L), 5, "0.00700"},
        {RoundReal48((1000 - 1) * 0.01L + 1), 2, "10.99"},
        {RoundReal48(1 - (1000 - 1) * 0.001L), 3, "0.001"},
        {RoundReal48(1234 * 0.002L), 3, "2.468"},
        {RoundReal48(1000 * 0.01L), 2, "10.00"},
        {-3, 1, "-3.0"},
        {2.25L, 1, "2.3"},
        {-2.25L, 1, "-2.3"},
        {0.05L, 1, "0.1"},
        {9.96L, 1, "10.0"},
        {0.000001L, 1, "0.0"},
        {-0.00001L, 3, "-0.000"}, // negative, so signed though it rounds to zero
        {-0.04L, 1, "-0.0"},
        {-0.4L, 0, "-0"},
        {-0.0L, 1, "0.0"},
        {0.5L, 0, "1"},
        {123.456L, 0, "123"},
        {1e20L, 0, "100000000000000000000"},
        {1e-30L, 2, "0.00"},
        {0.999996L, 5, "1.00000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << static_cast<double>(c.value) << " " << c.decimals;
}

TEST(NumberText, FormattedTextParsesBack)
{
    // These values have at most five decimals, so the text loses nothing; rounding both sides to
    // 6-byte reals hides differences in the last bits.
    for (long double v : {220.0L, 0.00699L, -3.5L, 21.0L, 1e15L})
        EXPECT_EQ(RoundReal48(*ParseNumber(FormatFixed(v, 5))), RoundReal48(v)) << static_cast<double>(v);
}
