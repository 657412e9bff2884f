/*
 * Builds XI data in two ways: XIContainer supplies the header and coder for a single sample, while
 * XIZones writes a whole file of up to 16. Both rely on PutInstrument and PutSample, which write
 * at fixed offsets and leave the gaps alone, so the arrays passed to them must arrive zeroed.
 * XICoder stores differences and remembers the last value, so each sample needs a coder of its
 * own.
 */
#include "formats/containers/xi.h"

#include "core/delta_code.h"
#include "core/note_name.h"
#include "files/out_file.h"
#include "formats/containers/little_endian.h"
#include "zones/key_map.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tph {

namespace {

// Fixed bytes of the file, not the program's version: they stay when the
// version moves on, so that the same instrument gives the same file.
constexpr const char* TrackerName = "Tessaphon 0.93beta  ";

// The 24 numbers take 48 bytes, as 12 pairs of position and value. The volume list at 162 thus
// ends where the panning list at 210 begins, and that one ends at 258, where the point counts are.
void PutPoints(XIHeader& h, std::size_t at, const std::uint16_t (&points)[24])
{
    for (std::size_t i = 0; i < 24; ++i)
        Put16(h, at + 2 * i, points[i]);
}

// The instrument's part, then one header per sample: with one sample 298 + 40 = 338, the size of
// XIHeader.
constexpr std::size_t InstrumentBytes = 298;
constexpr std::size_t SampleHeaderBytes = 40;
// The note map's first key, XM's C-0.
constexpr int FirstKey = 12;
// The map covers keys 12 to 107, a byte each from offset 66, and so ends at 162, where the volume
// points start.
constexpr int Keys = 96;

// The instrument's part (with every note playing sample 0), for `samples`
// samples.
void PutInstrument(XIHeader& h, std::size_t samples)
{
    // The texts fill their fields exactly: 21 characters from 0, 22 from 21 and 20 from 44. A text
    // of another length would leave a gap or run into the next field.
    PutText(h, 0, XISignature);
    PutText(h, 21, "Tessaphon Instrument  ");
    h[43] = 0x1A;
    PutText(h, 44, TrackerName);
    Put16(h, 64, 0x0102);
    FillXIVolumeEnvelope(h);
    FillXIPanningEnvelope(h);
    h[258] = 2;  // volume points in use
    h[259] = 6;  // panning points in use
    h[266] = 3;  // volume envelope on, with sustain (on point 0)
    h[267] = 0;  // panning envelope off
    Put16(h, 272, 128); // fadeout
    Put16(h, 296, static_cast<std::uint32_t>(samples));
}

// A sample's header, at `at`, holding `d` bytes of data.
template <std::size_t N>
void PutSample(std::array<std::uint8_t, N>& h, std::size_t at, std::uint32_t d, const PreparedSample& s,
               std::string_view name)
{
    const std::uint32_t width = static_cast<std::uint32_t>(s.Bits / 8);
    Put32(h, at, d);
    // The second field is the loop's length, not its end: a 16-bit loop from 100 to 300 is stored
    // as 200 and 400. Widening to 64 bits before multiplying lets Fits32 see an overflow. Without
    // a loop both fields stay zero.
    if (s.Loop) {
        // In bytes.
        Put32(h, at + 4, Fits32(static_cast<std::uint64_t>(s.Loop->Start) * width));
        Put32(h, at + 8, Fits32(static_cast<std::uint64_t>(s.Loop->End - s.Loop->Start) * width));
    }
    h[at + 12] = 64; // volume
    // The cast keeps the low 8 bits, so a negative value is stored as two's complement: -12
    // becomes 244. The relative note below is stored the same way.
    h[at + 13] = static_cast<std::uint8_t>(s.XI.Finetune);
    // Bit 4: 16-bit data; bits 0-1: 1 for a forward loop.
    h[at + 14] = static_cast<std::uint8_t>((s.Bits == 16 ? 0x10 : 0) | (s.Loop ? 0x01 : 0));
    h[at + 15] = 0x80; // panning
    h[at + 16] = static_cast<std::uint8_t>(s.XI.RelativeNote);
    h[at + 17] = 0x16;
    // The name's field is the last 22 bytes of the 40. A longer name is cut, a shorter one leaves
    // zeros, and no terminator is added.
    std::memcpy(h.data() + at + 18, name.data(), std::min<std::size_t>(name.size(), 22));
}

// The view points into Instrument, so it must not outlive it.
std::string_view NameOf(const TInstrumentRec& Instrument)
{
    return {Instrument.InstrName.chars.data(), std::min<std::size_t>(Instrument.InstrName.size(), 20)};
}

XIHeader XIHeaderFor(const TInstrumentRec& Instrument, std::uint32_t d, const PreparedSample& s)
{
    XIHeader h{};
    PutInstrument(h, 1);
    PutSample(h, InstrumentBytes, d, s, NameOf(Instrument));
    return h;
}

// The last value is kept between calls, so a sample may be coded in several runs. Values 10, 15,
// 12 become 10, 5, -3, the last stored as 65533 in 16 bits.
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

class XIZones final : public ZoneContainerWriter {
public:
    std::size_t MaxZones() const override { return MaxXISamples; }

    void Write(const std::string& path, const ZoneSet& zones, const TInstrumentRec& Instrument) const override
    {
        const std::size_t n = zones.Zones.size();
        if (n == 0)
            throw RuntimeError("an XI instrument needs at least one zone");
        if (n > MaxXISamples)
            throw RuntimeError(std::to_string(n) + " zones, but 16 samples is the .xi format's limit");
        // The samples are coded first, and held in memory, because their headers need the coded
        // sizes and come before the data in the file.
        std::vector<Bytes> data(n);
        for (std::size_t i = 0; i < n; ++i) {
            const PreparedSample& s = zones.Zones[i].Sample;
            XICoder coder; // each sample's deltas start from 0
            if (s.Bits == 8)
                coder.Code(s.Values8, data[i]);
            else
                coder.Code(s.Values16, data[i]);
        }
        // Room for all 16 sample headers, of which only those in use are written: three zones make
        // 298 + 3 * 40 = 418 bytes.
        std::array<std::uint8_t, InstrumentBytes + MaxXISamples * SampleHeaderBytes> h{};
        XIHeader instrument{};
        PutInstrument(instrument, n);
        std::copy(instrument.begin(), instrument.begin() + InstrumentBytes, h.begin());
        // Entry 0 of the map is key 12, and each entry is the index of the zone, and so of the
        // sample, that the key plays.
        const std::vector<int> map = KeyMap(zones, FirstKey, FirstKey + Keys - 1);
        for (int k = 0; k < Keys; ++k)
            h[66 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(map[static_cast<std::size_t>(k)]);
        std::uint64_t total = InstrumentBytes + n * SampleHeaderBytes;
        for (std::size_t i = 0; i < n; ++i) {
            const Zone& z = zones.Zones[i];
            std::string name(NameOf(Instrument));
            // Cutting the instrument's name to 17 characters and adding a space leaves 4 of the
            // field's 22 for the note, so a long name cannot push it out.
            name = name.substr(0, 17) + (name.empty() ? "" : " ") + NoteName(z.Note);
            PutSample(h, InstrumentBytes + i * SampleHeaderBytes, Fits32(data[i].size()), z.Sample, name);
            total += data[i].size();
        }
        // Called for its exception alone: each sample may fit in 32 bits while their sum does not.
        // It runs before the file is opened.
        Fits32(total);
        OutFile f(path);
        f.Write(h.data(), InstrumentBytes + n * SampleHeaderBytes);
        for (const Bytes& d : data)
            f.Write(d.data(), d.size());
        f.Commit();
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
    // Only the first 2 pairs are in use, (0, 64) and (49, 0), a fall from 64 to silence; the rest
    // fill the list.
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

const ZoneContainerWriter& XIZoneWriter()
{
    static const XIZones writer;
    return writer;
}

} // namespace tph
