// FLAC through libFLAC: lossless, 8- or 16-bit at the sample's rate. A
// sample with a loop or a tuning carries the WAVE file's chunks in `riff`
// APPLICATION blocks, the form `flac --keep-foreign-metadata` gives (so
// `flac -d --keep-foreign-metadata` restores the WAVE with its smpl chunk),
// and the loop and tuning comments of sample_comments.h. The patch, when it
// carries one, is an APPLICATION block of its own id (patch_chunk.h), never
// a riff block.
#pragma once

#include "formats/containers/container_writer.h"
#include "formats/containers/container_writers.h"

namespace tph {

// libFLAC's compression level: its default, the `flac` tool's.
constexpr unsigned FlacLevel = 5;

} // namespace tph
