/*
 * A worker thread takes the newest requested state, renders it and hands the results to the
 * object's own thread by queued calls. Each Request raises latest_, which both stops an older
 * rendering and marks its late results for dropping. One pending slot is enough, as a newer
 * request overwrites one not yet taken.
 */
#include "view/live_render.h"

#include "view/live_zones.h"

#include "core/errors.h"
#include "preview/piano_notes.h"
#include "render/renderer.h"

#include <algorithm>
#include <cstring>
#include <functional>

// thread_ is the last member declared, so all that Run uses exists before the thread starts.
LiveRender::LiveRender(QObject* parent) : QObject(parent), thread_([this] { Run(); }) {}

LiveRender::~LiveRender()
{
    {
        // Set under the lock, or the worker could miss the wake between its test and its wait. The
        // join then keeps the members alive until Run has returned.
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
        // State, format and number change under one lock, so the worker reads three that belong
        // together.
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
            // No values means the rendering was stopped: nothing is sent, and the loop turns to
            // the newer request.
            if (!values)
                continue;
            // Must come before Describe, which takes the values away.
            if (format.Zones.On())
                zones = ZoneStart::Of(state.Instrument, *values, settled);
            const double rootHz = tph::SampleRootHz(state.Instrument, format.Tune, *values, settled);
            Describe(*result, std::move(*values), settled, state.Instrument, format.Loop, rootHz);
        } catch (const std::exception& e) {
            // A failure is delivered too, as a sample that carries the error text.
            result->Error = e.what();
        }
        if (stop())
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, result = std::shared_ptr<const RenderedSample>(std::move(result))] {
                // Checked again here because a request may arrive while this call waits in the
                // queue: once 6 is asked for, the result of 5 is dropped.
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
