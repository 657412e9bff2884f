/*
 * Takes two passes over the 16-bit values, one to find the largest magnitude and one to apply the
 * gain derived from it.
 */
#include "formats/normalise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tph {

namespace {

int Peak(const std::vector<std::int16_t>& values)
{
    int peak = 0;
    // Widened to int first: -32768 has magnitude 32768, which 16 bits cannot hold.
    for (std::int16_t v : values)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

} // namespace

void Normalise(std::vector<std::int16_t>& values, double dbfs)
{
    const int peak = Peak(values);
    if (peak == 0)
        return;
    // A peak of 8000 at -6 dBFS gives 16422 / 8000, about 2.05.
    const double gain = 32767.0 * std::pow(10.0, dbfs / 20) / peak;
    for (std::int16_t& v : values)
        v = static_cast<std::int16_t>(std::clamp(std::nearbyint(v * gain), -32767.0, 32767.0));
}

double PeakDbfs(const std::vector<std::int16_t>& values)
{
    const int peak = Peak(values);
    return peak == 0 ? -std::numeric_limits<double>::infinity() : 20 * std::log10(peak / 32767.0);
}

} // namespace tph
