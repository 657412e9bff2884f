// WAVE: a 44-byte header, 16-bit or 8-bit unsigned data, a smpl chunk
// after the data when the sample has a loop or a tuning, and then the patch
// chunk when it carries one.
#pragma once

#include "core/instrument.h"
#include "formats/containers/container_writer.h"
#include "formats/containers/container_writers.h"

#include <array>
#include <cstdint>

namespace tph {

using WaveHeader = std::array<std::uint8_t, 44>;

// The header of the rendering itself. A sample too long for the 32-bit
// sizes raises "Disk full".
WaveHeader BuildWaveHeader(const TInstrumentRec& Instrument);

} // namespace tph
