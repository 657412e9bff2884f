// Round-robin variations: several takes of one patch, each a small seeded
// change of it, so that a sampler playing them in turn does not repeat
// itself. Variation K (1 to N) of a patch is Mutate(patch, SEED + K - 1),
// seeds counting on past 2^64 - 1 to 0: the same patch and seed give the
// same variations on every machine.
#pragma once

#include "core/instrument_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tph {

constexpr int MinVariations = 2;
constexpr int MaxVariations = 128;
constexpr std::uint64_t DefaultVariationSeed = 1;

std::uint64_t VariationSeed(std::uint64_t seed, int k);

// Variations 1 to `count` in order, made on up to `threads` threads.
std::vector<InstrumentState> Variations(const InstrumentState& patch, std::uint64_t seed, int count, int threads = 1);

// "2" to "128"; nullopt for anything else.
std::optional<int> ParseVariationCount(std::string_view text);

// The file of variation K of `count` beside `path`: "dir/pad.wav" gives
// "dir/pad-01.wav" (three digits from 100 variations on, so that the names
// sort in order).
std::string VariationFileName(const std::string& path, int k, int count);

} // namespace tph
