// Ogg Vorbis through libvorbisenc: mono at the sample's rate, variable
// bit rate at quality OggQuality, with the loop and tuning comments of
// sample_comments.h and the patch as TESSAPHON_PATCH (patch_chunk.h). An
// 8-bit sample is encoded from its 8-bit values (each 1/128 of full scale),
// so that it sounds as the 8-bit WAVE does.
#pragma once

#include "formats/containers/container_writer.h"
#include "formats/containers/container_writers.h"

namespace tph {

// libvorbisenc's quality, -0.1 to 1: 0.6 is a nominal 110 kbit/s for mono
// at 44100 Hz (58 at 22050 Hz), well past where the encoding is heard.
constexpr float OggQuality = 0.6f;

} // namespace tph
