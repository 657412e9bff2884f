/*
 * Writes Impulse Tracker instruments by two routes that share the header builders. ItiContainer
 * gives a single sample's headers from Head and leaves the values to the raw coder, so the data
 * size has to be known before the values are coded. ItiZones writes a whole file itself: it codes
 * every zone into memory, adds a header for each with the offset its data will have, and only then
 * opens the output. Sample numbers, sample headers and data all follow the zones' order.
 */
#include "formats/containers/iti.h"

#include "core/errors.h"
#include "core/note_name.h"
#include "files/out_file.h"
#include "formats/containers/little_endian.h"
#include "formats/containers/raw.h"
#include "formats/tuning.h"
#include "zones/key_map.h"

#include <algorithm>
#include <array>
#include <string>

namespace tph {

namespace {

constexpr std::size_t InstrumentBytes = 554;
constexpr std::size_t SampleHeaderBytes = 80;
constexpr int Keys = 120; // C-0 to B-9, numbered as MIDI notes

using InstrumentHeader = std::array<std::uint8_t, InstrumentBytes>;
using SampleHeader = std::array<std::uint8_t, SampleHeaderBytes>;

// Names are NUL-terminated in 26 bytes.
template <std::size_t N>
void PutName(std::array<std::uint8_t, N>& h, std::size_t at, const std::string& name)
{
    // At most 25 bytes are copied into a zeroed header, so the 26th stays zero and ends the name.
    std::memcpy(h.data() + at, name.data(), std::min<std::size_t>(name.size(), 25));
}

// An envelope of `nodes` (value, tick) pairs; flags bit 0 on, bit 2 the
// sustain loop (here on the first node).
void PutEnvelope(InstrumentHeader& h, std::size_t at, std::uint8_t flags,
                 std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> nodes)
{
    h[at] = flags;
    h[at + 1] = static_cast<std::uint8_t>(nodes.size());
    // Bytes 2 to 5 hold the loop and sustain loop nodes and stay zero, which is what puts the
    // sustain loop on the first node. The nodes follow, three bytes each.
    std::size_t p = at + 6;
    for (const auto& [value, tick] : nodes) {
        h[p] = value;
        Put16(h, p + 1, tick);
        p += 3;
    }
}

// `keyboard[k]`: the sample (from 0) key k plays.
InstrumentHeader InstrumentHeaderFor(const std::string& name, const std::vector<int>& keyboard, std::size_t samples)
{
    InstrumentHeader h{};
    PutText(h, 0, ItiSignature);
    h[0x11] = 0;           // a new note cuts the last
    Put16(h, 0x14, 128);   // fadeout
    h[0x17] = 60;          // pitch-pan centre C-5
    h[0x18] = 128;         // global volume
    h[0x19] = 0x80 | 32;   // default pan, not used
    Put16(h, 0x1C, 0x0214); // the format version the layout follows
    // One byte is enough, as the callers pass 1 or a count held to 99.
    h[0x1E] = static_cast<std::uint8_t>(samples);
    PutName(h, 0x20, name);
    h[0x3D] = 0xFF; // no MIDI program, no bank
    Put16(h, 0x3E, 0xFFFF);
    for (int k = 0; k < Keys; ++k) {
        // Each key plays its own note, then names its sample from 1, as 0 means none: key 60 with
        // keyboard value 2 stores 60 at 0xB8 and 3 at 0xB9.
        h[0x40 + 2 * k] = static_cast<std::uint8_t>(k);
        h[0x41 + 2 * k] = static_cast<std::uint8_t>(keyboard[static_cast<std::size_t>(k)] + 1);
    }
    // Held at full volume until the key is let go, then gone in 49 ticks,
    // as the extended instrument's envelope does.
    PutEnvelope(h, 0x130, 0x01 | 0x04, {{64, 0}, {0, 49}});
    PutEnvelope(h, 0x182, 0, {{0, 0}, {0, 100}});
    PutEnvelope(h, 0x1D4, 0, {{0, 0}, {0, 100}});
    return h;
}

SampleHeader SampleHeaderFor(const std::string& name, const PreparedSample& s, std::uint64_t count,
                             std::uint64_t dataAt)
{
    SampleHeader h{};
    PutText(h, 0, "IMPS");
    h[0x11] = 64; // global volume
    // Bit 0: has data; bit 1: 16-bit; bit 4: loop, forward.
    h[0x12] = static_cast<std::uint8_t>(0x01 | (s.Bits == 16 ? 0x02 : 0) | (s.Loop ? 0x10 : 0));
    h[0x13] = 64; // volume
    PutName(h, 0x14, name);
    h[0x2E] = 0x01; // signed values
    h[0x2F] = 32;   // default pan, not used
    Put32(h, 0x30, Fits32(count));
    if (s.Loop) {
        Put32(h, 0x34, Fits32(static_cast<std::uint64_t>(s.Loop->Start)));
        Put32(h, 0x38, Fits32(static_cast<std::uint64_t>(s.Loop->End)));
    }
    // An untuned sample takes the pitch that FixedXITuning gives at its rate, so the speed field
    // is filled either way.
    const long double pitch = s.Tuned ? s.Pitch : PitchOfXITuning(FixedXITuning, s.Rate);
    Put32(h, 0x3C, C5SpeedFor(pitch, s.Rate));
    Put32(h, 0x48, Fits32(dataAt));
    return h;
}

std::string NameOf(const TInstrumentRec& Instrument) { return Instrument.InstrName.str(); }

void Append(Bytes& out, std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }

class ItiContainer final : public ContainerWriter {
public:
    Bytes Head(const PreparedSample& s, const DataSize& dataBytes, const TInstrumentRec& Instrument) const override
    {
        const std::uint64_t bytes = dataBytes();
        // Called only for its throw: the whole file must fit 32 bits, not just the data.
        Fits32(InstrumentBytes + SampleHeaderBytes + bytes);
        Bytes out;
        Append(out, InstrumentHeaderFor(NameOf(Instrument), std::vector<int>(Keys, 0), 1));
        // Bytes become values here: 1000 bytes at 16 bits are 500 values. The data starts right
        // after the two headers, at 554 + 80 = 634.
        Append(out, SampleHeaderFor(NameOf(Instrument), s, bytes / static_cast<std::uint64_t>(s.Bits / 8),
                                    InstrumentBytes + SampleHeaderBytes));
        return out;
    }
    Bytes Tail(const PreparedSample&, std::uint64_t) const override { return {}; }
    std::unique_ptr<SampleCoder> Coder(const PreparedSample& s, std::uint64_t values,
                                       const TInstrumentRec& Instrument) const override
    {
        return RawWriter().Coder(s, values, Instrument);
    }
};

class ItiZones final : public ZoneContainerWriter {
public:
    std::size_t MaxZones() const override { return MaxItiSamples; }

    void Write(const std::string& path, const ZoneSet& zones, const TInstrumentRec& Instrument) const override
    {
        const std::size_t n = zones.Zones.size();
        if (n == 0)
            throw RuntimeError("an Impulse Tracker instrument needs at least one zone");
        if (n > MaxItiSamples)
            throw RuntimeError("an Impulse Tracker instrument holds at most 99 samples, so at most 99 zones; " +
                               std::to_string(n) + " were asked for");
        const std::string name = zones.Name.empty() ? NameOf(Instrument) : zones.Name;
        std::vector<Bytes> data(n);
        // The data begins after all the headers: with 3 zones at 554 + 240 = 794, and if the first
        // holds 1000 bytes, the second starts at 1794.
        std::uint64_t at = InstrumentBytes + SampleHeaderBytes * n;
        Bytes head;
        Append(head, InstrumentHeaderFor(name, KeyMap(zones, 0, Keys - 1), n));
        // The raw coder ignores these arguments and keeps no state, so one serves every zone,
        // whatever its depth.
        const std::unique_ptr<SampleCoder> coder = RawWriter().Coder(PreparedSample{}, 0, Instrument);
        for (std::size_t i = 0; i < n; ++i) {
            const Zone& z = zones.Zones[i];
            if (z.Sample.Bits == 8)
                coder->Code(z.Sample.Values8, data[i]);
            else
                coder->Code(z.Sample.Values16, data[i]);
            Append(head, SampleHeaderFor(name + " " + NoteName(z.Note), z.Sample,
                                         static_cast<std::uint64_t>(z.Sample.Count()), at));
            at += data[i].size();
        }
        // Checks the final size before the file is opened, so a set that is too large leaves no
        // output begun.
        Fits32(at);
        OutFile f(path);
        f.Write(head.data(), head.size());
        for (const Bytes& d : data)
            f.Write(d.data(), d.size());
        f.Commit();
    }
};

} // namespace

const ContainerWriter& ItiWriter()
{
    static const ItiContainer writer;
    return writer;
}

const ZoneContainerWriter& ItiZoneWriter()
{
    static const ItiZones writer;
    return writer;
}

} // namespace tph
