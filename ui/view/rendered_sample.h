// What a rendering for the Sample View gives.
#pragma once

#include "core/instrument_state.h"
#include "formats/export_format.h"
#include "formats/loop_points.h"
#include "render/renderer.h"
#include "preview/sample_overview.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One finished rendering: the values (or the error that stopped them), their
// overview and figures, and what the piano needs to play them.
struct RenderedSample {
    std::uint64_t Generation = 0;
    tph::SampleOverview Overview;
    tph::SampleFacts Facts;
    tph::ClampLevels Clamp; // which values are clipped ones
    double RootHz = 440.0;
    // The loop the export would mark, [first value, one past the last).
    std::optional<tph::LoopPoints> Loop;
    std::string Error; // the renderer's text; empty when the rendering succeeded
    bool Ok() const { return Error.empty(); }
};

// The one place that calls the renderer for the view: the values exactly as
// "Save As Sample" writes them into a WAVE or RAW file. `stop` is asked
// between blocks; when it answers true the rendering ends early and nothing
// is returned. `settled` is told where the values settle into a loop. `jobs`
// threads render (0: as many as the view takes).
std::optional<tph::SampleValues> RenderValues(const tph::InstrumentState& state, const std::function<bool()>& stop,
                                              tph::SettledLoop* settled = nullptr, int jobs = 0);

// Fills in what the view shows and the piano needs of `values`, rendered
// from `instrument` and to be played with `rootHz` as their pitch.
void Describe(RenderedSample& sample, tph::SampleValues values, const tph::SettledLoop& settled,
              const tph::TInstrumentRec& instrument, const tph::LoopRequest& loop, double rootHz);
