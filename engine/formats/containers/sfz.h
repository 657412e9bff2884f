// SFZ: a text file of regions, one per zone, beside a folder of the same
// name holding each zone as a WAVE (with its smpl chunk): `pad.sfz` and
// `pad/pad-C-4.wav`, ...
#pragma once

#include "zones/zone_writer.h"

#include <string>

namespace tph {

const ZoneContainerWriter& SfzWriter();

// Where the samples of an SFZ file at `path` go: the folder beside it named
// after the file without its extension ("x/pad.sfz" -> "x/pad"); a name
// without one gets "-samples" added, so the folder never takes the file's
// own name.
std::string SfzSampleFolder(const std::string& path);

} // namespace tph
