#include "dsp/modifiers.h"

#include <algorithm>
#include <cstdint>

namespace tph {

namespace {

constexpr long double LastIndex = WaveTableLength - 1;

// The factors the shape editor passes never read outside the table; the
// clamp keeps any other factor from doing so.
std::int32_t IndexOf(long double pos)
{
    if (!(pos >= 0))
        return 0;
    if (pos >= LastIndex)
        return WaveTableLength - 1;
    return static_cast<std::int32_t>(__builtin_llrintl(pos));
}

std::int32_t Negated(std::int32_t v)
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

} // namespace

void CustomStretch(WaveTable& T, Real48 k)
{
    const long double kk = ToExtended(k);
    if (kk < 0)
        return;
    WaveTable O;
    long double pos = 1;
    for (int n = 1; n <= WaveTableLength; ++n) {
        O[n - 1] = T[IndexOf(pos)];
        // Capping before the store is the same as after it (4409 is exact
        // and rounding keeps order), and a huge k cannot overflow the store.
        const long double next = pos + kk / n;
        pos = next > LastIndex ? LastIndex : RoundReal48(next);
    }
    T = O;
}

void ProportionalStretch(WaveTable& T, Real48 k)
{
    const long double kk = ToExtended(k);
    if (!(kk > 0))
        return;
    // Faults cannot arise for the editor's factors; for extreme ones the
    // non-raising forms keep every value defined and the reads clamped.
    unsigned faults = 0;
    const long double inc = RoundReal48((kk - 1 / kk) / 4410, faults);
    long double step = RoundReal48(1 / kk, faults);
    long double pos = 0;
    WaveTable O;
    for (int i = 0; i < WaveTableLength; ++i) {
        O[i] = T[IndexOf(pos)];
        step = RoundReal48(step + inc, faults);
        const long double next = pos + Divide(1, step, faults);
        pos = RoundReal48(std::clamp(next, -1e9L, 1e9L), faults);
    }
    T = O;
}

void MirrorWave(WaveTable& T)
{
    for (std::int32_t& v : T)
        v = Negated(v);
}

void ReverseWave(WaveTable& T) { std::reverse(T.begin(), T.end()); }

void BellWave(WaveTable& T)
{
    WaveTable O;
    for (int j = 0; j < WaveTableLength / 2; ++j) {
        O[j] = T[2 * j];
        O[WaveTableLength / 2 + j] = Negated(T[2 * j]);
    }
    T = O;
}

} // namespace tph
