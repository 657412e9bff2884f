// SFZ: a text file of regions, one per zone, beside a folder of the same
// name holding each zone as a WAVE (with its smpl chunk), FLAC or Ogg
// Vorbis file, as the set's SampleFiles says: `pad.sfz` and
// `pad/pad-C-4.wav` (or `.flac`, `.ogg`), ...
#pragma once

#include "formats/containers/container_table.h"
#include "formats/containers/container_writers.h"
#include "zones/zone_writer.h"

#include <string>
#include <vector>

namespace tph {

// The containers an SFZ's samples can be.
constexpr SampleContainer SfzSampleContainers[] = {SampleContainer::Wave, SampleContainer::Flac, SampleContainer::Ogg};

// Takes of one instrument (round-robin variations) in one SFZ file: each
// take's regions cover the keys as a single instrument's do and carry
// seq_length (the number of takes) and seq_position (the take's, from 1), so
// that a sampler plays the takes in turn; take K's samples are named
// "pad-0K-C-4.wav"; the first take's SampleFiles holds for all.
void WriteSfzRoundRobin(const std::string& path, const std::vector<ZoneSet>& takes, const TInstrumentRec& Instrument);

// Where the samples of an SFZ file at `path` go: the folder beside it named
// after the file without its extension ("x/pad.sfz" -> "x/pad"); a name
// without one gets "-samples" added, so the folder never takes the file's
// own name.
std::string SfzSampleFolder(const std::string& path);

} // namespace tph
