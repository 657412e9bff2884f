// The export steps after the rendering: resampling, 8 bits with dither, and
// a whole preparation (auto loop, auto tuning, another rate). Items are
// values of the 44100 Hz rendering.
#include "core/instrument.h"
#include "formats/bit_depth.h"
#include "formats/prepared_sample.h"
#include "formats/resample.h"
#include "ten_second_tone.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace tph;

namespace {

void BM_Resample(benchmark::State& state)
{
    const Rendering& r = bench::TenSecondTone().Rendered;
    for (auto _ : state)
        benchmark::DoNotOptimize(Resample(r.Values, 44100, static_cast<double>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.Values.size()));
}
BENCHMARK(BM_Resample)->Arg(8000)->Arg(22050)->Arg(48000)->Unit(benchmark::kMillisecond);

void BM_EightBitsDithered(benchmark::State& state)
{
    const Rendering& r = bench::TenSecondTone().Rendered;
    for (auto _ : state)
        benchmark::DoNotOptimize(ToEightBits(r.Values, true));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.Values.size()));
}
BENCHMARK(BM_EightBitsDithered)->Unit(benchmark::kMillisecond);

// Auto tuning at 44100 Hz reads the whole sample; with the loop at 22050 Hz
// only the loop's few thousand values are resampled.
void BM_PrepareTunedLoop(benchmark::State& state)
{
    const Rendering& r = bench::TenSecondTone().Rendered;
    // The tone's own record: auto tuning listens for its oscillator 2.
    const TInstrumentRec& rec = bench::TenSecondTone().Instrument;
    ExportFormat f;
    f.Container = SampleContainer::XI;
    f.Rate = 22050;
    f.Bits = 8;
    f.Loop.Mode = LoopMode::Auto;
    f.Tune.Mode = TuneMode::Auto;
    for (auto _ : state)
        benchmark::DoNotOptimize(PrepareSample(r, rec, f));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.Values.size()));
}
BENCHMARK(BM_PrepareTunedLoop)->Unit(benchmark::kMillisecond);

} // namespace
