/*
 * Turns a computer key into a note number, and a note into the playback rate that sounds it from a
 * sample of known pitch. SampleRootHz gives that pitch, from the tuning where it yields one and
 * else from oscillator 1, and its checks keep the divisor in NoteRate finite and above 0.
 */
#include "preview/piano_notes.h"

#include "core/errors.h"
#include "dsp/real48.h"
#include "formats/tuning.h"

#include <cmath>
#include <cstring>

namespace tph {

int PianoKeyNote(char key, int octave)
{
    static const char kLayout[] = "ZSXDCVGBHNJMQ2W3ER5T6Y7UI";
    if (key >= 'a' && key <= 'z')
        key = static_cast<char>(key - 'a' + 'A');
    // strchr also finds the terminating zero, which would otherwise count as a 26th key.
    if (key == '\0')
        return -1;
    const char* at = std::strchr(kLayout, key);
    if (!at)
        return -1;
    return 12 * (octave + 1) + static_cast<int>(at - kLayout);
}

double NoteRate(int note, double rootHz)
{
    // Whole octaves as a power of two, so that they stay exact.
    const int fromA = note - kNoteA4;
    // Rounds down below A4 too, so that semitones stays within 0 to 11: note 60 is 9 below, which
    // gives octave -1 and semitone 3.
    const int octaves = fromA >= 0 ? fromA / 12 : -((-fromA + 11) / 12);
    const int semitones = fromA - 12 * octaves;
    return std::ldexp(440.0 * std::exp2(semitones / 12.0) / rootHz, octaves);
}

double SampleRootHz(const TInstrumentRec& Instrument)
{
    const double hz = static_cast<double>(ToExtended(Instrument.Osc1Freq));
    return std::isfinite(hz) && hz > 0 ? hz : 440.0;
}

double SampleRootHz(const TInstrumentRec& Instrument, const TuneRequest& Tune, const std::vector<std::int16_t>& Values,
                    const SettledLoop& Settled)
{
    if (Tune.Mode == TuneMode::Fixed)
        return SampleRootHz(Instrument);
    try {
        const double hz = static_cast<double>(FrequencyOfPitch(PitchFor(Tune, Values, Settled, Instrument, RenderRate)));
        if (std::isfinite(hz) && hz > 0)
            return hz;
    } catch (const RuntimeError&) {
        // silence, or no period: nothing to tune to
    }
    return SampleRootHz(Instrument);
}

} // namespace tph
