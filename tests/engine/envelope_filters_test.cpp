#include "dsp/envelope.h"
#include "core/errors.h"
#include "dsp/filters.h"
#include "dsp/real48.h"
#include "render_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

using namespace tph;

namespace {

bool IsReal48(long double v) { return ToExtended(ToReal48(v)) == v; }

std::string ErrorOf(auto&& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(EnvelopeGain, AttackTenDecayHundredFollowsTheWorkedCurve)
{
    struct Case {
        std::int32_t index;
        long double approx, tolerance;
    } cases[] = {
        {0, 0, 0}, {220, 0.49999998L, 1e-8L}, {440, 0.99999997L, 1e-8L}, {441, 0.89977L, 1e-5L},
        {2200, 0.49999999L, 1e-8L}, {4400, 0, 0}, {4401, 0, 0}, {1000000, 0, 0},
    };
    for (const Case& c : cases) {
        long double g = EnvelopeGain(c.index, 10, 100);
        EXPECT_NEAR(static_cast<double>(g), static_cast<double>(c.approx), static_cast<double>(c.tolerance))
            << c.index;
        EXPECT_TRUE(IsReal48(g)) << c.index;
    }
    // The single-precision rates keep these just short of the round values.
    EXPECT_LT(EnvelopeGain(220, 10, 100), 0.5L);
    EXPECT_LT(EnvelopeGain(440, 10, 100), 1.0L);
    EXPECT_LT(EnvelopeGain(2200, 10, 100), 0.5L);
}

TEST(EnvelopeGain, ZeroTimesAndShortDecays)
{
    EXPECT_EQ(EnvelopeGain(0, 0, 0), 0.0L);
    for (std::int32_t i : {1, 2, 441, 22050})
        EXPECT_EQ(EnvelopeGain(i, 0, 0), 1.0L) << i;
    long double g5 = EnvelopeGain(5, 0, 100);
    EXPECT_GT(g5, 0.99886L);
    EXPECT_LT(g5, 0.99887L);
    // A decay no longer than the attack silences everything after the attack.
    EXPECT_GT(EnvelopeGain(440, 10, 5), 0.99L);
    for (std::int32_t i : {441, 442, 10000})
        EXPECT_EQ(EnvelopeGain(i, 10, 5), 0.0L) << i;
}

TEST(EnvelopeGain, RatesAreSinglePrecision)
{
    // 1/440 as a float is just below 1/440, so the attack never quite reaches 1.
    const long double rate = static_cast<float>(1.0L / 440);
    EXPECT_NE(rate, 1.0L / 440);
    EXPECT_EQ(EnvelopeGain(440, 10, 0), ToExtended(ToReal48(440 * rate)));
    EXPECT_LT(EnvelopeGain(440, 10, 0), 1.0L);
}

TEST(EnvelopeGain, TimesFromFilesWrapAroundOrDivideByZero)
{
    // 2^30 ms x 44 wraps to a length of 0: the rate divides by zero.
    for (std::int32_t ms : {1 << 30, -(1 << 30), INT32_MIN}) {
        EXPECT_EQ(ErrorOf([&] { EnvelopeGain(3, ms, 0); }), "Floating point division by zero") << ms;
        EXPECT_EQ(ErrorOf([&] { EnvelopeGain(3, 0, ms); }), "Floating point division by zero") << ms;
    }
    // A negative attack leaves only the decay line; a negative decay rises.
    EXPECT_EQ(EnvelopeGain(0, -5, 0), 1.0L);
    EXPECT_GT(EnvelopeGain(4400, 0, -100), 1.99L);
    // 50000000 ms x 44 wraps to a negative length: sample 0 is already
    // past the attack.
    EXPECT_EQ(EnvelopeGain(0, 50000000, 0), 1.0L);
}

TEST(EnvelopeGain, AgreesWithTheLiteralFormulas)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> ms(0, 240000), idx(0, 22050000);
    for (int i = 0; i < 20000; ++i) {
        std::int32_t a = i % 3 == 0 ? 0 : ms(rng) / 8, d = i % 5 == 0 ? 0 : ms(rng);
        std::int32_t s = i % 2 ? idx(rng) : idx(rng) % 100000;
        EXPECT_EQ(EnvelopeGain(s, a, d), reference::EnvelopeGain(s, a, d)) << s << " " << a << " " << d;
    }
}

// A settled gain lets the renderer reuse one table for the rest of the
// sample, so it must be what every later sample gets.
TEST(EnvelopeGain, ASettledGainHoldsForEveryLaterSample)
{
    struct Case {
        std::int32_t attack, decay, index;
        std::optional<long double> settled;
    } cases[] = {
        {10, 0, 440, std::nullopt}, {10, 0, 441, 1.0L},        // the attack's last sample still rises
        {0, 0, 1, 1.0L},            {10, 100, 441, std::nullopt}, // decaying
        {10, 100, 4401, 0.0L},      {10, 5, 441, 0.0L},          // run out, or shorter than the attack
        {0, -100, 5, std::nullopt}, {1 << 30, 0, 5, std::nullopt}, // rising again; a rate that faults
        {50000000, 0, 0, 1.0L},     {0, 100, 2147483647, 0.0L},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        const EnvelopeSetup e = SetUpEnvelope(c.attack, c.decay);
        const std::optional<long double> g = SettledEnvelopeGain(e, c.index);
        EXPECT_EQ(g, c.settled) << c.attack << " " << c.decay << " " << c.index;
        if (!g)
            continue;
        std::uniform_int_distribution<std::int32_t> later(c.index, 2147483647);
        for (int k = 0; k < 1000; ++k) {
            const std::int32_t i = k < 10 ? c.index + std::min(k, 2147483647 - c.index) : later(rng);
            unsigned faults = 0;
            EXPECT_EQ(EnvelopeGainAt(i, e, faults), *g) << c.attack << " " << c.decay << " " << i;
            EXPECT_EQ(faults, 0u);
        }
    }
}

TEST(SmoothFilter, PullsTowardsThePreviousValue)
{
    const long double power = ToExtended(ToReal48(2.1L));
    long double r = SmoothFilter(1000, 0, power);
    EXPECT_EQ(r, ToExtended(ToReal48(1000.0L - 1000.0L / power)));
    EXPECT_GT(r, 523.809L);
    EXPECT_LT(r, 523.81L);
    EXPECT_EQ(SmoothFilter(1234, -77, 1), -77.0L);
    EXPECT_TRUE(IsReal48(SmoothFilter(1, 0, 3)));
}

TEST(SmoothFilter, PowerZeroAndOverflowRaise)
{
    EXPECT_EQ(ErrorOf([] { SmoothFilter(5, 4, 0); }), "Floating point division by zero");
    EXPECT_EQ(ErrorOf([] { SmoothFilter(5, 5, 0); }), "Invalid floating point operation");
    EXPECT_EQ(ErrorOf([] { SmoothFilter(1e38L, -1e38L, 0.5L); }), "Floating point overflow");
}

TEST(PinchFilter, DefaultsPinchOutsideAndPunchInsideTheLevel)
{
    struct Case {
        long double x, expect;
    } cases[] = {
        {3276, 3276}, {-3276, -3276}, {1000, 3177000}, {-1000, -3177000},
        {16380, -26814060}, {32760, 32760}, {-32760, -32760}, {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinchFilter(c.x, 10, 10), c.expect) << static_cast<double>(c.x);
    // Just above the level is pinched, just below it punched.
    EXPECT_LT(PinchFilter(3277, 10, 10), -1e6L);
    EXPECT_GT(PinchFilter(3275, 10, 10), 1e6L);
    // Beyond full scale the pinch enlarges the value.
    EXPECT_GT(PinchFilter(40000, 10, 10), 40000.0L);
}

TEST(PinchFilter, AValuePinchedIntoTheBandIsPunchedToo)
{
    // 32750.5 pinches to about 1637.5, inside the band, which then punches
    // it to about 5.1 million.
    long double r = PinchFilter(32750.5L, 10, 10);
    EXPECT_GT(r, 5.0e6L);
    EXPECT_LT(r, 5.2e6L);
}

TEST(PinchFilter, ThresholdAndPowerSubstitutes)
{
    // Threshold 0 (or below) acts as 0.1: a level of 32.76.
    for (long double t : {0.0L, -5.0L}) {
        EXPECT_GT(PinchFilter(32, 10, t), 100000.0L);
        EXPECT_LT(PinchFilter(33, 10, t), -100000.0L);
    }
    // Above 100 acts as 100: level 32760, everything inside is punched.
    EXPECT_EQ(PinchFilter(32760, 10, 250), 32760.0L);
    EXPECT_GT(PinchFilter(32759, 1, 250), 32759.0L);
    // Power 0 divides by the 6-byte real nearest 0.00001.
    const long double tiny = ToExtended(ToReal48(0.00001L));
    EXPECT_EQ(PinchFilter(100, 0, 10), ToExtended(ToReal48(100 + 100 * (32660 / tiny))));
    EXPECT_EQ(ErrorOf([] { PinchFilter(1e30L, 1e-30L, 10); }), "Floating point overflow");
}

TEST(Filters, AgreeWithTheLiteralFormulas)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> val(-70000, 70000), pw(0, 100), th(-10, 260);
    for (int i = 0; i < 20000; ++i) {
        Real48 x = ToReal48(val(rng)), prev = ToReal48(val(rng));
        Real48 p = ToReal48(i % 50 == 0 ? 0.0 : std::round(pw(rng)));
        Real48 t = ToReal48(i % 2 ? std::round(th(rng)) : th(rng));
        Real48 sp = ToReal48(1.002 + pw(rng) / 5);
        EXPECT_EQ(SmoothFilter(ToExtended(x), ToExtended(prev), ToExtended(sp)),
                  reference::SmoothFilter(x, prev, sp));
        EXPECT_EQ(PinchFilter(ToExtended(x), ToExtended(p), ToExtended(t)),
                  reference::PinchFilter(x, p, t));
    }
}
