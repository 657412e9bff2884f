/*
 * Maps a one-byte waveform code to a caption or to a filled wavetable. BuildWaveTable takes the
 * shape settings from one oscillator's fields in the record, hands them to the generator or file
 * loader the code selects, and reports whether the table was built. The captions are string
 * literals, so callers must not free them.
 */
#include "dsp/wave_kind.h"

#include "files/custom_wave.h"
#include "dsp/generators.h"
#include "files/twf_file.h"

namespace tph {

// Differs from LabelCaption only for wkCustom; wkSineSign gives nullptr in both.
const char* MenuCaption(std::uint8_t kind)
{
    switch (kind) {
    case wkCustom: return "Custom...";
    case wkSineSign: return nullptr;
    default: return LabelCaption(kind);
    }
}

const char* LabelCaption(std::uint8_t kind)
{
    switch (kind) {
    case wkCustom: return "Custom Wave Form";
    case wkSine: return "Sine";
    case wkSquare: return "Square";
    case wkSawTooth: return "Saw Tooth";
    case wkTriangular: return "Triangular";
    case wkExponentialTooth: return "Exponential Tooth";
    case wkLogarithmicTooth: return "Logarithmic Tooth";
    case wkSquareDutyCycle: return "Square + DutyCycle";
    case wkPulse: return "Pulse";
    case wkParabolicTooth: return "Parabolic Tooth";
    case wkCircular: return "Circular";
    case wkRampTooth: return "Ramp Tooth";
    case wkNone: return "None";
    // wkSineSign ends here too although BuildWaveTable can fill it, so a null caption does not
    // mean an unusable code.
    default: return nullptr;
    }
}

BuildResult BuildWaveTable(const TInstrumentRec& rec, int osc, std::uint8_t kind, WaveTable& table)
{
    // An osc other than 1 selects oscillator 2's fields, so 0 or 3 acts as 2.
    const bool one = osc == 1;
    const Real48 P = one ? rec.Osc1Param1 : rec.Osc2Param1;
    const bool upper = (one ? rec.Osc1Upper : rec.Osc2Upper) != 0;
    const bool lower = (one ? rec.Osc1Lower : rec.Osc2Lower) != 0;
    const std::uint8_t mode = one ? rec.Osc1ParabolicMode : rec.Osc2ParabolicMode;
    switch (kind) {
    case wkCustom:
        // A .TWF file saved by "Save WaveForm..." comes back whole.
        return LoadCustomOrTWFWave(table, (one ? rec.Osc1CustomFile : rec.Osc2CustomFile).str())
                   ? BuildResult::Built
                   : BuildResult::CustomUnreadable;
    case wkSine: FillSine(table); break;
    case wkSquare: FillSquare(table); break;
    case wkSawTooth: FillSawTooth(table); break;
    case wkTriangular: FillTriangular(table); break;
    case wkExponentialTooth: FillExponentialTooth(table); break;
    case wkLogarithmicTooth: FillLogarithmicTooth(table, P); break;
    case wkSquareDutyCycle: FillSquareDutyCycle(table, P); break;
    case wkSineSign: FillSineSign(table); break;
    case wkPulse: FillPulse(table, upper, lower, P); break;
    case wkParabolicTooth:
        // FillParabolicTooth writes nothing for an unknown mode, so without this test the old
        // table would be reported as Built.
        if (mode > 3)
            return BuildResult::Unchanged;
        FillParabolicTooth(table, mode);
        break;
    case wkCircular: FillCircular(table, P); break;
    case wkRampTooth: FillRampTooth(table); break;
    case wkNone: FillSilence(table); break;
    default: return BuildResult::Unchanged;
    }
    return BuildResult::Built;
}

} // namespace tph
