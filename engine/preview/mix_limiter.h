// The piano's and MIDI's voices summed with headroom and a limiter, so that
// a chord of loud notes never clips: the sum is scaled by kHeadroom, and
// where that would still pass kCeiling the gain glides down over the
// kLookahead values before the peak (which come out that much later) and
// back up to 1 over about kReleaseMs after it. The gain is the mean of the
// lowest gains needed over windows that each hold the value going out, so
// it is never above what that value needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tph {

class MixLimiter {
public:
    // Two full-scale notes in step reach full scale; more are limited.
    static constexpr float kHeadroom = 0.5f;
    static constexpr float kCeiling = 29204.0f; // -1 dBFS
    static constexpr std::size_t kLookahead = 64; // 1.5 ms
    static constexpr double kReleaseMs = 80;

    MixLimiter();

    // Replaces `voices` with the limited sum, kLookahead values late.
    void Process(std::int32_t* voices, std::size_t frames);
    float Gain() const { return gain_; }

private:
    static constexpr std::size_t kWindow = kLookahead + 1;
    std::array<float, kWindow> value_{}; // the scaled sum, oldest at `at_`
    std::array<float, kWindow> need_{};  // the gain each of them needs
    std::array<float, kLookahead> held_{}; // the lowest need of each window
    std::size_t at_ = 0, heldAt_ = 0;
    float hold_ = 1; // the newest window's, released
    float gain_ = 1;
    float release_; // the share of the way back to 1 made per value
};

} // namespace tph
