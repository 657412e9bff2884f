// The last session's file: the whole state comes back, in a layout that
// does not depend on the machine, and anything else is refused.

#include "files/session_file.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tph;

TEST(SessionFile, RoundTripInAFixedLayout)
{
    auto s = std::make_unique<InstrumentState>();
    s->Instrument = FreshInstrument();
    // The marked entries are the first of table 1 and the last of table 2, so they land at both
    // ends of the table data. Their bytes differ enough to show the byte order and the sign.
    s->WaveTable1[0] = -2;
    s->WaveTable2[4409] = 0x01020304;
    const std::vector<std::uint8_t> b = EncodeSession(*s);
    ASSERT_EQ(b.size(), 8u + 456 + 2 * 4 * 4410);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "TPHSESS1");
    EXPECT_EQ(b[8], 0x56);
    // Table 1 starts after 8 signature bytes and 456 of the instrument, at 464.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 464, b.begin() + 468), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 4, b.end()), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    std::string why;
    const auto back = DecodeSession(b, why);
    ASSERT_TRUE(back);
    EXPECT_TRUE(SameState(*back, *s));
}

TEST(SessionFile, RefusesWhatIsNotASession)
{
    auto s = std::make_unique<InstrumentState>();
    const std::vector<std::uint8_t> good = EncodeSession(*s);
    // Four near misses: nothing at all, one byte short, and two whole copies, one then given an
    // extra byte and the other a signature ending in 2.
    std::vector<std::vector<std::uint8_t>> bad = {{}, std::vector<std::uint8_t>(good.begin(), good.end() - 1), good, good};
    bad[2].push_back(0);
    bad[3][7] = '2';
    for (const auto& b : bad) {
        std::string why;
        EXPECT_FALSE(DecodeSession(b, why)) << b.size();
        EXPECT_EQ(why, "not a Tessaphon session file");
    }
}
