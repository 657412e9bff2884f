#include "formats/bit_depth.h"

#include <algorithm>
#include <random>

namespace tph {

std::vector<std::int8_t> ToEightBits(const std::vector<std::int16_t>& values, bool dither)
{
    // mt19937's sequence is fixed by the standard, unlike the distributions,
    // so the noise is the same on every build.
    std::mt19937 noise(0x54504831u);
    std::vector<std::int8_t> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::int32_t v = values[i];
        if (dither) {
            // Drawn for every value, so that the noise elsewhere does not
            // depend on where the silence is; digital silence stays silent.
            const std::uint32_t r = noise();
            if (v != 0)
                v += static_cast<std::int32_t>(r & 0xFF) - static_cast<std::int32_t>((r >> 8) & 0xFF);
        }
        // Halves round up, the floor of (v + 128) / 256.
        const std::int32_t q = (v + 128) >> 8;
        out[i] = static_cast<std::int8_t>(std::clamp(q, -128, 127));
    }
    return out;
}

} // namespace tph
