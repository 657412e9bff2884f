/*
 * Turns the audible end into a kept length: silence keeps one value, empty input none.
 */
#include "formats/trim.h"

#include <algorithm>

namespace tph {

std::int64_t TrimmedLength(const std::vector<std::int16_t>& values, int level)
{
    return std::min<std::int64_t>(static_cast<std::int64_t>(values.size()),
                                  std::max<std::int64_t>(1, AudibleEnd(values, level)));
}

} // namespace tph
