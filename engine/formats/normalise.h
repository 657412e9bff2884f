// Scaling a rendering to a chosen peak.
#pragma once

#include <cstdint>
#include <vector>

namespace tph {

// Scales every value by one gain, so that the largest magnitude becomes
// 32767 x 10^(dbfs / 20) (0 dBFS is 32767), each rounded to the nearest
// whole value. Silence stays silence; equal values stay equal, so a loop
// stays a loop.
void Normalise(std::vector<std::int16_t>& values, double dbfs);

// The peak of `values` in dBFS against 32767 (-inf for silence).
double PeakDbfs(const std::vector<std::int16_t>& values);

} // namespace tph
