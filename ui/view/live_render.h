// Renders the instrument into memory on a thread of its own after every
// change, the newest change stopping a rendering still under way: the windows
// never wait for one.
#pragma once

#include "core/instrument_state.h"
#include "render/renderer.h"
#include "formats/export_format.h"
#include "formats/loop_points.h"
#include "preview/sample_overview.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <thread>

// One finished rendering: the values (or the error that stopped them), their
// overview and figures, and what the piano needs to play them.
struct RenderedSample {
    std::uint64_t Generation = 0;
    tph::SampleOverview Overview;
    tph::SampleFacts Facts;
    tph::ClampLevels Clamp; // which values are clipped ones
    double RootHz = 440.0;
    // The loop the export would mark, [first value, one past the last).
    std::optional<tph::LoopPoints> Loop;
    std::string Error; // the renderer's text; empty when the rendering succeeded
    bool Ok() const { return Error.empty(); }
};

struct RenderedZones;

class LiveRender : public QObject {
    Q_OBJECT
public:
    explicit LiveRender(QObject* parent = nullptr);
    ~LiveRender() override;

    // Renders `state` (a copy taken on the windows' thread); a rendering of an
    // earlier state still under way is stopped. Returns the request's number.
    std::uint64_t Request(const tph::InstrumentState& state, const tph::ExportFormat& format = {});
    std::uint64_t Latest() const { return latest_.load(); }
    bool Busy() const { return delivered_ != latest_.load(); }

signals:
    // Only the newest request's result arrives, on the windows' thread.
    void Rendered(std::shared_ptr<const RenderedSample> sample);
    // With zones in the export options: after the instrument's own
    // rendering, its zones, of the same request.
    void ZonesRendered(std::shared_ptr<const RenderedZones> zones);

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<tph::InstrumentState> pending_;
    tph::ExportFormat pendingFormat_;
    bool quit_ = false;
    std::atomic<std::uint64_t> latest_{0};
    std::uint64_t delivered_ = 0; // windows' thread only
    std::thread thread_;
};

// The one place that calls the renderer for the view: the values exactly as
// "Save As Sample" writes them into a WAVE or RAW file. `stop` is asked
// between blocks; when it answers true the rendering ends early and nothing
// is returned. `settled` is told where the values settle into a loop. `jobs`
// threads render (0: as many as the view takes).
std::optional<tph::SampleValues> RenderValues(const tph::InstrumentState& state, const std::function<bool()>& stop,
                                              tph::SettledLoop* settled = nullptr, int jobs = 0);

// Fills in what the view shows and the piano needs of `values`, rendered
// from `instrument` and to be played with `rootHz` as their pitch.
void Describe(RenderedSample& sample, tph::SampleValues values, const tph::SettledLoop& settled,
              const tph::TInstrumentRec& instrument, const tph::LoopRequest& loop, double rootHz);
