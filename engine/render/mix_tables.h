// What does not change from sample to sample, worked out once per
// rendering: each oscillator's scaled entries and, when oscillator 2's
// period is short enough, everything that depends only on the counter.
#pragma once

#include "render/stages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tph::render {

// The mixed values of every counter position, for a stretch in which
// nothing before the filters changes but the counter. A fault bit beside
// each says that working it out faulted.
struct MixTable {
    long double Freq, Gain1, Gain2;
    std::vector<double> Mix; // 6-byte-real values, exact in a double
    std::vector<std::uint8_t> Fault;
};

// A fault bit beside each entry says that working it out faulted; it
// counts only when a sample uses the entry. Built and extended on the
// rendering's own thread only; workers read it.
class MixTables {
public:
    explicit MixTables(const Params& p);

    // For a block in which every value before the filters repeats with the
    // counter (the frequency no longer slides and the envelopes have
    // settled), the table of those values.
    const MixTable* CanRepeat(const State& s);

    // The values before the filters of `count` samples from `s` on, which
    // they advance; gives the faults that arose.
    unsigned Mixes(State& s, int count, double* mix) const;
    // The same from a table of a repeating stretch.
    unsigned Mixes(const MixTable& t, State& s, int count, double* mix) const;

    // The synchroniser ramp at counter `pc`, when it is a function of the
    // counter alone (the period check resets both together).
    std::optional<long double> GainOfPhase(std::uint32_t pc) const
    {
        if (!perPhase_)
            return std::nullopt;
        return gain_[pc];
    }

private:
    struct Lookup;
    struct SettledLookup;
    std::unique_ptr<MixTable> BuildMix(long double freq, long double g1, long double g2) const;

    const Params& p_;
    std::vector<long double> osc1_, osc2_;
    std::vector<std::uint8_t> osc1Fault_, osc2Fault_;
    bool perPhase_ = false;
    std::vector<std::int32_t> index2_;
    std::vector<long double> gain_;
    std::vector<std::unique_ptr<MixTable>> mixes_;
};

} // namespace tph::render
