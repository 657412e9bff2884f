// Taking 16-bit values down to 8 bits, with optional TPDF dither.
#pragma once

#include <cstdint>
#include <vector>

namespace tph {

// Each value to the nearest 8-bit step (value / 256, clipped to -128..127).
// With `dither`, triangular noise of +-1 step is added first; its generator
// starts from the same seed every time, so a file is reproducible. A value
// of exactly 0 gets no noise: silence stays silent.
std::vector<std::int8_t> ToEightBits(const std::vector<std::int16_t>& values, bool dither);

} // namespace tph
