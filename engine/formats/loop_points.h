// Where a sample loops: the seamless loop of a settled rendering, and loop
// points carried over to another sample rate.
#pragma once

#include "render/renderer.h"

#include <cstdint>
#include <optional>

namespace tph {

// The one description of a loop's place in a sample.
struct LoopPoints {
    std::int64_t Start = 0; // first value of the loop
    std::int64_t End = 0;   // one past its last value
    // The loop holds a whole number of the rendering's periods exactly; when
    // not, its length is the nearest whole number of values.
    bool Exact = true;
    friend bool operator==(const LoopPoints&, const LoopPoints&) = default;
};

// The shortest auto loop: enough whole periods for this many values at
// 44100 Hz (23 ms), so that even a one-value period gives a loop a tracker's
// interpolation and mixing handle well.
constexpr std::int64_t MinLoopValues = 1024;

// Above this length a loop is not stretched further to hold whole periods
// at another rate; it is rounded instead.
constexpr std::int64_t MaxExactLoopValues = 2 * RenderRate;

struct AutoLoopPlan {
    LoopPoints Loop;   // at the target rate; the sample ends at Loop.End
    LoopPoints Source; // the loop in the rendering itself
    std::int64_t Periods;
};

// The loop of a rendering that has settled, none for one that has not
// (Settled.Found() false): whole periods
// from where the values first repeat, so that playing it looped gives the
// rendering continued. At another `rate` the number of periods is the
// fewest that make a whole number of values there (Exact) and the start
// moves on by whole periods until the resampler's filter, which reaches
// `reach` rendering values either way, sees settled values only. At 44100
// Hz with no reach this is the loop of the rendering itself, which can be
// called on a rendering held in memory.
std::optional<AutoLoopPlan> PlanAutoLoop(const SettledLoop& Settled, int rate = RenderRate, std::int64_t reach = 0);

// Points in values of the 44100 Hz rendering, moved to `rate` (rounded, at
// least one value long, within `count` values of the sample there).
LoopPoints ScaleLoop(const LoopPoints& points, int rate, std::int64_t count);

} // namespace tph
