// Rounding to 6-byte-real precision and to 32-bit integers for hot loops:
// the same results and fault bits as RoundReal48(x, faults) and
// Round(x, faults) for every input, without leaving the x87 registers on
// the common path.
#pragma once

#include "dsp/real48.h"

#include <cstdint>

namespace tph {

namespace detail {
// Veltkamp's split: x rounded to the nearest value of 64 - 23 or 64 - 24
// significant bits (ties either way); exact for every finite x far enough
// from the ends of the extended range.
inline long double Split41(long double x)
{
    const long double g = x * 8388609.0L; // 2^23 + 1
    return g + (x - g);
}
inline long double Split40(long double x)
{
    const long double g = x * 16777217.0L; // 2^24 + 1
    return g + (x - g);
}

// Out of line, so that the rare case costs the hot loops no registers.
[[gnu::noinline, gnu::cold]] inline long double RoundReal48Slowly(long double x, unsigned& faults)
{
    return RoundReal48(x, faults);
}
} // namespace detail

inline long double FastRoundReal48(long double x, unsigned& faults)
{
    long double hi = detail::Split40(x);
    // A tie at 40 bits (dropped bits exactly 1000...0, so x has exactly 41
    // significant bits) goes away from zero, which the split does not know.
    // Ties are not that rare: a 16-bit table entry times a 40-bit factor has
    // 56 significant bits, and a slide can tie at every sample.
    if (detail::Split41(x) == x && hi != x) [[unlikely]] {
        const long double lo = x - hi; // exact; the other neighbour is hi + 2 lo
        if ((hi < 0.0L ? -hi : hi) < (x < 0.0L ? -x : x))
            hi += lo + lo;
    }
    const long double mag = hi < 0.0L ? -hi : hi;
    // Overflow, infinities and NaNs (mag not below 2^127) are sorted out
    // bitwise.
    if (!(mag < 0x1p127L)) [[unlikely]]
        return detail::RoundReal48Slowly(x, faults);
    if (mag < 0x1p-128L)
        return 0.0L;
    return hi;
}

inline std::int32_t FastRound(long double x, unsigned& faults)
{
    if (!(x >= -2147483648.5L && x < 2147483647.5L)) [[unlikely]] {
        faults |= fpInvalid;
        return 0;
    }
#if defined(__x86_64__) || defined(__i386__)
    long long r;
    __asm__("fistpll %0" : "=m"(r) : "t"(x) : "st");
    return static_cast<std::int32_t>(r);
#else
    return static_cast<std::int32_t>(__builtin_llrintl(x));
#endif
}

} // namespace tph
