// The tracker extended instrument (XI): a 298-byte instrument header, a
// 40-byte header per sample (one, or one per zone), then each sample's 16-bit
// or 8-bit delta-coded data.
#pragma once

#include "core/instrument.h"
#include "formats/containers/container_writer.h"
#include "formats/containers/container_writers.h"
#include "zones/zone_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tph {

using XIHeader = std::array<std::uint8_t, 338>;

// The first bytes of every XI file.
inline constexpr char XISignature[] = "Extended Instrument: ";

// The header of the rendering itself. A sample too long for the 32-bit
// sizes raises "Disk full".
XIHeader BuildXIHeader(const TInstrumentRec& Instrument);

// The fixed point lists at offsets 162 and 210 of the header.
void FillXIVolumeEnvelope(XIHeader& header);
void FillXIPanningEnvelope(XIHeader& header);

// The most samples an XI instrument holds.
constexpr std::size_t MaxXISamples = 16;

} // namespace tph
