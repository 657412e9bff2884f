#include "view/rendered_sample.h"

#include "render/memory_sink.h"
#include "render/task_pool.h"

#include <algorithm>

namespace {

// The loop the export options give the rendering at its own rate.
std::optional<tph::LoopPoints> LoopOf(const tph::LoopRequest& request,
                                                            const tph::SettledLoop& settled, std::size_t count)
{
    if (request.Mode == tph::LoopMode::Points)
        return tph::LoopPoints{request.Points.Start,
                               std::min<std::int64_t>(request.Points.End, static_cast<std::int64_t>(count))};
    if (request.Mode == tph::LoopMode::Auto)
        if (const auto plan = tph::PlanAutoLoop(settled))
            return plan->Source;
    return std::nullopt;
}

} // namespace

std::optional<tph::SampleValues> RenderValues(const tph::InstrumentState& state, const std::function<bool()>& stop,
                                              tph::SettledLoop* settled, int jobs)
{
    tph::SampleValues values;
    const std::int32_t count = tph::RenderedSampleCount(state.Instrument);
    if (count > 0)
        values.reserve(static_cast<std::size_t>(count));
    tph::MemorySink sink(values, stop);
    try {
        // On up to six processors: each worker keeps blocks in flight, and
        // the view's memory is bounded while it holds two samples. A stop
        // joins the workers before it leaves.
        tph::RenderSample(state.Instrument, state.WaveTable1, state.WaveTable2, false, sink,
                          tph::RenderOptions{jobs > 0 ? jobs : std::min(tph::OnlineCores(), 6)}, settled);
    } catch (const tph::MemorySink::Stopped&) {
        return std::nullopt;
    }
    return values;
}

void Describe(RenderedSample& sample, tph::SampleValues values, const tph::SettledLoop& settled,
              const tph::TInstrumentRec& instrument, const tph::LoopRequest& loop, double rootHz)
{
    sample.RootHz = rootHz;
    sample.Loop = LoopOf(loop, settled, values.size());
    sample.Clamp = tph::ClampLevelsFor(instrument);
    sample.Facts = tph::MeasureSample(values, sample.Clamp);
    sample.Overview = tph::SampleOverview(std::move(values));
}
