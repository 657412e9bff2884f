/*
 * Tests the 456-byte instrument record and its loading and saving, byte for byte.
 * ExpectedFreshImage spells out the default record by hand, and the tests compare it with Image of
 * a record or with the bytes of a file, so a moved field or a changed default shows up. The file
 * tests share a fixture with a temporary folder and cover round trips, refused paths, failed saves
 * and permissions. Failures arrive as InOutError with fixed texts, and a failed load or save must
 * leave the record or the old file unchanged.
 */
#include "core/errors.h"
#include "core/instrument.h"
#include "files/instrument_file.h"
#include "record_image.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

using namespace tph;
namespace fs = std::filesystem;

namespace {

using test::Bytes;
using test::Image;

// The defaults file written out by hand, field by field.
Bytes ExpectedFreshImage()
{
    // Starts from zeros, so bytes not set below, the gaps among them, are expected to be zero.
    Bytes b(456, 0);
    auto put = [&](std::size_t at, Bytes v) { std::copy(v.begin(), v.end(), b.begin() + at); };
    put(0, {0x56, 0x01});
    // The length byte comes first and the text follows from byte 11. The field holds 40 characters
    // and the name uses 39, so byte 50 is left over.
    b[10] = 39;
    const char* name = "Default Sample Name                    ";
    std::memcpy(&b[11], name, 39);
    const Bytes one{0x81, 0, 0, 0, 0, 0};
    put(52, {0x80, 0, 0, 0, 0, 0});           // SampleLength 0.5
    // The first byte is the exponent, biased by 129, and the last holds the sign and the top
    // fraction bits: 2^(0x88 - 129) = 128, times 1 + 0x5C / 128 = 1.71875, gives 220.
    put(58, {0x88, 0, 0, 0, 0, 0x5C});        // Osc1Freq 220
    put(64, {0x87, 0, 0, 0, 0, 0x5C});        // Osc2Freq 110
    put(70, one);                             // Osc1Ampl
    put(76, one);                             // Osc2Ampl
    // The two blocks are not laid out alike: after oscillator 1's kind at 82 comes a gap byte, so
    // its parameters start at 84, while oscillator 2's follow its kind directly at 230.
    for (std::size_t osc : {82u, 229u}) {     // kind, params, flags, mode
        b[osc] = 1;
        std::size_t p = osc == 82 ? 84 : 230;
        put(p, one);
        put(p + 6, one);
        b[p + 12] = 1; // Upper
        b[p + 14] = 1; // ParabolicMode
    }
    b[396] = 1;                               // SmoothOn
    put(398, {0x82, 0x66, 0x66, 0x66, 0x66, 0x06}); // 2.1
    put(406, {0x84, 0, 0, 0, 0, 0x20});       // PinchPower 10
    put(412, {0x84, 0, 0, 0, 0, 0x20});       // PinchThreshold 10
    b[418] = 1;                               // SlideOn
    put(420, {0x79, 0x14, 0xB3, 0x5E, 0x0C, 0x65}); // 0.00699
    put(428, one);                            // OverDrive
    put(434, one);                            // Attenuate
    b[440] = 1;                               // AutoSync
    put(442, {0x82, 0xCD, 0xCC, 0xCC, 0xCC, 0x0C}); // 2.2
    put(448, {0x81, 0xCD, 0xCC, 0xCC, 0xCC, 0x0C}); // 1.1
    return b;
}

// The framework builds a new fixture object for each test, so no test sees another's files.
class InstrumentFiles : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    test::TempDir dir_{"tph-instr"};
};

} // namespace

TEST(Instrument, FreshProgramHoldsTheDefaultsWithTheSliderRatio)
{
    EXPECT_EQ(Image(FreshInstrument()), ExpectedFreshImage());
}

TEST(Instrument, DefaultFieldsKeepTheTabledRatioAndTouchNoGapOrTrailingText)
{
    TInstrumentRec r;
    // The fill makes untouched bytes recognisable: whatever still reads 0xEE afterwards was not
    // written by SetDefaultFields.
    std::memset(static_cast<void*>(&r), 0xEE, sizeof r);
    SetDefaultFields(r);
    Bytes b = Image(r);
    // Not the bytes expected of FreshInstrument, which holds 0.00699 here; the two differ in this
    // field.
    EXPECT_EQ(Bytes(b.begin() + 420, b.begin() + 426), (Bytes{0x79, 0x37, 0x89, 0x41, 0x60, 0x65}));
    // Bytes 50, 101, 228 and 247 are text beyond the names' lengths, not gaps; setting a name must
    // leave them alone too.
    for (std::size_t gap : {50u, 51u, 83u, 101u, 228u, 247u, 385u, 386u, 387u, 397u, 405u, 419u, 427u,
                            441u, 454u, 455u})
        EXPECT_EQ(b[gap], 0xEE) << "byte " << gap;
    // An empty name is made by clearing its length alone; the text after it stays.
    EXPECT_EQ(b[100], 0); // custom file name lengths
    EXPECT_EQ(b[246], 0);
}

TEST(Instrument, OscFieldsNameTheRightOscillator)
{
    // Osc gives access to the record's own fields, counted from 1, so writing through it changes r
    // itself.
    TInstrumentRec r = FreshInstrument();
    Osc(r, 2).Param1 = ToReal48(3.0L);
    Osc(r, 1).CustomFile.assign("a.raw");
    Osc(r, 2).Attack = 7;
    EXPECT_EQ(ToExtended(r.Osc2Param1), 3.0L);
    EXPECT_EQ(ToExtended(r.Osc1Param1), 1.0L);
    EXPECT_EQ(r.Osc1CustomFile.str(), "a.raw");
    EXPECT_EQ(r.Osc2Attack, 7);
}

TEST(ShortString, LengthByteBeyondCapacityNeverReadsPastTheField)
{
    ShortString<40> s;
    // The length is a raw byte that a file can set to anything, so size() caps it at the capacity;
    // assign cuts 50 characters to 40 for the same reason.
    s.len = 255;
    EXPECT_EQ(s.size(), 40u);
    EXPECT_EQ(s.str().size(), 40u);
    s.assign(std::string(50, 'x'));
    EXPECT_EQ(s.len, 40);
}

TEST_F(InstrumentFiles, SaveLoadRoundTripKeepsEveryByte)
{
    // 37 is odd, so any 256 neighbouring bytes all differ and a shifted or swapped byte is
    // noticed. The fields get meaningless values, which saving and loading must carry unjudged.
    Bytes odd(456);
    for (std::size_t i = 0; i < odd.size(); ++i)
        odd[i] = static_cast<std::uint8_t>(i * 37 + 11);
    TInstrumentRec r;
    std::memcpy(static_cast<void*>(&r), odd.data(), odd.size());
    SaveInstrument(Path("odd.tph"), r);
    EXPECT_EQ(test::ReadBytes(Path("odd.tph")), odd);
    // Starts out different from the file, so a load that did nothing would fail the comparison.
    TInstrumentRec back = FreshInstrument();
    LoadInstrument(Path("odd.tph"), back);
    EXPECT_EQ(Image(back), odd);
}

TEST_F(InstrumentFiles, LongerFileLoadsItsFirst456Bytes)
{
    Bytes b = ExpectedFreshImage();
    b[0] = 0x99; // the header is not checked
    Bytes longer = b;
    // The filler differs from what the record should hold, so reading from the wrong place would
    // show.
    longer.resize(1000, 0xAB);
    test::WriteBytes(Path("long.tph"), longer);
    TInstrumentRec r;
    LoadInstrument(Path("long.tph"), r);
    EXPECT_EQ(Image(r), b);
}

TEST_F(InstrumentFiles, FailedLoadsLeaveTheRecordAsItWas)
{
    test::WriteBytes(Path("short.tph"), Bytes(455, 0x11));
    fs::create_directory(Path("folder.tph"));
    ASSERT_EQ(::mkfifo(Path("pipe.tph").c_str(), 0600), 0); // no writer: must not hang
    // Opening a pipe for reading normally waits for a writer, and /dev/zero would gladly supply
    // 456 bytes, so both must be refused for not being regular files.
    struct Case {
        std::string path;
        const char* text;
    } cases[] = {{Path("short.tph"), "Read beyond end of file"},
                 {Path("missing.tph"), "File not found"},
                 {Path("folder.tph"), "File access denied"},
                 {Path("pipe.tph"), "File access denied"},
                 {"/dev/zero", "File access denied"},
                 {"", "File not found"}};
    for (const Case& c : cases) {
        TInstrumentRec r = FreshInstrument();
        try {
            LoadInstrument(c.path, r);
            ADD_FAILURE() << c.path;
        } catch (const InOutError& e) {
            EXPECT_STREQ(e.what(), c.text) << c.path;
        }
        // For the short file 455 bytes were there to read, so this also rules out a load that
        // fills the caller's record before knowing it has everything.
        EXPECT_EQ(Image(r), ExpectedFreshImage()) << c.path;
    }
}

TEST_F(InstrumentFiles, FailedSaveKeepsTheExistingFileAndLeavesNoTemporary)
{
    const Bytes old(456, 0x42);
    test::WriteBytes(Path("keep.tph"), old);
    // A folder that cannot be written: the save fails before touching the old file.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by the folder's permissions, so the save would succeed there.
    if (::geteuid() != 0) {
        EXPECT_THROW(SaveInstrument(Path("keep.tph"), FreshInstrument()), InOutError);
        EXPECT_EQ(test::ReadBytes(Path("keep.tph")), old);
    }
    // Writing is allowed again, as the links and files below are made in this folder.
    fs::permissions(dir_, fs::perms::owner_all);
    // A full disk fails the write; /dev/full stands in for one, and as a
    // device it is written in place, never replaced by a regular file.
    if (fs::is_character_file("/dev/full")) {
        try {
            SaveInstrument("/dev/full", FreshInstrument());
            ADD_FAILURE() << "no error from a full disk";
        } catch (const InOutError& e) {
            EXPECT_STREQ(e.what(), "Disk full");
        }
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
    // Saving through a link replaces the file it names and keeps the link.
    test::WriteBytes(Path("target.tph"), old);
    fs::create_symlink(Path("target.tph"), Path("link.tph"));
    SaveInstrument(Path("link.tph"), FreshInstrument());
    EXPECT_TRUE(fs::is_symlink(Path("link.tph")));
    EXPECT_EQ(test::ReadBytes(Path("target.tph")), ExpectedFreshImage());
    // Link and target go away so that the listing below should find keep.tph alone.
    fs::remove(Path("link.tph"));
    fs::remove(Path("target.tph"));
    // Two targets that cannot become files: one in a folder that does not exist, and one that is
    // itself a folder.
    EXPECT_THROW(SaveInstrument(Path("no/such/folder/x.tph"), FreshInstrument()), InOutError);
    EXPECT_THROW(SaveInstrument(dir_.string(), FreshInstrument()), InOutError);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_))
        left.push_back(e.path().filename().string());
    // A temporary left behind by any of the saves into this folder would appear here beside
    // keep.tph.
    EXPECT_EQ(left, std::vector<std::string>{"keep.tph"});
    EXPECT_EQ(test::ReadBytes(Path("keep.tph")), old);
}

TEST_F(InstrumentFiles, SavingOverAFileKeepsItsPermissions)
{
    // The mask belongs to the whole process, so the old one is kept and put back at the end.
    const mode_t mask = ::umask(022);
    // A new file gets 0666 less the mask: 027 leaves 0640. An existing file keeps its own mode
    // whatever the mask: 0664 under 077 stays 0664, where applying the mask would give 0600.
    struct Case {
        const char* name;
        mode_t mask;
        mode_t before; // 0: no file yet
        mode_t after;
    } cases[] = {
        {"private.tph", 022, 0600, 0600},
        {"shared.tph", 022, 0664, 0664},
        {"new.tph", 022, 0, 0644},
        {"group.tph", 027, 0, 0640},
        {"kept.tph", 077, 0664, 0664},
    };
    for (const Case& c : cases) {
        ::umask(c.mask);
        if (c.before) {
            test::WriteBytes(Path(c.name), Bytes(456, 0));
            // chmod ignores the mask, so the file has exactly the mode the case asks for.
            ASSERT_EQ(::chmod(Path(c.name).c_str(), c.before), 0);
        }
        SaveInstrument(Path(c.name), FreshInstrument());
        struct stat st {};
        ASSERT_EQ(::stat(Path(c.name).c_str(), &st), 0) << c.name;
        // Drops the file type bits, leaving the permissions and the special bits.
        EXPECT_EQ(st.st_mode & 07777, c.after) << c.name;
        EXPECT_EQ(test::ReadBytes(Path(c.name)), ExpectedFreshImage()) << c.name;
        // The mask can be read only by setting it, so the same value is set again and the previous
        // one comes back.
        EXPECT_EQ(::umask(c.mask), c.mask) << c.name; // the save left the mask alone
    }
    ::umask(mask);
}

TEST_F(InstrumentFiles, AReadOnlyFileIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const Bytes old(456, 0x42);
    test::WriteBytes(Path("locked.tph"), old);
    // Replacing a file by renaming needs write permission on the folder, not on the file, so the
    // save has to respect the file's own mode by itself.
    ASSERT_EQ(::chmod(Path("locked.tph").c_str(), 0444), 0);
    try {
        SaveInstrument(Path("locked.tph"), FreshInstrument());
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const InOutError& e) {
        EXPECT_STREQ(e.what(), "File access denied");
    }
    EXPECT_EQ(test::ReadBytes(Path("locked.tph")), old);
    ::chmod(Path("locked.tph").c_str(), 0644);
}
