/*
 * Fills a wave table with one period of a basic shape, scaled by PeakAmplitude. The sloped and
 * curved shapes walk an accumulator through the table and round it to a 6-byte real after each
 * step, so rounding errors carry forward; computing x from the index instead could change entries.
 * The square and pulse shapes are runs of constant values. Percentage-like parameters become run
 * lengths at 44 entries a unit.
 */
#include "dsp/generators.h"

#include <algorithm>
#include <cmath>

namespace tph {

namespace {

constexpr long double A = PeakAmplitude;
constexpr long double Pi = 3.14159265358979323846264338327950288L;

// Accumulators and steps live at 6-byte precision; every store rounds.
long double R48(long double x) { return RoundReal48(x); }

// A parameter from a file may be negative; the flat parts then have no
// length, as with 0, so nothing is written outside the table.
long double ClampParam(Real48 P, long double upper)
{
    long double p = ToExtended(P);
    return std::clamp(p, 0.0L, upper);
}

void FillSineLike(WaveTable& T, bool sign)
{
    const long double step = R48(2 * Pi / 4410);
    long double x = 0;
    for (int i = 0; i < WaveTableLength; ++i) {
        long double s = sinl(x);
        // With sign set, s over its own size gives nearly plus or minus the peak. The small
        // constant keeps the first entry, where s is 0, from dividing 0 by 0 and makes it 0; the
        // second is already about 32532.
        T[i] = sign ? Round(Divide(fabsl(s) * A, s + 0.00001L)) : Round(s * A);
        x = R48(x + step);
    }
}

} // namespace

void FillSine(WaveTable& T) { FillSineLike(T, false); }

void FillSineSign(WaveTable& T) { FillSineLike(T, true); }

void FillSquare(WaveTable& T)
{
    std::fill(T.begin(), T.begin() + 2205, PeakAmplitude);
    std::fill(T.begin() + 2205, T.end(), -PeakAmplitude);
}

void FillSawTooth(WaveTable& T)
{
    // About 14.86 an entry, so the last entry is near -32745, one step short of the negative peak.
    const long double step = R48(A * (2.0L / 4410));
    long double y = A;
    for (int i = 0; i < WaveTableLength; ++i) {
        T[i] = Round(y);
        y = R48(y - step);
    }
}

void FillTriangular(WaveTable& T)
{
    const long double step = R48(A * (4.0L / 4410));
    long double y = 0;
    for (int i = 0; i < WaveTableLength; ++i) {
        T[i] = Round(y);
        // 1102 steps up, 2205 down, then up again. The lowest entry, 3307, is 1103 steps below
        // zero, and the last one step below, so the period joins its start.
        y = R48(i >= 1102 && i <= 3306 ? y - step : y + step);
    }
}

void FillExponentialTooth(WaveTable& T)
{
    const long double step = R48(logl(3.0L) * (1.0L / 4410));
    long double x = 0;
    for (int i = 0; i < WaveTableLength; ++i) {
        // The exponential runs from 1 to nearly 3, so the entries fall from the peak to nearly its
        // negative.
        T[i] = Round((expl(x) - 2) * (-A));
        x = R48(x + step);
    }
}

void FillLogarithmicTooth(WaveTable& T, Real48 P)
{
    const long double p = ClampParam(P, 100);
    const long double e = expl(1.0L);
    long double a = R48(e);
    const std::int32_t n = Round(p * 44);
    // n is at most 4400, so d is at least 10 and the division below cannot meet a zero.
    const std::int32_t d = WaveTableLength - n;
    const long double step = R48((e - 1) / d);
    for (int i = 0; i <= 4409 - n; ++i) {
        // As a goes from e down towards 1, its logarithm goes from 1 to 0 and the entry from the
        // negative peak to the positive.
        T[i] = Round((1 - 2 * logl(a)) * A);
        a = R48(a - step);
    }
    // The flat part is n + 1 entries long and overwrites the last sloped one. A parameter of 0
    // skips it, which leaves the slope whole.
    if (p != 0)
        std::fill(T.begin() + (4409 - n), T.end(), PeakAmplitude);
}

void FillSquareDutyCycle(WaveTable& T, Real48 P)
{
    const std::int32_t n = Round(ClampParam(P, 100) * 44);
    // One entry more than n: 50 gives 2201 high entries and 2209 low ones, and 0 still gives one
    // high entry.
    std::fill(T.begin(), T.begin() + n + 1, PeakAmplitude);
    std::fill(T.begin() + n + 1, T.end(), -PeakAmplitude);
}

void FillPulse(WaveTable& T, bool Upper, bool Lower, Real48 P)
{
    long double p = ToExtended(P);
    if (p > 50)
        p = 50;
    // Rounded like P itself, so a stored 0.025 compares equal to the limit. It gives n = 1.
    const long double least = ToExtended(ToReal48(0.025L));
    if (p < least)
        p = least;
    const std::int32_t n = Round(p * 44);
    T.fill(0);
    if (Upper) {
        std::fill(T.begin(), T.begin() + n + 1, PeakAmplitude);
        // Starts on entry n, replacing the last high one. At the limit of 50, n is 2200 and the
        // run ends at entry 4400, inside the table.
        if (Lower)
            std::fill(T.begin() + n, T.begin() + 2 * n + 1, -PeakAmplitude);
    } else if (Lower) {
        std::fill(T.begin(), T.begin() + n + 1, -PeakAmplitude);
    }
}

void FillParabolicTooth(WaveTable& T, std::uint8_t Mode)
{
    // Modes 0 and 3 run one parabola over the whole table, falling or rising. Modes 1 and 2 fill
    // half and mirror it with the sign changed. Any other mode leaves the table as it was.
    switch (Mode) {
    case 0: {
        long double x = R48(sqrtl(2.0L));
        const long double step = R48(x * (1.0L / 4410));
        for (int i = 0; i < WaveTableLength; ++i) {
            T[i] = Round((x * x - 1) * A);
            x = R48(x - step);
        }
        break;
    }
    case 1:
    case 2: {
        long double x = Mode == 1 ? 1 : 0;
        const long double step = R48(1.0L / 2205);
        for (int i = 0; i < 2205; ++i) {
            std::int32_t v = Round(x * x * A);
            T[i] = v;
            T[i + 2205] = -v;
            x = R48(Mode == 1 ? x - step : x + step);
        }
        break;
    }
    case 3: {
        long double x = 0;
        const long double step = R48(sqrtl(2.0L) * (1.0L / 4410));
        for (int i = 0; i < WaveTableLength; ++i) {
            T[i] = Round((x * x - 1) * A);
            x = R48(x + step);
        }
        break;
    }
    default:
        break;
    }
}

void FillCircular(WaveTable& T, Real48 P)
{
    const long double p = ToExtended(P);
    const long double step = R48(0.00090702947846L);
    // Built aside so that a failing entry leaves the caller's table whole.
    WaveTable out;
    long double x = -1;
    for (int i = 0; i < 2205; ++i) {
        // With P = 1 this is a half circle, 0 at x = -1 and the peak near x = 0. P = 2 lifts the
        // start to the peak and the middle to about 46330; below 1 the first root's argument is
        // negative.
        std::int32_t v = Round(SquareRoot(p - x * x) * A);
        out[i] = v;
        out[i + 2205] = -v; // |v| < 2^31 so the negation cannot overflow
        x = R48(x + step);
    }
    T = out;
}

void FillRampTooth(WaveTable& T)
{
    const long double step = R48(0.00045351473923L);
    long double x = 1;
    for (int i = 0; i < 2205; ++i) {
        std::int32_t v = Round(x * A);
        T[i] = v;
        // The first half falls from the peak to nearly 0; its mirror jumps to the negative peak
        // and climbs back.
        T[i + 2205] = -v;
        x = R48(x - step);
    }
}

void FillSilence(WaveTable& T) { T.fill(0); }

} // namespace tph
