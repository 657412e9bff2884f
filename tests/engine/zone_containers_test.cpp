/*
 * Writes synthetic zone sets as SFZ and SF2 files, reads the files back with small parsers of its
 * own, and checks them against the sets they came from. Both formats are reduced to the same list
 * of regions, with a parallel list saying which zone each region plays, and one shared check
 * judges key coverage, tuning and loops. The sample data is then compared by format: whole files
 * for SFZ, value by value for SF2. Further tests cover names, tuning, refused writes and a full
 * disk, where files left behind matter as much as the error.
 */
#include "core/errors.h"
#include "core/note_name.h"
#include "formats/containers/sf2.h"
#include "formats/containers/sfz.h"
#include "formats/sample_writers.h"
#include "synthetic_zones.h"
#include "test_files.h"
#include "zones/sampler_tuning.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tph {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::ZoneRecipe;

// The sets both formats are tried with: keys split between zones of real
// (untempered) pitches, both depths, rates, loops and one-shots, sharps, and
// a zone that shares its note with the one before and so plays no key.
struct SetCase {
    const char* what;
    // Listed in rising order of note: the tests find a region's zone by walking up the notes until
    // one reaches the region's lowest key.
    std::vector<ZoneRecipe> recipes;
};
const SetCase Sets[] = {
    {"three looped zones", {{36}, {60}, {84}}},
    {"one zone for every key", {{69}}},
    {"8-bit one-shot and sharps at 22050 Hz",
     {{49, 22050, 8, false}, {61, 22050, 16, true}, {100, 22050, 8, true}}},
    {"a zone crowded out", {{48}, {60}, {60}, {72}}},
};

ZoneSet SetOf(const SetCase& c)
{
    ZoneSet set;
    set.Name = "pad";
    for (const ZoneRecipe& r : c.recipes)
        set.Zones.push_back(test::SyntheticZone(r));
    return set;
}

// What a zone should claim in either format, however it is spelt.
struct Claimed {
    // cents is what to add to the sample's own pitch to land on rootKey, in hundredths of a
    // semitone: 59.95 under root key 60 needs +5.
    int lokey, hikey, rootKey, cents;
    bool looped;
    // Counted from the sample's first value. PreparedSample's End is exclusive, so its loop of 100
    // to 300 is claimed here as 100 to 299.
    long long loopStart, loopEnd; // inclusive end
};

// Keys run from 0 to 127 without gap or overlap, each region holds its own
// note unless crowded out, and the tuning plays the zone's real pitch at
// its root key to within half a cent.
void ExpectPlayable(const ZoneSet& set, const std::vector<Claimed>& regions, const std::vector<std::size_t>& zoneOf)
{
    // front() and back() need at least one region, so an empty list stops here. zoneOf must be as
    // long as regions: entry i is the index in set.Zones of what region i plays.
    ASSERT_FALSE(regions.empty());
    EXPECT_EQ(regions.front().lokey, 0);
    EXPECT_EQ(regions.back().hikey, 127);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const Claimed& r = regions[i];
        const PreparedSample& s = set.Zones[zoneOf[i]].Sample;
        EXPECT_LE(r.lokey, r.hikey);
        // Starting right after the previous region's last key rules out both a gap and an overlap,
        // and requires the regions to be listed from low to high.
        if (i > 0) {
            EXPECT_EQ(r.lokey, regions[i - 1].hikey + 1) << "region " << i;
        }
        // Half a cent is the most that rounding to whole cents can be off: 84.0578 needs -5.78, is
        // given -6 and comes to 83.9978.
        EXPECT_NEAR(static_cast<double>(s.Pitch) + r.cents / 100.0, r.rootKey, 0.005) << "region " << i;
        EXPECT_EQ(r.looped, s.Loop.has_value());
        if (s.Loop) {
            EXPECT_EQ(r.loopStart, s.Loop->Start);
            EXPECT_EQ(r.loopEnd, s.Loop->End - 1);
        }
    }
}

class ZoneFiles : public ::testing::Test {
protected:
    test::TempDir dir_{"tph-zones"};
    TInstrumentRec instrument_{};
    std::string Path(const char* name) const { return (dir_ / name).string(); }
};

// A region line: opcode=value pairs, the sample's path to the end of the line.
std::map<std::string, std::string> Opcodes(const std::string& line)
{
    std::map<std::string, std::string> ops;
    // The path is cut off first because it may hold spaces, at which the word loop would split it.
    // Without a sample opcode find gives npos and substr takes the whole line.
    const auto sample = line.find(" sample=");
    std::istringstream in(line.substr(0, sample));
    std::string word;
    in >> word;
    EXPECT_EQ(word, "<region>");
    while (in >> word) {
        const auto eq = word.find('=');
        ops[word.substr(0, eq)] = word.substr(eq + 1);
    }
    if (sample != std::string::npos)
        ops["sample"] = line.substr(sample + 8);
    return ops;
}

TEST_F(ZoneFiles, SfzRegionsNameTheirWavesAndPlayEachKeyInTune)
{
    for (const SampleContainer container : SfzSampleContainers) {
        for (const SetCase& c : Sets) {
            SCOPED_TRACE(std::string(c.what) + " in " + ContainerName(container) + " files");
            ZoneSet set = SetOf(c);
            set.SampleFiles = container;
            // Emptied for each round, since the count of files in the sample folder would
            // otherwise include those of the container or set before.
            fs::remove_all(dir_.path());
            fs::create_directories(dir_.path());
            SfzWriter().Write(Path("pad.sfz"), set, instrument_);

            std::istringstream text(test::ReadText(Path("pad.sfz")));
            std::string line;
            std::vector<Claimed> regions;
            std::vector<std::size_t> zoneOf;
            std::vector<std::string> files;
            while (std::getline(text, line)) {
                if (line.rfind("//", 0) == 0)
                    continue;
                auto ops = Opcodes(line);
                const bool looped = ops["loop_mode"] == "loop_continuous";
                EXPECT_TRUE(looped || ops["loop_mode"] == "no_loop") << line;
                // An opcode the line lacks reads as an empty string, which stoi and stoll throw
                // on, so a missing lokey or tune fails the test. Loop points are asked for only
                // when the region loops.
                regions.push_back({std::stoi(ops["lokey"]), std::stoi(ops["hikey"]), std::stoi(ops["pitch_keycenter"]),
                                   std::stoi(ops["tune"]), looped, looped ? std::stoll(ops["loop_start"]) : 0,
                                   looped ? std::stoll(ops["loop_end"]) : 0});
                files.push_back(ops["sample"]);
            }
            // Which zone each region is: the one whose note its keys hold.
            for (const Claimed& r : regions) {
                // Takes the first zone whose note is not below the region's lowest key, or the
                // last zone if there is none. In the set 48, 60, 60, 72 a region starting at key
                // 55 passes 48 and stops at the first 60, so the second, which plays no key, is
                // not picked.
                std::size_t z = 0;
                while (z + 1 < set.Zones.size() && set.Zones[z].Note < r.lokey)
                    ++z;
                zoneOf.push_back(z);
            }
            ExpectPlayable(set, regions, zoneOf);
            // Each sample is what its container's writer makes of the zone alone.
            std::set<std::string> distinct(files.begin(), files.end());
            EXPECT_EQ(distinct.size(), files.size());
            const std::string ext = ContainerExtension(container);
            for (std::size_t i = 0; i < files.size(); ++i) {
                EXPECT_EQ(files[i].rfind("pad/pad-", 0), 0u) << files[i];
                EXPECT_EQ(files[i].find('#'), std::string::npos) << files[i];
                // Guards the subtraction below: with a name shorter than the extension it would
                // wrap to a huge offset and substr would throw.
                ASSERT_GT(files[i].size(), ext.size());
                EXPECT_EQ(files[i].substr(files[i].size() - ext.size()), ext) << files[i];
                WritePreparedSample(Path("alone"), container, set.Zones[zoneOf[i]].Sample, instrument_);
                EXPECT_EQ(test::ReadBytes((dir_ / files[i]).string()), test::ReadBytes(Path("alone"))) << files[i];
            }
            EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_ / "pad"), {})), files.size());
        }
    }
}

TEST_F(ZoneFiles, SfzSampleFolderIsTheFileWithoutItsExtension)
{
    // The extension is matched in either case and only the last one goes. With none to remove, or
    // nothing in front of it, "-samples" is added instead, so that the folder does not get the
    // same path as the file itself.
    const std::pair<const char*, const char*> cases[] = {
        {"x/pad.sfz", "x/pad"},
        {"pad.v2.SFZ", "pad.v2"},
        {"dir.d/pad", "dir.d/pad-samples"},
        {".sfz", ".sfz-samples"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(SfzSampleFolder(path), folder) << path;
}

TEST_F(ZoneFiles, SfzThatCannotBeWrittenLeavesNothingAndKeepsWhatWasThere)
{
    const ZoneSet set = SetOf(Sets[0]);
    struct Case {
        const char* name;
        const char* error;
    };
    // Writing blocked.sfz calls for a folder named blocked, and a plain file already has that
    // name. The old blocked.sfz must outlive the refusal too.
    test::WriteText(Path("blocked"), "a file where the folder would go");
    test::WriteText(Path("blocked.sfz"), "kept");
    const Case cases[] = {
        {"-", "cannot go to standard output"},
        {"a=b.sfz", "cannot be named in an SFZ file"},
        {" lead.sfz", "starts or ends with a space"},
        {"blocked.sfz", "is there and is not a folder"},
        {"missing/pad.sfz", "File not found"},
    };
    for (const Case& c : cases) {
        try {
            // "-" is passed bare: joined to the temporary folder it would name a file there.
            SfzWriter().Write(c.name[0] == '-' ? c.name : Path(c.name), set, instrument_);
            ADD_FAILURE() << c.name << " was written";
        } catch (const RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
        }
    }
    EXPECT_EQ(test::ReadText(Path("blocked.sfz")), "kept");
    EXPECT_EQ(test::ReadText(Path("blocked")), "a file where the folder would go");
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {})), 2u);

    ZoneSet tooMany;
    tooMany.Zones.assign(SfzWriter().MaxZones() + 1, set.Zones[0]);
    EXPECT_THROW(SfzWriter().Write(Path("many.sfz"), tooMany, instrument_), RuntimeError);
    EXPECT_THROW(SfzWriter().Write(Path("none.sfz"), ZoneSet{}, instrument_), RuntimeError);
    ZoneSet xi = set;
    xi.SampleFiles = SampleContainer::XI; // a container an SFZ cannot name
    EXPECT_THROW(SfzWriter().Write(Path("xi.sfz"), xi, instrument_), RuntimeError);
    EXPECT_FALSE(fs::exists(Path("xi.sfz")));
    EXPECT_FALSE(fs::exists(Path("xi")));
    EXPECT_FALSE(fs::exists(dir_ / "many"));
}

TEST_F(ZoneFiles, FullDiskLeavesNoPartOfEitherFormat)
{
    const ZoneSet set = SetOf(Sets[0]);
    for (const ZoneContainerWriter* w : {&SfzWriter(), &Sf2Writer()}) {
        // Kept outside the block so that the checks run once the limit object is gone. It stays
        // empty when nothing is thrown, which fails the comparison as surely as a wrong message
        // does; an exception of another type is not caught and fails the test.
        std::string error;
        {
            test::FileSizeLimit limit;
            ASSERT_TRUE(limit.Set(3000)); // the first WAVE, and the font, run past it
            try {
                w->Write(Path("pad.out"), set, instrument_);
            } catch (const InOutError& e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, "Disk full");
        EXPECT_TRUE(fs::is_empty(dir_.path())) << fs::directory_iterator(dir_.path())->path();
    }
}

// The chunks of a RIFF file, LISTs opened: "INFO/ifil", "pdta/shdr", ...
std::map<std::string, Bytes> Chunks(const Bytes& b, std::size_t at, std::size_t end, const std::string& in)
{
    std::map<std::string, Bytes> chunks;
    while (at + 8 <= end) {
        const std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
        // Little-endian. The top byte is widened before its shift because an int cannot hold a
        // byte of 128 or more moved up by 24 bits.
        const std::size_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<std::size_t>(b[at + 7]) << 24;
        EXPECT_LE(at + 8 + size, end) << id;
        if (id == "LIST") {
            const std::string type(b.begin() + static_cast<long>(at) + 8, b.begin() + static_cast<long>(at) + 12);
            // A LIST has its 4-byte type after the 8-byte header and then chunks of its own, so
            // those start at 12. The type becomes the front of their keys.
            auto inner = Chunks(b, at + 12, at + 8 + size, type + "/");
            chunks.insert(inner.begin(), inner.end());
        } else {
            chunks[in + id] = Bytes(b.begin() + static_cast<long>(at) + 8, b.begin() + static_cast<long>(at + 8 + size));
        }
        // Chunks start at even offsets: one of 5 bytes is followed by a pad byte that its size
        // leaves out, so the step is 8 + 5 + 1 = 14.
        at += 8 + size + size % 2;
    }
    return chunks;
}

// Reads little-endian from the highest byte down: the bytes 1, 2 give 2, then 2 * 256 + 1 = 513.
// Takes up to 4 bytes, and at() throws past the end, so a missing or short chunk fails the test.
std::uint32_t Le(const Bytes& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

std::string Name20(const Bytes& b, std::size_t at)
{
    std::string s(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 20);
    return s.substr(0, s.find('\0'));
}

TEST_F(ZoneFiles, Sf2HoldsOneInstrumentOfKeyRangesSamplesAndLoops)
{
    for (const SetCase& c : Sets) {
        SCOPED_TRACE(c.what);
        const ZoneSet set = SetOf(c);
        Sf2Writer().Write(Path("pad.sf2"), set, instrument_);
        const Bytes file = test::ReadBytes(Path("pad.sf2"));
        ASSERT_GE(file.size(), 12u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
        EXPECT_EQ(Le(file, 4, 4), file.size() - 8);
        EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "sfbk");
        auto ch = Chunks(file, 12, file.size(), "");

        EXPECT_EQ(ch["INFO/ifil"], (Bytes{2, 0, 1, 0}));
        EXPECT_EQ(ch["INFO/isng"], (Bytes{'E', 'M', 'U', '8', '0', '0', '0', 0}));
        EXPECT_EQ(ch["INFO/INAM"], (Bytes{'p', 'a', 'd', 0}));
        EXPECT_TRUE(ch.count("INFO/ISFT"));

        // One preset of one zone playing instrument 0, then the terminal.
        const Bytes& phdr = ch["pdta/phdr"];
        ASSERT_EQ(phdr.size(), 2 * 38u);
        EXPECT_EQ(Name20(phdr, 0), "pad");
        EXPECT_EQ(Name20(phdr, 38), "EOP");
        EXPECT_EQ(Le(phdr, 38 + 24, 2), 1u);
        EXPECT_EQ(ch["pdta/pgen"], (Bytes{41, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(ch["pdta/pmod"], Bytes(10, 0));
        EXPECT_EQ(ch["pdta/imod"], Bytes(10, 0));

        const Bytes& inst = ch["pdta/inst"];
        const Bytes& ibag = ch["pdta/ibag"];
        const Bytes& igen = ch["pdta/igen"];
        const Bytes& shdr = ch["pdta/shdr"];
        const Bytes& smpl = ch["sdta/smpl"];
        ASSERT_EQ(inst.size(), 2 * 22u);
        // The bag index in the terminal record counts the bags before it, which is the number of
        // the instrument's zones. Bags and sample headers each need that many and a terminal.
        const std::size_t zones = Le(inst, 22 + 20, 2);
        ASSERT_EQ(ibag.size(), 4 * (zones + 1));
        ASSERT_EQ(shdr.size(), 46 * (zones + 1));
        EXPECT_EQ(Name20(shdr, 46 * zones), "EOS");
        EXPECT_EQ(Le(ibag, 4 * zones, 2) * 4 + 4, igen.size());

        std::vector<Claimed> regions;
        std::vector<std::size_t> zoneOf;
        for (std::size_t z = 0; z < zones; ++z) {
            // A zone's generators run from its bag's index up to the next bag's, each a 2-byte
            // operator and a 2-byte amount. Generator 43 is the key range, 54 the loop mode and 53
            // the sample; a zone without 54 stays unlooped, as r starts zeroed.
            std::size_t g = Le(ibag, 4 * z, 2);
            const std::size_t gEnd = Le(ibag, 4 * z + 4, 2);
            ASSERT_EQ(Le(igen, 4 * g, 2), 43u) << "the key range comes first";
            Claimed r{};
            r.lokey = igen[4 * g + 2];
            r.hikey = igen[4 * g + 3];
            ASSERT_EQ(Le(igen, 4 * (gEnd - 1), 2), 53u) << "the sample comes last";
            const std::size_t sample = Le(igen, 4 * (gEnd - 1) + 2, 2);
            ASSERT_LT(sample, zones);
            for (++g; g + 1 < gEnd; ++g)
                if (Le(igen, 4 * g, 2) == 54)
                    r.looped = Le(igen, 4 * g + 2, 2) == 1;
            const std::size_t h = 46 * sample;
            const std::uint32_t start = Le(shdr, h + 20, 4), end = Le(shdr, h + 24, 4);
            // Header positions count from the start of the whole smpl chunk, so start is taken
            // off. The header's loop end is the first value after the loop, hence 1 less for the
            // inclusive end.
            r.loopStart = static_cast<long long>(Le(shdr, h + 28, 4)) - start;
            r.loopEnd = static_cast<long long>(Le(shdr, h + 32, 4)) - start - 1;
            r.rootKey = shdr[h + 40];
            r.cents = static_cast<std::int8_t>(shdr[h + 41]);
            EXPECT_EQ(Le(shdr, h + 44, 2), 1u); // mono

            std::size_t zone = 0;
            while (zone + 1 < set.Zones.size() && set.Zones[zone].Note < r.lokey)
                ++zone;
            const PreparedSample& s = set.Zones[zone].Sample;
            EXPECT_EQ(Le(shdr, h + 36, 4), static_cast<std::uint32_t>(s.Rate));
            EXPECT_EQ(Name20(shdr, h), "pad " + NoteName(set.Zones[zone].Note));
            // The values (8-bit ones widened), a loop's guard repeating its
            // start, and the 46 zeros before the next sample.
            const std::int64_t kept = s.Loop ? s.Loop->End : s.Count();
            // Values after a loop's end are not written. A loop from 100 to 300 gives 300 values
            // and 8 guard ones, 308 in all: value 300 repeats value 100, and 307 repeats 107.
            ASSERT_EQ(end - start, kept + (s.Loop ? 8 : 0));
            ASSERT_LE(2 * (end + 46), smpl.size());
            for (std::int64_t i = 0; i < end - start; ++i) {
                const std::int64_t from = i < kept ? i : s.Loop->Start + (i - kept);
                const int want = s.Bits == 8 ? s.Values8[static_cast<std::size_t>(from)] * 256
                                             : s.Values16[static_cast<std::size_t>(from)];
                ASSERT_EQ(static_cast<std::int16_t>(Le(smpl, 2 * (start + i), 2)), want) << "value " << i;
            }
            for (std::uint32_t i = end; i < end + 46; ++i)
                ASSERT_EQ(Le(smpl, 2 * i, 2), 0u);
            regions.push_back(r);
            zoneOf.push_back(zone);
        }
        ExpectPlayable(set, regions, zoneOf);
    }
}

TEST_F(ZoneFiles, Sf2NamesAreTheInstrumentsWithoutTheBlanksThatFillItsField)
{
    // The name is looked for in turn in the set, the instrument and the file's name without its
    // last extension, blanks counting as none. The 20-byte fields keep 19 characters and a closing
    // zero, while INAM takes all 24 of the long name. The byte \xe9 and the tab each become an
    // underscore.
    const struct {
        const char* setName;
        const char* instrumentName;
        const char* file;
        std::string info;  // INAM
        std::string field; // the preset's and instrument's 20-byte names
    } cases[] = {
        {"Soft Pad      ", "", "a.sf2", "Soft Pad", "Soft Pad"},
        {"", "Bell    ", "a.sf2", "Bell", "Bell"},
        {"  ", "", "organ.v2.sf2", "organ.v2", "organ.v2"},
        {"A name of twenty-four ch", "", "a.sf2", "A name of twenty-four ch", "A name of twenty-fo"},
        {"caf\xe9\tbar", "", "a.sf2", "caf__bar", "caf__bar"},
    };
    for (const auto& c : cases) {
        ZoneSet set = SetOf(Sets[1]);
        set.Name = c.setName;
        TInstrumentRec rec{};
        rec.InstrName.assign(c.instrumentName);
        Sf2Writer().Write(Path(c.file), set, rec);
        const Bytes file = test::ReadBytes(Path(c.file));
        auto ch = Chunks(file, 12, file.size(), "");
        const Bytes& inam = ch["INFO/INAM"];
        // c_str() cuts at the first zero, as there may be two: 24 characters and one zero make 25
        // bytes, and another brings the chunk to an even size.
        EXPECT_EQ(std::string(inam.begin(), inam.end()).c_str(), c.info) << c.setName;
        EXPECT_EQ(inam.size() % 2, 0u);
        EXPECT_EQ(Name20(ch["pdta/phdr"], 0), c.field) << c.setName;
        EXPECT_EQ(Name20(ch["pdta/inst"], 0), c.field) << c.setName;
        EXPECT_EQ(Name20(ch["pdta/shdr"], 0), c.field.substr(0, 15) + " A-4") << c.setName;
    }
}

TEST(SamplerTuning, NearestKeyAndTheCentsBackToIt)
{
    // Cents are rounded, so 84.0578 gives -6. Beyond keys 0 to 127 the key is held at the nearer
    // end and the cents go past 50 to make up for it: 130.2 is 3.2 semitones above 127, giving
    // -320.
    const struct {
        long double pitch;
        int key, cents;
    } cases[] = {
        {60, 60, 0},       {59.95L, 60, 5}, {61.49L, 61, -49}, {84.0578L, 84, -6},
        {-0.7L, 0, 70},    {130.2L, 127, -320},
    };
    for (const auto& c : cases) {
        const SamplerTuning t = SamplerTuningFor(c.pitch);
        EXPECT_EQ(t.RootKey, c.key) << static_cast<double>(c.pitch);
        EXPECT_EQ(t.Cents, c.cents) << static_cast<double>(c.pitch);
    }
}

} // namespace
} // namespace tph
