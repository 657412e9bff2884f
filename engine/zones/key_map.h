// Which zone plays each key of a multi-sample instrument.
#pragma once

#include "zones/zone_set.h"

#include <vector>

namespace tph {

// For each key from lowKey to highKey (MIDI numbers, inclusive), the index
// of the zone whose pitch lies nearest the key's equal-tempered pitch;
// below the first zone the first, above the last the last; a key halfway
// between two zones goes to the lower. `pitches` rise (fractional MIDI
// notes, as PreparedSample::Pitch); empty gives an empty map.
std::vector<int> KeyMap(const std::vector<long double>& pitches, int lowKey, int highKey);
std::vector<int> KeyMap(const ZoneSet& zones, int lowKey, int highKey);

// The first and last key of each zone in a map from KeyMap, lowKey being
// the map's first key; a zone no key maps to gets {-1, -1}.
struct KeyRange {
    int Low = -1;
    int High = -1;
};
std::vector<KeyRange> KeyRanges(const std::vector<int>& map, int lowKey, std::size_t zoneCount);

} // namespace tph
