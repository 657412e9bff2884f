/*
 * Resolves a key to a sample: a single sample answers every key, while zones go through a key map
 * built once at construction.
 */
#include "preview/note_samples.h"

#include "zones/key_map.h"

#include <algorithm>
#include <utility>

namespace tph {

NoteSamples::NoteSamples(NoteSample single) : samples_{std::move(single)} {}

NoteSamples::NoteSamples(std::vector<NoteSample> zones, const std::vector<long double>& pitches)
    : samples_(std::move(zones)), zoned_(true)
{
    // On a count mismatch the zones are dropped, and For then returns the empty sample.
    if (pitches.size() == samples_.size())
        map_ = KeyMap(pitches, kLowKey, kHighKey);
    else
        samples_.clear();
}

const NoteSample& NoteSamples::For(int key) const
{
    // Static, so the returned reference outlives the call.
    static const NoteSample nothing;
    if (samples_.empty())
        return nothing;
    if (!zoned_)
        return samples_.front();
    return samples_[static_cast<std::size_t>(ZoneOf(key))];
}

int NoteSamples::ZoneOf(int key) const
{
    if (!zoned_ || map_.empty())
        return -1;
    return map_[static_cast<std::size_t>(std::clamp(key, kLowKey, kHighKey) - kLowKey)];
}

} // namespace tph
