/*
 * Renders the takes one after another into zone sets, and writes them all to one SFZ file at the
 * very end. A take that fails or yields no zone stops the whole run before that write, while
 * single failed zones are only collected as problems. Takes are numbered from 1 in messages and
 * facts.
 */
#include "zones/round_robin.h"

#include "core/errors.h"
#include "formats/containers/sfz.h"
#include "formats/patch_chunk.h"
#include "zones/render_zones.h"

namespace tph {

std::vector<std::string> WriteRoundRobin(const std::string& path, const ExportFormat& format,
                                         const std::vector<InstrumentState>& takes, const RenderOptions& Options,
                                         SampleFacts* Facts)
{
    if (takes.empty())
        throw RuntimeError("no variations to write");
    std::vector<ZoneSet> sets;
    std::vector<std::string> problems;
    for (std::size_t k = 0; k < takes.size(); ++k) {
        const std::string take = "variation " + std::to_string(k + 1) + ": ";
        ZoneRendering r;
        try {
            r = RenderZones(takes[k].Instrument, takes[k].WaveTable1, takes[k].WaveTable2, format, Options);
        } catch (const RuntimeError& e) {
            throw RuntimeError(take + e.what());
        }
        if (r.Set.Zones.empty())
            throw RuntimeError(take + (r.Problems.empty() ? std::string("no zone") : r.Problems.front().Message));
        for (const ZoneProblem& p : r.Problems)
            problems.push_back(take + p.Message);
        // Each take's samples open as that take, as a plain SFZ's open as
        // its instrument.
        if (CarriesPatch(format)) {
            const PatchBytes patch = PatchPayload(takes[k].Instrument, format);
            for (Zone& zone : r.Set.Zones)
                zone.Sample.Patch = patch;
        }
        if (Facts) {
            SampleFacts f = FactsOfZones(r.Set, r.OwnPitch, takes[k].Instrument, static_cast<int>(k) + 1);
            // The first take supplies the facts as a whole; later ones only append their zones, so
            // the list follows the order of the takes.
            if (k == 0)
                *Facts = f;
            else
                Facts->Zones.insert(Facts->Zones.end(), f.Zones.begin(), f.Zones.end());
        }
        // The move empties r.Set, so the patch and the facts have to be dealt with before it.
        sets.push_back(std::move(r.Set));
    }
    // The first take's instrument stands for the whole file; the check at the top ensures there is
    // one.
    WriteSfzRoundRobin(path, sets, takes.front().Instrument);
    return problems;
}

} // namespace tph
