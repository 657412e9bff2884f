// The patch inside a sample: written where asked, read back to the same
// record, and a damaged or missing one refused with nothing read.
#include "core/instrument.h"
#include "edit/randomise.h"
#include "export_fixtures.h"
#include "files/instrument_file.h"
#include "formats/base64.h"
#include "formats/export_format.h"
#include "formats/patch_chunk.h"
#include "formats/patch_reader.h"
#include "formats/sample_writers.h"
#include "record_image.h"
#include "sfz_patch_cases.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace tph;
using tph::fixtures::WithTables;
using tph::test::Bytes;
using tph::test::Image;
using tph::test::Le32;
using tph::test::ReadBytes;
using tph::test::TempDir;
using tph::test::WriteBytes;

namespace {

// TPH_TEST_PRESETS names a copy of the presets for a run that cannot reach
// the source tree (the engine tests as an ordinary user).
TInstrumentRec Preset(const char* name)
{
    // An unset variable gives a null pointer, which must be tested before a string is built from
    // it. A variable that is set but empty still counts as set, and the path then begins at the
    // root.
    const char* copy = std::getenv("TPH_TEST_PRESETS");
    const std::string dir = copy ? std::string(copy) : std::string(TPH_SOURCE_DIR) + "/presets";
    return ReadInstrumentFile(dir + "/" + name).Instrument;
}

void Write(const std::string& path, const InstrumentState& s, const ExportFormat& f)
{
    WriteSampleFile(path, f, s.Instrument, s.WaveTable1, s.WaveTable2);
}

// The offset of the RIFF chunk `id` in a WAVE file, or 0.
std::size_t ChunkAt(const Bytes& wav, const char* id)
{
    // The first chunk header follows "RIFF", the size and "WAVE", at byte 12. The condition keeps
    // the eight header bytes inside the file before they are read. A chunk with an odd size has a
    // pad byte that its size field leaves out: one of 16 bytes at 12 puts the next at 36, while
    // one of 17 would put it at 38.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        if (std::memcmp(wav.data() + at, id, 4) == 0)
            return at;
        const std::uint32_t size = Le32(wav, at + 4);
        at += 8 + size + (size & 1);
    }
    // Zero can mean "not found" because no chunk starts before byte 12.
    return 0;
}

// Turns the outcome of a call into text, so that one EXPECT_EQ checks both that it threw and what
// it said. A call that succeeds gives "no error", which differs from every message expected here
// and so fails the comparison. What does not derive from std::exception passes through.
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// A default format, which is a WAVE one, with only the patch mode chosen. Callers that want
// another container set it afterwards.
ExportFormat Wave(PatchMode mode)
{
    ExportFormat f;
    f.Patch = mode;
    return f;
}

} // namespace

TEST(SamplePatch, ReopensToTheSameRecordWhateverTheFormat)
{
    TInstrumentRec odd = FreshInstrument();
    odd.Gap51 = 0x5A;      // bytes nothing writes travel too
    odd.Gap454[0] = 0xA5;
    odd.InstrName.assign("Short");
    // About 2205 samples at 44100 a second, which leaves room for the loop from 100 to 1200 used
    // below.
    odd.SampleLength = ToReal48(0.05L);
    const std::pair<const char*, TInstrumentRec> instruments[] = {
        {"fresh", FreshInstrument()},
        {"odd bytes", odd},
        {"random 7", RandomInstrument(7).Instrument},
        {"glass pad", Preset("pad/glass-pad.tph")},
        {"tubular bell", Preset("bell/tubular-bell.tph")},
    };
    ExportFormat plain = Wave(PatchMode::On);
    ExportFormat looped = plain;
    looped.Loop = {LoopMode::Points, {100, 1200}};
    looped.Tune = {TuneMode::Note, 57};
    ExportFormat small = plain;
    small.Rate = 22050;
    small.Bits = 8;
    small.Normalise = -3.0;
    // The format comes in by value, so plain, looped and small keep their own container and mode.
    // The mode goes back to Default because FLAC and Ogg carry the patch without being asked, and
    // this is where that is shown to work on real files.
    auto in = [](SampleContainer c, ExportFormat f) {
        f.Container = c;
        f.Patch = PatchMode::Default;
        return f;
    };
    const std::pair<const char*, ExportFormat> formats[] = {
        {"plain", plain},
        {"loop, tune", looped},
        {"8-bit 22050", small},
        {"FLAC", in(SampleContainer::Flac, plain)},
        {"FLAC, loop", in(SampleContainer::Flac, looped)},
        {"FLAC 8-bit", in(SampleContainer::Flac, small)},
        {"Ogg", in(SampleContainer::Ogg, plain)},
        {"Ogg, loop", in(SampleContainer::Ogg, looped)},
    };
    TempDir dir("patch");
    // Five instruments in eight formats make forty files. Formats of one container share a path,
    // so each write replaces the file before it, and reading must follow writing within the same
    // pass.
    for (const auto& [name, rec] : instruments)
        for (const auto& [formatName, format] : formats) {
            SCOPED_TRACE(std::string(name) + ", " + formatName);
            const std::string path = (dir / (std::string("s") + ContainerExtension(format.Container))).string();
            Write(path, WithTables(rec), format);
            const InstrumentImage back = ReadInstrumentSource(path);
            // The images are compared byte by byte, so the gap bytes set above count as much as
            // the named fields. A comparison of fields would miss them.
            EXPECT_EQ(Image(back.Instrument), Image(rec));
            EXPECT_EQ(back.Size, InstrumentRecSize);
            EXPECT_FALSE(FirstBadField(back.Instrument, back.Size)) << "what the program writes passes";
        }
}

TEST(SamplePatch, AChunkAfterEverythingElseThatLeavesTheRestAsItWas)
{
    TempDir dir("patch");
    const InstrumentState s = WithTables(Preset("bass/sub-bass.tph"));
    ExportFormat looped;
    looped.Loop = {LoopMode::Points, {10, 500}};
    // The bare format puts the patch straight after the data and the looped one puts it after
    // smpl, so both possible neighbours are covered.
    for (const ExportFormat& bare : {ExportFormat{}, looped}) {
        ExportFormat with = bare;
        with.Patch = PatchMode::On;
        Write((dir / "bare.wav").string(), s, bare);
        Write((dir / "with.wav").string(), s, with);
        const Bytes a = ReadBytes((dir / "bare.wav").string()), b = ReadBytes((dir / "with.wav").string());
        // This must stop the test when it fails: the next check builds a range in b that reaches
        // a.size().
        ASSERT_GT(b.size(), a.size());
        // The same bytes up to the patch, but the RIFF size, which counts it.
        EXPECT_EQ(Bytes(b.begin() + 8, b.begin() + static_cast<std::ptrdiff_t>(a.size())), Bytes(a.begin() + 8, a.end()));
        // The RIFF size counts everything after its own first eight bytes, the patch chunk and any
        // pad byte included.
        EXPECT_EQ(Le32(b, 4), b.size() - 8);
        const std::size_t at = ChunkAt(b, PatchChunkId);
        ASSERT_EQ(at, a.size()) << "after data and smpl";
        // Header, payload and the pad byte of an odd payload must end exactly at the end of the
        // file, so nothing follows the patch.
        EXPECT_EQ(at + 8 + Le32(b, at + 4) + (Le32(b, at + 4) & 1), b.size());
        EXPECT_EQ(b.at(at + 8), PatchVersion);
        // Nine is the eight bytes of the chunk header and the version byte. The 456 bytes of the
        // record follow at once, in the clear, so they can be compared without the patch reader.
        EXPECT_EQ(Bytes(b.begin() + static_cast<std::ptrdiff_t>(at) + 9, b.begin() + static_cast<std::ptrdiff_t>(at) + 9 + 456),
                  Image(s.Instrument));
    }
}

TEST(SamplePatch, WaveCarriesItOnlyWhenAsked)
{
    TempDir dir("patch");
    const InstrumentState s = WithTables(Preset("bass/sub-bass.tph"));
    const std::string path = (dir / "s.wav").string(), reference = (dir / "r.wav").string();
    // The reference comes from a writer that takes no export format, so no patch mode can affect
    // it.
    WriteWaveFile(reference, s.Instrument, s.WaveTable1, s.WaveTable2);
    for (PatchMode mode : {PatchMode::Default, PatchMode::Off}) {
        Write(path, s, Wave(mode));
        EXPECT_EQ(ReadBytes(path), ReadBytes(reference)) << "the 44-byte header and the data, nothing else";
        EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(path); }), "s.wav holds no Tessaphon patch");
    }
    struct Case {
        SampleContainer container;
        PatchMode mode;
        bool carries;
    };
    // Three behaviours: WAVE and SFZ carry the patch only with On, FLAC and Ogg carry it unless
    // told Off, and raw, XI, ITI and SF2 do not carry it even with On.
    const Case cases[] = {
        {SampleContainer::Wave, PatchMode::Default, false}, {SampleContainer::Wave, PatchMode::On, true},
        {SampleContainer::Wave, PatchMode::Off, false},     {SampleContainer::Raw, PatchMode::On, false},
        {SampleContainer::XI, PatchMode::On, false},        {SampleContainer::XI, PatchMode::Default, false},
        {SampleContainer::Iti, PatchMode::On, false},       {SampleContainer::Flac, PatchMode::Default, true},
        {SampleContainer::Flac, PatchMode::Off, false},     {SampleContainer::Ogg, PatchMode::Default, true},
        {SampleContainer::Ogg, PatchMode::On, true},        {SampleContainer::Ogg, PatchMode::Off, false},
        {SampleContainer::Sfz, PatchMode::Default, false},  {SampleContainer::Sfz, PatchMode::On, true},
        {SampleContainer::Sf2, PatchMode::On, false},
    };
    for (const Case& c : cases) {
        ExportFormat f = Wave(c.mode);
        f.Container = c.container;
        EXPECT_EQ(CarriesPatch(f), c.carries) << ContainerName(c.container) << " " << static_cast<int>(c.mode);
    }
    // CarriesPatch merely answers false for a container with no place for the patch.
    // ExportFormatProblem gives the user a reason instead, and HeldBy puts the mode back to
    // Default where the container cannot hold it, while leaving On alone for WAVE.
    ExportFormat raw = Wave(PatchMode::On);
    raw.Container = SampleContainer::Raw;
    EXPECT_EQ(ExportFormatProblem(raw, 100), "--patch: raw files have no place for the patch");
    EXPECT_EQ(HeldBy(SampleContainer::XI, Wave(PatchMode::On)).Patch, PatchMode::Default);
    EXPECT_EQ(HeldBy(SampleContainer::Wave, Wave(PatchMode::On)).Patch, PatchMode::On);
}

TEST(SamplePatch, ADamagedOneIsRefusedSayingHow)
{
    TempDir dir("patch");
    const std::string path = (dir / "bell.wav").string();
    Write(path, WithTables(Preset("bell/glockenspiel.tph")), Wave(PatchMode::On));
    const Bytes good = ReadBytes(path);
    const std::size_t at = ChunkAt(good, PatchChunkId);
    // Every edit below is placed relative to this offset. With 0, meaning no chunk, they would hit
    // the RIFF header and test something else, so the test stops here.
    ASSERT_GT(at, 0u);
    const std::uint32_t size = Le32(good, at + 4);
    // Rewrites the chunk's length field, low byte first as RIFF has it, and leaves the payload and
    // the RIFF size as they were.
    auto setSize = [&](Bytes& b, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            b[at + 4 + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    // Another version with a CRC that matches: what a later program writes.
    Bytes later = good;
    // The first byte of the payload is its version.
    later[at + 8] = 2;
    // The CRC covers the payload from the version byte up to its own last four bytes, hence size -
    // 4. Without a new one the file would fail on its CRC, and the version message could not be
    // told apart from ordinary damage.
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(0, later.data() + at + 8, size - 4));
    for (int k = 0; k < 4; ++k)
        later[at + 8 + size - 4 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* why;
    };
    // Offsets count from at + 8, the start of the payload. Byte 60 lies in the record, which fills
    // bytes 1 to 456, and byte 470 lies beyond it in the options. With the length two too large,
    // the file, which ends with the chunk, is 2 bytes short. With it two too small, all the bytes
    // are there but the last four counted are no longer the CRC. 0xFFFFFFF0 is the 4294967280 of
    // the message.
    const Case cases[] = {
        {"a byte of the record flipped", [&](Bytes& b) { b[at + 8 + 60] ^= 0x01; }, "its CRC does not match"},
        {"a byte of the options flipped", [&](Bytes& b) { b[at + 8 + 470] ^= 0x20; }, "its CRC does not match"},
        {"the CRC flipped", [&](Bytes& b) { b[at + 8 + size - 1] ^= 0x80; }, "its CRC does not match"},
        {"cut inside it", [&](Bytes& b) { b.resize(at + 8 + 100); }, "the file ends inside it, "},
        {"cut before its CRC", [&](Bytes& b) { b = Bytes(b.begin(), b.end() - 3); }, "the file ends inside it, "},
        {"a length past the end", [&](Bytes& b) { setSize(b, size + 2); }, "the file ends inside it, 2 bytes short"},
        {"a length too short", [&](Bytes& b) { setSize(b, size - 2); }, "its CRC does not match"},
        {"a length of nothing", [&](Bytes& b) { setSize(b, 0); }, "it holds 0 bytes, fewer than a patch has"},
        {"a huge length", [&](Bytes& b) { setSize(b, 0xFFFFFFF0u); }, "its length field says 4294967280 bytes"},
        {"another version", [&](Bytes& b) { b = later; }, "its version is 2, and this program reads version 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy each time, so that one case's damage does not carry over into the next.
        Bytes b = good;
        c.change(b);
        WriteBytes(path, b);
        try {
            ReadInstrumentSource(path);
            // Reached only if the damaged file was accepted, which would otherwise let the case
            // pass in silence.
            ADD_FAILURE() << "read";
        } catch (const PatchError& e) {
            EXPECT_TRUE(e.IsDamaged());
            // rfind with position 0 tests for a prefix. That lets a case leave out the tail of a
            // message, such as how many bytes are missing.
            EXPECT_EQ(std::string(e.what()).rfind(std::string("bell.wav's patch is damaged: ") + c.why, 0), 0u)
                << e.what();
        }
    }
}

TEST(SamplePatch, ASampleWithoutOneSaysSo)
{
    TempDir dir("patch");
    const InstrumentState s = WithTables(FreshInstrument());
    const std::string wav = (dir / "bare.wav").string();
    Write(wav, s, ExportFormat{});
    Bytes cut = ReadBytes(wav);
    // The whole file is 44146 bytes, a 44-byte header and 22051 samples of two bytes. Half of it
    // is kept, so 22073 bytes are missing, the number in the message below.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* message;
    };
    // The first case makes nothing, as bare.wav is already written, and sample.dat is copied from
    // it, so no case may change that file. The messages give the file's name without its
    // directory, and a reason in brackets where there is more to say than that the patch is
    // absent.
    const Case cases[] = {
        {"bare.wav", [](const std::string&) {}, "bare.wav holds no Tessaphon patch"},
        {"cut.wav", [&](const std::string& p) { WriteBytes(p, cut); },
         "cut.wav holds no Tessaphon patch (the file ends 22073 bytes before its RIFF header says)"},
        // A WAVE by its first bytes, whatever its name.
        {"sample.dat", [&](const std::string& p) { WriteBytes(p, ReadBytes(wav)); }, "sample.dat holds no Tessaphon patch"},
        {"bell.xi",
         [&](const std::string& p) { WriteSampleFile(p, HeldBy(SampleContainer::XI, {}), s.Instrument, s.WaveTable1, s.WaveTable2); },
         "bell.xi holds no Tessaphon patch (it is no WAVE, FLAC or Ogg file)"},
        {"iti.wav", [](const std::string& p) { tph::test::WriteText(p, "IMPI" + std::string(600, '\0')); },
         "iti.wav holds no Tessaphon patch (it is no WAVE, FLAC or Ogg file)"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        c.make(path);
        try {
            ReadInstrumentSource(path);
            ADD_FAILURE() << c.name << " read";
        } catch (const PatchError& e) {
            // PatchError serves both for a patch that is absent and for one that is broken.
            // IsDamaged tells them apart, and here it must be false even for the file that was
            // cut.
            EXPECT_FALSE(e.IsDamaged());
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // An instrument file goes on reading as one, by name or by its bytes,
    // and so does a file that begins as no sample does.
    const TInstrumentRec rec = RandomInstrument(3).Instrument;
    for (const char* name : {"x.tph", "x.TPH", "instrument", "named.wav"}) {
        SaveInstrument((dir / name).string(), rec);
        EXPECT_EQ(Image(ReadInstrumentSource((dir / name).string()).Instrument), Image(rec)) << name;
    }
    // Four bytes are too few to show that this is a WAVE, so it is read as an instrument record
    // and runs out. The message is therefore the one for a short record, not the one for a missing
    // patch.
    tph::test::WriteText((dir / "riff.wav").string(), "RIFF");
    EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource((dir / "riff.wav").string()); }), "Read beyond end of file");
    // A path that cannot be read keeps its own file error and is not reported as a sample without
    // a patch.
    EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource((dir / "none.wav").string()); }), "File not found");
    EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(dir.string()); }), "File access denied");
}

TEST(SamplePatch, FlacCarriesItInAnApplicationBlock)
{
    const TInstrumentRec rec = RandomInstrument(11).Instrument;
    const PatchBytes app = PatchApplicationData(PatchPayload(rec, ExportFormat{}));
    // Builds a FLAC metadata block: one byte with the type in the low seven bits and the "last
    // block" flag on top, then the length in three bytes, high byte first, then the data. For 34
    // bytes of data the length is 0, 0, 34.
    auto block = [](std::uint8_t type, bool last, const PatchBytes& data) {
        PatchBytes b(4 + data.size());
        b[0] = static_cast<std::uint8_t>(type | (last ? 0x80 : 0));
        for (int k = 0; k < 3; ++k)
            b[1 + k] = static_cast<std::uint8_t>(data.size() >> (16 - 8 * k));
        std::copy(data.begin(), data.end(), b.begin() + 4);
        return b;
    };
    // Puts the blocks after the "fLaC" marker and ends with filler where the audio would be. The
    // filler is no valid audio, so a successful read shows that finding the patch needs no
    // decoding.
    auto flac = [&](std::initializer_list<PatchBytes> blocks) {
        std::string f = "fLaC";
        for (const PatchBytes& b : blocks)
            f.append(b.begin(), b.end());
        f.append(64, '\xFF'); // frames
        return PatchBytes(f.begin(), f.end());
    };
    // Type 0 is STREAMINFO, 34 bytes long and first in the file. Type 2 is an application block,
    // whose first four bytes say whose it is, here "riff".
    const PatchBytes streamInfo(34, 0), other{'r', 'i', 'f', 'f', 1, 2, 3};
    TempDir dir("patch");
    const std::string path = (dir / "s.flac").string();
    // The foreign application block comes first, so the reader has to go by the id and carry on to
    // the next block, not stop at the first of type 2.
    WriteBytes(path, flac({block(0, false, streamInfo), block(2, false, other), block(2, true, app)}));
    EXPECT_EQ(Image(ReadInstrumentSource(path).Instrument), Image(rec));
    WriteBytes(path, flac({block(0, false, streamInfo), block(2, true, other)}));
    EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(path); }), "s.flac holds no Tessaphon patch");
    PatchBytes damaged = app;
    // Past the four bytes of the id this is byte 6 of the payload, inside the record. The id stays
    // whole, so the block is still taken for a patch and then fails its CRC.
    damaged[10] ^= 4;
    WriteBytes(path, flac({block(0, false, streamInfo), block(2, true, damaged)}));
    EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(path); }), "s.flac's patch is damaged: its CRC does not match");
}

TEST(SamplePatch, AnSfzsSampleFilesCarryItAsSingleSamplesDo)
{
    TempDir dir("patch");
    const TInstrumentRec rec = Preset("pad/glass-pad.tph");
    const InstrumentState s = WithTables(rec);
    for (const fixtures::SfzPatchCase& c : fixtures::SfzPatchCases) {
        SCOPED_TRACE(c.Name());
        const ExportFormat f = c.Format();
        EXPECT_EQ(ExportFormatProblem(f, 1000), "");
        // The walk below takes in every file under the directory, so samples left by the case
        // before, perhaps with the other answer on the patch, must go first.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        Write((dir / "pad.sfz").string(), s, f);
        int samples = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            // The .sfz is the text that refers to the samples, and only the samples are checked.
            if (!e.is_regular_file() || e.path().extension() == ".sfz")
                continue;
            ++samples;
            if (c.carries)
                EXPECT_EQ(Image(ReadInstrumentSource(e.path().string()).Instrument), Image(rec));
            else
                EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(e.path().string()); }),
                          e.path().filename().string() + " holds no Tessaphon patch");
        }
        // Without this, a case that wrote no samples would pass with nothing checked.
        EXPECT_GT(samples, 0);
    }
    ExportFormat sf2;
    sf2.Container = SampleContainer::Sf2;
    sf2.Patch = PatchMode::On;
    EXPECT_EQ(ExportFormatProblem(sf2, 1000), "--patch: sf2 files have no place for the patch");
}

TEST(SamplePatch, FlacAndOggWithoutOneOrWithADamagedOneAreRefused)
{
    TempDir dir("patch");
    const InstrumentState s = WithTables(Preset("bass/sub-bass.tph"));
    for (SampleContainer c : {SampleContainer::Flac, SampleContainer::Ogg}) {
        SCOPED_TRACE(ContainerName(c));
        const std::string ext = ContainerExtension(c);
        ExportFormat f;
        f.Container = c;
        // Off has to be explicit here, since Default makes both containers carry the patch.
        f.Patch = PatchMode::Off;
        Write((dir / ("bare" + ext)).string(), s, f);
        EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource((dir / ("bare" + ext)).string()); }),
                  "bare" + ext + " holds no Tessaphon patch");
        f.Patch = PatchMode::Default;
        const std::string path = (dir / ("s" + ext)).string();
        Write(path, s, f);
        Bytes b = ReadBytes(path);
        // A byte of the payload inside the file (in base64 in a comment).
        const PatchBytes payload = PatchPayload(s.Instrument, f);
        // The place to damage is found by searching for sixteen bytes from offset 100, so the test
        // need not parse either container. FLAC holds the payload as it is, while Ogg holds its
        // base64 text, so there the offset counts characters.
        const std::string name = c == SampleContainer::Flac ? std::string(payload.begin() + 100, payload.begin() + 116)
                                                            : Base64Encode(payload).substr(100, 16);
        const auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
        // The iterator is written through next, so a failed search must end the test here.
        ASSERT_NE(at, b.end());
        *at ^= 0x01;
        WriteBytes(path, b);
        // The two formats notice the same flipped bit in different places. FLAC has no checksum on
        // its metadata blocks, so the patch's own CRC finds it. Each Ogg page has a checksum,
        // which fails before the payload is looked at.
        EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(path); }),
                  "s" + ext + "'s patch is damaged: " +
                      (c == SampleContainer::Flac ? "its CRC does not match" : "the Ogg pages of its headers fail their check"));
    }
}

TEST(SamplePatch, ACutFileIsDamagedWhereTheCutFallsInsideThePatch)
{
    TempDir dir("patch");
    const InstrumentState s = WithTables(Preset("bass/sub-bass.tph"));
    for (SampleContainer c : {SampleContainer::Flac, SampleContainer::Ogg}) {
        SCOPED_TRACE(ContainerName(c));
        const std::string ext = ContainerExtension(c), path = (dir / ("s" + ext)).string();
        ExportFormat f;
        f.Container = c;
        // The payload as the file holds it: raw in FLAC, in base64 in Ogg,
        // whose comments share a page with the codebooks after them.
        const PatchBytes payload = PatchPayload(s.Instrument, f);
        const std::string base64 = Base64Encode(payload);
        // Cuts and missing bytes are counted in this stored form, so for Ogg they are characters
        // of base64 and not bytes of the payload.
        const Bytes held = c == SampleContainer::Flac ? Bytes(payload.begin(), payload.end())
                                                      : Bytes(base64.begin(), base64.end());
        Write(path, s, f);
        const Bytes whole = ReadBytes(path);
        const auto found = std::search(whole.begin(), whole.end(), held.begin(), held.end());
        ASSERT_NE(found, whole.end());
        const auto at = static_cast<std::size_t>(found - whole.begin());
        // The same export without the patch, written over the first file, whose bytes are already
        // held in memory.
        f.Patch = PatchMode::Off;
        Write(path, s, f);
        const Bytes bare = ReadBytes(path);
        // How far before the payload to cut: two bytes into the four of FLAC's id, or five
        // characters into the end of the Ogg comment's name. Part of the name is then missing too,
        // yet the reader must still call it a damaged patch.
        const std::size_t back = c == SampleContainer::Flac ? 2 : 5; // into "TPhX", "TESSAPHON_PATCH="
        auto first = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
        struct Case {
            const char* what;
            Bytes bytes;
            std::string error; // none: it opens as the instrument
        };
        // The shortage reported is what the stored patch still lacked at the cut: cutting 3 before
        // its end gives 3, and cutting before its start adds the lost part of the id or name.
        // Sixteen bytes past the end the patch is whole and must open, although the rest of the
        // file is gone. The last case cuts the bare file at the same place, where a short file
        // alone must not be called a damaged patch.
        const Case cases[] = {
            {"cut near its start", first(whole, at + 10),
             "s" + ext + "'s patch is damaged: the file ends inside it, " + std::to_string(held.size() - 10) + " bytes short"},
            {"cut near its end", first(whole, at + held.size() - 3),
             "s" + ext + "'s patch is damaged: the file ends inside it, 3 bytes short"},
            {"cut in the name or id before it", first(whole, at - back),
             "s" + ext + "'s patch is damaged: the file ends inside it, " + std::to_string(held.size() + back) +
                 " bytes short"},
            {"cut after it", first(whole, at + held.size() + 16), ""},
            {"without one, cut as far in", first(bare, at + 10),
             "s" + ext + " holds no Tessaphon patch" +
                 (c == SampleContainer::Ogg ? " (the file ends inside its Vorbis headers)" : "")},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            WriteBytes(path, k.bytes);
            if (k.error.empty())
                EXPECT_EQ(Image(ReadInstrumentSource(path).Instrument), Image(s.Instrument));
            else
                EXPECT_EQ(ErrorOf([&] { ReadInstrumentSource(path); }), k.error);
        }
    }
}

TEST(SamplePatch, AVorbisCommentCarriesItInBase64)
{
    const TInstrumentRec rec = RandomInstrument(5).Instrument;
    const PatchBytes payload = PatchPayload(rec, ExportFormat{});
    const std::string comment = PatchComment(payload);
    // The fixed offset 15 used next relies on this prefix.
    ASSERT_EQ(comment.rfind("TESSAPHON_PATCH=", 0), 0u);
    // The name before "=" is 15 characters long, so substr(15) keeps the "=" and the base64 as
    // they were. Vorbis comment names ignore case, so the lower-case form must be found as well.
    for (std::string c : {comment, "tessaphon_patch" + comment.substr(15)}) {
        const auto back = PatchOfComment(c);
        // Both results are dereferenced, so each is checked with an ASSERT first.
        ASSERT_TRUE(back);
        const PatchReading r = ReadPatchPayload(*back);
        ASSERT_TRUE(r.Patch) << r.Damage;
        EXPECT_EQ(Image(r.Patch->Instrument), Image(rec));
    }
    EXPECT_FALSE(PatchOfComment("LOOPSTART=100"));
    // The name has to match in full up to the "=". One that merely begins the same way is another
    // comment.
    EXPECT_FALSE(PatchOfComment("TESSAPHON_PATCHES=AAAA"));
    // The right name with a value that is no base64 still gives a result, an empty payload. The
    // file is then reported as having a damaged patch and not as having none.
    EXPECT_EQ(ReadPatchPayload(*PatchOfComment("TESSAPHON_PATCH=not base64!")).Damage,
              "it holds 0 bytes, fewer than a patch has");
}

TEST(SamplePatch, OptionsTextNamesEveryOption)
{
    ExportFormat f;
    // One key=value pair to a line, in a fixed order and each with its newline. Defaults are
    // written out too, so the text is complete without knowing them.
    EXPECT_EQ(PatchOptionsText(f),
              "container=wav\nrate=44100\nbits=16\ndither=off\nloop=off\ntune=fixed\ntrim=off\nnormalise=off\n");
    f.Container = SampleContainer::XI;
    f.Rate = 22050;
    f.Bits = 8;
    f.Dither = true;
    f.Loop = {LoopMode::Points, {5, 900}};
    // Note 69 comes out by name, as A-4, where the loop comes out as its two points, 5:900.
    f.Tune = {TuneMode::Note, 69};
    f.Trim = true;
    f.Normalise = -1.5;
    EXPECT_EQ(PatchOptionsText(f),
              "container=xi\nrate=22050\nbits=8\ndither=on\nloop=5:900\ntune=A-4\ntrim=on\nnormalise=-1.5\n");
    // XI files carry no patch, yet a payload can be built for one: the payload records the format
    // it is given and does not check that the container could hold it. The options must come back
    // as the same text.
    const PatchReading r = ReadPatchPayload(PatchPayload(FreshInstrument(), f));
    ASSERT_TRUE(r.Patch);
    EXPECT_EQ(r.Patch->Options, PatchOptionsText(f));
}

TEST(Base64, RoundTripsAndRefusesWhatIsNoBase64)
{
    // Three bytes make four characters, so the lengths 0 to 6 go through each remainder twice or
    // more: one byte left over ends in "==", two in "=", none without padding.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        const Bytes b(plain, plain + std::strlen(plain));
        EXPECT_EQ(Base64Encode(b), coded);
        EXPECT_EQ(Base64Decode(coded), b) << coded;
    }
    // Every byte value once, zero and those above 127 included, which the text vectors do not
    // reach. 256 is 85 threes and one over, so the result also ends in padding.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
    // In turn: a length that is no multiple of four, a single character that is too little for a
    // byte, a character after padding, one outside the alphabet, padding before the end, and a
    // space. Refusal is an empty optional, distinct from the empty but valid result that "" gives
    // above.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "Zg==Zg==", "Zm 9v"})
        EXPECT_FALSE(Base64Decode(bad)) << bad;
}
