// A literal, slow rendering: every working value lives in a 6-byte real and
// every operation is taken in the rendering's order with its own error check. The
// renderer's fast path is compared with it bit for bit.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tph::reference {

long double EnvelopeGain(std::int32_t SampleIndex, std::int32_t AttackMs, std::int32_t DecayMs);
long double SmoothFilter(Real48 X, Real48 Prev, Real48 Power);
long double PinchFilter(Real48 X, Real48 Power, Real48 Threshold);

struct Rendering {
    std::vector<std::uint16_t> written; // what reached the file, block by block
    std::vector<std::size_t> blockSizes; // bytes of each write
    std::string error;                  // empty when the rendering completed
};

// Works on `Instrument` itself (sliding writes Osc1Freq there) and puts the
// copy taken at the start back, also after an error.
Rendering RenderSample(TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                       const WaveTable& WaveTable2, bool DeltaCoded);

} // namespace tph::reference
