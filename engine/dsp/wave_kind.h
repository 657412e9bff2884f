// The one-byte waveform code of an oscillator, its captions, and the build of
// a wavetable from an oscillator's record fields.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"

#include <cstdint>

namespace tph {

enum TWaveKind : std::uint8_t {
    wkCustom = 0,
    wkSine,
    wkSquare,
    wkSawTooth,
    wkTriangular,
    wkExponentialTooth,
    wkLogarithmicTooth,
    wkSquareDutyCycle,
    wkSineSign,
    wkPulse,
    wkParabolicTooth,
    wkCircular,
    wkRampTooth,
    wkNone = 255
};

// nullptr for a code without one (wkSineSign and every unknown code).
const char* MenuCaption(std::uint8_t kind);
const char* LabelCaption(std::uint8_t kind);

enum class BuildResult {
    Built,
    Unchanged,        // unknown code, or a parabolic mode outside 0..3
    CustomUnreadable, // the custom file could not be read; table kept
};

// Fills `table` for `kind` from oscillator `osc`'s (1 or 2) fields. Raises
// FloatError from a generator (Circular with Param1 below 1), the table
// then unchanged.
BuildResult BuildWaveTable(const TInstrumentRec& rec, int osc, std::uint8_t kind, WaveTable& table);

} // namespace tph
