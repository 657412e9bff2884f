// The built-in waveforms: each fills all 4410 entries of a table with one
// period (FillParabolicTooth with an unknown mode writes nothing).
#pragma once

#include "dsp/real48.h"
#include "core/wavetable.h"

#include <cstdint>

namespace tph {

void FillSine(WaveTable& T);
void FillSquare(WaveTable& T);
void FillSawTooth(WaveTable& T);
void FillTriangular(WaveTable& T);
void FillExponentialTooth(WaveTable& T);
void FillLogarithmicTooth(WaveTable& T, Real48 P); // P < 0 acts as 0
void FillSquareDutyCycle(WaveTable& T, Real48 P);  // P < 0 acts as 0
void FillSineSign(WaveTable& T);
void FillPulse(WaveTable& T, bool Upper, bool Lower, Real48 P);
void FillParabolicTooth(WaveTable& T, std::uint8_t Mode);
// Raises "Invalid floating point operation" for P < 1 or an entry beyond
// 32 bits; the table is then left as it was.
void FillCircular(WaveTable& T, Real48 P);
void FillRampTooth(WaveTable& T);
void FillSilence(WaveTable& T);

} // namespace tph
