/*
 * Builds the settings record's start-up values and lets code reach either oscillator's fields by
 * number. Osc returns references into the caller's record, so what SetDefaultFields writes through
 * them in its loop lands in the record itself. FreshInstrument runs SetDefaultFields on a new
 * record and only then replaces SlideRatio, since the defaults would overwrite it.
 */
#include "core/instrument.h"

#include <string>

namespace tph {

OscFields Osc(TInstrumentRec& r, int n)
{
    // Both lists bind by position and must follow the member order of OscFields; two swapped
    // neighbours of one type would still compile.
    if (n == 1)
        return {r.Osc1Freq, r.Osc1Ampl, r.Osc1Kind, r.Osc1Param1, r.Osc1Param2, r.Osc1Upper,
                r.Osc1Lower, r.Osc1ParabolicMode, r.Osc1Reserved, r.Osc1CustomFile,
                r.Osc1EnvOn, r.Osc1Attack, r.Osc1Decay};
    return {r.Osc2Freq, r.Osc2Ampl, r.Osc2Kind, r.Osc2Param1, r.Osc2Param2, r.Osc2Upper,
            r.Osc2Lower, r.Osc2ParabolicMode, r.Osc2Reserved, r.Osc2CustomFile,
            r.Osc2EnvOn, r.Osc2Attack, r.Osc2Decay};
}

void SetDefaultFields(TInstrumentRec& r)
{
    r.Header = {0x56, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    // 19 characters and 20 spaces make 39, one below the field's capacity.
    r.InstrName.assign(std::string("Default Sample Name") + std::string(20, ' '));
    r.SampleLength = ToReal48(0.5L);
    r.Osc1Freq = ToReal48(220.0L);
    r.Osc2Freq = ToReal48(110.0L);
    r.Osc1Ampl = ToReal48(1.0L);
    r.Osc2Ampl = ToReal48(1.0L);
    for (int n = 1; n <= 2; ++n) {
        OscFields o = Osc(r, n);
        o.Kind = 1; // wkSine
        o.Param1 = ToReal48(1.0L);
        o.Param2 = ToReal48(1.0L);
        o.Upper = 1;
        o.Lower = 0;
        o.ParabolicMode = 1;
        o.Reserved = 0;
        // Empties the name by its length byte alone; the old characters stay and still count in a
        // byte comparison.
        o.CustomFile.len = 0;
    }
    r.Osc1EnvOn = 0;
    r.Osc1Attack = 0;
    r.Osc1Decay = 0;
    r.Osc2EnvOn = 0;
    r.Osc2Attack = 0;
    r.Osc2Decay = 0;
    r.SmoothOn = 1;
    r.SmoothPower = ToReal48(2.1L);
    r.PinchOn = 0;
    r.PinchPower = ToReal48(10.0L);
    r.PinchThreshold = ToReal48(10.0L);
    r.SlideOn = 1;
    r.SlideRatio = ToReal48(0.007L);
    r.SlideUpDown = 0;
    r.OverDrive = ToReal48(1.0L);
    r.Attenuate = ToReal48(1.0L);
    r.AutoSync = 1;
    r.IntMul = ToReal48(2.2L);
    r.DivFact = ToReal48(1.1L);
}

TInstrumentRec FreshInstrument()
{
    TInstrumentRec r;
    SetDefaultFields(r);
    // The ratio slider moves from its design position to 233 at start-up,
    // and its handler stores 233 x 0.00003.
    r.SlideRatio = ToReal48(233 * 0.00003L);
    return r;
}

} // namespace tph
