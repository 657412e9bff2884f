/*
 * Checks saving and loading a wave table as a TWF file, its raw 16-bit export, and the building of
 * an oscillator's custom wave from either kind of file. The tests share one known table, Shape(),
 * and its saved bytes, GoodImage(). Loads go into a table filled by Sentinel(), so an entry left
 * unwritten by a good load, or touched by a failed one, shows up. Refused input has to give an
 * exact message and leave table and caption as they were. Every test works in a folder of its own.
 */
#include "files/twf_file.h"

#include "files/custom_wave.h"
#include "core/errors.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "dsp/real48.h"
#include "test_files.h"
#include "dsp/wave_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tph;

namespace {

using test::Bytes;

class TWFFile : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Entries no 16-bit file can give, the 32-bit extremes among them.
    static WaveTable Shape()
    {
        WaveTable t;
        // The slope changes the low bytes from entry to entry and i % 3 moves neighbours about
        // 65536 apart, so lost upper bytes show: entry 2206 is 97 + 65536 = 65633.
        for (int i = 0; i < WaveTableLength; ++i)
            t[i] = (i - 2205) * 97 + (i % 3) * 65536;
        t[0] = std::numeric_limits<std::int32_t>::min();
        t[1] = std::numeric_limits<std::int32_t>::max();
        t[2] = -1;
        t[4409] = 46330;
        return t;
    }

    // The value lies outside 16 bits and is no entry of Shape(), so neither a raw load nor a load
    // of Shape() can produce it.
    static WaveTable Sentinel()
    {
        WaveTable t;
        t.fill(-777777);
        return t;
    }

    // A whole, good file image of Shape() with the caption "Shaped".
    Bytes GoodImage()
    {
        // good.TWF stays behind in the test's folder, which matters to a test that counts the
        // files there.
        const std::string p = Path("good.TWF");
        SaveTWFWave(p, Shape(), "Shaped");
        return test::ReadBytes(p);
    }

    test::TempDir dir_{"tph-twf"};
};

// The top byte is made unsigned before its shift, because 0x80 << 24 does not fit an int. Indexing
// is unchecked, so the caller has to be sure of the size first.
std::int32_t Le32At(const Bytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace

TEST_F(TWFFile, ByteLayoutIsFixed)
{
    const Bytes b = GoodImage();
    // The header takes 8 bytes of signature, 2 of version, 2 of caption length and 64 of caption,
    // 76 in all; 4410 entries of 4 bytes follow, and 76 + 17640 = 17716. A wrong size stops the
    // test here, since the checks below index up to the last byte.
    ASSERT_EQ(b.size(), 17716u);
    EXPECT_EQ(std::memcmp(b.data(), "TPHWAVE\x1A", 8), 0);
    EXPECT_EQ(b[8], 1);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(b[10], 6);
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 18), "Shaped");
    // The caption field runs from 12 to 75 whatever the caption's length, and the part not used is
    // zero.
    EXPECT_TRUE(std::all_of(b.begin() + 18, b.begin() + 76, [](unsigned char c) { return c == 0; }));
    const WaveTable t = Shape();
    for (int i = 0; i < WaveTableLength; ++i)
        ASSERT_EQ(Le32At(b, 76 + 4 * static_cast<std::size_t>(i)), t[i]) << i;
    EXPECT_EQ(b[76], 0x00);
    EXPECT_EQ(b[79], 0x80); // INT32_MIN, low byte first
}

TEST_F(TWFFile, RoundTripKeepsEveryEntryAndTheCaption)
{
    // 64 characters fill the caption field. The last case saves 72 and gets the first 64 back,
    // without an error.
    const std::string caption64(64, 'c');
    struct Case {
        std::string caption, expected;
    } cases[] = {
        {"Bell \xE9t\xE9", "Bell \xE9t\xE9"}, // Latin-1 bytes kept as they are
        {"", ""},
        {caption64, caption64},
        {caption64 + "overflow", caption64},
    };
    for (const Case& c : cases) {
        const std::string p = Path("w.TWF");
        SaveTWFWave(p, Shape(), c.caption);
        EXPECT_EQ(std::filesystem::file_size(p), TWFFileSize);
        // Both outputs start with other contents, so a load that left either alone would fail; the
        // empty caption has to replace "old" too.
        WaveTable t = Sentinel();
        std::string caption = "old";
        LoadTWFWave(p, caption, t);
        EXPECT_TRUE(t == Shape()) << c.caption;
        EXPECT_EQ(caption, c.expected);
    }
}

TEST_F(TWFFile, RefusesForeignDamagedAndUnreadableFilesLeavingTableAndCaption)
{
    const Bytes good = GoodImage();
    auto with = [&](const std::function<void(Bytes&)>& change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // 8820 bytes are 4410 values of 16 bits, a full raw waveform without a header.
    Bytes raw(8820);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(i * 31);
    // The signature decides first: without it a file is foreign, whatever its size. With it, a
    // wrong size or a caption length above 64 means damage. Version 256 is stored as the bytes 0
    // and 1, so it is reported correctly only if the high byte is read as well.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    } cases[] = {
        {"empty file", {}, TWFForeignText},
        {"16-bit raw waveform", raw, TWFForeignText},
        {"WAVE file", with([](Bytes& b) { std::memcpy(b.data(), "RIFF\x24\x00\x00\x00", 8); }), TWFForeignText},
        {"signature in lower case", with([](Bytes& b) { b[0] = 't'; }), TWFForeignText},
        {"signature alone", Bytes(good.begin(), good.begin() + 8), TWFDamagedText},
        {"header alone", Bytes(good.begin(), good.begin() + 76), TWFDamagedText},
        {"one byte short", Bytes(good.begin(), good.end() - 1), TWFDamagedText},
        {"one byte over", with([](Bytes& b) { b.push_back(0); }), TWFDamagedText},
        {"caption length 65", with([](Bytes& b) { b[10] = 65; }), TWFDamagedText},
        {"version 2", with([](Bytes& b) { b[8] = 2; }), "Unsupported Tessaphon waveform file version 2"},
        {"version 256", with([](Bytes& b) { b[8] = 0; b[9] = 1; }), "Unsupported Tessaphon waveform file version 256"},
        // The version is looked at before the size: another version may
        // well have another size.
        {"version 2, other size", with([](Bytes& b) { b[8] = 2; b.resize(100); }),
         "Unsupported Tessaphon waveform file version 2"},
    };
    for (const Case& c : cases) {
        const std::string p = Path("bad.TWF");
        test::WriteBytes(p, c.bytes);
        WaveTable t = Sentinel();
        std::string caption = "kept";
        // Only the waveform error is expected here; an exception of another type leaves the loop
        // and fails the test.
        try {
            LoadTWFWave(p, caption, t);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const WaveFileError& e) {
            EXPECT_EQ(e.what(), c.text) << c.what;
        }
        EXPECT_TRUE(t == Sentinel()) << c.what;
        EXPECT_EQ(caption, "kept") << c.what;
    }

    // Files that cannot be read at all give the run-time library's texts.
    std::filesystem::create_directories(Path("folder.TWF"));
    // Nothing opens the other end of this pipe, so an ordinary blocking open for reading would
    // wait forever.
    ASSERT_EQ(::mkfifo(Path("pipe.TWF").c_str(), 0600), 0);
    struct Unreadable {
        std::string path, text;
    } unreadable[] = {
        {Path("missing.TWF"), "File not found"},
        {"", "File not found"},
        {Path("folder.TWF"), "File access denied"},
        {Path("pipe.TWF"), TWFForeignText}, // must neither hang nor be read
    };
    for (const Unreadable& u : unreadable) {
        WaveTable t = Sentinel();
        std::string caption = "kept";
        try {
            LoadTWFWave(u.path, caption, t);
            ADD_FAILURE() << u.path << ": loaded";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.what(), u.text) << u.path;
        }
        EXPECT_TRUE(t == Sentinel()) << u.path;
        EXPECT_EQ(caption, "kept");
    }
}

TEST_F(TWFFile, RawExportClampsAndLoadsBackAsCustomWaveform)
{
    WaveTable circular;
    FillCircular(circular, ToReal48(2.0L));
    // The table has to pass both 16-bit limits, or the clamping checked below would not be
    // exercised by it.
    ASSERT_GT(*std::max_element(circular.begin(), circular.end()), 32767);
    ASSERT_LT(*std::min_element(circular.begin(), circular.end()), -32768);

    WaveTable extremes = Shape();
    // Both sides of each limit: 32767 and -32768 pass unchanged, while 32768 and -32769 each move
    // by one.
    extremes[3] = 32767;
    extremes[4] = 32768;
    extremes[5] = -32768;
    extremes[6] = -32769;

    for (const WaveTable& source : {circular, extremes}) {
        const std::string p = Path("w.RAW");
        SaveRawWave(p, source);
        ASSERT_EQ(std::filesystem::file_size(p), 8820u);
        WaveTable back = Sentinel();
        ASSERT_TRUE(LoadCustomWave(back, p));
        for (int i = 0; i < WaveTableLength; ++i)
            ASSERT_EQ(back[i], std::clamp(source[i], -32768, 32767)) << i;
    }
    // Both tables were saved under the same path, extremes last, so the file now holds that one.
    // Entry n sits at byte 2n: entry 6 is at 12 and 13.
    const Bytes b = test::ReadBytes(Path("w.RAW"));
    EXPECT_EQ(b[6], 0xFF); // extremes[3] = 32767, low byte first
    EXPECT_EQ(b[7], 0x7F);
    EXPECT_EQ(b[8], 0xFF); // 32768 clamped
    EXPECT_EQ(b[9], 0x7F);
    EXPECT_EQ(b[12], 0x00); // -32769 clamped to -32768
    EXPECT_EQ(b[13], 0x80);
}

TEST_F(TWFFile, FailedSavesLeaveTheExistingFileWhole)
{
    const std::string twf = Path("keep.TWF");
    const std::string raw = Path("keep.RAW");
    test::WriteBytes(twf, GoodImage());
    test::WriteBytes(raw, Bytes(8820, 0x5A));
    const Bytes twfBefore = test::ReadBytes(twf);
    const Bytes rawBefore = test::ReadBytes(raw);
    // GoodImage() left this file; without its removal the count of files at the end would be
    // three, not two.
    std::filesystem::remove(Path("good.TWF"));

    // A file-size limit below the file's size makes the write fail as a full
    // disk does, after the file has been opened.
    std::string twfError, rawError;
    {
        // The limit ends with this block, before the files are compared. 4096 is below the 17716
        // bytes of a TWF file and 1000 below the 8820 of a raw one; with a larger limit the saves
        // would succeed and the error texts stay empty.
        test::FileSizeLimit limit;
        ASSERT_TRUE(limit.Set(4096));
        try {
            // The new contents differ from what the file holds, so even a partly replaced file
            // would be noticed.
            SaveTWFWave(twf, Sentinel(), "new");
        } catch (const InOutError& e) {
            twfError = e.what();
        }
        limit.Set(1000);
        try {
            SaveRawWave(raw, Sentinel());
        } catch (const InOutError& e) {
            rawError = e.what();
        }
    }

    EXPECT_EQ(twfError, "Disk full");
    EXPECT_EQ(rawError, "Disk full");
    EXPECT_EQ(test::ReadBytes(twf), twfBefore);
    EXPECT_EQ(test::ReadBytes(raw), rawBefore);
    // No half-written file is left behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);

    // A name that cannot be a file is refused before anything is written.
    EXPECT_THROW(SaveTWFWave(dir_.string(), Shape(), "x"), InOutError);
    EXPECT_THROW(SaveRawWave(Path("no/such/folder/w.RAW"), Shape()), InOutError);
}

TEST_F(TWFFile, CustomBuildReadsTWFOnlyForTWFNamesWithTheSignature)
{
    const Bytes good = GoodImage();
    Bytes raw(8820);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(i * 13 + 5);

    // Reference tables: what the raw reader makes of each image. The good one is read here with
    // its header taken as sample values, which is what a build must give when the name does not
    // ask for TWF.
    WaveTable fromGoodAsRaw = Sentinel();
    test::WriteBytes(Path("probe"), good);
    ASSERT_TRUE(LoadCustomWave(fromGoodAsRaw, Path("probe")));
    WaveTable fromRaw = Sentinel();
    test::WriteBytes(Path("probe"), raw);
    ASSERT_TRUE(LoadCustomWave(fromRaw, Path("probe")));

    enum Expect { AsTWF, AsRaw, Unchanged };
    // The temporary folder carries this test's name, so every path here contains the letters TWF.
    // The cases expecting raw data from the good image therefore also show that those letters
    // alone, without the dot, are not enough.
    struct Case {
        const char* name;
        Bytes bytes;
        Expect expect;
    } cases[] = {
        {"w.TWF", good, AsTWF},
        {"Old.TWF/w.raw", good, AsTWF},     // the folder's name counts too
        {"w.twf", good, AsRaw},             // the test is case-sensitive
        {"w.RAW", good, AsRaw},
        {"w.TWF", raw, AsRaw},              // no signature: headerless data
        {"Old.TWF/w.raw", raw, AsRaw},
        {"w.TWF", Bytes(good.begin(), good.end() - 4), Unchanged}, // damaged
        {"missing.TWF", {}, Unchanged},
    };
    for (const Case& c : cases) {
        const std::string p = Path(c.name);
        // The missing file is never written, and each other file is removed after its case, so no
        // case can read the bytes of an earlier one.
        if (std::string(c.name) != "missing.TWF")
            test::WriteBytes(p, c.bytes);
        TInstrumentRec rec = FreshInstrument();
        rec.Osc2CustomFile.assign(p);
        WaveTable t = Sentinel();
        const BuildResult r = BuildWaveTable(rec, 2, wkCustom, t);
        switch (c.expect) {
        case AsTWF:
            EXPECT_EQ(r, BuildResult::Built) << c.name;
            EXPECT_TRUE(t == Shape()) << c.name;
            break;
        case AsRaw:
            EXPECT_EQ(r, BuildResult::Built) << c.name;
            EXPECT_TRUE(t == (c.bytes == good ? fromGoodAsRaw : fromRaw)) << c.name;
            break;
        // A file recognised by name and signature but cut short is refused; it does not fall back
        // to being read as raw data.
        case Unchanged:
            EXPECT_EQ(r, BuildResult::CustomUnreadable) << c.name;
            EXPECT_TRUE(t == Sentinel()) << c.name;
            break;
        }
        std::filesystem::remove(p);
    }
}
