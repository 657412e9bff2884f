/*
 * Pins the 6-byte real format and the checked arithmetic around it. Values are encoded and
 * compared byte for byte, then decoded and compared with what RoundReal48 makes of the same
 * number, so the three conversions must agree. Limits are approached from both sides. Overflow,
 * invalid operations and division by zero must arrive as FloatError, with the message checked
 * wherever the kind of fault matters.
 */
#include "dsp/real48.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tph;

namespace {

Real48 Bytes(std::array<std::uint8_t, 6> b) { return Real48{b}; }

} // namespace

TEST(Real48, EncodesTheWorkedExamples)
{
    // Byte 0 is the exponent biased by 129, and the top bit of byte 5 is the sign. 220 is 1.71875
    // * 2^7, so byte 0 is 129 + 7 = 0x88 and byte 5 holds 0.71875 * 128 = 92 = 0x5C.
    struct Case {
        long double value;
        std::array<std::uint8_t, 6> bytes;
    } cases[] = {
        {1.0L, {0x81, 0, 0, 0, 0, 0}},
        {0.5L, {0x80, 0, 0, 0, 0, 0}},
        {220.0L, {0x88, 0, 0, 0, 0, 0x5C}},
        {2.2L, {0x82, 0xCD, 0xCC, 0xCC, 0xCC, 0x0C}},
        {0.007L, {0x79, 0x37, 0x89, 0x41, 0x60, 0x65}},
        {233 * 0.00003L, {0x79, 0x14, 0xB3, 0x5E, 0x0C, 0x65}},
        {0.000001L, {0x6D, 0xAF, 0x05, 0xBD, 0x37, 0x06}},
        {-1.0L, {0x81, 0, 0, 0, 0, 0x80}},
        {0.0L, {0, 0, 0, 0, 0, 0}},
        {-0.0L, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToReal48(c.value), Bytes(c.bytes)) << static_cast<double>(c.value);
        // Decoding is compared with the rounded value, not the value itself, since numbers such as
        // 2.2 do not fit 40 bits exactly.
        EXPECT_EQ(ToExtended(Bytes(c.bytes)), RoundReal48(c.value));
    }
}

TEST(Real48, DecodingIgnoresTheFractionOfAZeroExponent)
{
    // An exponent byte of 0 means zero, even with the sign bit and the whole fraction set.
    EXPECT_EQ(ToExtended(Bytes({0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 0.0L);
}

TEST(Real48, KeepsFortyBitsAndRoundsAHalfAwayFromZero)
{
    const long double one = 1.0L;
    // Forty mantissa bits including the leading one put the last place of 1.0 at 2^-39.
    const long double ulp = std::ldexp(one, -39);
    // Exactly half an ulp above 1 rounds up (not to even).
    EXPECT_EQ(RoundReal48(one + ulp / 2), one + ulp);
    // The negative tie moves to the larger magnitude, so the rule is away from zero and not
    // upwards.
    EXPECT_EQ(RoundReal48(-(one + ulp / 2)), -(one + ulp));
    // Just below half rounds down.
    EXPECT_EQ(RoundReal48(one + ulp / 2 - std::ldexp(one, -63)), one);
    // A carry out of the fraction moves the exponent up.
    EXPECT_EQ(RoundReal48(2.0L - ulp / 4), 2.0L);
    // Every decoded value survives a round trip.
    for (int e = 1; e < 256; e += 37)
        for (std::uint8_t f : {0x00, 0x5A, 0xFF}) {
            // The last byte is f, so 0xFF also sets the sign bit and negative values take part.
            Real48 r = Bytes({static_cast<std::uint8_t>(e), f, 0x13, f, 0x77, f});
            EXPECT_EQ(ToReal48(ToExtended(r)), r);
        }
}

TEST(Real48, RangeLimits)
{
    auto p2 = [](int e) { return std::ldexp(1.0L, e); };
    // Smallest magnitude kept: 2^-128; just under it rounds up to it; half of it is zero.
    EXPECT_EQ(ToReal48(p2(-128)), Bytes({1, 0, 0, 0, 0, 0}));
    // The gap of 2^-170 is far below half a step, so the value rounds up to 2^-128. The check for
    // too small a number must therefore come after rounding.
    EXPECT_EQ(ToReal48(p2(-128) - p2(-170)), Bytes({1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ToReal48(p2(-129)), Bytes({0, 0, 0, 0, 0, 0}));
    // Largest: just under 2^127; anything rounding up into 2^127 overflows.
    EXPECT_EQ(ToReal48(p2(127) - p2(87)), Bytes({255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    // Steps just under 2^127 are 2^87 wide, so 2^127 - 2^86 is the tie between the largest value
    // and 2^127. It rounds away from zero and overflows.
    for (long double bad : {p2(127), -p2(127), p2(127) - p2(86), HUGE_VALL}) {
        try {
            // EXPECT_THROW cannot look at the message, hence the try block. The line after the
            // call runs only when nothing was thrown.
            ToReal48(bad);
            ADD_FAILURE() << "no overflow for " << static_cast<double>(bad);
        } catch (const FloatError& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
    }
    EXPECT_THROW(ToReal48(std::nanl("")), FloatError);
}

TEST(Round, NearestTiesToEvenWithinThirtyTwoBits)
{
    // The smallest integer is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus sign applies.
    struct Case {
        long double x;
        std::int32_t r;
    } cases[] = {{0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-1.5L, -2}, {400.909L, 401},
                 {2147483647.4L, 2147483647}, {-2147483648.5L, -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(Round(c.x), c.r) << static_cast<double>(c.x);
    // 2147483647.5 is refused because its tie goes to 2147483648. A NaN is reported like a value
    // out of range.
    for (long double bad : {2147483647.5L, -2147483648.6L, 1e30L, std::nanl("")}) {
        try {
            Round(bad);
            ADD_FAILURE() << "no error for " << static_cast<double>(bad);
        } catch (const FloatError& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
    }
}

TEST(FloatFaults, DivisionAndSquareRootAreRaisedNotTurnedIntoNaN)
{
    EXPECT_EQ(Divide(1.0L, 4.0L), 0.25L);
    try {
        Divide(1.0L, 0.0L);
        ADD_FAILURE();
    } catch (const FloatError& e) {
        EXPECT_STREQ(e.what(), "Floating point division by zero");
    }
    try {
        // Zero by zero is an invalid operation, not a division by zero, so Divide has to look at
        // the dividend as well. The sign of the zero makes no difference.
        Divide(0.0L, -0.0L);
        ADD_FAILURE();
    } catch (const FloatError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_THROW(SquareRoot(-1e-30L), FloatError);
    EXPECT_EQ(SquareRoot(4.0L), 2.0L);
}
