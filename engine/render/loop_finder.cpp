/*
 * Compares the previous value at each period start with the one a period earlier; once they are
 * the same, the values recorded in between are the loop and fill the rest of the block. From then
 * on values come from Next, as another Follow in that stretch could append to the recorded period.
 */
#include "render/loop_finder.h"

#include "render/stages.h"

namespace tph::render {

void LoopFinder::Restart(const MixTable* stretch)
{
    stretch_ = stretch;
    marked_ = false;
    markPrev_ = 0;
    markIndex_ = 0;
    values_.clear();
    repeating_ = false;
    pos_ = 0;
}

void LoopFinder::Follow(const FinishedBlock& b, long double prevBefore)
{
    if (!b.Stretch) {
        marked_ = false;
        return;
    }
    if (b.Stretch != stretch_)
        Restart(b.Stretch);
    std::uint32_t pc = b.Counter;
    int k = 0;
    for (; k < b.Count; ++k) {
        if (pc == 1) {
            const long double prev = k ? b.After[k - 1] : prevBefore;
            if (marked_ && Same(prev, markPrev_)) {
                repeating_ = true;
                // Leaves before recording, so values_ holds exactly one period and this value is
                // the loop's first.
                break;
            }
            marked_ = true;
            markPrev_ = prev;
            markIndex_ = b.First + k;
            values_.clear();
            values_.reserve(period_);
        }
        if (marked_)
            values_.push_back(b.Values[k]);
        if (pc == period_)
            pc = 0;
        ++pc;
    }
    for (; k < b.Count; ++k)
        b.Values[k] = Next();
}

} // namespace tph::render
