/*
 * Holds the fast roundings, to a 6-byte real and to a 32-bit integer, against the slow ones, in
 * both the result and the fault flags. Inputs are built from raw mantissa and exponent bits, or
 * drawn as products and quotients like those of a rendering, and each goes through both versions
 * with fresh flags. The helpers rely on the 80-bit extended format of x87, stored low byte first.
 */
#include "dsp/real48.h"
#include "dsp/real48_fast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace tph;

namespace {

// Bytes 0 to 7 hold the mantissa with its leading one stored explicitly, and bytes 8 and 9 the
// sign and the exponent biased by 16383. Make(1 << 63, 16383, false), with a 64-bit mantissa, is
// 1.0.
long double Make(std::uint64_t mant, unsigned exp, bool negative)
{
    long double x = 0.0L;
    std::uint16_t se = static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | (exp & 0x7FFFu));
    std::memcpy(&x, &mant, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &se, 2);
    return x;
}

// Ten bytes carry the value and the rest of a long double is padding. Comparing bits lets a NaN
// equal itself and tells -0 from 0, which == would not.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The flags start at zero for both versions, so a fault missing from one of them is seen. A failed
// ASSERT leaves this helper only; the caller's loop goes on.
void ExpectSameRounding(long double x)
{
    unsigned slowFaults = 0, fastFaults = 0;
    long double slow = RoundReal48(x, slowFaults);
    long double fast = FastRoundReal48(x, fastFaults);
    ASSERT_TRUE(SameBits(slow, fast)) << std::hexfloat << static_cast<double>(x);
    ASSERT_EQ(slowFaults, fastFaults) << std::hexfloat << static_cast<double>(x);
}

} // namespace

TEST(FastRoundReal48, SameAsTheBitwiseRoundingEverywhere)
{
    std::mt19937_64 rng(99);
    const unsigned bias = 16383;
    // Exponents around every boundary that matters and across the range.
    std::uniform_int_distribution<int> nearBoundary(-3, 3), anyExp(bias - 200, bias + 200);
    for (int i = 0; i < 300000; ++i) {
        // The top bit is set because a normal extended number needs its leading one.
        std::uint64_t mant = rng() | (std::uint64_t{1} << 63);
        switch (i % 6) {
        // A 6-byte real keeps 40 of the 64 mantissa bits, so the low 24 decide the rounding and
        // 0x800000 is exactly half. The next case takes the values one below and one above half.
        case 0: mant = (mant & ~std::uint64_t{0xFFFFFF}) | 0x800000; break; // exact tie
        case 1: mant = (mant & ~std::uint64_t{0xFFFFFF}) | (rng() % 2 ? 0x7FFFFF : 0x800001); break;
        // The 40 kept bits are all ones, so whenever the random low bits reach half, rounding up
        // carries out of the mantissa and raises the exponent.
        case 2: mant |= 0xFFFFFFFFFF000000u; break; // carries into the next binade
        default: break;
        }
        unsigned exp;
        // The first two cases lie within three binades of 2^127, where overflow begins, and of
        // 2^-128, the smallest magnitude kept.
        switch (i % 4) {
        case 0: exp = bias + 127 + nearBoundary(rng); break;
        case 1: exp = bias - 128 + nearBoundary(rng); break;
        default: exp = static_cast<unsigned>(anyExp(rng)); break;
        }
        ExpectSameRounding(Make(mant, exp, rng() % 2));
    }
    // The last two values are ties just under a limit. The first rounds up to 2^127 and so
    // overflows, the second rounds up to 2^-128 and so is kept instead of becoming zero.
    for (long double x : {0.0L, -0.0L, 1.0L, 32766.0L, std::numeric_limits<long double>::infinity(),
                          -std::numeric_limits<long double>::infinity(), std::nanl(""),
                          std::numeric_limits<long double>::max(), std::numeric_limits<long double>::denorm_min(),
                          std::numeric_limits<long double>::min(), 0x1p127L, 0x1p-128L,
                          0x1p127L * (1 - 0x1p-41L), 0x1p-128L * (1 - 0x1p-41L)})
        ExpectSameRounding(x);
}

TEST(FastRoundReal48, SameOnProductsOfSixByteReals)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> v(-40000, 40000);
    for (int i = 0; i < 200000; ++i) {
        long double a = ToExtended(ToReal48(v(rng))), b = ToExtended(ToReal48(v(rng) / 30000));
        ExpectSameRounding(a * b);
        // This has the shape of the smoothing step when the previous value is zero.
        ExpectSameRounding(a - a / b);
    }
}

TEST(FastRound, SameAsRound)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> v(-3e9, 3e9);
    for (int i = 0; i < 100000; ++i) {
        // Odd turns span three thousand million either way, so some leave 32 bits and must fault.
        // Even turns end in exactly .5, which random values would hardly ever hit.
        long double x = i % 2 ? v(rng) : std::round(v(rng) / 1e5) + 0.5L;
        unsigned f1 = 0, f2 = 0;
        ASSERT_EQ(Round(x, f1), FastRound(x, f2)) << static_cast<double>(x);
        ASSERT_EQ(f1, f2);
    }
    // Ties go to the even neighbour: 2147483647.5 becomes 2147483648 and no longer fits, while
    // -2147483648.5 becomes -2147483648 and does.
    for (long double x : {2147483647.5L, -2147483648.5L, -2147483648.6L, 2147483647.4L, std::nanl(""), 0.5L, 1.5L}) {
        unsigned f1 = 0, f2 = 0;
        ASSERT_EQ(Round(x, f1), FastRound(x, f2)) << static_cast<double>(x);
        ASSERT_EQ(f1, f2);
    }
}
