// Round-robin SFZ: every take covers the keys, carries its place in the
// sequence and names samples of its own.
#include "core/errors.h"
#include "edit/randomise.h"
#include "edit/variations.h"
#include "export_fixtures.h"
#include "formats/containers/sfz.h"
#include "formats/patch_reader.h"
#include "sfz_patch_cases.h"
#include "synthetic_zones.h"
#include "test_files.h"
#include "zones/round_robin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tph {
namespace {

namespace fs = std::filesystem;

// Writes several takes as one SFZ and reads the text back to see that they take turns as a round
// robin. RegionsOf turns the written file into one opcode map per region line, and the tests
// follow the sample and seq_position entries from there to the sample files on disk. The first
// test hands ready-made zones to WriteSfzRoundRobin, while the other two pass variations of one
// patch through WriteRoundRobin, starting from SettledFresh. Each test works in a temporary
// directory of its own.
struct Region {
    std::map<std::string, std::string> opcodes;
};

// The fresh instrument without its slide, so that it settles.
TInstrumentRec SettledFresh()
{
    TInstrumentRec r = FreshInstrument();
    r.SlideOn = 0;
    return r;
}

// Opcodes count here when they stand on the region line itself; other lines are skipped. Words are
// split at white space, so a value with a space in it would be cut short. "<region> lokey=0
// hikey=60" gives two entries.
std::vector<Region> RegionsOf(const std::string& text)
{
    std::vector<Region> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("<region>", 0) != 0)
            continue;
        Region r;
        // The tag "<region>" is eight characters long, so the opcodes start from there.
        std::istringstream words(line.substr(8));
        for (std::string w; words >> w;)
            if (const auto eq = w.find('='); eq != std::string::npos)
                r.opcodes[w.substr(0, eq)] = w.substr(eq + 1);
        out.push_back(r);
    }
    return out;
}

TEST(RoundRobin, EachTakeCoversTheKeysInItsPlaceOfTheSequence)
{
    test::TempDir dir("tph-round-robin");
    std::vector<ZoneSet> takes(3);
    for (std::size_t k = 0; k < takes.size(); ++k) {
        takes[k].Name = "snare";
        // The notes move up by one with each take: 48 and 72, then 49 and 73, then 50 and 74.
        for (int note : {48, 72})
            takes[k].Zones.push_back(test::SyntheticZone({note + static_cast<int>(k)}));
    }
    const std::string path = (dir / "snare.sfz").string();
    WriteSfzRoundRobin(path, takes, FreshInstrument());
    const std::vector<Region> regions = RegionsOf(test::ReadText(path));
    ASSERT_EQ(regions.size(), 6u);
    std::map<std::string, std::vector<int>> keysOfTake;
    std::set<std::string> samples;
    for (const Region& r : regions) {
        EXPECT_EQ(r.opcodes.at("seq_length"), "3");
        const std::string& position = r.opcodes.at("seq_position");
        // Each key range is spelled out key by key in file order, so that comparing with 0 to 127
        // below shows a gap, an overlap or a wrong order alike.
        for (int k = std::stoi(r.opcodes.at("lokey")); k <= std::stoi(r.opcodes.at("hikey")); ++k)
            keysOfTake[position].push_back(k);
        const std::string sample = r.opcodes.at("sample");
        // insert reports false for a name already in the set, so two regions sharing a sample fail
        // here.
        EXPECT_TRUE(samples.insert(sample).second) << sample;
        EXPECT_TRUE(fs::is_regular_file(dir / sample)) << sample;
        // Position 2, for example, must name a sample that begins with "snare/snare-02-".
        EXPECT_EQ(sample.rfind("snare/snare-0" + position + "-", 0), 0u) << sample;
    }
    std::vector<int> all(128);
    for (int k = 0; k < 128; ++k)
        all[static_cast<std::size_t>(k)] = k;
    ASSERT_EQ(keysOfTake.size(), 3u);
    for (const auto& [position, keys] : keysOfTake)
        EXPECT_EQ(keys, all) << "take " << position;

    // One take is a plain instrument, as SfzWriter writes it.
    const std::string one = (dir / "one.sfz").string(), plain = (dir / "plain.sfz").string();
    WriteSfzRoundRobin(one, {takes[0]}, FreshInstrument());
    SfzWriter().Write(plain, takes[0], FreshInstrument());
    std::string expected = test::ReadText(plain);
    // Sample names follow the name of the SFZ, so they are swapped before the texts are compared.
    // The 12 is the length of "plain/plain-"; the new text does not contain it, so the search
    // moves on and ends.
    for (auto at = expected.find("plain/plain-"); at != std::string::npos; at = expected.find("plain/plain-", at))
        expected.replace(at, 12, "one/one-");
    EXPECT_EQ(test::ReadText(one), expected);
    EXPECT_EQ(test::ReadText(one).find("seq_"), std::string::npos);
}

TEST(RoundRobin, VariationsRenderedFromTheirPatchAndProblemsNamed)
{
    test::TempDir dir("tph-round-robin");
    const InstrumentState tone = fixtures::WithTables(SettledFresh());
    const std::vector<InstrumentState> takes = Variations(tone, 3, 2);
    ExportFormat f;
    // An automatic loop needs a sound that settles, hence SettledFresh.
    f.Loop.Mode = LoopMode::Auto;
    const std::string path = (dir / "tone.sfz").string();
    EXPECT_TRUE(WriteRoundRobin(path, f, takes).empty());
    const std::string text = test::ReadText(path);
    const std::vector<Region> regions = RegionsOf(text);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].opcodes.at("seq_position"), "1");
    EXPECT_EQ(regions[1].opcodes.at("seq_position"), "2");
    EXPECT_NE(test::ReadBytes((dir / regions[0].opcodes.at("sample")).string()),
              test::ReadBytes((dir / regions[1].opcodes.at("sample")).string()));
    // The same takes, the same files.
    const std::string again = (dir / "again" / "tone.sfz").string();
    fs::create_directory(dir / "again");
    WriteRoundRobin(again, f, takes);
    EXPECT_EQ(test::ReadText(again), text);

    // A silent take has no pitch to render it at: nothing is written.
    std::vector<InstrumentState> silent = takes;
    // Index 1 is the second take, and the message counts from one.
    silent[1].WaveTable1.fill(0);
    silent[1].WaveTable2.fill(0);
    try {
        WriteRoundRobin((dir / "silent.sfz").string(), f, silent);
        // ADD_FAILURE does not leave the test, so the checks for leftover files still run.
        ADD_FAILURE() << "written";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("variation 2: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(dir / "silent.sfz"));
    // The first take can still be rendered, yet no sample directory may be left for it either.
    EXPECT_FALSE(fs::exists(dir / "silent"));
}

TEST(RoundRobin, EachTakesSamplesCarryThatTakesPatchAsAPlainSfzsDo)
{
    test::TempDir dir("tph-round-robin");
    const InstrumentState tone = fixtures::WithTables(SettledFresh());
    const std::vector<InstrumentState> takes = Variations(tone, 5, 3);
    for (const fixtures::SfzPatchCase& c : fixtures::SfzPatchCases) {
        SCOPED_TRACE(c.Name());
        const ExportFormat f = c.Format();
        // remove_all takes the directory itself away too, so it is made again; no file of the
        // previous case can then be read by mistake.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        const std::string path = (dir / "tone.sfz").string();
        ASSERT_TRUE(WriteRoundRobin(path, f, takes).empty());
        const std::vector<Region> regions = RegionsOf(test::ReadText(path));
        ASSERT_EQ(regions.size(), takes.size());
        for (const Region& r : regions) {
            const std::string sample = (dir / r.opcodes.at("sample")).string();
            // Positions count from 1 and takes from 0; at() throws if the position is out of
            // range.
            const InstrumentState& take = takes.at(std::stoul(r.opcodes.at("seq_position")) - 1);
            // Where the format carries no patch, reading the sample must fail and not give some
            // other instrument.
            if (!c.carries) {
                EXPECT_THROW(ReadInstrumentSource(sample), PatchError) << sample;
                continue;
            }
            const TInstrumentRec got = ReadInstrumentSource(sample).Instrument;
            // The whole record is compared byte for byte, so a change in any field shows.
            EXPECT_EQ(std::memcmp(&got, &take.Instrument, sizeof got), 0) << sample;
        }
    }
}

} // namespace
} // namespace tph
