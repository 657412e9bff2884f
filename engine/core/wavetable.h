// One period of a waveform: 4410 signed 32-bit entries.
#pragma once

#include <array>
#include <cstdint>

namespace tph {

constexpr int WaveTableLength = 4410; // 44100 Hz read one entry a sample sounds at 10 Hz
constexpr std::int32_t PeakAmplitude = 32760;

using WaveTable = std::array<std::int32_t, WaveTableLength>;

} // namespace tph
