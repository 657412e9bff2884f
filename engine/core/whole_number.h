// The whole numbers of the command line and the export options: plain
// decimal digits, the whole text, no sign, no spaces, no other base.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tph {

// The value, or nothing when the text is not such a number or is above `max`.
std::optional<std::uint64_t> ParseWholeNumber(std::string_view text, std::uint64_t max);

} // namespace tph
