// Shape modifiers: two time warps and three rearrangements of one period.
// Every output entry is an input entry or its negation.
#pragma once

#include "dsp/real48.h"
#include "core/wavetable.h"

namespace tph {

// Reads at 1 + k(1 + 1/2 + ... + 1/(n-1)) for output n - 1, capped at the
// last entry. k below 0 has no meaning here and leaves the table as it was.
void CustomStretch(WaveTable& T, Real48 k);
// Read speed falling linearly in step from k to 1/k; k = 1 changes nothing.
// k of 0 or less leaves the table as it was.
void ProportionalStretch(WaveTable& T, Real48 k);
// Negates every entry; -2^31 stays -2^31 (two's complement wrap), so
// mirroring twice always gives the table back.
void MirrorWave(WaveTable& T);
void ReverseWave(WaveTable& T);
// The even entries at double speed, then the same negated.
void BellWave(WaveTable& T);

} // namespace tph
