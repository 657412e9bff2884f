/*
 * Runs the WAVE, raw and XI writers on real files and checks their bytes, their size limits and
 * what is left on disk after a failure. The fixture gives each test an empty folder and one sine
 * table, passed as both wave tables. Expected sample data comes from RenderSample through a
 * collecting sink, so the writers are checked against the renderer and not against stored audio.
 * Headers are compared with literal bytes. Counting the folder's entries shows whether a writer
 * left a temporary file behind.
 */
#include "core/errors.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "render/renderer.h"
#include "formats/sample_writers.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

using tph::test::Bytes;
using tph::test::Le16;
using tph::test::Le32;

// The terminating zero is left out, so tests that expect zero bytes after a text append them
// themselves.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// There is no bounds check: at + n must not exceed b.size(). That is why a file's size is asserted
// before it is sliced.
Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

class SampleFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep tests that run at the same time in separate folders,
        // which the entry counts depend on.
        dir_ = fs::temp_directory_path() / ("tph-samples-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        FillSine(sine_);
    }
    // Also runs after a failed assertion in the test body, so the folder does not outlive the
    // test.
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // A file that cannot be opened reads as empty. On a FIFO the open waits for a writer, and
    // reading goes on until the writing end is closed.
    static Bytes Read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), {});
    }
    // The values RenderSample gives, as little-endian bytes.
    Bytes Rendered(const TInstrumentRec& r, bool delta)
    {
        // Appends each piece in the order it arrives, so the result does not depend on how the
        // renderer splits its output. The length n counts bytes, not 16-bit values.
        struct Collect final : SampleSink {
            Bytes b;
            void Write(const void* d, std::size_t n) override
            {
                auto p = static_cast<const std::uint8_t*>(d);
                b.insert(b.end(), p, p + n);
            }
        } sink;
        RenderSample(r, sine_, sine_, delta, sink);
        return sink.b;
    }
    // A character device of the test's own, like /dev/null (1, 3) or
    // /dev/full (1, 7); empty when this user may not make one.
    std::string Device(const char* name, unsigned major, unsigned minor) const
    {
        const std::string path = Path(name);
        // Making a device node normally needs privileges, so callers skip their device check when
        // the returned path is empty.
        return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) == 0 ? path : std::string();
    }
    // Counts folders, FIFOs and devices as well as regular files, without descending into
    // subfolders.
    std::size_t FilesInDir() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
    WaveTable sine_;
};

} // namespace

TEST_F(SampleFiles, HalfASecondGivesTheKnownSizes)
{
    const TInstrumentRec r = FreshInstrument();
    WriteWaveFile(Path("a.wav"), r, sine_, sine_);
    WriteRawFile(Path("a.raw"), r, sine_, sine_);
    WriteXIFile(Path("a.xi"), r, sine_, sine_);
    Bytes wav = Read(Path("a.wav")), raw = Read(Path("a.raw")), xi = Read(Path("a.xi"));
    // Half a second at 44100 Hz is 22050 values plus one, 22051 in all, or 44102 bytes. The WAVE
    // file adds a 44-byte header, and its size field at 4 holds 36 + 44102 = 44138. The XI file
    // adds 338 bytes, giving 44440.
    ASSERT_EQ(wav.size(), 44146u);
    EXPECT_EQ(Le32(wav, 4), 44138u);
    EXPECT_EQ(Le32(wav, 40), 44102u);
    EXPECT_EQ(raw.size(), 44102u);
    ASSERT_EQ(xi.size(), 44440u);
    EXPECT_EQ(Le32(xi, 298), 44102u);
    // The data behind the headers: as rendered, delta-coded in the XI file.
    const Bytes plain = Rendered(r, false);
    EXPECT_EQ(Slice(wav, 44, 44102), plain);
    EXPECT_EQ(raw, plain);
    EXPECT_EQ(Slice(xi, 338, 44102), Rendered(r, true));
    EXPECT_EQ(FilesInDir(), 3u); // no temporary files left behind
}

TEST_F(SampleFiles, WaveHeaderByteForByte)
{
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(0.05L); // 2206 values, 4412 bytes
    Bytes expect = Text("RIFF");
    for (std::uint8_t b : {0x60, 0x11, 0x00, 0x00}) expect.push_back(b); // 36 + 4412
    for (const char* s : {"WAVE", "fmt "}) {
        Bytes t = Text(s);
        expect.insert(expect.end(), t.begin(), t.end());
    }
    for (std::uint8_t b : {16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0})
        expect.push_back(b);
    Bytes data = Text("data");
    expect.insert(expect.end(), data.begin(), data.end());
    // The data size 4412 is 0x113C, stored low byte first; the earlier size field is 36 more,
    // 0x1160.
    for (std::uint8_t b : {0x3C, 0x11, 0x00, 0x00}) expect.push_back(b);
    const WaveHeader h = BuildWaveHeader(r);
    // Comparing the whole header also catches a missing or extra byte, which checks of single
    // fields could miss.
    EXPECT_EQ(Bytes(h.begin(), h.end()), expect);
}

TEST_F(SampleFiles, XIHeaderByteForByte)
{
    const TInstrumentRec r = FreshInstrument();
    const XIHeader header = BuildXIHeader(r);
    // The ranges checked below adjoin one another from byte 0 to byte 337, so a change anywhere in
    // the header shows up in one of them.
    const Bytes h(header.begin(), header.end());
    EXPECT_EQ(Slice(h, 0, 21), Text("Extended Instrument: "));
    EXPECT_EQ(Slice(h, 21, 22), Text("Tessaphon Instrument  "));
    EXPECT_EQ(h[43], 0x1A);
    EXPECT_EQ(Slice(h, 44, 20), Text("Tessaphon 0.93beta  "));
    EXPECT_EQ(Le16(h, 64), 0x0102);
    EXPECT_EQ(Slice(h, 66, 96), Bytes(96, 0));
    const std::uint16_t volume[24] = {0, 64, 49, 0, 80, 0, 80, 0, 80, 0, 80, 0,
                                      80, 0, 80, 0, 80, 0, 90, 0, 100, 0, 110, 0};
    const std::uint16_t panning[24] = {0, 32, 10, 40, 30, 24, 50, 32, 60, 32, 70, 32,
                                       80, 32, 90, 32, 100, 32, 110, 32, 120, 32, 130, 32};
    // Each table is 24 little-endian 16-bit words, 48 bytes: volume fills 162 to 209 and panning
    // 210 to 257, right up to the flags at 258.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(Le16(h, 162 + 2 * i), volume[i]) << i;
        EXPECT_EQ(Le16(h, 210 + 2 * i), panning[i]) << i;
    }
    const Bytes flags{2, 6, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(Slice(h, 258, 14), flags);
    EXPECT_EQ(Le16(h, 272), 128);
    EXPECT_EQ(Slice(h, 274, 22), Bytes(22, 0));
    EXPECT_EQ(Le16(h, 296), 1);
    EXPECT_EQ(Le32(h, 298), 44102u);
    EXPECT_EQ(Le32(h, 302), 0u);
    EXPECT_EQ(Le32(h, 306), 0u);
    const Bytes sample{64, 0xE4, 0x10, 0x80, 0x11, 0x16};
    EXPECT_EQ(Slice(h, 310, 6), sample);
    // The text is exactly 20 characters with its trailing space; the two zeros complete the
    // 22-byte field.
    Bytes name = Text("Default Sample Name ");
    name.push_back(0);
    name.push_back(0);
    EXPECT_EQ(Slice(h, 316, 22), name);
}

TEST_F(SampleFiles, XISampleNameIsTheFirstTwentyCharactersOfTheName)
{
    TInstrumentRec r = FreshInstrument();
    r.InstrName.assign("");
    XIHeader h = BuildXIHeader(r);
    // An empty name gives an all-zero field, not the default text and not spaces.
    EXPECT_EQ(Bytes(h.begin() + 316, h.end()), Bytes(22, 0));
    r.InstrName.assign("Bell"); // the old text's bytes stay behind the length
    h = BuildXIHeader(r);
    Bytes expect = Text("Bell");
    // Four characters and 18 zeros: whatever the string still stores beyond its length must not
    // reach the file.
    expect.resize(22, 0);
    EXPECT_EQ(Bytes(h.begin() + 316, h.end()), expect);
    r.InstrName.assign(std::string(40, 'x'));
    h = BuildXIHeader(r);
    // Of the 40 characters 20 are kept, and the last two bytes of the field stay zero even for a
    // name that is too long.
    expect = Bytes(20, 'x');
    expect.resize(22, 0);
    EXPECT_EQ(Bytes(h.begin() + 316, h.end()), expect);
}

TEST_F(SampleFiles, AFailedRenderingLeavesNoFileAndKeepsTheOldOne)
{
    TInstrumentRec bad = FreshInstrument();
    // Dividing by a zero DivFact makes the rendering throw FloatError, which lets the test stop a
    // save partway.
    bad.DivFact = ToReal48(0);
    using Writer = void (*)(const std::string&, const TInstrumentRec&, const WaveTable&, const WaveTable&);
    // The three writers share one signature, so the same checks run on each.
    for (Writer w : {Writer(WriteWaveFile), Writer(WriteRawFile), Writer(WriteXIFile)}) {
        const std::string fresh = Path("new.out"), old = Path("old.out");
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // a writer touches the path.
        std::ofstream(old) << "keep me";
        EXPECT_THROW(w(fresh, bad, sine_, sine_), FloatError);
        EXPECT_THROW(w(old, bad, sine_, sine_), FloatError);
        EXPECT_FALSE(fs::exists(fresh));
        EXPECT_EQ(Read(old), Text("keep me"));
        // The one entry is the old file, so neither failed save left a temporary behind.
        EXPECT_EQ(FilesInDir(), 1u);
        // A length that cannot be counted fails before anything is created.
        TInstrumentRec huge = FreshInstrument();
        huge.SampleLength = ToReal48(1e30L);
        EXPECT_THROW(w(fresh, huge, sine_, sine_), FloatError);
        EXPECT_FALSE(fs::exists(fresh));
        fs::remove(old);
    }
}

TEST_F(SampleFiles, SamplesTooLongForTheSizeFieldsAreRefused)
{
    auto withCount = [](std::int64_t count) {
        TInstrumentRec r = FreshInstrument();
        // Inverts the count rule, length x 44100 plus one, to find the length that gives the
        // wanted count.
        r.SampleLength = ToReal48((count - 1) / 44100.0L);
        // Confirms that rounding the length to Real48 did not shift the count, since the limits
        // below are exact to one value. The unsigned cast matters for 2147483648, which is one
        // past the signed 32-bit range.
        EXPECT_EQ(static_cast<std::uint32_t>(RenderedSampleCount(r)), static_cast<std::uint64_t>(count));
        return r;
    };
    // The largest WAVE sample: 36 + D is 2^32 - 2.
    WaveHeader wav = BuildWaveHeader(withCount(2147483629));
    Bytes w(wav.begin(), wav.end());
    EXPECT_EQ(Le32(w, 4), 4294967294u);
    // 2147483629 values take 4294967258 bytes, and 36 more make 4294967294.
    EXPECT_EQ(Le32(w, 40), 4294967258u);
    XIHeader xi = BuildXIHeader(withCount(2147483647));
    // XI stores only the data size, without the extra 36, so it allows 18 more values than WAVE: 2
    // x 2147483647 = 4294967294.
    EXPECT_EQ(Le32(Bytes(xi.begin(), xi.end()), 298), 4294967294u);
    // One more value and a size would wrap around.
    try {
        // Here 36 + 2 x 2147483630 is exactly 2^32, which a 32-bit field would store as 0.
        BuildWaveHeader(withCount(2147483630));
        // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW
        // because the message is checked too.
        ADD_FAILURE();
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "Disk full");
    }
    try {
        // Twice 2147483648 is again exactly 2^32.
        BuildXIHeader(withCount(2147483648));
        ADD_FAILURE();
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "Disk full");
    }
    // The writers refuse before anything is created or rendered.
    EXPECT_THROW(WriteWaveFile(Path("long.wav"), withCount(2147483630), sine_, sine_), InOutError);
    EXPECT_THROW(WriteXIFile(Path("long.xi"), withCount(2147483648), sine_, sine_), InOutError);
    EXPECT_EQ(FilesInDir(), 0u);
}

TEST_F(SampleFiles, UnwritablePlacesRaiseInputOutputErrors)
{
    const TInstrumentRec r = FreshInstrument();
    try {
        WriteWaveFile(Path("no/such/dir/a.wav"), r, sine_, sine_);
        ADD_FAILURE();
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
    // Writes to this device fail as if the disk were full, so the error path is reached without
    // filling a real one.
    if (const std::string full = Device("full", 1, 7); !full.empty()) {
        try {
            WriteRawFile(full, r, sine_, sine_);
            ADD_FAILURE();
        } catch (const InOutError& e) {
            EXPECT_STREQ(e.what(), "Disk full");
        }
    }
}

TEST_F(SampleFiles, OverwritesAnExistingFile)
{
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(0.05L);
    // The old content is far longer than the 4412 bytes that replace it, so any part of it left at
    // the end would make the comparison fail.
    std::ofstream(Path("s.raw")) << std::string(100000, 'z');
    WriteRawFile(Path("s.raw"), r, sine_, sine_);
    EXPECT_EQ(Read(Path("s.raw")), Rendered(r, false));
}

// Writing onto what is no regular file: a FIFO is written only when
// something reads it, otherwise the save fails at once with nothing written;
// a device is written in place; a folder is refused.
TEST_F(SampleFiles, PipesDevicesAndFoldersNeverHangAndNeverGetReplaced)
{
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(0.05L);
    const std::string fifo = Path("out.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(Path("folder"));

    // Opening a FIFO for writing normally waits until a reader appears. The time limit shows that
    // the writer gives up instead of waiting.
    const auto start = std::chrono::steady_clock::now();
    try {
        WriteWaveFile(fifo, r, sine_, sine_);
        ADD_FAILURE() << "a FIFO without a reader was written";
    } catch (const InOutError& e) {
        EXPECT_EQ(e.what(), "Nothing is reading from the pipe \"" + fifo + "\"");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(fs::is_fifo(fifo));
    // The two entries are the FIFO and the folder.
    EXPECT_EQ(FilesInDir(), 2u); // no temporary left beside it

    Bytes received;
    // The reader needs its own thread because its open waits for the writer, and it finishes only
    // when the writer closes the pipe.
    std::thread reader([&] { received = Read(fifo); });
    bool written = false;
    // Until the reader has opened the FIFO, each save fails with nothing written, so it can be
    // repeated without sending any bytes twice. The pauses add up to about one second at most.
    for (int i = 0; i < 500 && !written; ++i) { // until the reader has opened
        try {
            WriteRawFile(fifo, r, sine_, sine_);
            written = true;
        } catch (const InOutError&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // The join must come before received is read, because the other thread fills it.
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(received, Rendered(r, false));
    // Still a FIFO after a successful save, so the data went through it and no regular file was
    // moved over its name.
    EXPECT_TRUE(fs::is_fifo(fifo));

    if (const std::string null = Device("null", 1, 3); !null.empty()) {
        WriteXIFile(null, r, sine_, sine_);
        EXPECT_TRUE(fs::is_character_file(null));
        // Removed so that the final count is 2 whether or not the device could be made.
        fs::remove(null);
    }
    try {
        WriteWaveFile(Path("folder"), r, sine_, sine_);
        ADD_FAILURE() << "a folder was written";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    EXPECT_EQ(FilesInDir(), 2u);
}
