/*
 * Assigns each key the zone nearest in pitch, in one pass over keys and zones that both rise, then
 * condenses such a map into the first and last key of each zone.
 */
#include "zones/key_map.h"

#include <cstddef>

namespace tph {

std::vector<int> KeyMap(const std::vector<long double>& pitches, int lowKey, int highKey)
{
    std::vector<int> map;
    if (pitches.empty() || highKey < lowKey)
        return map;
    map.reserve(static_cast<std::size_t>(highKey - lowKey + 1));
    int zone = 0;
    const int last = static_cast<int>(pitches.size()) - 1;
    // With zones at 48 and 60, key 54 is 6 from both and stays with the first; key 55 is 7 and 5
    // away and moves on.
    for (int key = lowKey; key <= highKey; ++key) {
        // Keys rise, so the nearest zone never moves back. Strictly nearer
        // only: a tie stays with the lower zone.
        while (zone < last && pitches[static_cast<std::size_t>(zone + 1)] - key <
                                  key - pitches[static_cast<std::size_t>(zone)])
            ++zone;
        map.push_back(zone);
    }
    return map;
}

std::vector<int> KeyMap(const ZoneSet& zones, int lowKey, int highKey)
{
    std::vector<long double> pitches;
    pitches.reserve(zones.Zones.size());
    for (const Zone& z : zones.Zones)
        pitches.push_back(z.Sample.Pitch);
    return KeyMap(pitches, lowKey, highKey);
}

std::vector<KeyRange> KeyRanges(const std::vector<int>& map, int lowKey, std::size_t zoneCount)
{
    std::vector<KeyRange> ranges(zoneCount);
    for (std::size_t i = 0; i < map.size(); ++i) {
        KeyRange& r = ranges[static_cast<std::size_t>(map[i])];
        const int key = lowKey + static_cast<int>(i);
        // A negative Low marks a zone not met yet, so keys must be 0 or higher; High simply
        // follows the latest key.
        if (r.Low < 0)
            r.Low = key;
        r.High = key;
    }
    return ranges;
}

} // namespace tph
