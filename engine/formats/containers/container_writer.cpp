/*
 * Works out the data size of a rendering at two bytes per sample, and supplies the writer for
 * containers that take zones only, whose methods all raise a RuntimeError.
 */
#include "formats/containers/container_writer.h"

#include "core/errors.h"
#include "formats/containers/container_writers.h"
#include "render/renderer.h"

namespace tph {

// The doubling is done in 64 bits: 2147483648 samples give 4294967296 bytes, more than 32 bits
// hold.
std::uint64_t RenderedDataBytes(const TInstrumentRec& Instrument)
{
    // A count wrapped past 2^31 is taken as the 32-bit count it is.
    return 2 * std::uint64_t{static_cast<std::uint32_t>(RenderedSampleCount(Instrument))};
}

namespace {

// Fills the table's Writer reference, which cannot be null as the Zones pointer can.
class ZonesOnly final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample&, const DataSize&, const TInstrumentRec&) const override { Refuse(); }
    Bytes Tail(const PreparedSample&, std::uint64_t) const override { Refuse(); }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample&, std::uint64_t, const TInstrumentRec&) const override
    {
        Refuse();
    }

private:
    // Being noreturn, it lets the overrides above end without a return value.
    [[noreturn]] static void Refuse() { throw RuntimeError("this container is written from zones only"); }
};

} // namespace

const ContainerWriter& ZonesOnlyWriter()
{
    static const ZonesOnly writer;
    return writer;
}

} // namespace tph
