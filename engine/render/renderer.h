// The per-sample renderer: the instrument and its two wavetables in, 16-bit
// mono values at 44100 Hz out.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"
#include "render/render_basics.h"

#include <cstdint>

namespace tph {

class OutFile;

// N + 1 with N = Round(SampleLength x 44100), or 0 when N is negative. For
// N = 2^31 - 1 the count wraps around to -2^31, as a 32-bit count does.
// Raises "Invalid floating point operation" when N does not fit 32 bits.
std::int32_t RenderedSampleCount(const TInstrumentRec& Instrument);
// The same count without the wrap (2^31 for the wrapped -2^31), for the
// checks and messages that speak of it.
std::int64_t RenderedValueCount(const TInstrumentRec& Instrument);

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
