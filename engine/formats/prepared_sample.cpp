#include "formats/prepared_sample.h"

#include "formats/bit_depth.h"
#include "core/errors.h"
#include "formats/resample.h"
#include "render/memory_sink.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tph {

namespace {

// The rendering up to `end`, the settled part repeated past its length as
// the rendering would have gone on.
std::vector<std::int16_t> Continued(const Rendering& r, std::int64_t end)
{
    const auto have = static_cast<std::int64_t>(r.Values.size());
    std::vector<std::int16_t> v(r.Values.begin(), r.Values.begin() + std::min(have, end));
    v.reserve(static_cast<std::size_t>(end));
    for (std::int64_t i = have; i < end; ++i)
        v.push_back(r.Values[r.Settled.Start + (i - r.Settled.Start) % r.Settled.Period]);
    return v;
}

std::string NotSettled(const Rendering& r)
{
    return "--loop auto: the sound does not settle into a repeating loop within its " +
           std::to_string(r.Values.size()) +
           " values (a slide, an envelope or a long period keeps it changing); give the loop as --loop START:END";
}

} // namespace

Rendering RenderInMemory(const TInstrumentRec& Instrument, const WaveTable& WaveTable1, const WaveTable& WaveTable2,
                         const RenderOptions& Options)
{
    Rendering r;
    r.Values.reserve(static_cast<std::size_t>(std::max(0, RenderedSampleCount(Instrument))));
    MemorySink sink(r.Values);
    RenderSample(Instrument, WaveTable1, WaveTable2, false, sink, Options, &r.Settled);
    return r;
}

PreparedSample PrepareSample(const Rendering& r, const TInstrumentRec& Instrument, const ExportFormat& f)
{
    PreparedSample s;
    s.Rate = f.Rate;
    s.Bits = f.Bits;
    s.Tuned = f.Tune.Mode != TuneMode::Fixed;
    s.Pitch = PitchFor(f.Tune, r.Values, r.Settled, Instrument, f.Rate);
    s.XI = s.Tuned ? XITuningForPlayers(s.Pitch, f.Rate) : FixedXITuning;

    std::vector<std::int16_t> values;
    switch (f.Loop.Mode) {
    case LoopMode::Auto: {
        const std::int64_t reach = f.Rate == RenderRate || !r.Settled.Found() ? 0 : ResampleReach(RenderRate, f.Rate);
        const std::optional<AutoLoopPlan> planned = PlanAutoLoop(r.Settled, f.Rate, reach);
        if (!planned)
            throw RuntimeError(NotSettled(r));
        const AutoLoopPlan& plan = *planned;
        s.Loop = plan.Loop;
        if (f.Rate == RenderRate) {
            values = Continued(r, plan.Source.End);
        } else {
            // Resample past the loop's end, so that the filter's tail there
            // sees the rendering go on, then cut at the loop's end.
            const auto last = static_cast<std::int64_t>(std::ceil(static_cast<double>(plan.Loop.End) * RenderRate / f.Rate));
            values = Resample(Continued(r, last + reach + 1), RenderRate, f.Rate);
            values.resize(static_cast<std::size_t>(plan.Loop.End));
        }
        break;
    }
    case LoopMode::Points:
    case LoopMode::Off:
        values = f.Rate == RenderRate ? r.Values : Resample(r.Values, RenderRate, f.Rate);
        if (f.Loop.Mode == LoopMode::Points)
            s.Loop = ScaleLoop(f.Loop.Points, f.Rate, static_cast<std::int64_t>(values.size()));
        break;
    }
    if (f.Bits == 8)
        s.Values8 = ToEightBits(values, f.Dither);
    else
        s.Values16 = std::move(values);
    return s;
}

} // namespace tph
