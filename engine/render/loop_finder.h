// Finds where a rendering has settled into an exact loop, block by block,
// and from there gives the loop's values instead of rendering them.
#pragma once

#include "render/mix_tables.h"
#include "render/render_basics.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tph::render {

// A block whose values are the rendering's, as the finder follows it.
struct FinishedBlock {
    const MixTable* Stretch; // the repeating stretch it lies in, or none
    std::int64_t First;      // the number of its first value
    std::uint32_t Counter;   // the counter at its first value
    int Count;
    const double* After;     // each value after the filters and the clamp
    std::uint16_t* Values;   // each output value, before coding
};

// In a repeating stretch, what follows the mix depends on nothing but the
// counter and the previous value. So once the previous value at the start
// of a period (the counter at 1) is the one of the period before, every
// later period gives that period's values again, exactly; with smoothing
// that happens a few periods after the values have settled.
class LoopFinder {
public:
    explicit LoopFinder(std::int32_t period) : period_(static_cast<std::uint32_t>(period)) {}

    // Follows the next block, `prevBefore` being the value before it; from
    // where the repetition starts, its values are given from the loop.
    void Follow(const FinishedBlock& b, long double prevBefore);

    bool Repeating() const { return repeating_; }
    // The loop's next value, once it repeats.
    std::uint16_t Next()
    {
        const std::uint16_t v = values_[pos_];
        if (++pos_ == values_.size())
            pos_ = 0;
        return v;
    }
    // Where the loop starts, once it repeats.
    SettledLoop Loop() const { return {markIndex_, static_cast<std::int32_t>(period_)}; }

private:
    void Restart(const MixTable* stretch);

    std::uint32_t period_;
    const MixTable* stretch_ = nullptr;
    bool marked_ = false; // a period start has been seen
    long double markPrev_ = 0;
    std::int64_t markIndex_ = 0;         // the value at that start
    std::vector<std::uint16_t> values_; // the values since that start
    bool repeating_ = false;
    std::size_t pos_ = 0;
};

} // namespace tph::render
