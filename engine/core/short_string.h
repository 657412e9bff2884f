// A length-prefixed string of fixed capacity, as the record stores names.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tph {

template <std::size_t N>
struct ShortString {
    std::uint8_t len = 0;
    std::array<char, N> chars{};

    // A file may hold a length byte beyond the capacity; the text never
    // reaches past the field.
    std::size_t size() const { return std::min<std::size_t>(len, N); }
    std::string str() const { return std::string(chars.data(), size()); }

    // Writes the length byte and the first characters only: the bytes after
    // the text keep what they held.
    void assign(std::string_view text)
    {
        std::size_t n = std::min(text.size(), N);
        std::copy_n(text.data(), n, chars.data());
        len = static_cast<std::uint8_t>(n);
    }

    // Byte for byte, as records are compared.
    friend bool operator==(const ShortString&, const ShortString&) = default;
};
static_assert(sizeof(ShortString<40>) == 41 && alignof(ShortString<40>) == 1);

} // namespace tph
