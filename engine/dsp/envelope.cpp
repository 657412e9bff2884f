#include "dsp/envelope.h"

namespace tph {

namespace {

// 44 samples a millisecond. The product is a 32-bit integer: a time from a
// file may wrap around, as it would in the original 32-bit arithmetic.
std::int32_t LengthInSamples(std::int32_t ms)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms) * 44u);
}

// 1 / len in extended precision, then stored as a single-precision value.
long double SingleReciprocal(std::int32_t len, unsigned& faults)
{
    long double q = Divide(1.0L, static_cast<long double>(len), faults);
    return static_cast<long double>(static_cast<float>(q));
}

} // namespace

EnvelopeSetup SetUpEnvelope(std::int32_t AttackMs, std::int32_t DecayMs)
{
    EnvelopeSetup e;
    e.AttackLen = LengthInSamples(AttackMs);
    std::int32_t decayLen = LengthInSamples(DecayMs);
    if (AttackMs != 0)
        e.AttackRate = SingleReciprocal(e.AttackLen, e.faults);
    if (DecayMs != 0 && e.faults == 0)
        e.DecayRate = SingleReciprocal(decayLen, e.faults);
    return e;
}

std::optional<long double> SettledEnvelopeGain(const EnvelopeSetup& e, std::int32_t SampleIndex)
{
    if (e.faults || SampleIndex <= e.AttackLen)
        return std::nullopt;
    if (e.DecayRate == 0.0L)
        return 1.0L;
    // Later samples only go further past the end: the rate is positive.
    if (e.DecayRate > 0.0L && SampleIndex * e.DecayRate > 1.0L)
        return 0.0L;
    return std::nullopt;
}

long double EnvelopeGain(std::int32_t SampleIndex, std::int32_t AttackMs, std::int32_t DecayMs)
{
    EnvelopeSetup e = SetUpEnvelope(AttackMs, DecayMs);
    unsigned faults = 0;
    long double g = EnvelopeGainAt(SampleIndex, e, faults);
    CheckFaults(faults);
    return g;
}

} // namespace tph
