// What the renderer's parts share: its rate, its limits, where its values
// go and what it reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tph {

constexpr int RenderRate = 44100;         // values a second, exactly
constexpr int SampleBufferLength = 16384; // values collected before each write

// Each oscillator's value, and the mixed value after the filters, are held
// within these limits; the output is that times Attenuate.
constexpr int ClampHigh = 32766;
constexpr int ClampLow = -ClampHigh;

// Receives the rendered values in blocks of 32768 bytes, plus one shorter
// block at the end.
class SampleSink {
public:
    virtual void Write(const void* data, std::size_t size) = 0;

protected:
    ~SampleSink() = default;
};

// Where a rendering has settled into an exact loop: from value Start on,
// every value is the one Period values before it, to the end of the sample
// and for as long as the rendering would go on. Start is -1 when the
// rendering did not settle within its length.
struct SettledLoop {
    std::int64_t Start = -1;
    std::int32_t Period = 0;
    bool Found() const { return Start >= 0; }
};

// How a rendering may use the machine. Jobs is the number of threads that
// work out blocks ahead of the one being written (at most 64 are used, and
// no more than there are blocks); 1 renders on the calling thread alone.
// Every number of jobs gives the same values, block sizes, error and
// settled loop. The overloads without options render with one job.
struct RenderOptions {
    RenderOptions() = default;
    RenderOptions(int jobs) : Jobs(jobs) {}

    int Jobs = 1;
    // Told on the calling thread as each zone of a multi-sample rendering is
    // done, for a progress line.
    std::function<void()> ZoneDone;
};

} // namespace tph
