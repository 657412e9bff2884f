// The instrument that never settles, as the renderer's benchmarks and tests
// measure it: slide up, envelopes on both oscillators and pinch, so nothing
// ever repeats and the pinch throws most values against the clamp's ends.
#pragma once

#include "core/instrument.h"
#include "dsp/real48.h"

namespace tph::fixtures {

inline TInstrumentRec NeverSettlingInstrument()
{
    TInstrumentRec r = FreshInstrument();
    r.SlideUpDown = 1;
    r.SlideRatio = ToReal48(0.000003L);
    r.Osc1EnvOn = r.Osc2EnvOn = 1;
    r.Osc1Attack = 20000;
    r.Osc1Decay = 300000;
    r.Osc2Attack = 10000;
    r.Osc2Decay = 400000;
    r.PinchOn = 1;
    return r;
}

} // namespace tph::fixtures
