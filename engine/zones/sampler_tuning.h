// How a sampler is told a sample's pitch: the key that plays it at its own
// rate, and the cents that bring that key to equal temperament.
#pragma once

namespace tph {

struct SamplerTuning {
    int RootKey = 60; // MIDI key, 0..127
    int Cents = 0;    // to add when playing: -50..50 for a pitch inside the keys
};

// For a sample sounding at `pitch` (fractional MIDI note, as
// PreparedSample::Pitch): the nearest key, and the correction rounded to
// the cent, so a player is never more than half a cent off.
SamplerTuning SamplerTuningFor(long double pitch);

} // namespace tph
