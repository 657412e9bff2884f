// The Vorbis comments that carry a sample's loop and tuning in the FLAC and
// Ogg Vorbis files: LOOPSTART and LOOPLENGTH in values, as game engines and
// samplers read them, and UNITYNOTE and PITCHFRACTION, the WAVE sampler
// chunk's two pitch fields (MIDI note; 2^-32 semitone above it).
#pragma once

#include "formats/prepared_sample.h"

#include <string>
#include <utility>
#include <vector>

namespace tph {

using VorbisComment = std::pair<std::string, std::string>; // name, value

std::vector<VorbisComment> SampleComments(const PreparedSample& sample);

} // namespace tph
