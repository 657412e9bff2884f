// Multi-sample instruments: 16 zones of 2 s (C-1 to D#7, every 5 semitones)
// rendered and written as XI and as SoundFont 2, against one zone of the
// same, on all processors and on one. The never-settling instrument and the
// pad preset; no loop (the never-settling one has none). Items are values
// rendered. BM_ZonesRendered*: the same without writing the file.
#include "core/instrument.h"
#include "dsp/wave_kind.h"
#include "files/instrument_file.h"
#include "formats/export_format.h"
#include "formats/sample_writers.h"
#include "render/task_pool.h"
#include "zones/render_zones.h"
#include "zones/zone_plan.h"
#include "../tests/engine/never_settling.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tph;

namespace {

struct Patch {
    TInstrumentRec rec;
    WaveTable t1{}, t2{};
};

Patch Made(TInstrumentRec rec)
{
    Patch p{rec};
    rec.SampleLength = ToReal48(2);
    p.rec = rec;
    BuildWaveTable(p.rec, 1, p.rec.Osc1Kind, p.t1);
    BuildWaveTable(p.rec, 2, p.rec.Osc2Kind, p.t2);
    return p;
}

const Patch& NeverSettling()
{
    static const Patch p = Made(fixtures::NeverSettlingInstrument());
    return p;
}

const Patch& Pad()
{
    static const Patch p = [] {
        TInstrumentRec r;
        LoadInstrument(std::string(TPH_SOURCE_DIR) + "/presets/pad.tph", r);
        return Made(r);
    }();
    return p;
}

// state.range(0): the zones, 16 or 1; range(1): 0 for all processors, else
// the jobs; range(2): 0 XI, 1 SoundFont 2.
struct Case {
    int zones, jobs;
    ExportFormat format;

    explicit Case(const benchmark::State& state)
        : zones(static_cast<int>(state.range(0))),
          jobs(state.range(1) == 0 ? OnlineCores() : static_cast<int>(state.range(1)))
    {
        format.Container = state.range(2) == 0 ? SampleContainer::XI : SampleContainer::Sf2;
        format.Zones = zones == 1 ? ZonePlan{{60}} : ZoneRange(24, 99, 5);
    }

    void Tell(benchmark::State& state, const Patch& patch) const
    {
        state.SetItemsProcessed(state.iterations() * zones * RenderedValueCount(patch.rec));
        state.SetLabel(std::to_string(jobs) + " jobs");
    }
};

void Zones(benchmark::State& state, const Patch& patch)
{
    const Case c(state);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tph-zones-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (c.format.Container == SampleContainer::XI ? "z.xi" : "z.sf2")).string();
    for (auto _ : state) {
        const WrittenSample w = WriteSampleFile(path, c.format, patch.rec, patch.t1, patch.t2, RenderOptions{c.jobs});
        if (w.Zones != static_cast<std::size_t>(c.zones))
            state.SkipWithError("zones refused");
    }
    c.Tell(state, patch);
    std::filesystem::remove_all(dir);
}

// The zones rendered and prepared, not written: the file's writing (an
// fsync of every value) is the same work however the zones were made.
void Rendered(benchmark::State& state, const Patch& patch)
{
    const Case c(state);
    for (auto _ : state) {
        const ZoneRendering z = RenderZones(patch.rec, patch.t1, patch.t2, c.format, RenderOptions{c.jobs});
        if (z.Set.Zones.size() != static_cast<std::size_t>(c.zones))
            state.SkipWithError("zones refused");
        benchmark::DoNotOptimize(z.Set.Zones.data());
    }
    c.Tell(state, patch);
}

void BM_ZonesNeverSettling(benchmark::State& state) { Zones(state, NeverSettling()); }
void BM_ZonesPad(benchmark::State& state) { Zones(state, Pad()); }
void BM_ZonesRenderedNeverSettling(benchmark::State& state) { Rendered(state, NeverSettling()); }
void BM_ZonesRenderedPad(benchmark::State& state) { Rendered(state, Pad()); }

void Cases(benchmark::internal::Benchmark* b)
{
    for (int container : {0, 1})
        for (int zones : {16, 1})
            for (int jobs : {0, 1})
                b->Args({zones, jobs, container});
    b->ArgNames({"zones", "jobs", "sf2"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_ZonesNeverSettling)->Apply(Cases);
BENCHMARK(BM_ZonesPad)->Apply(Cases);
BENCHMARK(BM_ZonesRenderedNeverSettling)->Apply(Cases);
BENCHMARK(BM_ZonesRenderedPad)->Apply(Cases);

} // namespace
