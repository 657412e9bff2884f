/*
 * Writes small raw files of 16-bit samples and loads them through two entry points that treat
 * trouble differently. LoadCustomWave answers true or false and tolerates an empty file or a stray
 * last byte, while ReadCustomWave throws an InOutError with a reason for both. Tables are filled
 * with a sentinel beforehand, so a refused file can be shown to have changed nothing. A short file
 * is extended by repeating its last sample, and a long one is cut at 4410.
 */
#include "files/custom_wave.h"
#include "core/errors.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tph;

namespace {

class CustomWave : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::vector<std::int16_t>& samples, bool oddByte = false)
    {
        std::string path = (dir_ / name).string();
        test::Bytes bytes;
        for (std::int16_t s : samples) {
            // Low byte first, by way of the unsigned type so that the shift brings in no sign
            // bits: -5 becomes 0xFFFB and is written as FB FF.
            auto u = static_cast<std::uint16_t>(s);
            bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(u >> 8));
        }
        if (oddByte)
            bytes.push_back(0x7F);
        test::WriteBytes(path, bytes);
        return path;
    }

    // Neighbouring samples differ by 7, so a table shifted by one entry cannot match. The values
    // fit 16 bits for up to 6967 samples; the 5000 used here end at 18993.
    static std::vector<std::int16_t> Ramp(int n)
    {
        std::vector<std::int16_t> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = static_cast<std::int16_t>(i * 7 - 16000);
        return v;
    }

    static WaveTable Sentinel()
    {
        WaveTable t;
        // Outside the 16-bit range, so no file can produce it and an entry the loader skipped
        // stands out.
        t.fill(99999);
        return t;
    }

    test::TempDir dir_{"tph-cw"};
};

} // namespace

TEST_F(CustomWave, ShortFullAndLongFiles)
{
    // Lengths just under, at and over the 4410 samples that are used, some with half a sample at
    // the end, which must be ignored.
    struct Case {
        int samples;
        bool oddByte;
    } cases[] = {{1, false}, {100, false}, {100, true}, {4409, false}, {4410, false}, {4410, true}, {5000, false}};
    for (const Case& c : cases) {
        auto data = Ramp(c.samples);
        std::string path = Write("f.raw", data, c.oddByte);
        WaveTable t = Sentinel();
        ASSERT_TRUE(LoadCustomWave(t, path)) << c.samples;
        const int used = std::min(c.samples, 4410);
        // Past the last sample used, its value is held: with 100 samples, entries from 99 on all
        // equal data[99], which is -15307.
        for (int i = 0; i < WaveTableLength; ++i)
            ASSERT_EQ(t[i], data[std::min(i, used - 1)]) << c.samples << " i=" << i;
    }
}

TEST_F(CustomWave, KeepsTheFullSixteenBitRange)
{
    std::string path = Write("x.raw", {-32768, 32767, -1, 0, 1});
    WaveTable t = Sentinel();
    ASSERT_TRUE(LoadCustomWave(t, path));
    EXPECT_EQ(t[0], -32768);
    EXPECT_EQ(t[1], 32767);
    EXPECT_EQ(t[2], -1);
    EXPECT_EQ(t[4], 1);
    EXPECT_EQ(t[4409], 1);
}

// Having nothing to load counts as success here, with the table kept as it was; ReadCustomWave
// refuses the same two files.
TEST_F(CustomWave, NoWholeSampleLeavesTheTable)
{
    WaveTable t = Sentinel();
    EXPECT_TRUE(LoadCustomWave(t, Write("empty.raw", {})));
    EXPECT_TRUE(LoadCustomWave(t, Write("one-byte.raw", {}, true)));
    EXPECT_TRUE(t == Sentinel());
}

TEST_F(CustomWave, RefusesWhatItCannotReadAsAFile)
{
    std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The devices open without trouble, so success at opening is not enough: /dev/zero never ends,
    // and /dev/null would pass for an empty file, which is accepted.
    const std::string names[] = {"", (dir_ / "missing.raw").string(), dir_.string(), fifo, "/dev/zero",
                                 "/dev/null"};
    for (const std::string& name : names) {
        WaveTable t = Sentinel();
        EXPECT_FALSE(LoadCustomWave(t, name)) << name;
        EXPECT_TRUE(t == Sentinel()) << name;
    }
}

TEST_F(CustomWave, ReadsAReadOnlyFile)
{
    std::string path = Write("ro.raw", {5, 6});
    // Without write permission, an open for both reading and writing would fail.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    if (::geteuid() == 0)
        GTEST_SKIP() << "root can write any file; the read-only open is not observable";
    WaveTable t = Sentinel();
    EXPECT_TRUE(LoadCustomWave(t, path));
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(t[4409], 6);
}

// A file the user has just chosen must be 16-bit data: every refusal says
// why, and the table stays as it was.
TEST_F(CustomWave, AChosenFileThatCannotBeReadSaysWhy)
{
    std::string fifo = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = Write("locked.raw", {1, 2});
    ASSERT_EQ(::chmod(locked.c_str(), 0000), 0);
    struct Case {
        std::string name;
        const char* text;
        const char* reason;
    };
    // The text gives the broad class of error and the reason tells apart cases that share it, such
    // as a folder and a pipe.
    std::vector<Case> cases = {
        {"", "File not found", "No file name"},
        {(dir_ / "missing.raw").string(), "File not found", "No such file or directory"},
        {(dir_ / "missing" / "a.raw").string(), "File not found", "No such file or directory"},
        {dir_.string(), "File access denied", "It is a folder"},
        {fifo, "File access denied", "It is not a regular file (a device or a pipe)"},
        {"/dev/zero", "File access denied", "It is not a regular file (a device or a pipe)"},
        {Write("empty.raw", {}), "Read beyond end of file", "The file holds no whole 16-bit sample"},
        {Write("one-byte.raw", {}, true), "Read beyond end of file", "The file holds no whole 16-bit sample"},
        {Write("odd.raw", {1, 2, 3}, true), "Read beyond end of file",
         "The file's length is odd: 16-bit samples take two bytes each"},
    };
    // Root passes the permission check, so for it this file would be read and the case would fail.
    if (::geteuid() != 0)
        cases.push_back({locked, "File access denied", "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveTable t = Sentinel();
        try {
            ReadCustomWave(t, c.name);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "read";
        } catch (const InOutError& e) {
            EXPECT_STREQ(e.what(), c.text);
            EXPECT_EQ(e.reason(), c.reason);
        }
        // Holds for odd.raw too, although it has three whole samples: the length must be judged
        // before the table is touched.
        EXPECT_TRUE(t == Sentinel());
    }

    WaveTable t = Sentinel();
    ReadCustomWave(t, Write("good.raw", {-5, 8}));
    EXPECT_EQ(t[0], -5);
    EXPECT_EQ(t[4409], 8);
}
