// Coding a sample as FLAC and as Ogg Vorbis, beside WAVE's plain copy: ten
// seconds of a 300 Hz tone at 44100 Hz, 16-bit, into memory (no file).
// Items are values coded.
#include "core/instrument.h"
#include "formats/containers/container_table.h"
#include "formats/containers/container_writer.h"
#include "formats/prepared_sample.h"
#include "ten_second_tone.h"

#include <benchmark/benchmark.h>

using namespace tph;

namespace {

const PreparedSample& Tone()
{
    static const PreparedSample s = [] {
        PreparedSample p;
        p.Values16 = bench::TenSecondTone().Rendered.Values;
        return p;
    }();
    return s;
}

void BM_Code(benchmark::State& state, SampleContainer container)
{
    const PreparedSample& s = Tone();
    const TInstrumentRec rec = FreshInstrument();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Bytes out;
        const auto coder = FactsOf(container).Writer.Coder(s, s.Values16.size(), rec);
        coder->Code(s.Values16, out);
        coder->Finish(out);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.Values16.size()));
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_Code, wav, SampleContainer::Wave)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Code, flac, SampleContainer::Flac)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Code, ogg, SampleContainer::Ogg)->Unit(benchmark::kMillisecond);

} // namespace
