// What each key of the piano plays: the one sample at its root pitch, or, for
// a multi-sample instrument, the zone the key maps to at that zone's own
// pitch, as a sampler plays the file.
#pragma once

#include "preview/sample_overview.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tph {

struct NoteSample {
    std::shared_ptr<const SampleValues> Values; // null: nothing to play
    double RootHz = 440;
};

class NoteSamples {
public:
    // The keys a map is kept for; keys beyond them play what the nearest does.
    static constexpr int kLowKey = 0;
    static constexpr int kHighKey = 191;

    NoteSamples() = default;
    // Every key plays `single`.
    explicit NoteSamples(NoteSample single);
    // Zones by rising pitch; `pitches` are their real pitches (fractional
    // MIDI notes), one for each.
    NoteSamples(std::vector<NoteSample> zones, const std::vector<long double>& pitches);

    const NoteSample& For(int key) const;
    // The zone `key` plays, -1 with a single sample or none.
    int ZoneOf(int key) const;
    std::size_t Zones() const { return zoned_ ? samples_.size() : 0; }
    const NoteSample& Zone(std::size_t i) const { return samples_[i]; }

private:
    std::vector<NoteSample> samples_;
    std::vector<int> map_; // kLowKey..kHighKey -> index into samples_
    bool zoned_ = false;
};

} // namespace tph
