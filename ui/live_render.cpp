/*
 * Renders instruments on a thread of its own, where the newest request wins. Request stores the
 * state and raises a counter; Run takes the state, renders and measures it, and posts the result
 * back to the object's thread, where Rendered is emitted. The counter ties these together: work
 * whose number is no longer the latest is dropped during rendering, after measuring or on
 * delivery.
 */
#include "live_render.h"

#include "errors.h"
#include "piano_notes.h"
#include "renderer.h"

#include <cstring>
#include <functional>

namespace {

struct Stopped {};

class MemorySink final : public tph::SampleSink {
public:
    MemorySink(tph::SampleValues& values, const std::function<bool()>& stop) : values_(values), stop_(stop) {}
    void Write(const void* data, std::size_t size) override
    {
        // Throwing is how a rendering is broken off from inside RenderSample; a stop is noticed
        // only when a block is written.
        if (stop_ && stop_())
            throw Stopped{};
        const std::size_t at = values_.size();
        values_.resize(at + size / 2);
        std::memcpy(values_.data() + at, data, size / 2 * 2); // little-endian, as the machine
    }

private:
    tph::SampleValues& values_;
    const std::function<bool()>& stop_;
};

} // namespace

std::optional<tph::SampleValues> RenderValues(const tph::InstrumentState& state, const std::function<bool()>& stop)
{
    tph::SampleValues values;
    const std::int32_t count = tph::RenderedSampleCount(state.Instrument);
    // A negative count cast to size_t would ask for a huge reserve; zero needs none.
    if (count > 0)
        values.reserve(static_cast<std::size_t>(count));
    MemorySink sink(values, stop);
    try {
        tph::RenderSample(state.Instrument, state.WaveTable1, state.WaveTable2, false, sink);
    } catch (const Stopped&) {
        // No value means stopped; other exceptions pass on to the caller.
        return std::nullopt;
    }
    return values;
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

std::uint64_t LiveRender::Request(const tph::InstrumentState& state)
{
    std::uint64_t n;
    {
        std::lock_guard lock(mutex_);
        pending_ = state;
        // Numbered under the lock that guards the state, so Run reads a matching pair. If 5, 6 and
        // 7 are requested while 4 is still being worked on, only 7 is rendered next.
        n = ++latest_;
    }
    wake_.notify_all();
    return n;
}

void LiveRender::Run()
{
    for (;;) {
        tph::InstrumentState state;
        std::uint64_t generation;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
            if (quit_)
                return;
            state = std::move(*pending_);
            pending_.reset();
            generation = latest_.load();
        }
        auto result = std::make_shared<RenderedSample>();
        result->Generation = generation;
        result->RootHz = tph::SampleRootHz(state.Instrument);
        const std::function<bool()> stop = [this, generation] { return latest_.load() != generation; };
        try {
            std::optional<tph::SampleValues> values = RenderValues(state, stop);
            if (!values)
                continue;
            result->Facts = tph::MeasureSample(*values, tph::ClampLevelsFor(state.Instrument));
            result->Overview = tph::SampleOverview(std::move(*values));
        } catch (const std::exception& e) {
            result->Error = e.what();
        }
        // A request may also have come during the measuring, or before an error was caught.
        if (stop())
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, result = std::shared_ptr<const RenderedSample>(std::move(result))] {
                // Asked once more, as a newer request may have come while this call was queued.
                if (result->Generation != latest_.load())
                    return;
                delivered_ = result->Generation;
                emit Rendered(result);
            },
            Qt::QueuedConnection);
    }
}
