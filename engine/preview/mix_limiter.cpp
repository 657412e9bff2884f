/*
 * Delays each summed frame in a ring while the gain falls ahead of peaks and recovers slowly. The
 * rings and held gain carry over between calls, so block size does not matter.
 */
#include "preview/mix_limiter.h"

#include "render/renderer.h"

#include <algorithm>
#include <cmath>

namespace tph {

MixLimiter::MixLimiter() : release_(static_cast<float>(1 - std::exp(-1000.0 / (kReleaseMs * RenderRate))))
{
    need_.fill(1);
    held_.fill(1);
}

void MixLimiter::Process(std::int32_t* voices, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        const float x = static_cast<float>(voices[i]) * kHeadroom;
        value_[at_] = x;
        need_[at_] = std::fabs(x) > kCeiling ? kCeiling / std::fabs(x) : 1.0f;
        // After this step at_ names the oldest slot, written 64 frames ago.
        at_ = (at_ + 1) % kWindow;
        float low = 1;
        for (float n : need_)
            low = std::min(low, n);
        // Falls at once, but rises only by a share of the gap to 1.
        hold_ = std::min(low, hold_ + (1 - hold_) * release_);
        held_[heldAt_] = hold_;
        heldAt_ = (heldAt_ + 1) % kLookahead;
        float sum = 0;
        for (float h : held_)
            sum += h;
        // The oldest value goes out now.
        gain_ = std::min(sum / static_cast<float>(kLookahead), need_[at_]);
        voices[i] = static_cast<std::int32_t>(std::lround(value_[at_] * gain_));
    }
}

} // namespace tph
