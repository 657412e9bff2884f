/*
 * Turns sample values into bytes with nothing before or after them: two bytes, low first, for
 * 16-bit and one signed byte for 8-bit.
 */
#include "formats/containers/raw.h"

#include "formats/containers/little_endian.h"


namespace tph {

namespace {

// 16-bit little-endian, 8-bit signed.
class RawCoder final : public SampleCoder {
public:
    void Code(std::span<const std::int16_t> values, Bytes& out) override
{ AppendValues(values, out); }
    void Code(std::span<const std::int8_t> values, Bytes& out) override
    {
        for (std::int8_t v : values)
            out.push_back(static_cast<std::uint8_t>(v));
    }
};

class RawContainer final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample&, const DataSize&, const TInstrumentRec&) const override { return {}; }
    Bytes Tail(const PreparedSample&, std::uint64_t) const override { return {}; }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample&, std::uint64_t, const TInstrumentRec&) const override
    {
        // The coder holds no state and depends on none of the arguments, so a caller such as the
        // ITI zone writer can use one for many samples.
        return std::make_unique<RawCoder>();
    }
};

} // namespace

const ContainerWriter& RawWriter()
{
    static const RawContainer writer;
    return writer;
}

} // namespace tph
