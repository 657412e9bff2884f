// The attack/decay gain of one oscillator.
#pragma once

#include "dsp/real48_fast.h"

#include <cstdint>
#include <optional>

namespace tph {

// Gain from 0 to 1 (up to the rounding of the single-precision rates) for
// sample SampleIndex, at 6-byte-real precision. An attack or decay whose
// length in samples wraps to 0 raises "Floating point division by zero".
long double EnvelopeGain(std::int32_t SampleIndex, std::int32_t AttackMs, std::int32_t DecayMs);

// The part of the gain that does not depend on the sample, worked out once
// per rendering; EnvelopeGainAt then gives the same values as EnvelopeGain.
struct EnvelopeSetup {
    std::int32_t AttackLen = 0;
    long double AttackRate = 1.0L; // single-precision values, widened exactly
    long double DecayRate = 0.0L;
    unsigned faults = 0; // what computing the rates raised, at every call
};

EnvelopeSetup SetUpEnvelope(std::int32_t AttackMs, std::int32_t DecayMs);

inline long double EnvelopeGainAt(std::int32_t SampleIndex, const EnvelopeSetup& e, unsigned& faults)
{
    faults |= e.faults;
    if (SampleIndex <= e.AttackLen)
        return FastRoundReal48(SampleIndex * e.AttackRate, faults);
    long double x = SampleIndex * e.DecayRate;
    if (x > 1.0L)
        return 0.0L;
    return FastRoundReal48(1.0L - x, faults);
}

// The gain from sample SampleIndex on when it stays the same for every later
// sample (a decay of 0 holds 1, a decay that has run out holds 0), the one
// EnvelopeGainAt gives there without a fault; nothing while it still moves.
std::optional<long double> SettledEnvelopeGain(const EnvelopeSetup& e, std::int32_t SampleIndex);

} // namespace tph
