// Cutting the silent end off a sample.
#pragma once

#include "formats/sounding_part.h"

#include <cstdint>
#include <vector>

namespace tph {

// The number of values a trimmed sample keeps: up to and including the
// last one above `level` (SilentLevel: +-32 at 16 bits, -60 dBFS; +-127 at
// 8 bits, where smaller values round to 0), at least one. The values kept
// are unchanged.
std::int64_t TrimmedLength(const std::vector<std::int16_t>& values, int level = SilentLevel16);

} // namespace tph
