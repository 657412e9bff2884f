/*
 * Renders an instrument into memory and turns such a rendering into a sample ready for its
 * container. RenderInMemory collects the values and the place where they settle; both
 * PrepareSample overloads hand a rendering to Prepare and differ only in where the pitch comes
 * from. Prepare keeps a fixed order: level, loop decision, rate, cut, depth. The rendering passed
 * in is only read, so one can serve several formats or pitches.
 */
#include "formats/prepared_sample.h"

#include "formats/bit_depth.h"
#include "core/errors.h"
#include "formats/normalise.h"
#include "formats/resample.h"
#include "formats/sounding_part.h"
#include "formats/trim.h"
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
    // Positions past the end fold back into the settled period: with Start 100, Period 50 and 160
    // values held, position 160 reads 100 + 60 % 50 = 110. Period must not be zero once end lies
    // past the held values.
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
                         const RenderOptions& Options, std::function<bool()> stop)
{
    Rendering r;
    // The max keeps a negative count from turning into a huge size_t.
    r.Values.reserve(static_cast<std::size_t>(std::max(0, RenderedSampleCount(Instrument))));
    MemorySink sink(r.Values, std::move(stop));
    RenderSample(Instrument, WaveTable1, WaveTable2, false, sink, Options, &r.Settled);
    return r;
}

namespace {

PreparedSample Prepare(const Rendering& rendering, const ExportFormat& f, long double pitch, bool tuned)
{
    PreparedSample s;
    s.Rate = f.Rate;
    s.Bits = f.Bits;
    s.Tuned = tuned;
    s.Pitch = pitch;
    s.XI = s.Tuned ? XITuningForPlayers(s.Pitch, f.Rate) : FixedXITuning;

    Rendering normalised;
    if (f.Normalise) {
        // Normalising works on a copy, which brings Settled along, so r is complete either way.
        normalised = rendering;
        Normalise(normalised.Values, *f.Normalise);
    }
    const Rendering& r = f.Normalise ? normalised : rendering;
    const int silent = SilentLevel(f.Bits);

    std::vector<std::int16_t> values;
    // A one-shot skips the auto branch for the else below, where it can still be trimmed but gets
    // no loop.
    if (f.Loop.Mode == LoopMode::Auto && DiesAway(r.Values, r.Settled, silent))
        s.OneShot = true;
    if (f.Loop.Mode == LoopMode::Auto && !s.OneShot) {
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
            // Here last is the loop's end in rendering values: an end of 1000 at 22050 Hz gives
            // 2000. The values added after it are what the filter looks ahead to.
            values = Resample(Continued(r, last + reach + 1), RenderRate, f.Rate);
            values.resize(static_cast<std::size_t>(plan.Loop.End));
        }
    } else {
        values = f.Rate == RenderRate ? r.Values : Resample(r.Values, RenderRate, f.Rate);
        if (f.Trim) {
            // Cut where the rendering falls silent (never inside the loop),
            // after resampling, so the values kept are those of the whole.
            std::int64_t end = TrimmedLength(r.Values, silent);
            // Both ends still count rendering values here; ScaleLoop takes the points to the new
            // rate only after the cut.
            if (f.Loop.Mode == LoopMode::Points)
                end = std::max(end, f.Loop.Points.End);
            // Rounded up, so a value partly covered is kept: an end of 1001 gives 500.5, hence
            // 501, at 22050 Hz.
            const auto kept = static_cast<std::int64_t>(std::ceil(static_cast<long double>(end) * f.Rate / RenderRate));
            values.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(kept, 1, static_cast<std::int64_t>(values.size()))));
        }
        if (f.Loop.Mode == LoopMode::Points)
            s.Loop = ScaleLoop(f.Loop.Points, f.Rate, static_cast<std::int64_t>(values.size()));
    }
    // Depth comes last, so the resampler works on 16-bit values. Only the vector that Count reads
    // for these Bits is filled.
    if (f.Bits == 8)
        s.Values8 = ToEightBits(values, f.Dither);
    else
        s.Values16 = std::move(values);
    return s;
}

} // namespace

PreparedSample PrepareSample(const Rendering& rendering, const TInstrumentRec& Instrument, const ExportFormat& f)
{
    // The pitch is sought in the rendering as it came, before any normalising or resampling.
    return Prepare(rendering, f, PitchFor(f.Tune, rendering.Values, rendering.Settled, Instrument, f.Rate),
                   f.Tune.Mode != TuneMode::Fixed);
}

PreparedSample PrepareSample(const Rendering& rendering, const ExportFormat& format, long double pitch)
{
    return Prepare(rendering, format, pitch, true);
}

} // namespace tph
