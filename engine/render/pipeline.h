// The rendering in blocks of SampleBufferLength values, worked out ahead
// on workers from guessed starts and checked, in order, on the calling
// thread.
#pragma once

#include "render/render_basics.h"
#include "render/stages.h"

#include <cstdint>

namespace tph::render {

// Renders `total` values from `initial` into `sink`, with up to `jobs`
// threads; the values, blocks, error and settled loop are those of one job.
void RenderBlocks(const Params& p, const State& initial, std::int64_t total, int jobs, SampleSink& sink,
                  SettledLoop* settled);

} // namespace tph::render
