/*
 * Runs ParseWholeNumber over a table of texts and limits, expecting a value for plain decimal
 * digits up to the limit and nullopt for the rest.
 */
#include "core/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

using namespace tph;

TEST(WholeNumber, DigitsOnlyAndWithinTheLimit)
{
    constexpr std::uint64_t top = UINT64_MAX;
    const struct {
        const char* text;
        // Inclusive: 256 passes a limit of 256 and 257 does not. 2^64 has to be refused too, as
        // wrapping it to 0 would bring it within the limit.
        std::uint64_t max;
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0", 10, 0},
        {"256", 256, 256},
        {"257", 256, std::nullopt},
        {"0012", 256, 12},
        {"18446744073709551615", top, top},
        {"18446744073709551616", top, std::nullopt},
        {"99999999999999999999", top, std::nullopt},
        {"", 10, std::nullopt},
        {"+1", 10, std::nullopt},
        {"-1", 10, std::nullopt},
        {" 1", 10, std::nullopt},
        {"1 ", 10, std::nullopt},
        {"1.0", 10, std::nullopt},
        {"0x1", 10, std::nullopt},
        {"1e3", 5000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text, c.max), c.value) << '"' << c.text << "\" up to " << c.max;
}
