/*
 * Measures the pitch an instrument sounds at and makes copies of it at other pitches.
 * PitchOfRendering yields an InstrumentPitch, whose part count the zone functions then need.
 * ZoneInstrument gets its shift in semitones by subtracting BasePitch from ZoneAim and hands it to
 * Transposed. ZonePitch takes the resulting record and works out the pitch left after its period
 * is rounded.
 */
#include "zones/transpose.h"

#include "core/errors.h"
#include "core/note_name.h"
#include "core/number_text.h"
#include "edit/control_table.h"
#include "formats/tuning.h"
#include "zones/zone_aim.h"

#include <cmath>
#include <string>

namespace tph {

namespace {

std::string Hz(long double f)
{
    std::string t = FormatFixed(f, 2);
    // Stops at the decimal point, so zeros of the whole part survive: "100.00" becomes "100." and
    // then "100".
    while (t.back() == '0')
        t.pop_back();
    if (t.back() == '.')
        t.pop_back();
    return t;
}

Real48 Scaled(Real48 frequency, long double factor, const char* oscillator)
{
    const long double f = ToExtended(frequency);
    if (!(f > 0 && f <= MaxOscillatorFrequency()))
        return frequency;
    const long double scaled = f * factor;
    if (scaled > MaxOscillatorFrequency())
        throw RuntimeError(std::string(oscillator) + "'s frequency would be " + Hz(scaled) + " Hz, above " +
                           Hz(MaxOscillatorFrequency()));
    // The zero test follows the rounding to Real48, because a tiny positive product can still
    // round to nothing.
    const Real48 r = ToReal48(RoundReal48(scaled));
    if (!(ToExtended(r) > 0))
        throw RuntimeError(std::string(oscillator) + "'s frequency would be 0 Hz");
    return r;
}

} // namespace

InstrumentPitch PitchOfRendering(const Rendering& rendering, const TInstrumentRec& Instrument)
{
    const MeasuredRepeat m = MeasureRepeat(rendering.Values, Instrument);
    switch (m.Fault) {
    case RepeatFault::Silent: throw RuntimeError("--zones: the sample is silent, so it has no pitch to transpose");
    case RepeatFault::NoPeriod:
        throw RuntimeError("--zones: oscillator 2's frequency gives the sample no period, so it has no pitch to transpose");
    case RepeatFault::NoClearPitch:
        throw RuntimeError("--zones: the sound has no clear pitch to transpose (it does not repeat with oscillator 2's "
                           "period where it is loudest)");
    case RepeatFault::None: break;
    }
    return {PitchOfFrequency(m.Frequency()), m.Parts};
}

InstrumentPitch PitchOfInstrument(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                                  const WaveTable& WaveTable2, const RenderOptions& Options)
{
    return PitchOfRendering(RenderInMemory(Instrument, WaveTable1, WaveTable2, Options), Instrument);
}

TInstrumentRec Transposed(const TInstrumentRec& Instrument, long double semitones)
{
    const long double factor = std::exp2(semitones / 12.0L);
    TInstrumentRec r = Instrument;
    r.Osc1Freq = Scaled(Instrument.Osc1Freq, factor, "oscillator 1");
    r.Osc2Freq = Scaled(Instrument.Osc2Freq, factor, "oscillator 2");
    return r;
}

long double BasePitch(const TInstrumentRec& Instrument, const InstrumentPitch& own)
{
    return PitchOfFrequency(ToExtended(Instrument.Osc2Freq) * own.Parts);
}

std::string ZoneMessage(int note, std::string_view why) { return "zone " + NoteName(note) + ": " + std::string(why); }

TInstrumentRec ZoneInstrument(const TInstrumentRec& Instrument, const InstrumentPitch& own, int note,
                              const ExportFormat& format)
{
    try {
        // With an aim of 60 and a base of 57 the shift is 3 semitones, a factor of about 1.189.
        // ZoneAim sits inside the try, so a RuntimeError from it also gets the zone's name.
        return Transposed(Instrument, ZoneAim(note, own.Parts, format) - BasePitch(Instrument, own));
    } catch (const RuntimeError& e) {
        throw RuntimeError(ZoneMessage(note, e.what()));
    }
}

long double ZonePitch(const TInstrumentRec& zone, const InstrumentPitch& own)
{
    // At 440 Hz the period is 44100 / 440 = 100.23, rounded to 100, so one part sounds at 441 Hz.
    // The floor of 1 keeps a very high frequency from giving a period of zero.
    const std::int64_t period = std::max<std::int64_t>(1, Round(RenderRate / ToExtended(zone.Osc2Freq)));
    return PitchOfFrequency(RepeatFrequency(period, own.Parts));
}

} // namespace tph
