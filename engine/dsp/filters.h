// The smoothing and pinch/punch filters, on values in sample units.
#pragma once

#include "core/wavetable.h"
#include "dsp/real48_fast.h"

namespace tph {

// X - (X - Prev) / Power, at 6-byte-real precision. A Power of 0 raises
// "Floating point division by zero" ("Invalid floating point operation"
// when X equals Prev too).
long double SmoothFilter(long double X, long double Prev, long double Power);

// Pinches values beyond the threshold level and punches those inside it.
// Power 0 and thresholds outside 0..100 are replaced in the filter's own
// copies only.
long double PinchFilter(long double X, long double Power, long double Threshold);

inline long double SmoothFilter(long double X, long double Prev, long double Power, unsigned& faults)
{
    return FastRoundReal48(X - Divide(X - Prev, Power, faults), faults);
}

// Power and level after the substitutions, worked out once per rendering.
struct PinchSetup {
    long double Power;
    long double Level; // PinchLevel
};

PinchSetup SetUpPinch(long double Power, long double Threshold);

inline long double PinchFilter(long double X, const PinchSetup& p, unsigned& faults)
{
    // Power is never 0 here, so the divisions cannot fault.
    if (X > p.Level || X < -p.Level) {
        long double mag = X < 0.0L ? -X : X;
        X = FastRoundReal48(X - X * ((PeakAmplitude - mag) / p.Power), faults);
    }
    if (-p.Level < X && X < p.Level) {
        long double mag = X < 0.0L ? -X : X;
        X = FastRoundReal48(X + X * ((PeakAmplitude - mag) / p.Power), faults);
    }
    return X;
}

} // namespace tph
