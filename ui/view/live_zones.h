// The zones of a multi-sample instrument for the Sample View and the piano:
// each rendered from the patch at its own note off the windows' thread, with
// the pitch it really sounds at, so that a key plays what the file holds.
#pragma once

#include "view/rendered_sample.h"
#include "core/instrument_state.h"
#include "formats/export_format.h"
#include "preview/note_samples.h"
#include "zones/transpose.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The zones' common start: the instrument's own pitch, measured on its
// rendering, or why it has none.
struct ZoneStart {
    std::optional<tph::InstrumentPitch> Own;
    std::string Error;
    static ZoneStart Of(const tph::TInstrumentRec& instrument, tph::SampleValues& values,
                        const tph::SettledLoop& settled);
};

struct RenderedZones {
    std::uint64_t Generation = 0; // the request's, as its RenderedSample's
    // One for each note of the plan, rising: the zone's sample, tuned to its
    // real pitch (RootHz), or its Error where the zone is refused.
    std::vector<int> Notes;
    std::vector<std::shared_ptr<const RenderedSample>> Samples;
    // What each key plays: the zones made, as the file maps them.
    std::shared_ptr<const tph::NoteSamples> Keys;
    std::vector<int> KeyZones; // Keys' zone i is Samples[KeyZones[i]]
    std::string Error;         // no zones at all: the instrument has no pitch, say
    // The entry of Samples that `key` plays, -1 for none.
    int ZoneOf(int key) const;
};

// The most memory the zones of one request may take; a longer set is told,
// not rendered.
constexpr std::uint64_t kMaxZoneBytes = std::uint64_t(512) << 20;

// Renders format.Zones from `start` on up to six threads; nothing when `stop`
// answers true before all is done.
std::shared_ptr<const RenderedZones> RenderViewZones(const tph::InstrumentState& state, const tph::ExportFormat& format,
                                                     const ZoneStart& start, std::uint64_t generation,
                                                     const std::function<bool()>& stop);
