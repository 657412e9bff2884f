// What a note costs before it can sound: a voice's set-up (its resampler and
// the first of its sound), done off the audio callback for every note on,
// and part of a MIDI key's latency; and one callback's mix of eight voices.
#include "preview/note_voices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

std::shared_ptr<const tph::SampleValues> Tone()
{
    auto v = std::make_shared<tph::SampleValues>(44100);
    for (std::size_t i = 0; i < v->size(); ++i)
        (*v)[i] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * 220 * double(i) / 44100)));
    return v;
}

// Arg: the note's rate in cents (0: the sample's pitch; 700 a fifth up).
void BM_VoiceSetUp(benchmark::State& state)
{
    const auto sample = Tone();
    const double rate = std::exp2(static_cast<double>(state.range(0)) / 1200);
    for (auto _ : state) {
        auto voice = tph::NoteVoices::MakeVoice(sample, rate, 60, 1);
        benchmark::DoNotOptimize(voice.get());
    }
}
BENCHMARK(BM_VoiceSetUp)->Arg(0)->Arg(700)->Arg(-1200)->Unit(benchmark::kMicrosecond);

// One callback's 256 frames of eight notes sounding at once.
void BM_MixEightVoices(benchmark::State& state)
{
    const auto sample = Tone();
    tph::NoteVoices voices;
    std::vector<std::int32_t> bus(256);
    auto fill = [&] {
        for (int k = 0; k < 8; ++k)
            voices.Start(tph::NoteVoices::MakeVoice(sample, std::exp2(k / 12.0), 60 + k, 0.1f));
    };
    fill();
    std::size_t mixed = 0;
    for (auto _ : state) {
        if (mixed + bus.size() > 20000) { // before the shortest note (44100 / 1.5 frames) ends
            state.PauseTiming();
            voices.Clear();
            fill();
            mixed = 0;
            state.ResumeTiming();
        }
        std::fill(bus.begin(), bus.end(), 0);
        voices.MixInto(bus.data(), bus.size());
        mixed += bus.size();
        benchmark::DoNotOptimize(bus.data());
    }
}
BENCHMARK(BM_MixEightVoices)->Unit(benchmark::kMicrosecond);

} // namespace
