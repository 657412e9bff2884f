// A rendered sample held once as its 16-bit values, with coarser min/max
// levels so that any stretch of it can be summed up exactly and quickly: the
// picture of a long sample shows every value, not every hundredth one.
#pragma once

#include "core/instrument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tph {

using SampleValues = std::vector<std::int16_t>;

struct MinMax {
    std::int16_t Min = 0;
    std::int16_t Max = 0;
    bool Empty = true;
};

// Peak and clip figures of one sample.
struct SampleFacts {
    std::size_t Length = 0;  // values
    int Peak = 0;            // largest magnitude, 0..32768
    std::size_t Clipped = 0; // values at the clamp limits
};

// Full scale of a 16-bit value, the reference of the dBFS figures.
constexpr double FullScale = 32768.0;

// The two written values a clamped mix becomes after the attenuator: the low
// 16 bits of Round(+-32766 x Attenuate). Level 0 means nothing can be told
// apart from silence, and then nothing counts as clipped.
struct ClampLevels {
    std::int32_t Level = 0; // Round(32766 x |Attenuate|)
    std::int16_t High = 0;
    std::int16_t Low = 0;
};
ClampLevels ClampLevelsFor(const TInstrumentRec& Instrument);

SampleFacts MeasureSample(const SampleValues& values, const ClampLevels& clamp);

// -infinity for silence.
double PeakDbfs(int peak);

class SampleOverview {
public:
    // Values per entry of the first and of each further level.
    static constexpr std::size_t kBucket = 64;
    static constexpr std::size_t kFanOut = 64;

    SampleOverview() = default;
    // Shares the values with whoever else plays or shows them.
    explicit SampleOverview(std::shared_ptr<const SampleValues> values);
    explicit SampleOverview(SampleValues values)
        : SampleOverview(std::make_shared<const SampleValues>(std::move(values)))
    {
    }

    const SampleValues& Values() const { return *values_; }
    const std::shared_ptr<const SampleValues>& Shared() const { return values_; }
    std::size_t Size() const { return values_->size(); }

    // Min and max of the values [from, to), clipped to the sample.
    MinMax Range(std::size_t from, std::size_t to) const;

    // One MinMax per column for `columns` columns of `perColumn` values each
    // (a fraction allowed) from value `first` on. Column c covers the values
    // [floor(first + c * perColumn), floor(first + (c + 1) * perColumn)),
    // with at least one value where it lies inside the sample.
    std::vector<MinMax> Columns(double first, double perColumn, int columns) const;

    // Bytes held, the values included.
    std::size_t MemoryBytes() const;

private:
    MinMax FromLevel(std::size_t level, std::size_t from, std::size_t to) const;

    std::shared_ptr<const SampleValues> values_ = std::make_shared<const SampleValues>();
    std::vector<std::vector<MinMax>> levels_; // levels_[k]: kBucket * kFanOut^k values per entry
};

} // namespace tph
