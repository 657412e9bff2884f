// --shard K/N: one of N contiguous, nearly equal parts of a job's files, so
// that N machines together write exactly the files of the whole job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Shard {
    std::uint64_t Index = 1; // K, from 1
    std::uint64_t Count = 1; // N
};

// The largest N: far more parts than any job has files.
constexpr std::uint64_t MaxShards = 1'000'000;

// "K/N" with 1 <= K <= N <= MaxShards; nullopt for anything else.
std::optional<Shard> ParseShard(std::string_view text);

// Part K of `items` items is the items from floor((K-1) x items / N) up to,
// without, floor(K x items / N): the parts follow each other, differ in
// size by one at most (the larger ones last) and together are all items.
struct ShardRange {
    std::size_t First = 0, Last = 0;
};
ShardRange PartOf(const Shard& shard, std::size_t items);
