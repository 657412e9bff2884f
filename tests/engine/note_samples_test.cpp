#include "preview/note_samples.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tph {
namespace {

std::shared_ptr<const SampleValues> Values(std::int16_t v) { return std::make_shared<const SampleValues>(3, v); }

TEST(NoteSamples, EachKeyPlaysTheZoneTheKeyMapGivesAtThatZonesPitch)
{
    // Real pitches a little off the notes asked for, as whole periods give them.
    const std::vector<long double> pitches{48.03L, 54.1L, 59.96L};
    const NoteSamples notes({{Values(1), 130.9}, {Values(2), 185.1}, {Values(3), 261.0}}, pitches);
    ASSERT_EQ(notes.Zones(), 3u);
    struct Case {
        int key, zone;
    };
    // 51 is nearer 48.03 than 54.1; 57 is nearer 54.1 than 59.96 by a hair.
    const Case cases[] = {{-5, 0}, {0, 0}, {48, 0}, {51, 0}, {52, 1}, {57, 1}, {58, 2}, {127, 2}, {500, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(notes.ZoneOf(c.key), c.zone) << c.key;
        EXPECT_EQ(notes.For(c.key).Values, notes.Zone(static_cast<std::size_t>(c.zone)).Values) << c.key;
    }
    EXPECT_EQ(notes.For(60).RootHz, 261.0);
}

TEST(NoteSamples, OneSampleOrNothingPlaysTheSameForEveryKey)
{
    const auto v = Values(7);
    const NoteSamples single(NoteSample{v, 220});
    EXPECT_EQ(single.Zones(), 0u);
    for (int key : {0, 60, 191}) {
        EXPECT_EQ(single.For(key).Values, v);
        EXPECT_EQ(single.For(key).RootHz, 220);
        EXPECT_EQ(single.ZoneOf(key), -1);
    }
    const NoteSamples none;
    EXPECT_EQ(none.For(60).Values, nullptr);
    // Pitches that do not match the zones give no zones rather than a wrong map.
    const NoteSamples mismatched({{v, 220}}, {57, 69});
    EXPECT_EQ(mismatched.For(60).Values, nullptr);
    EXPECT_EQ(mismatched.ZoneOf(60), -1);
}

} // namespace
} // namespace tph
