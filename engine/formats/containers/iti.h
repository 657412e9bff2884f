// The Impulse Tracker instrument (ITI): a 554-byte instrument header with its
// 120-note keyboard, then a sample header per sample, then the samples'
// signed values, uncompressed.
#pragma once

#include "formats/containers/container_writer.h"
#include "zones/zone_writer.h"

#include <cstddef>

namespace tph {

// The most samples an instrument's keyboard can name.
constexpr std::size_t MaxItiSamples = 99;

// One sample that every key plays, written as the other single-sample
// containers are: streamed, the tuning as asked.
const ContainerWriter& ItiWriter();
// A sample per zone, each key playing the zone KeyMap gives it.
const ZoneContainerWriter& ItiZoneWriter();

} // namespace tph
