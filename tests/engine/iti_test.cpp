/*
 * Exports instruments to .iti files in a temporary folder and checks the result byte by byte.
 * MakeZone builds zones with known values, ItiZoneWriter or WriteSampleFile writes them, and
 * SamplesOf walks the sample headers back into plain structs. The expected bytes come from DataOf,
 * KeyMap or a raw export of the same sound, so the layout is checked against something other than
 * the writer. Offsets are from the start of the file: a 554-byte instrument header, 80 bytes per
 * sample header, then the data.
 */
#include "core/errors.h"
#include "core/instrument.h"
#include "dsp/generators.h"
#include "formats/containers/iti.h"
#include "formats/sample_writers.h"
#include "test_files.h"
#include "zones/key_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tph {
namespace {

using test::Bytes;
using test::Le32;

// Reads a fixed-width text field and cuts it at the first zero byte. A field filled to its last
// byte has no zero; find then gives npos and the whole field is returned.
std::string Text(const Bytes& b, std::size_t at, std::size_t n)
{
    std::string s(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
    return s.substr(0, s.find('\0'));
}

// The count of values, 300 + note, differs from zone to zone, so a swapped length or data pointer
// shows up. Note 84 gives 384 values, which makes the loop 0 to 384 used below span the whole
// sample.
Zone MakeZone(int note, long double pitch, int bits, std::optional<LoopPoints> loop, int rate = 44100)
{
    Zone z;
    z.Note = note;
    PreparedSample& s = z.Sample;
    s.Rate = rate;
    s.Bits = bits;
    s.Pitch = pitch;
    s.Tuned = true;
    s.Loop = loop;
    // Values that show the byte order and the sign.
    for (int i = 0; i < 300 + note; ++i) {
        // Just one of the two vectors is filled, the one that matches Bits; DataOf relies on this.
        if (bits == 8)
            s.Values8.push_back(static_cast<std::int8_t>(i * 7 - 128));
        else
            s.Values16.push_back(static_cast<std::int16_t>(i * 211 - 32768));
    }
    return z;
}

// Each sample's header and data as the file's pointers give them.
struct Sample {
    std::uint8_t Flags;
    std::uint32_t Length, LoopStart, LoopEnd, C5Speed;
    Bytes Data;
    std::string Name;
};

// Goes by the sample count at 0x1E and finds header i at 554 + 80 * i. The data is taken from the
// pointer at 0x48, not from an assumed position, so a wrong pointer gives wrong data.
std::vector<Sample> SamplesOf(const Bytes& f)
{
    std::vector<Sample> out;
    for (std::size_t i = 0; i < f.at(0x1E); ++i) {
        const std::size_t h = 554 + 80 * i;
        EXPECT_EQ(Text(f, h, 4), "IMPS");
        Sample s{f.at(h + 0x12), Le32(f, h + 0x30), Le32(f, h + 0x34), Le32(f, h + 0x38), Le32(f, h + 0x3C), {},
                 Text(f, h + 0x14, 26)};
        // Length counts values, not bytes. Flag 0x02 marks 16-bit data, where 348 values take 696
        // bytes.
        const std::size_t at = Le32(f, h + 0x48), bytes = s.Length * (s.Flags & 0x02 ? 2 : 1);
        EXPECT_LE(at + bytes, f.size());
        s.Data.assign(f.begin() + static_cast<std::ptrdiff_t>(at), f.begin() + static_cast<std::ptrdiff_t>(at + bytes));
        out.push_back(s);
    }
    return out;
}

// The sample as it must stand in the file: 16-bit values signed with the low byte first, so -32768
// becomes 00 80, and 8-bit values signed too, so -128 becomes 80.
Bytes DataOf(const PreparedSample& s)
{
    Bytes b;
    for (std::int16_t v : s.Values16) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    }
    for (std::int8_t v : s.Values8)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

TEST(ItiFile, ZonesEachGetTheirSampleKeysAndTuning)
{
    test::TempDir dir("tph-iti");
    ZoneSet set;
    set.Name = "pad";
    // 16- and 8-bit, looped or not, at another rate; pitches off the notes.
    set.Zones = {MakeZone(48, 48.03L, 16, LoopPoints{10, 250}), MakeZone(60, 59.98L, 8, std::nullopt),
                 MakeZone(72, 72.0L, 16, std::nullopt, 22050), MakeZone(84, 84.2L, 8, LoopPoints{0, 384})};
    const std::string path = (dir / "pad.iti").string();
    ItiZoneWriter().Write(path, set, FreshInstrument());
    const Bytes f = test::ReadBytes(path);

    ASSERT_GE(f.size(), 554u);
    EXPECT_EQ(Text(f, 0, 4), "IMPI");
    EXPECT_EQ(Text(f, 0x20, 26), "pad");
    ASSERT_EQ(f[0x1E], 4);
    std::vector<long double> pitches;
    for (const Zone& z : set.Zones)
        pitches.push_back(z.Sample.Pitch);
    const std::vector<int> map = KeyMap(pitches, 0, 119);
    for (int k = 0; k < 120; ++k) {
        // The note half of each pair stays the key itself; the tuning is carried by C5Speed alone.
        EXPECT_EQ(f[0x40 + 2 * k], k) << "key " << k;
        // The file counts samples from 1, while KeyMap counts zones from 0.
        EXPECT_EQ(f[0x41 + 2 * k], map[static_cast<std::size_t>(k)] + 1) << "key " << k;
    }
    EXPECT_EQ(f[0x41 + 2 * 54], 1); // the tie between 48.03 and 59.98 lies above 54
    EXPECT_EQ(f[0x41 + 2 * 119], 4);

    const std::vector<Sample> samples = SamplesOf(f);
    ASSERT_EQ(samples.size(), 4u);
    // C-5 plays each at middle C: rate x 2^((60 - pitch) / 12).
    const std::uint32_t speeds[] = {88047, 44151, 11025, 10898};
    // Adds up the size the file must have: 874 bytes of headers, then 696 + 360 + 744 + 384 of
    // data, 3058 in all. The check at the end thus leaves no room for padding or stray bytes.
    std::size_t end = 554 + 4 * 80;
    for (std::size_t i = 0; i < 4; ++i) {
        const PreparedSample& p = set.Zones[i].Sample;
        const Sample& s = samples[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.Flags, (0x01 | (p.Bits == 16 ? 0x02 : 0) | (p.Loop ? 0x10 : 0)));
        EXPECT_EQ(s.Length, static_cast<std::uint32_t>(p.Count()));
        EXPECT_EQ(s.LoopStart, p.Loop ? p.Loop->Start : 0);
        EXPECT_EQ(s.LoopEnd, p.Loop ? p.Loop->End : 0);
        EXPECT_EQ(s.C5Speed, speeds[i]);
        EXPECT_EQ(s.Data, DataOf(p));
        end += s.Data.size();
    }
    EXPECT_EQ(samples[1].Name, "pad C-4");
    EXPECT_EQ(f.size(), end);
}

TEST(ItiFile, ZoneCountsTheFormatCannotHoldAreRefusedBeforeWriting)
{
    test::TempDir dir("tph-iti");
    const std::string path = (dir / "x.iti").string();
    test::WriteBytes(path, Bytes{1, 2, 3});
    // The counts just outside the accepted range of 1 to 99.
    for (std::size_t n : {std::size_t{0}, std::size_t{100}}) {
        ZoneSet set;
        for (std::size_t i = 0; i < n; ++i)
            set.Zones.push_back(MakeZone(static_cast<int>(i), static_cast<long double>(i), 8, std::nullopt));
        try {
            ItiZoneWriter().Write(path, set, FreshInstrument());
            ADD_FAILURE() << n << " zones written";
        } catch (const RuntimeError& e) {
            // The wording is checked for too many zones only; for none, the exception is enough.
            if (n) {
                EXPECT_NE(std::string(e.what()).find("at most 99"), std::string::npos) << e.what();
            }
        }
        // The old content must survive, so the count has to be checked before the file is opened
        // for writing.
        EXPECT_EQ(test::ReadBytes(path), (Bytes{1, 2, 3}));
    }
    EXPECT_EQ(ItiZoneWriter().MaxZones(), 99u);
}

TEST(ItiFile, OneSampleHoldsTheRenderingAsTheHeaderlessFileDoes)
{
    test::TempDir dir("tph-iti");
    WaveTable sine;
    FillSine(sine);
    TInstrumentRec r = FreshInstrument();
    r.InstrName.assign("A name longer than twenty-six letters");
    const std::string iti = (dir / "a.iti").string(), raw = (dir / "a.raw").string();
    WriteRawFile(raw, r, sine, sine);
    ExportFormat plain;
    plain.Container = SampleContainer::Iti;
    WriteSampleFile(iti, plain, r, sine, sine);
    const Bytes f = test::ReadBytes(iti), data = test::ReadBytes(raw);
    ASSERT_EQ(f.size(), 554 + 80 + data.size());
    // Only 25 letters come back from the 26-byte field: the next one, the hyphen, gives way to the
    // closing zero.
    EXPECT_EQ(Text(f, 0x20, 26), "A name longer than twenty");
    for (int k = 0; k < 120; ++k)
        EXPECT_EQ(f[0x41 + 2 * k], 1);
    const std::vector<Sample> samples = SamplesOf(f);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].Data, data);
    EXPECT_EQ(samples[0].Flags, 0x03);
    // The extended instrument's fixed tuning: its C-4 plays at 8363 x
    // 2^((17 - 28/128) / 12) Hz, and so does C-5 here.
    EXPECT_EQ(samples[0].C5Speed, 22046u);

    // An 8-bit looped export at another rate.
    ExportFormat looped = plain;
    looped.Bits = 8;
    looped.Rate = 22050;
    // The loop points count values at 44100 Hz, so at 22050 Hz they are halved: 4410 becomes 2205
    // and 8820 becomes 4410.
    looped.Loop = {LoopMode::Points, {4410, 8820}};
    WriteSampleFile(iti, looped, r, sine, sine);
    const std::vector<Sample> l = SamplesOf(test::ReadBytes(iti));
    ASSERT_EQ(l.size(), 1u);
    // 0x01 for a sample present and 0x10 for the loop; 0x02 is missing because the data is 8-bit.
    EXPECT_EQ(l[0].Flags, 0x11);
    EXPECT_EQ(l[0].LoopStart, 2205u);
    EXPECT_EQ(l[0].LoopEnd, 4410u);
    EXPECT_EQ(l[0].Length, 11026u); // half a second at 22050 Hz, and the last value
}

} // namespace
} // namespace tph
