#include "zones/key_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace tph {
namespace {

TEST(KeyMap, EachKeyGoesToTheNearestZoneAndTiesToTheLower)
{
    struct Case {
        std::vector<long double> pitches;
        int low, high;
        std::vector<int> map;
    };
    const Case cases[] = {
        // Zones at 60 and 66: 63 lies halfway and stays low; 64 is nearer 66.
        {{60, 66}, 58, 68, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        // Pitches between keys (a zone's real pitch is not a whole note); 61 ties.
        {{60.5L, 61.5L}, 59, 63, {0, 0, 0, 1, 1}},
        // One zone plays everything.
        {{69.02L}, 0, 3, {0, 0, 0, 0}},
        // A zone nearer to no key than its neighbours gets none.
        {{60, 60.2L, 61}, 60, 61, {0, 2}},
        {{}, 0, 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyMap(c.pitches, c.low, c.high), c.map) << c.pitches.size() << " zones from key " << c.low;
}

TEST(KeyMap, RangesCoverTheMapWithoutGapsOrOverlaps)
{
    const std::vector<long double> pitches{36.1L, 48, 59.9L, 72.3L, 84};
    const std::vector<int> map = KeyMap(pitches, 12, 107);
    const std::vector<KeyRange> ranges = KeyRanges(map, 12, pitches.size());
    ASSERT_EQ(ranges.size(), pitches.size());
    EXPECT_EQ(ranges.front().Low, 12);
    EXPECT_EQ(ranges.back().High, 107);
    for (std::size_t i = 1; i < ranges.size(); ++i)
        EXPECT_EQ(ranges[i].Low, ranges[i - 1].High + 1) << "zone " << i;
    EXPECT_EQ(ranges[1].Low, 43);  // 42 is exactly 6 from 48 but 5.9 from 36.1
    EXPECT_EQ(ranges[2].Low, 54);  // 54 is 6 from 48 and 5.9 from 59.9
    const std::vector<KeyRange> gap = KeyRanges(KeyMap({60, 60.2L, 61}, 60, 61), 60, 3);
    EXPECT_EQ(gap[1].Low, -1);
    EXPECT_EQ(gap[1].High, -1);
}

} // namespace
} // namespace tph
