// SoundFont 2.01: one preset playing one instrument whose zones split the
// keyboard, each zone its own 16-bit sample (8-bit zones are widened) with
// its root key, its correction in cents and its loop.
#pragma once

#include "formats/containers/container_writers.h" // Sf2Writer
#include "zones/zone_writer.h"
