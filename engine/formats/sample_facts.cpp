/*
 * Gathers length, level, pitch and loop of a sample from the data still in memory. A pitch that
 * the tuning states is taken as it is; otherwise OwnPitch looks for one in the rendering.
 * FactsOfZones builds on FactsOfPrepared, once for the zone that represents the set and once for
 * each entry of the list.
 */
#include "formats/sample_facts.h"

#include "core/errors.h"
#include "formats/prepared_sample.h"
#include "formats/tuning.h"
#include "zones/zone_set.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tph {

namespace {

// The magnitude is taken as an int, so -32768 counts as 32768. No values give 0, which PeakDbfs
// treats as silence.
template <class T>
int PeakOf(const std::vector<T>& values)
{
    int peak = 0;
    for (const T v : values)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

std::optional<long double> OwnPitch(const Rendering& r, const TInstrumentRec& instrument)
{
    try {
        return PitchOfFrequency(RenderedFrequency(r.Values, r.Settled, instrument));
    } catch (const RuntimeError&) {
        return std::nullopt; // silent, or it never repeats: no pitch to tell
    }
}

} // namespace

std::optional<double> PeakDbfs(const SampleFacts& facts)
{
    if (facts.Peak == 0)
        return std::nullopt;
    // A 16-bit peak of 16384 gives about -6.02 dB; silence has left already, as its logarithm has
    // no finite value.
    const double full = facts.Bits == 8 ? 127.0 : 32767.0;
    return 20.0 * std::log10(facts.Peak / full);
}

SampleFacts FactsOfRendering(const Rendering& rendering, const TInstrumentRec& instrument)
{
    // Rate, Bits and Loop keep their defaults, which describe a plain rendering.
    SampleFacts f;
    f.Count = static_cast<std::int64_t>(rendering.Values.size());
    f.Peak = PeakOf(rendering.Values);
    f.Pitch = OwnPitch(rendering, instrument);
    return f;
}

SampleFacts FactsOfPrepared(const PreparedSample& sample, const Rendering& rendering, const TInstrumentRec& instrument)
{
    SampleFacts f;
    f.Count = sample.Count();
    f.Rate = sample.Rate;
    f.Bits = sample.Bits;
    f.Peak = sample.Bits == 8 ? PeakOf(sample.Values8) : PeakOf(sample.Values16);
    f.Pitch = sample.Tuned ? std::optional<long double>(sample.Pitch) : OwnPitch(rendering, instrument);
    f.Loop = sample.Loop;
    return f;
}

SampleFacts FactsOfZones(const ZoneSet& set, long double ownPitch, const TInstrumentRec& instrument, int take)
{
    if (set.Zones.empty())
        throw RuntimeError("no zones to tell of");
    const Zone* nearest = &set.Zones.front();
    // The strict comparison leaves a tie to the earlier zone: for a pitch of 60, zones at 55 and
    // 65 give 55.
    for (const Zone& zone : set.Zones)
        if (std::abs(zone.Sample.Pitch - ownPitch) < std::abs(nearest->Sample.Pitch - ownPitch))
            nearest = &zone;
    // An empty rendering is enough for a tuned zone, whose pitch comes from the sample itself.
    SampleFacts facts = FactsOfPrepared(nearest->Sample, Rendering{}, instrument);
    for (const Zone& zone : set.Zones) {
        const SampleFacts f = FactsOfPrepared(zone.Sample, Rendering{}, instrument);
        facts.Zones.push_back({zone.Note, f.Count, f.Rate, f.Pitch, f.Loop, take});
    }
    return facts;
}

} // namespace tph
