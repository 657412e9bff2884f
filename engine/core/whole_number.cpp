/*
 * Reads a text of decimal digits into a 64-bit value, giving up at the first other character.
 * Leading zeros are accepted.
 */
#include "core/whole_number.h"

namespace tph {

std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t max)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (max - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

} // namespace tph
