// What a manifest line costs beyond writing the sample: the facts of a
// rendering (peak, and the pitch measured where it is loudest) against the
// rendering itself. Two seconds of the fresh instrument at 44100 Hz; items
// are values.
#include "core/instrument.h"
#include "dsp/generators.h"
#include "formats/prepared_sample.h"
#include "formats/sample_facts.h"

#include <benchmark/benchmark.h>

using namespace tph;

namespace {

struct Fixture {
    TInstrumentRec Rec = FreshInstrument();
    WaveTable Sine{};
    Fixture()
    {
        Rec.SampleLength = ToReal48(2);
        FillSine(Sine);
    }
};

const Fixture& Fresh()
{
    static const Fixture f;
    return f;
}

void BM_RenderInMemory(benchmark::State& state)
{
    const Fixture& f = Fresh();
    std::size_t values = 0;
    for (auto _ : state) {
        const Rendering r = RenderInMemory(f.Rec, f.Sine, f.Sine);
        values += r.Values.size();
        benchmark::DoNotOptimize(r.Values.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(values));
}
BENCHMARK(BM_RenderInMemory)->Unit(benchmark::kMillisecond);

void BM_FactsOfRendering(benchmark::State& state)
{
    const Fixture& f = Fresh();
    const Rendering r = RenderInMemory(f.Rec, f.Sine, f.Sine);
    for (auto _ : state) {
        const SampleFacts facts = FactsOfRendering(r, f.Rec);
        benchmark::DoNotOptimize(facts.Peak);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(r.Values.size()));
}
BENCHMARK(BM_FactsOfRendering)->Unit(benchmark::kMillisecond);

} // namespace
