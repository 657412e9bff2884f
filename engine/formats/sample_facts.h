// What a written sample file holds, told without reading it back: for a
// manifest of a rendering job.
#pragma once

#include "core/instrument.h"
#include "formats/loop_points.h"
#include "render/renderer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tph {

struct PreparedSample;
struct Rendering;
struct ZoneSet;

struct SampleFacts {
    std::int64_t Count = 0; // values in the file
    int Rate = RenderRate;
    int Bits = 16;
    int Peak = 0; // the largest magnitude of the file's values
    // The pitch it sounds at played at its own rate (MIDI, 60 = C-4): the
    // one its tuning states, else the rendering's own; none for a sound
    // without a clear pitch.
    std::optional<long double> Pitch;
    std::optional<LoopPoints> Loop;
    // A file of many samples: each zone's, by rising pitch (the facts above
    // are those of the zone nearest the instrument's own pitch).
    struct Zone {
        int Note = 60; // the key it was made for (MIDI numbering)
        std::int64_t Count = 0;
        int Rate = RenderRate; // an XI zone's may be its own (zone_aim.h)
        std::optional<long double> Pitch;
        std::optional<LoopPoints> Loop;
        int Take = 0; // in a round robin, the take it plays in, from 1
    };
    std::vector<Zone> Zones;
};

// The peak against full scale (32767, or 127 at 8 bits); none for silence.
std::optional<double> PeakDbfs(const SampleFacts& facts);

// The rendering written as it is: 16-bit at its own rate, no loop.
SampleFacts FactsOfRendering(const Rendering& rendering, const TInstrumentRec& instrument);
// A sample prepared from that rendering.
SampleFacts FactsOfPrepared(const PreparedSample& sample, const Rendering& rendering, const TInstrumentRec& instrument);
// A set of zones made from an instrument of pitch `ownPitch`: the zone that
// plays nearest it stands for the set. `take` marks every zone (0: none).
SampleFacts FactsOfZones(const ZoneSet& set, long double ownPitch, const TInstrumentRec& instrument, int take = 0);

} // namespace tph
