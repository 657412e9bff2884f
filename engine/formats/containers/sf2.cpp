/*
 * Writes a SoundFont 2 file with one preset and one instrument, whose zones each play a sample
 * over a range of keys. Parts drops the zones that no key plays, and its list sets the order of
 * both the sample data and the headers. Presets and the RIFF sizes are worked out from StoredCount
 * before the file is opened; the values are converted and written afterwards, one sample at a
 * time. So StoredCount, StoredValues and the running offset in Presets have to agree exactly.
 */
#include "formats/containers/sf2.h"

#include "core/errors.h"
#include "core/note_name.h"
#include "files/out_file.h"
#include "formats/containers/container_writer.h"
#include "formats/containers/little_endian.h"
#include "zones/key_map.h"
#include "zones/sampler_tuning.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tph {

namespace {

constexpr int LowestKey = 0;
constexpr int HighestKey = 127;

// Zero values after each sample, and values repeated from a loop's start
// after its end, for the players' interpolation.
constexpr std::size_t SampleGap = 46;
constexpr std::int64_t LoopGuard = 8;

enum Generator : std::uint16_t {
    genInstrument = 41,
    genKeyRange = 43,
    genSampleID = 53,
    genSampleModes = 54,
};
constexpr std::uint16_t LoopContinuously = 1;
constexpr std::uint16_t MonoSample = 1;

// Names are ASCII; anything else becomes '_'.
std::string Ascii(const std::string& text, std::size_t most)
{
    std::string r = text.substr(0, std::min(most, text.size()));
    for (char& c : r)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e)
            c = '_';
    return r;
}

// A fixed field of 20 bytes: at most 19 characters and a zero.
void AppendName(Bytes& b, const std::string& name)
{
    const std::string n = Ascii(name, 19);
    AppendText(b, n.c_str());
    b.insert(b.end(), 20 - n.size(), 0);
}

// A zero-terminated text of even length.
Bytes ZString(const std::string& text)
{
    Bytes b;
    AppendText(b, text.c_str());
    b.push_back(0);
    // The terminator counts towards the even length: EMU8000 takes 8 bytes, Tessaphon 10, and a
    // text of 4 letters 6.
    if (b.size() % 2)
        b.push_back(0);
    return b;
}

void AppendChunk(Bytes& out, const char* id, const Bytes& body)
{
    AppendText(out, id);
    // The size leaves out the pad byte, which only keeps the next chunk on an even offset.
    Append32(out, Fits32(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
}

Bytes List(const char* type, const Bytes& chunks)
{
    Bytes body;
    AppendText(body, type);
    body.insert(body.end(), chunks.begin(), chunks.end());
    Bytes list;
    AppendChunk(list, "LIST", body);
    return list;
}

void AppendGenerator(Bytes& b, std::uint16_t op, std::uint16_t amount)
{
    Append16(b, op);
    Append16(b, amount);
}

std::int16_t ValueAt(const PreparedSample& s, std::int64_t i)
{
    const auto at = static_cast<std::size_t>(i);
    // An 8-bit value fills the high byte: -128 becomes -32768 and 127 becomes 32512.
    return s.Bits == 8 ? static_cast<std::int16_t>(s.Values8[at] * 256) : s.Values16[at];
}

// The values a zone's sample holds in the file: all of them, or, when it
// loops, those up to the loop's end (never heard after it) and the guard.
std::int64_t StoredEnd(const PreparedSample& s) { return s.Loop ? std::min(s.Loop->End, s.Count()) : s.Count(); }

// Counts the guard but not SampleGap, which the callers add. An empty loop gets no guard, which
// also keeps StoredValues from dividing by a length of zero.
std::int64_t StoredCount(const PreparedSample& s)
{
    return StoredEnd(s) + (s.Loop && s.Loop->End > s.Loop->Start ? LoopGuard : 0);
}

std::vector<std::int16_t> StoredValues(const PreparedSample& s)
{
    std::vector<std::int16_t> v;
    v.reserve(static_cast<std::size_t>(StoredCount(s)) + SampleGap);
    const std::int64_t end = StoredEnd(s);
    for (std::int64_t i = 0; i < end; ++i)
        v.push_back(ValueAt(s, i));
    // The guard goes on round the loop: one from 100 to 103 adds the values at 100, 101, 102, 100,
    // 101, 102, 100 and 101.
    if (StoredCount(s) > end)
        for (std::int64_t k = 0; k < LoopGuard; ++k)
            v.push_back(ValueAt(s, s.Loop->Start + k % (s.Loop->End - s.Loop->Start)));
    v.insert(v.end(), SampleGap, 0);
    return v;
}

// A zone that at least one key plays: its index in the zone set and the keys it covers.
struct Part {
    std::size_t Zone;
    KeyRange Keys;
};

class Sf2Container final : public ZoneContainerWriter {
public:
    // A zone a key: the sample numbers are 16-bit, the keys fewer.
    std::size_t MaxZones() const override { return HighestKey - LowestKey + 1; }

    void Write(const std::string& path, const ZoneSet& zones, const TInstrumentRec& Instrument) const override
    {
        if (zones.Zones.empty())
            throw RuntimeError("a SoundFont instrument needs at least one zone");
        if (zones.Zones.size() > MaxZones())
            throw RuntimeError("a SoundFont instrument holds at most " + std::to_string(MaxZones()) +
                               " zones, one a key");
        const std::vector<Part> parts = Parts(zones);
        const std::string name = NameFor(path, zones, Instrument);
        std::uint64_t values = 0;
        for (const Part& p : parts)
            values += static_cast<std::uint64_t>(StoredCount(zones.Zones[p.Zone].Sample)) + SampleGap;
        const Bytes info = List("INFO", Info(name));
        const Bytes pdta = List("pdta", Presets(zones, parts, name));
        const std::uint64_t smplBytes = values * 2;
        Bytes head;
        AppendText(head, "RIFF");
        // What follows the size field: 4 for sfbk, the INFO list, 12 for the sdta list's header
        // and type, 8 for the smpl header, the values and the pdta list. One unlooped sample of
        // 1000 values gives (1000 + 46) * 2 = 2092 bytes of data; at two bytes a value the size is
        // even, so no pad byte is needed.
        Append32(head, Fits32(4 + info.size() + 12 + 8 + smplBytes + pdta.size()));
        AppendText(head, "sfbk");
        head.insert(head.end(), info.begin(), info.end());
        AppendText(head, "LIST");
        Append32(head, Fits32(4 + 8 + smplBytes));
        AppendText(head, "sdta");
        AppendText(head, "smpl");
        Append32(head, Fits32(smplBytes));

        OutFile f(path);
        f.Write(head.data(), head.size());
        Bytes data;
        for (const Part& p : parts) {
            data.clear();
            AppendValues(StoredValues(zones.Zones[p.Zone].Sample), data);
            f.Write(data.data(), data.size());
        }
        f.Write(pdta.data(), pdta.size());
        f.Commit();
    }

private:
    // The instrument's name without the blanks that fill its field, else
    // the file's.
    static std::string NameFor(const std::string& path, const ZoneSet& zones, const TInstrumentRec& Instrument)
    {
        for (std::string name : {zones.Name, Instrument.InstrName.str()}) {
            // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole text goes and the next choice is tried.
            name.erase(name.find_last_not_of(' ') + 1);
            if (!name.empty())
                return name;
        }
        if (path == "-")
            return "Tessaphon";
        // The same wrap takes the whole path when it has no slash; out/Bass.sf2 gives Bass.
        std::string base = path.substr(path.rfind('/') + 1);
        return base.substr(0, base.rfind('.'));
    }

    static std::vector<Part> Parts(const ZoneSet& zones)
    {
        // KeyMap names a zone for each key, and KeyRanges turns that into the lowest and highest
        // key of each zone.
        const std::vector<KeyRange> keys =
            KeyRanges(KeyMap(zones, LowestKey, HighestKey), LowestKey, zones.Zones.size());
        std::vector<Part> parts;
        for (std::size_t i = 0; i < zones.Zones.size(); ++i)
            if (keys[i].Low >= 0) // no key plays a zone crowded out by its neighbours
                parts.push_back({i, keys[i]});
        return parts;
    }

    static Bytes Info(const std::string& name)
    {
        Bytes info;
        Bytes ifil;
        Append16(ifil, 2);
        Append16(ifil, 1);
        AppendChunk(info, "ifil", ifil);
        AppendChunk(info, "isng", ZString("EMU8000"));
        // 255 characters and the zero make 256 bytes, the most the format allows for this text.
        AppendChunk(info, "INAM", ZString(Ascii(name, 255)));
        AppendChunk(info, "ISFT", ZString("Tessaphon"));
        return info;
    }

    // The articulation: one preset, one instrument, a zone a part, and the
    // sample headers (in the order of the data, which they point into).
    static Bytes Presets(const ZoneSet& zones, const std::vector<Part>& parts, const std::string& name)
    {
        Bytes phdr;
        AppendName(phdr, name);
        Append16(phdr, 0); // preset
        Append16(phdr, 0); // bank
        Append16(phdr, 0); // first bag
        phdr.insert(phdr.end(), 12, 0);
        // A list ends with a closing record whose index marks where the one before it stops: here
        // bag 1, so the preset owns bag 0 alone.
        AppendName(phdr, "EOP");
        Append16(phdr, 0);
        Append16(phdr, 0);
        Append16(phdr, 1);
        phdr.insert(phdr.end(), 12, 0);

        Bytes pbag;
        Append16(pbag, 0);
        Append16(pbag, 0);
        Append16(pbag, 1);
        Append16(pbag, 0);
        // An empty modulator list is still one closing record of 10 zero bytes.
        const Bytes noModulators(10, 0);
        Bytes pgen;
        AppendGenerator(pgen, genInstrument, 0);
        AppendGenerator(pgen, 0, 0);

        Bytes inst;
        AppendName(inst, name);
        Append16(inst, 0);
        AppendName(inst, "EOI");
        Append16(inst, static_cast<std::uint16_t>(parts.size()));

        Bytes ibag;
        Bytes igen;
        Bytes shdr;
        std::uint16_t gens = 0;
        std::uint64_t at = 0; // in values
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const Zone& z = zones.Zones[parts[p].Zone];
            const PreparedSample& s = z.Sample;
            // A bag holds the number of its first generator: a looped part with three, then an
            // unlooped one with two, give 0 and 3, and the closing bag 5.
            Append16(ibag, gens);
            Append16(ibag, 0);
            // The key range first, the sample last, as the format orders them.
            AppendGenerator(igen, genKeyRange,
                            static_cast<std::uint16_t>(parts[p].Keys.Low | (parts[p].Keys.High << 8)));
            ++gens;
            if (s.Loop) {
                AppendGenerator(igen, genSampleModes, LoopContinuously);
                ++gens;
            }
            // Counted among the parts, not the zones, as a dropped zone has no sample header.
            AppendGenerator(igen, genSampleID, static_cast<std::uint16_t>(p));
            ++gens;

            const SamplerTuning tuning = SamplerTuningFor(s.Pitch);
            const auto count = static_cast<std::uint64_t>(StoredCount(s));
            // 15 characters and a blank leave room for a three-character note within the 19 that
            // AppendName keeps.
            AppendName(shdr, Ascii(name, 15) + " " + NoteName(z.Note));
            Append32(shdr, Fits32(at));
            // The end leaves out the gap. Like the loop points below, it counts from the start of
            // all the data, not of this sample.
            Append32(shdr, Fits32(at + count));
            Append32(shdr, Fits32(at + static_cast<std::uint64_t>(s.Loop ? s.Loop->Start : 0)));
            Append32(shdr, Fits32(at + static_cast<std::uint64_t>(s.Loop ? s.Loop->End : 0)));
            Append32(shdr, static_cast<std::uint32_t>(s.Rate));
            shdr.push_back(static_cast<std::uint8_t>(tuning.RootKey));
            // The field is one signed byte, so cents outside -128 to 127 are held at the limit.
            shdr.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(tuning.Cents, -128, 127))));
            Append16(shdr, 0); // no linked sample
            Append16(shdr, MonoSample);
            at += count + SampleGap;
        }
        Append16(ibag, gens);
        Append16(ibag, 0);
        AppendGenerator(igen, 0, 0);
        AppendName(shdr, "EOS");
        // 20 bytes of name and 26 of zeros make the 46 of a sample header record.
        shdr.insert(shdr.end(), 26, 0);

        Bytes pdta;
        // The format fixes the order of these nine chunks.
        AppendChunk(pdta, "phdr", phdr);
        AppendChunk(pdta, "pbag", pbag);
        AppendChunk(pdta, "pmod", noModulators);
        AppendChunk(pdta, "pgen", pgen);
        AppendChunk(pdta, "inst", inst);
        AppendChunk(pdta, "ibag", ibag);
        AppendChunk(pdta, "imod", noModulators);
        AppendChunk(pdta, "igen", igen);
        AppendChunk(pdta, "shdr", shdr);
        return pdta;
    }
};

} // namespace

const ZoneContainerWriter& Sf2Writer()
{
    static const Sf2Container writer;
    return writer;
}

} // namespace tph
