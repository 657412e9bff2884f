// The 6-byte real in which settings and most working values are held, and
// Round, the rounding of an extended value to a 32-bit integer.
//
// Working values are kept as `long double` (x87 80-bit extended) holding a
// value that a Real48 can represent; RoundReal48 takes an extended result to
// that precision exactly as a store into a 6-byte real does.
#pragma once

#include "core/errors.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace tph {

static_assert(LDBL_MANT_DIG == 64, "the arithmetic needs the 80-bit extended type");
static_assert(std::endian::native == std::endian::little, "files are little-endian images");

// Raw image: byte 0 the biased exponent (bias 129, 0 means zero), bytes 1..5
// a 39-bit fraction least significant byte first, bit 7 of byte 5 the sign.
struct Real48 {
    std::array<std::uint8_t, 6> b{};
    friend bool operator==(const Real48&, const Real48&) = default;
};
static_assert(sizeof(Real48) == 6 && alignof(Real48) == 1);

// Sticky fault bits, so a hot loop can test once instead of at every store.
enum : unsigned { fpOverflow = 1u, fpInvalid = 2u, fpDivideByZero = 4u };

namespace detail {
struct Ext {
    std::uint64_t mant;
    std::uint16_t signExp;
};

inline Ext Split(long double x)
{
    Ext e;
    std::memcpy(&e.mant, &x, 8);
    std::memcpy(&e.signExp, reinterpret_cast<const char*>(&x) + 8, 2);
    return e;
}

inline long double Join(std::uint64_t mant, std::uint16_t signExp)
{
    long double x = 0.0L;
    std::memcpy(&x, &mant, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExp, 2);
    return x;
}
} // namespace detail

// Rounds x to 40 significant bits, a dropped half rounding the magnitude up;
// magnitudes below 2^-128 become 0; 2^127 and beyond, infinities and NaNs set
// a fault bit in `faults` and give 0.
inline long double RoundReal48(long double x, unsigned& faults)
{
    detail::Ext e = detail::Split(x);
    unsigned exp = e.signExp & 0x7FFFu;
    if (exp == 0x7FFFu) {
        faults |= (e.mant << 1) == 0 ? fpOverflow : fpInvalid;
        return 0.0L;
    }
    if (exp == 0 || e.mant == 0)
        return 0.0L; // zero or far below 2^-128
    std::uint64_t m;
    if (__builtin_add_overflow(e.mant, std::uint64_t{1} << 23, &m)) {
        m = std::uint64_t{1} << 63;
        ++exp;
    }
    m &= ~((std::uint64_t{1} << 24) - 1);
    // Real48 exponent byte = exp - 16383 + 129.
    if (exp <= 16383u - 129u)
        return 0.0L;
    if (exp > 16383u + 126u) {
        faults |= fpOverflow;
        return 0.0L;
    }
    return detail::Join(m, static_cast<std::uint16_t>((e.signExp & 0x8000u) | exp));
}

[[noreturn]] void ThrowFaults(unsigned faults);

inline void CheckFaults(unsigned faults)
{
    if (faults)
        ThrowFaults(faults);
}

// RoundReal48 that raises its fault at once.
inline long double RoundReal48(long double x)
{
    unsigned faults = 0;
    long double r = RoundReal48(x, faults);
    CheckFaults(faults);
    return r;
}

// Every Real48 value converts exactly to extended.
inline long double ToExtended(Real48 r)
{
    unsigned e = r.b[0];
    if (e == 0)
        return 0.0L;
    std::uint64_t f = std::uint64_t{r.b[1]} | std::uint64_t{r.b[2]} << 8 |
                      std::uint64_t{r.b[3]} << 16 | std::uint64_t{r.b[4]} << 24 |
                      std::uint64_t{r.b[5] & 0x7Fu} << 32;
    std::uint64_t mant = (std::uint64_t{1} << 63) | (f << 24);
    auto signExp = static_cast<std::uint16_t>((r.b[5] & 0x80u ? 0x8000u : 0u) | (e - 129u + 16383u));
    return detail::Join(mant, signExp);
}

// Stores x into a 6-byte real; raises "Floating point overflow" at 2^127 and
// beyond, "Invalid floating point operation" for a NaN.
Real48 ToReal48(long double x);

// Round: to the nearest integer, ties to the even one, as a 32-bit signed
// integer; anything outside that range (or a NaN) sets fpInvalid and gives 0.
inline std::int32_t Round(long double x, unsigned& faults)
{
    if (!(x >= -2147483648.5L && x < 2147483647.5L)) {
        faults |= fpInvalid;
        return 0;
    }
    return static_cast<std::int32_t>(__builtin_llrintl(x));
}

inline std::int32_t Round(long double x)
{
    unsigned faults = 0;
    std::int32_t r = Round(x, faults);
    CheckFaults(faults);
    return r;
}

// Division and square root as the processor faults them.
inline long double Divide(long double a, long double b, unsigned& faults)
{
    if (b == 0.0L) {
        faults |= (a == 0.0L || a != a) ? fpInvalid : fpDivideByZero;
        return 0.0L;
    }
    return a / b;
}

inline long double Divide(long double a, long double b)
{
    unsigned faults = 0;
    long double r = Divide(a, b, faults);
    CheckFaults(faults);
    return r;
}

long double SquareRoot(long double x); // "Invalid floating point operation" below 0

} // namespace tph
