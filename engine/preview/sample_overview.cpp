/*
 * Sums up a 16-bit sample for drawing and works out its peak and clip figures. The constructor
 * builds min/max levels from the values upward, each entry covering up to 64 of the level below.
 * Columns turns picture columns into value ranges, Range picks a level for each, and FromLevel
 * works back down to single values at the ends. The levels are built once and not updated, so the
 * shared values must not change afterwards.
 */
#include "preview/sample_overview.h"

#include "dsp/real48.h"
#include "render/renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tph {

namespace {

void Add(MinMax& m, std::int16_t v)
{
    if (m.Empty) {
        m.Min = m.Max = v;
        m.Empty = false;
        return;
    }
    m.Min = std::min(m.Min, v);
    m.Max = std::max(m.Max, v);
}

void Add(MinMax& m, const MinMax& other)
{
    // An empty entry's zeros are placeholders and would pull the range towards 0.
    if (other.Empty)
        return;
    Add(m, other.Min);
    Add(m, other.Max);
}

} // namespace

ClampLevels ClampLevelsFor(const TInstrumentRec& Instrument)
{
    ClampLevels c;
    unsigned faults = 0;
    const std::int32_t level = Round(ClampHigh * ToExtended(Instrument.Attenuate), faults);
    if (faults)
        return c; // such a rendering fails before it writes anything
    c.Level = level < 0 ? -level : level;
    // Keeps the low 16 bits instead of clamping: a Level of 65532 gives High -4 and Low 4.
    c.High = static_cast<std::int16_t>(static_cast<std::uint16_t>(c.Level));
    c.Low = static_cast<std::int16_t>(static_cast<std::uint16_t>(-static_cast<std::int64_t>(c.Level)));
    return c;
}

SampleFacts MeasureSample(const SampleValues& values, const ClampLevels& clamp)
{
    SampleFacts f;
    f.Length = values.size();
    for (std::int16_t v : values) {
        // Widened to int because the magnitude of -32768 does not fit 16 bits.
        const int mag = v < 0 ? -int(v) : int(v);
        f.Peak = std::max(f.Peak, mag);
        if (clamp.Level != 0 && (v == clamp.High || v == clamp.Low))
            ++f.Clipped;
    }
    return f;
}

double PeakDbfs(int peak)
{
    if (peak <= 0)
        return -std::numeric_limits<double>::infinity();
    // A peak of 32768 is 0 dBFS, 16384 about -6.02.
    return 20.0 * std::log10(peak / FullScale);
}

SampleOverview::SampleOverview(std::shared_ptr<const SampleValues> values) : values_(std::move(values))
{
    const SampleValues& v = *values_;
    std::vector<MinMax> level((v.size() + kBucket - 1) / kBucket);
    for (std::size_t i = 0; i < v.size(); ++i)
        Add(level[i / kBucket], v[i]);
    // 10000 values give levels of 157, 3 and 1 entries; an empty sample gets none.
    while (!level.empty()) {
        const std::size_t n = level.size();
        levels_.push_back(std::move(level));
        if (n <= 1)
            break;
        std::vector<MinMax> next((n + kFanOut - 1) / kFanOut);
        const auto& prev = levels_.back();
        for (std::size_t i = 0; i < n; ++i)
            Add(next[i / kFanOut], prev[i]);
        level = std::move(next);
    }
}

std::size_t SampleOverview::MemoryBytes() const
{
    std::size_t bytes = values_->capacity() * sizeof(std::int16_t);
    for (const auto& l : levels_)
        bytes += l.capacity() * sizeof(MinMax);
    return bytes;
}

// The values [from, to) summed up from level `level` down, whole entries
// where they fit and the single values at the ragged ends.
MinMax SampleOverview::FromLevel(std::size_t level, std::size_t from, std::size_t to) const
{
    MinMax m;
    if (from >= to)
        return m;
    std::size_t span = kBucket;
    for (std::size_t k = 0; k < level; ++k)
        span *= kFanOut;
    const std::size_t firstWhole = (from + span - 1) / span;
    // Rounded down, so that a partly filled last entry is not taken as whole. At level 0, the
    // stretch from 100 to 300 uses entries 2 and 3 (values 128 to 255) and reads 100 to 127 and
    // 256 to 299 singly.
    const std::size_t endWhole = to / span;
    // A stretch as long as an entry can still straddle two without containing either; a finer
    // level may have whole ones inside it.
    if (firstWhole >= endWhole) {
        if (level == 0) {
            for (std::size_t i = from; i < to; ++i)
                Add(m, (*values_)[i]);
            return m;
        }
        return FromLevel(level - 1, from, to);
    }
    for (std::size_t e = firstWhole; e < endWhole; ++e)
        Add(m, levels_[level][e]);
    if (level == 0) {
        for (std::size_t i = from; i < firstWhole * span; ++i)
            Add(m, (*values_)[i]);
        for (std::size_t i = endWhole * span; i < to; ++i)
            Add(m, (*values_)[i]);
    } else {
        Add(m, FromLevel(level - 1, from, firstWhole * span));
        Add(m, FromLevel(level - 1, endWhole * span, to));
    }
    return m;
}

MinMax SampleOverview::Range(std::size_t from, std::size_t to) const
{
    to = std::min(to, values_->size());
    if (from >= to)
        return {};
    // The coarsest level whose entries still fit inside the stretch.
    std::size_t level = 0;
    std::size_t span = kBucket;
    while (level + 1 < levels_.size() && span * kFanOut <= to - from) {
        span *= kFanOut;
        ++level;
    }
    if (levels_.empty() || span > to - from) {
        MinMax m;
        for (std::size_t i = from; i < to; ++i)
            Add(m, (*values_)[i]);
        return m;
    }
    return FromLevel(level, from, to);
}

std::vector<MinMax> SampleOverview::Columns(double first, double perColumn, int columns) const
{
    std::vector<MinMax> out(static_cast<std::size_t>(std::max(columns, 0)));
    const double size = static_cast<double>(values_->size());
    for (int c = 0; c < columns; ++c) {
        const double a = std::floor(first + c * perColumn);
        double b = std::floor(first + (c + 1) * perColumn);
        // Zoomed in, several columns show the same value: at 0.25 values per column from 0,
        // columns 0 to 3 all cover value 0.
        if (b <= a)
            b = a + 1;
        // Columns wholly outside the sample stay Empty, and no negative b reaches the unsigned
        // cast below.
        if (b <= 0 || a >= size)
            continue;
        out[static_cast<std::size_t>(c)] = Range(static_cast<std::size_t>(std::max(a, 0.0)),
                                                 static_cast<std::size_t>(std::min(b, size)));
    }
    return out;
}

} // namespace tph
