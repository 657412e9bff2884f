// Round-robin takes (variations of one instrument) as one multi-sample
// instrument that a sampler plays in turn: every take rendered across the
// keyboard as a zone set, all of them in one SFZ file.
#pragma once

#include "core/instrument_state.h"
#include "formats/export_format.h"
#include "formats/sample_facts.h"
#include "render/renderer.h"

#include <string>
#include <vector>

namespace tph {

// Renders each take as RenderZones does (with zones off, one zone at the
// take's own pitch) and writes them to the SFZ file `path`. Gives the
// problems of the zones left out ("variation 2: zone C-9: ..."); raises
// RuntimeError, before anything is written, when a take has no zone at all
// or no pitch. `Facts`, when given, gets what the file holds: the first
// take's zone nearest its own pitch, and every zone written, take by take.
std::vector<std::string> WriteRoundRobin(const std::string& path, const ExportFormat& format,
                                         const std::vector<InstrumentState>& takes, const RenderOptions& Options = {},
                                         SampleFacts* Facts = nullptr);

} // namespace tph
