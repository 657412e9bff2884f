// Rounding to 6-byte-real precision and to 32-bit integers for hot loops.
//
// ExactRounding gives the same results and fault bits as RoundReal48(x,
// faults) and Round(x, faults) for every input, without leaving the x87
// registers on the common path. SpeculativeRounding is cheaper still: it
// does not resolve the rare cases that need the bitwise rounding, but marks
// them with fpRecheck, so a caller that replays anything marked with
// ExactRounding gets the exact results.
#pragma once

#include "real48.h"

#include <cstdint>

namespace tph {

// Not a fault of its own: "this result may be inexact, work it out again".
enum : unsigned { fpRecheck = 0x100u };

namespace detail {
// Veltkamp's split: rounds x to the nearest value of 64 - 23 or 64 - 24
// significant bits (ties either way). Exact for every finite x far enough
// from the extended range's ends.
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
// A tie at 40 bits (dropped bits exactly 1000...0) is an x of exactly 41
// significant bits.
inline bool IsTie(long double x, long double hi40) { return Split41(x) == x && hi40 != x; }
} // namespace detail

struct ExactRounding {
    static long double Real48(long double x, unsigned& faults)
    {
        const long double hi = detail::Split40(x);
        const long double mag = hi < 0.0L ? -hi : hi;
        // A tie is taken away from zero; overflow, infinities and NaNs
        // (mag not below 2^127) are told apart bitwise too.
        if (detail::IsTie(x, hi) || !(mag < 0x1p127L)) [[unlikely]]
            return RoundReal48(x, faults);
        if (mag < 0x1p-128L)
            return 0.0L;
        return hi;
    }

    static std::int32_t Int(long double x, unsigned& faults)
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
};

struct SpeculativeRounding {
    static long double Real48(long double x, unsigned& faults)
    {
        const long double hi = detail::Split40(x);
        const long double mag = __builtin_fabsl(hi);
        faults |= (detail::IsTie(x, hi) | !(mag < 0x1p127L)) ? fpRecheck : 0u;
        return mag < 0x1p-128L ? 0.0L : hi;
    }

    static std::int32_t Int(long double x, unsigned& faults)
    {
        faults |= !(x >= -2147483648.5L && x < 2147483647.5L) ? fpRecheck : 0u;
#if defined(__x86_64__) || defined(__i386__)
        // Out of range, fistp stores the integer indefinite: harmless here.
        long long r;
        __asm__("fistpll %0" : "=m"(r) : "t"(x) : "st");
        return static_cast<std::int32_t>(r);
#else
        return x >= -2147483648.5L && x < 2147483647.5L ? static_cast<std::int32_t>(__builtin_llrintl(x)) : 0;
#endif
    }
};

inline long double FastRoundReal48(long double x, unsigned& faults) { return ExactRounding::Real48(x, faults); }
inline std::int32_t FastRound(long double x, unsigned& faults) { return ExactRounding::Int(x, faults); }

} // namespace tph
