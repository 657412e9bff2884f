// The undo history's memory (bytes per step, for a slider step and for a
// step that replaces both waveforms) and the time Randomise and Mutate take,
// the measuring renderings included.
#include "edit/instrument_history.h"
#include "edit/randomise.h"
#include "dsp/real48.h"
#include "dsp/wave_kind.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tph;

namespace {

std::unique_ptr<InstrumentState> Start()
{
    auto s = std::make_unique<InstrumentState>();
    s->Instrument = FreshInstrument();
    BuildWaveTable(s->Instrument, 1, wkSine, s->WaveTable1);
    BuildWaveTable(s->Instrument, 2, wkSine, s->WaveTable2);
    return s;
}

// 200 steps of one slider: the history at its bound.
void BM_HistorySliderSteps(benchmark::State& state)
{
    auto a = Start();
    auto b = std::make_unique<InstrumentState>(*a);
    for (auto _ : state) {
        InstrumentHistory h;
        for (int i = 0; i < 200; ++i) {
            b->Instrument.Osc1Ampl = ToReal48(i * 0.01L);
            RecordStep(h, *a, *b, "Oscillator 1 Amplitude");
            *a = *b;
        }
        state.counters["bytes_per_step"] = static_cast<double>(HistoryBytes(h)) / 200.0;
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_HistorySliderSteps)->Unit(benchmark::kMicrosecond);

// 200 steps that each replace both tables (Randomise, Open, Swap).
void BM_HistoryWaveformSteps(benchmark::State& state)
{
    auto a = Start();
    auto b = std::make_unique<InstrumentState>(*a);
    for (auto _ : state) {
        InstrumentHistory h;
        for (int i = 0; i < 200; ++i) {
            const std::uint8_t kind = i % 2 ? wkSawTooth : wkSquare;
            BuildWaveTable(b->Instrument, 1, kind, b->WaveTable1);
            BuildWaveTable(b->Instrument, 2, kind, b->WaveTable2);
            b->WaveTable2[0] = i; // never equal to the last
            RecordStep(h, *a, *b, "Randomise");
            *a = *b;
        }
        state.counters["bytes_per_step"] = static_cast<double>(HistoryBytes(h)) / 200.0;
        state.counters["history_bytes"] = static_cast<double>(HistoryBytes(h));
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_HistoryWaveformSteps)->Unit(benchmark::kMillisecond);

void BM_RandomInstrument(benchmark::State& state)
{
    std::uint64_t seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RandomInstrument(seed++));
}
BENCHMARK(BM_RandomInstrument)->Unit(benchmark::kMillisecond);

void BM_Mutate(benchmark::State& state)
{
    const auto s = std::make_unique<InstrumentState>(RandomInstrument(7));
    std::uint64_t seed = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Mutate(*s, seed++));
}
BENCHMARK(BM_Mutate)->Unit(benchmark::kMillisecond);

} // namespace
