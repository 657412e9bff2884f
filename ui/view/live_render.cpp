#include "view/live_render.h"

#include "view/live_zones.h"

#include "core/errors.h"
#include "formats/loop_points.h"
#include "preview/piano_notes.h"
#include "render/memory_sink.h"
#include "render/renderer.h"
#include "render/task_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>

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

LiveRender::LiveRender(QObject* parent) : QObject(parent), thread_([this] { Run(); }) {}

LiveRender::~LiveRender()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        ++latest_; // stops the rendering under way
    }
    wake_.notify_all();
    thread_.join();
}

std::uint64_t LiveRender::Request(const tph::InstrumentState& state, const tph::ExportFormat& format)
{
    std::uint64_t n;
    {
        std::lock_guard lock(mutex_);
        pending_ = state;
        pendingFormat_ = format;
        n = ++latest_;
    }
    wake_.notify_all();
    return n;
}

void LiveRender::Run()
{
    for (;;) {
        tph::InstrumentState state;
        tph::ExportFormat format;
        std::uint64_t generation;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
            if (quit_)
                return;
            state = std::move(*pending_);
            format = pendingFormat_;
            pending_.reset();
            generation = latest_.load();
        }
        auto result = std::make_shared<RenderedSample>();
        result->Generation = generation;
        const std::function<bool()> stop = [this, generation] { return latest_.load() != generation; };
        std::optional<ZoneStart> zones;
        try {
            tph::SettledLoop settled;
            std::optional<tph::SampleValues> values = RenderValues(state, stop, &settled);
            if (!values)
                continue;
            if (format.Zones.On())
                zones = ZoneStart::Of(state.Instrument, *values, settled);
            const double rootHz = tph::SampleRootHz(state.Instrument, format.Tune, *values, settled);
            Describe(*result, std::move(*values), settled, state.Instrument, format.Loop, rootHz);
        } catch (const std::exception& e) {
            result->Error = e.what();
        }
        if (stop())
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, result = std::shared_ptr<const RenderedSample>(std::move(result))] {
                if (result->Generation != latest_.load())
                    return;
                delivered_ = result->Generation;
                emit Rendered(result);
            },
            Qt::QueuedConnection);
        if (!zones)
            continue;
        std::shared_ptr<const RenderedZones> made = RenderViewZones(state, format, *zones, generation, stop);
        if (!made)
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, made] {
                if (made->Generation == latest_.load())
                    emit ZonesRendered(made);
            },
            Qt::QueuedConnection);
    }
}
