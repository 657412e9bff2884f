// Round-robin variations: seeded, reproducible, each a different take that
// keeps the patch's level.

#include "edit/variations.h"

#include "edit/randomise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tph {
namespace {

TEST(Variations, TheSeedRuleGivesTheSameTakesOnAnyThreadsAndEachDiffers)
{
    // The seed picks a fixed instrument, so each run compares the same takes.
    const auto patch = std::make_unique<InstrumentState>(RandomInstrument(77));
    // The last argument is the number of threads: one and four must give the same takes in the
    // same order.
    const std::vector<InstrumentState> one = Variations(*patch, 500, 6, 1);
    const std::vector<InstrumentState> many = Variations(*patch, 500, 6, 4);
    ASSERT_EQ(one.size(), 6u);
    ASSERT_EQ(many.size(), 6u);
    for (std::size_t k = 0; k < one.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(SameState(one[k], many[k]));
        // Variation k, counted from 0, is the patch mutated with seed 500 + k, so a single take
        // can be made again without the others.
        EXPECT_TRUE(SameState(one[k], Mutate(*patch, 500 + k)));
        EXPECT_FALSE(SameState(one[k], *patch));
        for (std::size_t j = 0; j < k; ++j)
            EXPECT_FALSE(SameState(one[k], one[j])) << "the same as variation " << j + 1;
    }
    // Another seed, other takes; the next seed shifts them by one.
    const std::vector<InstrumentState> next = Variations(*patch, 501, 2, 2);
    // Seeds 501 and 502 follow here, so the first take equals the second of the run from 500.
    EXPECT_TRUE(SameState(next[0], one[1]));
    EXPECT_FALSE(SameState(Variations(*patch, 9000, 2)[0], one[0]));
    // The last seed is followed by the first.
    EXPECT_EQ(VariationSeed(UINT64_MAX, 2), 0u);
}

TEST(Variations, EachKeepsACleanPatchsLevel)
{
    const auto patch = std::make_unique<InstrumentState>(RandomInstrument(2004));
    const Loudness before = MeasureLoudness(*patch);
    // The comparison needs a patch that does not clip to begin with, so the test stops if this
    // seed ever gives one that does.
    ASSERT_EQ(before.ClippedShare, 0.0);
    for (const InstrumentState& v : Variations(*patch, 1, 8, 4)) {
        const Loudness after = MeasureLoudness(v);
        EXPECT_TRUE(after.Useful());
        EXPECT_LE(LevelChange(before, after), 1.0) << before.Peak << " -> " << after.Peak;
    }
}

TEST(Variations, CountsAndFileNames)
{
    struct Count {
        const char* text;
        std::optional<int> n;
    };
    // Accepted counts run from 2 to 128, both included, and the whole text has to be a number:
    // "4x" is refused, not read as 4.
    for (const Count& c : {Count{"2", 2}, Count{"128", 128}, Count{"16", 16}, Count{"1", std::nullopt},
                           Count{"0", std::nullopt}, Count{"129", std::nullopt}, Count{"-3", std::nullopt},
                           Count{"", std::nullopt}, Count{"4x", std::nullopt}})
        EXPECT_EQ(ParseVariationCount(c.text), c.n) << c.text;

    struct Name {
        const char* path;
        int k, count;
        const char* name;
    };
    // The number goes before the last extension, with at least two digits and as many as the count
    // has: 7 of 100 gives 007, 12 of 99 gives 12. A dot in a folder's name or at the start of the
    // file's name begins no extension, so the number then goes at the end.
    for (const Name& c : {Name{"pad.wav", 1, 2, "pad-01.wav"}, Name{"out/pad.WAV", 12, 99, "out/pad-12.WAV"},
                          Name{"pad.sfz", 7, 100, "pad-007.sfz"}, Name{"a.b/pad", 3, 4, "a.b/pad-03"},
                          Name{"dir/.hidden", 2, 2, "dir/.hidden-02"}, Name{"x.v1.raw", 128, 128, "x.v1-128.raw"}})
        EXPECT_EQ(VariationFileName(c.path, c.k, c.count), c.name) << c.path;
}

} // namespace
} // namespace tph
