// Sample-rate conversion of 16-bit mono values with libsoxr at its very-high
// quality, for anything that needs a rendering at another rate.
#pragma once

#include <cstdint>
#include <vector>

namespace tph {

// The whole of `in`, taken from rate `inRate` to `outRate`: about
// in.size() x outRate / inRate values, aligned with the input (the filter's
// delay is taken out), rounded to the nearest value and clipped, without
// dither, so the same input always gives the same output. Raises
// RuntimeError with libsoxr's text should it fail.
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& in, double inRate, double outRate);

// How many values the filter looks ahead and behind, in input values: an
// output value near input position p depends on input from p - n to p + n.
std::int64_t ResampleReach(double inRate, double outRate);

} // namespace tph
