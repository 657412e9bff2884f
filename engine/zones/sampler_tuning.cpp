/*
 * Splits a fractional pitch into its nearest MIDI key and signed cents: 60.3 gives key 60 and -30.
 */
#include "zones/sampler_tuning.h"

#include <algorithm>
#include <cmath>

namespace tph {

SamplerTuning SamplerTuningFor(long double pitch)
{
    SamplerTuning t;
    t.RootKey = static_cast<int>(std::clamp(std::lround(pitch), 0L, 127L));
    t.Cents = static_cast<int>(std::lround((static_cast<long double>(t.RootKey) - pitch) * 100));
    return t;
}

} // namespace tph
