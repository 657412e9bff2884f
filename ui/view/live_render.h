// Renders the instrument into memory on a thread of its own after every
// change, the newest change stopping a rendering still under way: the windows
// never wait for one.
#pragma once

#include "core/instrument_state.h"
#include "render/renderer.h"
#include "formats/export_format.h"
#include "view/rendered_sample.h"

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
