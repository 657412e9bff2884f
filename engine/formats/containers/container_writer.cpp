#include "formats/containers/container_writer.h"

#include "render/renderer.h"

namespace tph {

std::uint64_t RenderedDataBytes(const TInstrumentRec& Instrument)
{
    // A count wrapped past 2^31 is taken as the 32-bit count it is.
    return 2 * std::uint64_t{static_cast<std::uint32_t>(RenderedSampleCount(Instrument))};
}

} // namespace tph
