// Micro-benchmarks of the rendering's inner steps, and of whole renderings
// into a sink that discards them.
#include "dsp/envelope.h"
#include "dsp/filters.h"
#include "dsp/generators.h"
#include "core/instrument.h"
#include "dsp/real48.h"
#include "dsp/real48_fast.h"
#include "render/renderer.h"
#include "render/task_pool.h"
#include "../tests/engine/never_settling.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace tph;

namespace {

std::vector<long double> SampleValues()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> d(-40000, 40000);
    std::vector<long double> v(4096);
    for (auto& x : v)
        x = static_cast<long double>(d(rng)) / 2.1L; // full 64-bit significands
    return v;
}

// One store into a 6-byte real: the bitwise rounding of real48.h.
void BM_RoundReal48(benchmark::State& state)
{
    const auto v = SampleValues();
    unsigned faults = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundReal48(v[i], faults));
        i = (i + 1) & 4095;
    }
    benchmark::DoNotOptimize(faults);
}
BENCHMARK(BM_RoundReal48);

// The same store as the renderer makes it (exact, x87 registers only).
void BM_FastRoundReal48(benchmark::State& state)
{
    const auto v = SampleValues();
    unsigned faults = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FastRoundReal48(v[i], faults));
        i = (i + 1) & 4095;
    }
    benchmark::DoNotOptimize(faults);
}
BENCHMARK(BM_FastRoundReal48);

// A chain of dependent stores, as in a filter's feedback: latency, not
// throughput.
void BM_RoundReal48Chain(benchmark::State& state)
{
    unsigned faults = 0;
    long double x = 12345.678L;
    for (auto _ : state) {
        x = RoundReal48(x * 1.0000001L, faults);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_RoundReal48Chain);

void BM_FastRoundReal48Chain(benchmark::State& state)
{
    unsigned faults = 0;
    long double x = 12345.678L;
    for (auto _ : state) {
        x = FastRoundReal48(x * 1.0000001L, faults);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_FastRoundReal48Chain);

// One envelope and filters step of the renderer: the gain, the smoothing
// against the previous value, the pinch/punch, the clamp.
void BM_EnvelopeAndFiltersStep(benchmark::State& state)
{
    const EnvelopeSetup env = SetUpEnvelope(10, 1000);
    const PinchSetup pinch = SetUpPinch(10, 10);
    const long double power = RoundReal48(2.1L);
    const auto v = SampleValues();
    unsigned faults = 0;
    long double prev = 0;
    std::int32_t index = 0;
    for (auto _ : state) {
        long double x = FastRoundReal48(v[index & 4095] * EnvelopeGainAt(index, env, faults), faults);
        x = SmoothFilter(x, prev, power, faults);
        x = PinchFilter(x, pinch, faults);
        prev = x > 32766 ? 32766 : x < -32766 ? -32766 : x;
        benchmark::DoNotOptimize(prev);
        index = (index + 1) & 0xFFFFF;
    }
    benchmark::DoNotOptimize(faults);
}
BENCHMARK(BM_EnvelopeAndFiltersStep);

struct Discard final : SampleSink {
    void Write(const void* data, std::size_t size) override
    {
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(size);
    }
};

// Items are samples; the argument, where given, is the number of jobs.
void Render(benchmark::State& state, const TInstrumentRec& r, int jobs = 1)
{
    WaveTable sine;
    FillSine(sine);
    Discard sink;
    for (auto _ : state)
        RenderSample(r, sine, sine, false, sink, RenderOptions{jobs});
    state.SetItemsProcessed(state.iterations() * RenderedSampleCount(r));
}

void BM_RenderDefaultInstrument(benchmark::State& state)
{
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(1);
    Render(state, r);
}
BENCHMARK(BM_RenderDefaultInstrument)->Unit(benchmark::kMillisecond);

// Envelopes and a slide that never settles: every sample the long way.
void BM_RenderEnvelopesAndUpwardSlide(benchmark::State& state)
{
    TInstrumentRec r = FreshInstrument();
    r.SampleLength = ToReal48(1);
    r.Osc1EnvOn = r.Osc2EnvOn = 1;
    r.Osc1Attack = 100;
    r.Osc1Decay = 2000;
    r.Osc2Decay = 3000;
    r.SlideUpDown = 1;
    r.PinchOn = 1;
    Render(state, r);
}
BENCHMARK(BM_RenderEnvelopesAndUpwardSlide)->Unit(benchmark::kMillisecond);

// The never-settling instrument of bench/render_vs_sox.sh, 20 s of it, on
// 1, 4 and all processors.
void BM_RenderNeverSettling(benchmark::State& state)
{
    TInstrumentRec r = fixtures::NeverSettlingInstrument();
    r.SampleLength = ToReal48(20);
    Render(state, r, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_RenderNeverSettling)->Arg(1)->Arg(4)->Arg(OnlineCores())->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
