// A multi-sample instrument: one sample per zone, each rendered from the
// patch at its own pitch and made ready for its file as a single sample is.
#pragma once

#include "formats/containers/container_table.h"
#include "formats/prepared_sample.h"

#include <string>
#include <vector>

namespace tph {

struct Zone {
    int Note = 60;         // the note asked for (MIDI numbering, 60 = C-4)
    PreparedSample Sample; // Sample.Pitch is the pitch it really sounds at
};

// Zones by rising pitch. Name: the instrument's name, for the formats that
// carry one.
struct ZoneSet {
    std::string Name;
    std::vector<Zone> Zones;
    // For a container that names its samples as files of their own (SFZ):
    // theirs, one of SfzSampleContainers.
    SampleContainer SampleFiles = SampleContainer::Wave;
};

} // namespace tph
