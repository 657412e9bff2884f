// Writing a multi-sample instrument once its zones are rendered: 16 zones of
// 2 s (16-bit, 44100 Hz, looped over their last second), as SFZ (a text and
// 16 WAVEs) and as SoundFont 2. Items are values written.
#include "formats/containers/sf2.h"
#include "formats/containers/sfz.h"
#include "formats/tuning.h"
#include "zones/zone_set.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>

using namespace tph;

namespace {

// The set is built on the first call and then shared by both benchmarks, so the two writers get
// identical zones.
const ZoneSet& Zones()
{
    static const ZoneSet set = [] {
        ZoneSet s;
        s.Name = "bench";
        // Notes run 36, 40 and so on up to 96; the bound, 100, is excluded, which gives 16 zones.
        for (int note = 36; note < 36 + 16 * 4; note += 4) {
            Zone z;
            z.Note = note;
            const double hz = static_cast<double>(FrequencyOfPitch(note));
            z.Sample.Pitch = note;
            for (int i = 0; i < 2 * 44100; ++i)
                z.Sample.Values16.push_back(
                    static_cast<std::int16_t>(20000 * std::sin(2 * std::numbers::pi * hz * i / 44100)));
            // The end, 88200, equals the number of values pushed above, so changing the length
            // means changing the loop too.
            z.Sample.Loop = LoopPoints{44100, 2 * 44100, false};
            s.Zones.push_back(std::move(z));
        }
        return s;
    }();
    return set;
}

void Write(benchmark::State& state, const ZoneContainerWriter& writer, const char* name)
{
    // The process id keeps simultaneous runs in separate folders; otherwise the remove_all below
    // could delete files another run is still writing.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tph-zone-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const TInstrumentRec rec{};
    for (auto _ : state)
        writer.Write((dir / name).string(), Zones(), rec);
    // 16 * 2 * 44100 is 1,411,200 values per iteration. The figure is not read from the set, so it
    // must follow any change in Zones().
    state.SetItemsProcessed(state.iterations() * 16 * 2 * 44100);
    std::filesystem::remove_all(dir);
}

// The temporary writer lives until Write returns, so the reference stays valid through every
// iteration.
void BM_WriteSfz(benchmark::State& state) { Write(state, SfzWriter(), "bench.sfz"); }
BENCHMARK(BM_WriteSfz)->Unit(benchmark::kMillisecond);

void BM_WriteSf2(benchmark::State& state) { Write(state, Sf2Writer(), "bench.sf2"); }
BENCHMARK(BM_WriteSf2)->Unit(benchmark::kMillisecond);

} // namespace
