// Multi-byte numbers and texts as the containers store them.
#pragma once

#include "core/errors.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace tph {

template <std::size_t N>
void Put16(std::array<std::uint8_t, N>& h, std::size_t at, std::uint32_t v)
{
    h[at] = static_cast<std::uint8_t>(v);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

template <std::size_t N>
void Put32(std::array<std::uint8_t, N>& h, std::size_t at, std::uint32_t v)
{
    Put16(h, at, v);
    Put16(h, at + 2, v >> 16);
}

inline std::uint32_t Get32(const std::uint8_t* b)
{
    return b[0] | static_cast<std::uint32_t>(b[1]) << 8 | static_cast<std::uint32_t>(b[2]) << 16 |
           static_cast<std::uint32_t>(b[3]) << 24;
}

// Plain bytes, without terminator.
template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& h, std::size_t at, const char* text)
{
    std::memcpy(h.data() + at, text, std::strlen(text));
}

inline void Append16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Append32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Append16(b, v);
    Append16(b, v >> 16);
}

inline void AppendText(std::vector<std::uint8_t>& b, const char* t)
{
    for (; *t; ++t)
        b.push_back(static_cast<std::uint8_t>(*t));
}

// 16-bit signed values, each as two bytes.
inline void AppendValues(std::span<const std::int16_t> values, std::vector<std::uint8_t>& out)
{
    if constexpr (std::endian::native == std::endian::little) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
        out.insert(out.end(), p, p + values.size_bytes());
    } else {
        for (std::int16_t v : values)
            Append16(out, static_cast<std::uint16_t>(v));
    }
}

// A size for a 32-bit field; one too large for it is refused with the text
// of a file that grew too large.
inline std::uint32_t Fits32(std::uint64_t n)
{
    if (n > UINT32_MAX)
        throw InOutError(ioDiskFull);
    return static_cast<std::uint32_t>(n);
}

} // namespace tph
