// Shape modifiers with fuzzed k and table contents. Every output entry must
// be an input entry or its negation; mirroring and reversing twice give the
// table back.
//
// Input: one byte picking the modifier, six bytes of k (a 6-byte real), then
// table entries as 32-bit little-endian words, repeated to fill the table.
#include "fuzz_support.h"
#include "dsp/modifiers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tph;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 7)
        return 0;
    const std::uint8_t which = data[0] % 5;
    Real48 k;
    std::memcpy(k.b.data(), data + 1, 6);
    data += 7;
    size -= 7;

    WaveTable T{};
    const std::size_t words = size / 4;
    for (int i = 0; i < WaveTableLength && words > 0; ++i) {
        const std::uint8_t* w = data + 4 * (static_cast<std::size_t>(i) % words);
        T[i] = static_cast<std::int32_t>(w[0] | w[1] << 8 | w[2] << 16 | std::uint32_t{w[3]} << 24);
    }
    const WaveTable before = T;

    switch (which) {
    case 0: CustomStretch(T, k); break;
    case 1: ProportionalStretch(T, k); break;
    case 2:
        MirrorWave(T);
        MirrorWave(T);
        fuzz::Check(T == before, "mirroring twice changed the table");
        break;
    case 3:
        ReverseWave(T);
        ReverseWave(T);
        fuzz::Check(T == before, "reversing twice changed the table");
        break;
    default: BellWave(T); break;
    }

    std::vector<std::int64_t> allowed;
    for (std::int32_t v : before) {
        allowed.push_back(v);
        allowed.push_back(v == INT32_MIN ? v : -std::int64_t{v});
    }
    std::sort(allowed.begin(), allowed.end());
    for (std::int32_t v : T)
        fuzz::Check(std::binary_search(allowed.begin(), allowed.end(), std::int64_t{v}),
                    "an entry that is neither an input entry nor its negation");
    return 0;
}
