// SoundFont 2.01: one preset playing one instrument whose zones split the
// keyboard, each zone its own 16-bit sample (8-bit zones are widened) with
// its root key, its correction in cents and its loop.
#pragma once

#include "zones/zone_writer.h"

namespace tph {

const ZoneContainerWriter& Sf2Writer();

} // namespace tph
