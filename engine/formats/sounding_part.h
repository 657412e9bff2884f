// Where a rendering sounds, as against the silent or near-silent tail a
// decaying sound ends in.
#pragma once

#include "render/renderer.h"

#include <cstdint>
#include <vector>

namespace tph {

// Values within +-32 (below -60 dBFS) are silence at 16 bits; at 8 bits
// so is everything that rounds to 0 there (within +-127).
constexpr int SilentLevel16 = 32;
constexpr int SilentLevel8 = 127;
int SilentLevel(int bits);

// One past the last value above `level` (0 when there is none).
std::int64_t AudibleEnd(const std::vector<std::int16_t>& values, int level = SilentLevel16);

// Whether the settled loop holds nothing above `level`: the sound has
// died away, and looping it would loop silence.
bool SettlesIntoSilence(const std::vector<std::int16_t>& values, const SettledLoop& settled, int level);

// A rendering that is silent for its last 50 ms.
constexpr std::int64_t SilentEndValues = RenderRate / 20;

// Whether the sound dies away: it settles into silence, it ends in silence
// still changing underneath (a slide under a closed envelope), or it never
// settles and its last 50 ms peak 20 dB or more below the whole's: it is
// fading out when it ends.
bool DiesAway(const std::vector<std::int16_t>& values, const SettledLoop& settled, int level);

// The `length` values from Start that hold the most energy (the whole
// rendering when it is shorter).
struct Stretch {
    std::int64_t Start = 0;
    std::int64_t Length = 0;
};
Stretch LoudestStretch(const std::vector<std::int16_t>& values, std::int64_t length);

} // namespace tph
