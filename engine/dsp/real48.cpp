#include "dsp/real48.h"

#include <cmath>

namespace tph {

void ThrowFaults(unsigned faults)
{
    // One operation raises one fault; the order only matters for a caller
    // that collected several, and then the first kind listed wins.
    if (faults & fpDivideByZero)
        ThrowFp(FpFault::DivideByZero);
    if (faults & fpInvalid)
        ThrowFp(FpFault::Invalid);
    ThrowFp(FpFault::Overflow);
}

Real48 ToReal48(long double x)
{
    long double v = RoundReal48(x);
    Real48 r;
    if (v == 0.0L)
        return r;
    detail::Ext e = detail::Split(v);
    unsigned exp = (e.signExp & 0x7FFFu) - 16383u + 129u;
    std::uint64_t f = (e.mant >> 24) & ((std::uint64_t{1} << 39) - 1);
    r.b[0] = static_cast<std::uint8_t>(exp);
    for (int i = 0; i < 5; ++i)
        r.b[1 + i] = static_cast<std::uint8_t>(f >> (8 * i));
    if (e.signExp & 0x8000u)
        r.b[5] |= 0x80u;
    return r;
}

long double SquareRoot(long double x)
{
    if (x < 0.0L || x != x)
        ThrowFp(FpFault::Invalid);
    return std::sqrt(x);
}

} // namespace tph
