/*
 * Takes each sample through mix, filters, step and output in turn, updating the caller's State as
 * it goes.
 */
#include "render/stages.h"

namespace tph::render {

void PreciseBlock(const Params& p, State& s, int count, std::uint16_t* out)
{
    unsigned faults = 0;
    const RaiseAtOnce check{faults};
    const FromRecord record{p};
    for (int k = 0; k < count; ++k) {
        long double mix =
            MixedValue(p, record, s.Osc1Freq, s.PhaseCounter, s.SampleIndex, s.SyncGain, faults, check);
        mix = Filter(p, mix, s.PrevValue, faults, check);
        Step(p, s, p.AutoSync, faults, check);
        const std::uint16_t value = Output(p, mix, faults);
        // Checked before the store, so a value whose rounding faulted reaches neither out nor
        // LastSample.
        check();
        out[k] = Code(p, value, s.LastSample);
        s.PrevValue = mix;
    }
}

} // namespace tph::render
