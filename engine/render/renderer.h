// The per-sample renderer: the instrument and its two wavetables in, 16-bit
// mono values at 44100 Hz out.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"

#include <cstddef>
#include <cstdint>

namespace tph {

class OutFile;

constexpr int RenderRate = 44100;         // values a second, exactly
constexpr int SampleBufferLength = 16384; // values collected before each write

// Each oscillator's value, and the mixed value after the filters, are held
// within these limits; the output is that times Attenuate.
constexpr int ClampHigh = 32766;
constexpr int ClampLow = -ClampHigh;

// N + 1 with N = Round(SampleLength x 44100), or 0 when N is negative. For
// N = 2^31 - 1 the count wraps around to -2^31, as a 32-bit count does.
// Raises "Invalid floating point operation" when N does not fit 32 bits.
std::int32_t RenderedSampleCount(const TInstrumentRec& Instrument);
// The same count without the wrap (2^31 for the wrapped -2^31), for the
// checks and messages that speak of it.
std::int64_t RenderedValueCount(const TInstrumentRec& Instrument);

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
    int Jobs = 1;
};

// Renders the whole sample and appends it, as 16-bit little-endian values
// (delta-coded when DeltaCoded), to SampleFile. Raises FloatError or
// InOutError; what was written before the failing block stays written. The
// record is only read: sliding works on a private copy of the frequency.
// A sink may throw to stop the rendering between two blocks. Where Settled
// is given, it tells where the values first repeat for good.
void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, OutFile& SampleFile);
void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, SampleSink& SampleFile,
                  SettledLoop* Settled = nullptr);
// The same with workers. The sink is still written from the calling thread
// only; when it throws, the workers are stopped and joined before the
// error leaves.
void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, SampleSink& SampleFile,
                  const RenderOptions& Options, SettledLoop* Settled = nullptr);
void RenderSample(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                  const WaveTable& WaveTable2, bool DeltaCoded, OutFile& SampleFile,
                  const RenderOptions& Options);

} // namespace tph
