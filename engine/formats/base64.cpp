/*
 * Converts through 24-bit groups: three bytes are packed high byte first and cut into four 6-bit
 * letters, and decoding reverses this. Only the final group may be short, which the '=' signs
 * mark. Decoding gives up at the first group that does not fit, so no partial result gets out.
 */
#include "formats/base64.h"

#include <algorithm>

namespace tph {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '=' gives -1 like any other foreign character, which is how padding before the last group is
// refused.
int ValueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1)
            group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2)
            group |= bytes[i + 2];
        // n bytes need n + 1 letters, the rest is '='. The single byte 0x4D makes the group
        // 0x4D0000, whose first letters are 19 and 16: "TQ==".
        for (std::size_t k = 0; k < 4; ++k)
            text.push_back(k <= n ? Alphabet[(group >> (18 - 6 * k)) & 63] : '=');
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text)
{
    // Empty text passes and gives an empty vector, not a failure.
    if (text.size() % 4)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        if (pad == 1 && text[i + 2] == '=')
            return std::nullopt; // "x=y=" is no padding
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padding enters as zero bits, keeping the real letters at their places in the group:
            // "TQ==" gives 0x4D0000 again, of which only the top byte is kept.
            const int v = k < 4 - pad ? ValueOf(text[i + k]) : 0;
            if (v < 0)
                return std::nullopt;
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (pad < 2)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (pad < 1)
            bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

} // namespace tph
