// The Impulse Tracker instrument (ITI): a 554-byte instrument header with its
// 120-note keyboard, then a sample header per sample, then the samples'
// signed values, uncompressed.
#pragma once

#include "formats/containers/container_writer.h"
#include "formats/containers/container_writers.h"
#include "zones/zone_writer.h"

#include <cstddef>

namespace tph {

// The first bytes of every ITI file.
inline constexpr char ItiSignature[] = "IMPI";

// The most samples an instrument's keyboard can name.
constexpr std::size_t MaxItiSamples = 99;

} // namespace tph
