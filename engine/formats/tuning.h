// The pitch a sample sounds at, and the fields that tell a tracker or
// sampler about it: the XI relative note and finetune, the WAVE smpl
// chunk's MIDI unity note and pitch fraction, the Impulse Tracker C5Speed.
#pragma once

#include "core/instrument.h"
#include "render/renderer.h"
#include "formats/export_format.h"

#include <cstdint>
#include <vector>

namespace tph {

// Pitches are MIDI note numbers with a fraction: 60 is C-4 (261.63 Hz),
// 69 is A-4 (440 Hz). A sample's pitch is the one it sounds at when played
// at its own rate.
long double PitchOfFrequency(long double hz);
long double FrequencyOfPitch(long double pitch);

struct XITuning {
    std::int8_t RelativeNote = 17;
    std::int8_t Finetune = -28; // 1/128 semitone
    friend bool operator==(const XITuning&, const XITuning&) = default;
};

// The tuning XI files have always carried: C-4 plays the sample at about
// 22043 Hz.
constexpr XITuning FixedXITuning{};

// The fields that make C-4 (XM note 49) play a sample of `pitch` at
// `rate` Hz at 261.63 Hz, to the nearest 1/128 semitone.
XITuning XITuningFor(long double pitch, int rate);
// The same for players of both kinds: those that read the finetune to
// 1/128 semitone and those that round it down to 1/16 (as the classic
// tracker does). The finetune's 1/16 step is the one nearest the pitch, so
// rounding players are never more than half a step (3.1 cents) off; to it
// are added the 1/128s by which the exact finetune lies above that step
// (none where it lies below), so the others hear the nearest 1/128 or the
// step.
XITuning XITuningForPlayers(long double pitch, int rate);
// The pitch at which XI fields put a sample of `rate` Hz.
long double PitchOfXITuning(XITuning t, int rate);
// How far, in semitones, a sample of `pitch` at `rate` Hz lies from the
// nearest 1/16 semitone of the XI finetune: the most by which players of
// either kind hear it off, with XITuningForPlayers.
long double XIStepOffset(long double pitch, int rate);

// The Impulse Tracker sample's C5Speed: the rate at which C-5 (MIDI 60)
// plays a sample of `pitch` at `rate` Hz, to the nearest Hz, within the
// field's 1 to 9999999.
std::uint32_t C5SpeedFor(long double pitch, int rate);

struct SmplTuning {
    std::uint32_t UnityNote = 60;
    std::uint32_t PitchFraction = 0; // of a semitone above UnityNote, in 2^-32
};
SmplTuning SmplTuningFor(long double pitch);

// The fundamental of a rendering at 44100 Hz, in Hz, measured where it is
// loudest (a sound that dies away is not measured in its silent tail). Its
// values repeat with oscillator 2's synchroniser period, Round(44100 /
// Osc2Freq) samples, whatever oscillator 1 and the mix do, since both
// oscillators restart there; so the pitch is 44100 / that period, not
// Osc2Freq itself (1760 Hz gives a period of 25, 1764 Hz). Where the values
// repeat at a part of the period (a half, a third, ..., read between values
// where it is not whole), that part is the period. Raises RuntimeError when
// the rendering is silent or does not repeat even with the whole period:
// it has no clear pitch.
long double RenderedFrequency(const std::vector<std::int16_t>& values, const SettledLoop& settled,
                              const TInstrumentRec& instrument);

// What RenderedFrequency measures: the synchroniser's period in values and
// the number of parts of it at which the values repeat, or why there is
// none.
enum class RepeatFault { None, Silent, NoPeriod, NoClearPitch };
struct MeasuredRepeat {
    std::int64_t Period = 0;
    int Parts = 1;
    RepeatFault Fault = RepeatFault::None;
    long double Frequency() const; // Hz, with Fault None
};
MeasuredRepeat MeasureRepeat(const std::vector<std::int16_t>& values, const TInstrumentRec& instrument);
// 44100 / (period / parts), in Hz.
long double RepeatFrequency(std::int64_t period, int parts);

// The pitch a request gives a sample of `rate` Hz made from `values`.
long double PitchFor(const TuneRequest& tune, const std::vector<std::int16_t>& values, const SettledLoop& settled,
                     const TInstrumentRec& instrument, int rate);

} // namespace tph
