// Base64 (RFC 4648, with padding): binary in a text field, such as a
// Vorbis comment.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tph {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Nothing for text that is not padded base64 of the standard alphabet.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

} // namespace tph
