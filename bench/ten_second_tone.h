// What the export benchmarks work on: ten seconds of a 300 Hz tone that
// settles at once, both oscillators sines, and the instrument it is.
#pragma once

#include "../tests/engine/export_fixtures.h"

namespace tph::bench {

struct ToneRendering {
    TInstrumentRec Instrument;
    Rendering Rendered;
};

inline const ToneRendering& TenSecondTone()
{
    static const ToneRendering t = [] {
        WaveTable sine;
        FillSine(sine);
        const TInstrumentRec r = fixtures::Tone(300, 10);
        return ToneRendering{r, RenderInMemory(r, sine, sine)};
    }();
    return t;
}

} // namespace tph::bench
