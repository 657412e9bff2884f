// One instrument at another pitch: the zones of a multi-sample instrument.
#pragma once

#include "core/instrument.h"
#include "core/wavetable.h"
#include "formats/export_format.h"
#include "formats/prepared_sample.h"
#include "render/renderer.h"

#include <string>
#include <string_view>

namespace tph {

// The pitch an instrument sounds at as --tune auto hears it: its values
// repeat with oscillator 2's synchroniser period, or with a part of it
// (Parts parts: a table of two cycles at an odd period sounds an octave
// above it). A transposition keeps the parts and moves the period.
struct InstrumentPitch {
    long double Pitch = 0; // a MIDI note with a fraction
    int Parts = 1;
};

// Renders the instrument and measures it; RuntimeError naming why when it
// is silent or has no clear pitch.
InstrumentPitch PitchOfInstrument(const TInstrumentRec& Instrument, const WaveTable& WaveTable1,
                                  const WaveTable& WaveTable2, const RenderOptions& Options = {});
InstrumentPitch PitchOfRendering(const Rendering& rendering, const TInstrumentRec& Instrument);

// Both oscillators' frequencies times 2^(semitones / 12); everything timed
// (length, envelopes, slide) stays. RuntimeError, naming the oscillator and
// the frequency, when one would leave (0, MaxOscillatorFrequency()]; an oscillator
// already outside that range is left as it is.
TInstrumentRec Transposed(const TInstrumentRec& Instrument, long double semitones);

// "zone C-9: why", as each zone's problems are told.
std::string ZoneMessage(int note, std::string_view why);

// The pitch a transposition starts from: oscillator 2's frequency times the
// parts, the pitch the instrument would sound at if its period were not
// rounded to whole values. From it, each zone gets the period nearest its
// note (the pitch heard, InstrumentPitch::Pitch, is off by the rounding).
long double BasePitch(const TInstrumentRec& Instrument, const InstrumentPitch& own);

// The instrument transposed to the zone for `note` in `format` (ZoneAim);
// the errors of Transposed, told by ZoneMessage.
TInstrumentRec ZoneInstrument(const TInstrumentRec& Instrument, const InstrumentPitch& own, int note,
                              const ExportFormat& format);

// The pitch a transposed instrument really sounds at: its period is a
// whole number of values, so 44100 / (period / parts), not the note asked.
long double ZonePitch(const TInstrumentRec& zone, const InstrumentPitch& own);

} // namespace tph
