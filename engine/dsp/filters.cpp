/*
 * Wraps the inline filters for single values: the faults are gathered during the calculation and
 * handed to CheckFaults after it.
 */
#include "dsp/filters.h"

namespace tph {

long double SmoothFilter(long double X, long double Prev, long double Power)
{
    unsigned faults = 0;
    long double r = SmoothFilter(X, Prev, Power, faults);
    CheckFaults(faults);
    return r;
}

PinchSetup SetUpPinch(long double Power, long double Threshold)
{
    if (Power == 0.0L)
        Power = RoundReal48(0.00001L);
    if (Threshold > 100.0L)
        Threshold = 100.0L;
    // Zero or less becomes 0.1, a level of about 32.76; a threshold of 50 gives about 16380.
    if (Threshold <= 0.0L)
        Threshold = RoundReal48(0.1L);
    // Threshold is at most 100 here, so the level is far from any fault.
    return {Power, RoundReal48((Threshold * 0.01L) * PeakAmplitude)};
}

long double PinchFilter(long double X, long double Power, long double Threshold)
{
    unsigned faults = 0;
    // X is rounded beforehand because a value exactly at the level passes both tests unchanged.
    long double r = PinchFilter(RoundReal48(X), SetUpPinch(Power, Threshold), faults);
    CheckFaults(faults);
    return r;
}

} // namespace tph
