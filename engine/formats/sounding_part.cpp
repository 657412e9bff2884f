/*
 * Judges where a rendering is loud or silent by comparing absolute values with a level and by
 * summing energy over a window. The loop check reads a single period, and the dies-away check
 * builds on it, comparing the tail's peak with the whole only when no loop was found. No state is
 * kept between calls.
 */
#include "formats/sounding_part.h"

#include <algorithm>
#include <cstdlib>

namespace tph {

int SilentLevel(int bits) { return bits == 8 ? SilentLevel8 : SilentLevel16; }

std::int64_t AudibleEnd(const std::vector<std::int16_t>& values, int level)
{
    for (auto i = static_cast<std::int64_t>(values.size()); i > 0; --i)
        if (std::abs(values[static_cast<std::size_t>(i - 1)]) > level)
            return i;
    return 0;
}

bool SettlesIntoSilence(const std::vector<std::int16_t>& values, const SettledLoop& settled, int level)
{
    if (!settled.Found())
        return false;
    // From Start on the values only repeat one period, and the rendering
    // always holds at least that period.
    const auto n = static_cast<std::int64_t>(values.size());
    const std::int64_t end = std::min<std::int64_t>(n, settled.Start + settled.Period);
    for (std::int64_t i = settled.Start; i < end; ++i)
        if (std::abs(values[static_cast<std::size_t>(i)]) > level)
            return false;
    return true;
}

bool DiesAway(const std::vector<std::int16_t>& values, const SettledLoop& settled, int level)
{
    const auto n = static_cast<std::int64_t>(values.size());
    if (SettlesIntoSilence(values, settled, level))
        return true;
    // A loop found here still sounds, so it never dies away; a rendering no longer than the tail
    // has nothing earlier to compare with.
    if (settled.Found() || n <= SilentEndValues)
        return false;
    int peak = 0, end = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const int a = std::abs(values[static_cast<std::size_t>(i)]);
        peak = std::max(peak, a);
        if (i >= n - SilentEndValues)
            end = std::max(end, a);
    }
    // With a peak of 20000, a tail reaching 2000 counts as fading and one reaching 2001 does not.
    return end <= level || end * 10 <= peak;
}

Stretch LoudestStretch(const std::vector<std::int16_t>& values, std::int64_t length)
{
    const auto n = static_cast<std::int64_t>(values.size());
    if (length >= n)
        return {0, n};
    // A running sum over the window: integer, so no drift over 22 million
    // values.
    auto sq = [&](std::int64_t i) {
        const std::int64_t v = values[static_cast<std::size_t>(i)];
        return v * v;
    };
    std::int64_t sum = 0;
    for (std::int64_t i = 0; i < length; ++i)
        sum += sq(i);
    std::int64_t best = sum, bestStart = 0;
    for (std::int64_t s = 1; s + length <= n; ++s) {
        // With length 3, the step to s = 1 adds value 3 and drops value 0.
        sum += sq(s + length - 1) - sq(s - 1);
        // Strictly greater, so equally loud windows resolve to the earliest.
        if (sum > best) {
            best = sum;
            bestStart = s;
        }
    }
    return {bestStart, length};
}

} // namespace tph
