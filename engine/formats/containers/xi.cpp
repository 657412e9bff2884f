#include "formats/containers/xi.h"

#include "core/delta_code.h"
#include "formats/containers/little_endian.h"

#include <algorithm>

namespace tph {

namespace {

// Fixed bytes of the file, not the program's version: they stay when the
// version moves on, so that the same instrument gives the same file.
constexpr const char* TrackerName = "Tessaphon 0.93beta  ";

void PutPoints(XIHeader& h, std::size_t at, const std::uint16_t (&points)[24])
{
    for (std::size_t i = 0; i < 24; ++i)
        Put16(h, at + 2 * i, points[i]);
}

XIHeader XIHeaderFor(const TInstrumentRec& Instrument, std::uint32_t d, const PreparedSample& s)
{
    const std::uint32_t width = static_cast<std::uint32_t>(s.Bits / 8);
    XIHeader h{};
    PutText(h, 0, "Extended Instrument: ");
    PutText(h, 21, "Tessaphon Instrument  ");
    h[43] = 0x1A;
    PutText(h, 44, TrackerName);
    Put16(h, 64, 0x0102);
    // 66..161: every note plays sample 0.
    FillXIVolumeEnvelope(h);
    FillXIPanningEnvelope(h);
    h[258] = 2;  // volume points in use
    h[259] = 6;  // panning points in use
    h[266] = 3;  // volume envelope on, with sustain (on point 0)
    h[267] = 0;  // panning envelope off
    Put16(h, 272, 128); // fadeout
    Put16(h, 296, 1);   // one sample
    Put32(h, 298, d);
    if (s.Loop) {
        // In bytes.
        Put32(h, 302, Fits32(static_cast<std::uint64_t>(s.Loop->Start) * width));
        Put32(h, 306, Fits32(static_cast<std::uint64_t>(s.Loop->End - s.Loop->Start) * width));
    }
    h[310] = 64; // volume
    h[311] = static_cast<std::uint8_t>(s.XI.Finetune);
    // Bit 4: 16-bit data; bits 0-1: 1 for a forward loop.
    h[312] = static_cast<std::uint8_t>((s.Bits == 16 ? 0x10 : 0) | (s.Loop ? 0x01 : 0));
    h[313] = 0x80; // panning
    h[314] = static_cast<std::uint8_t>(s.XI.RelativeNote);
    h[315] = 0x16;
    const std::size_t len = std::min<std::size_t>(Instrument.InstrName.size(), 20);
    std::memcpy(h.data() + 316, Instrument.InstrName.chars.data(), len);
    return h;
}

class XICoder final : public SampleCoder {
public:
    void Code(std::span<const std::int16_t> values, Bytes& out) override
    {
        for (std::int16_t v : values)
            Append16(out, NextDelta(static_cast<std::uint16_t>(v), last16_));
    }
    void Code(std::span<const std::int8_t> values, Bytes& out) override
    {
        for (std::int8_t v : values)
            out.push_back(NextDelta(static_cast<std::uint8_t>(v), last8_));
    }

private:
    std::uint16_t last16_ = 0;
    std::uint8_t last8_ = 0;
};

class XIContainer final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample& s, const DataSize& dataBytes, const TInstrumentRec& Instrument) const override
    {
        const XIHeader h = XIHeaderFor(Instrument, Fits32(dataBytes()), s);
        return Bytes(h.begin(), h.end());
    }
    Bytes Tail(const PreparedSample&, std::uint64_t) const override { return {}; }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample&, std::uint64_t, const TInstrumentRec&) const override
    {
        return std::make_unique<XICoder>();
    }
};

} // namespace

XIHeader BuildXIHeader(const TInstrumentRec& Instrument)
{
    const Bytes b = XIWriter().Head(PreparedSample{}, [&] { return RenderedDataBytes(Instrument); }, Instrument);
    XIHeader h;
    std::copy(b.begin(), b.end(), h.begin());
    return h;
}

void FillXIVolumeEnvelope(XIHeader& header)
{
    static constexpr std::uint16_t points[24] = {0, 64, 49, 0, 80, 0, 80, 0, 80, 0, 80, 0,
                                                 80, 0, 80, 0, 80, 0, 90, 0, 100, 0, 110, 0};
    PutPoints(header, 162, points);
}

void FillXIPanningEnvelope(XIHeader& header)
{
    static constexpr std::uint16_t points[24] = {0, 32, 10, 40, 30, 24, 50, 32, 60, 32, 70, 32,
                                                 80, 32, 90, 32, 100, 32, 110, 32, 120, 32, 130, 32};
    PutPoints(header, 210, points);
}

const ContainerWriter& XIWriter()
{
    static const XIContainer writer;
    return writer;
}

} // namespace tph
