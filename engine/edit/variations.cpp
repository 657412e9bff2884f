/*
 * Makes seeded variations of a patch, each mutated from the original patch with a seed of its own,
 * so that no variation depends on another, and deals with their count and file names.
 */
#include "edit/variations.h"

#include "core/whole_number.h"
#include "edit/randomise.h"
#include "render/task_pool.h"

namespace tph {

std::uint64_t VariationSeed(std::uint64_t seed, int k) { return seed + static_cast<std::uint64_t>(k - 1); }

std::vector<InstrumentState> Variations(const InstrumentState& patch, std::uint64_t seed, int count, int threads)
{
    std::vector<InstrumentState> out(static_cast<std::size_t>(std::max(count, 0)));
    RunInOrder(
        threads, out.size(),
        [&](std::size_t i) { return Mutate(patch, VariationSeed(seed, static_cast<int>(i) + 1)); },
        [&](std::size_t i, const InstrumentState& s) { out[i] = s; });
    return out;
}

std::optional<int> ParseVariationCount(std::string_view text)
{
    const auto n = ParseWholeNumber(text, MaxVariations);
    if (!n || *n < MinVariations)
        return std::nullopt;
    return static_cast<int>(*n);
}

std::string VariationFileName(const std::string& path, int k, int count)
{
    const auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot marks an extension only inside the last part of the path and not as its first
    // character: "a.b/pad" and "dir/.pad" get the number at the very end. Without a slash, `slash
    // + 1` wraps to 0.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 || dot == 0)
        dot = path.size();
    std::string number = std::to_string(k);
    const std::size_t width = count >= 100 ? 3 : 2;
    if (number.size() < width)
        number.insert(0, width - number.size(), '0');
    return path.substr(0, dot) + "-" + number + path.substr(dot);
}

} // namespace tph
