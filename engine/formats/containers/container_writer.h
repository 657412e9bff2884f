// What every container's writer gives: the bytes before the data, the coder
// that turns values into the data's bytes, the bytes after the data.
#pragma once

#include "core/instrument.h"
#include "formats/prepared_sample.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tph {

using Bytes = std::vector<std::uint8_t>;

// Stateful: a sample is coded block after block in one coder.
class SampleCoder {
public:
    virtual ~SampleCoder() = default;
    virtual void Code(std::span<const std::int16_t> values, Bytes& out) = 0;
    virtual void Code(std::span<const std::int8_t> values, Bytes& out) = 0;
    // The bytes that only the last value settles: an encoder's last
    // frames, a stream header that records the whole.
    virtual void Finish(Bytes&) {}
};

// The data's size in bytes, asked for only by a container that records it.
using DataSize = std::function<std::uint64_t()>;

class ContainerWriter {
public:
    // `sample` gives the rate, depth, loop and tuning; its values are not
    // looked at. Raises "Disk full" when the container's size fields cannot
    // hold the sizes.
    virtual Bytes Head(const PreparedSample& sample, const DataSize& dataBytes,
                       const TInstrumentRec& Instrument) const = 0;
    virtual Bytes Tail(const PreparedSample& sample, std::uint64_t dataBytes) const = 0;
    // For `values` values of `sample`'s rate and depth, as Head takes them.
    virtual std::unique_ptr<SampleCoder> Coder(const PreparedSample& sample, std::uint64_t values,
                                               const TInstrumentRec& Instrument) const = 0;

protected:
    ~ContainerWriter() = default;
};

// The data bytes of the rendering itself, 16-bit at the rendering's rate;
// raises RenderedSampleCount's error.
std::uint64_t RenderedDataBytes(const TInstrumentRec& Instrument);

} // namespace tph
