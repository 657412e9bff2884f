/*
 * Reads K/N text into a shard, then turns a shard into its range of items.
 */
#include "shard.h"

#include "core/whole_number.h"

std::optional<Shard> ParseShard(std::string_view text)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto k = tph::ParseWholeNumber(text.substr(0, slash), MaxShards);
    const auto n = tph::ParseWholeNumber(text.substr(slash + 1), MaxShards);
    // K from 1 to N also rules out N = 0, PartOf's divisor.
    if (!k || !n || *k < 1 || *k > *n)
        return std::nullopt;
    return Shard{*k, *n};
}

ShardRange PartOf(const Shard& shard, std::size_t items)
{
    // In 128 bits, so that no count of items overflows the product.
    const auto at = [&](std::uint64_t k) {
        return static_cast<std::size_t>(static_cast<unsigned __int128>(k) * items / shard.Count);
    };
    // Neighbouring parts compute their shared bound alike, leaving no gap: 10 items in 3 parts
    // split at 0, 3, 6, 10.
    return {at(shard.Index - 1), at(shard.Index)};
}
