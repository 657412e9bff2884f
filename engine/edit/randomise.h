// New instruments from a seed, and small changes to one: the same seed gives
// the same bytes on every machine, so only integer arithmetic picks values
// (positions of the controls, looked up in the control table).
#pragma once

#include "core/instrument_state.h"

#include <cstdint>

namespace tph {

// splitmix64: the whole generator, so no library's distributions are involved.
struct SplitMix64 {
    std::uint64_t State;
    std::uint64_t Next();
    std::uint32_t Below(std::uint32_t n);    // 0 .. n-1
    int Between(int lo, int hi);              // lo .. hi
    bool Chance(int percent);                 // true in `percent` of 100
};

// What randomise and mutate ask of a result: its peak reaches -30 dBFS
// (1037 of 32768) and at most a fifth of its values sit at the clamp.
struct Loudness {
    int Peak = 0;
    double ClippedShare = 1.0;
    bool Useful() const;
};
// Renders the state and measures it; a rendering that fails is not useful.
Loudness MeasureLoudness(const InstrumentState& s);

// A new instrument: built-in waveforms on both oscillators, every value on a
// step of its control, 0.5 to 3 s long, measured useful.
InstrumentState RandomInstrument(std::uint64_t seed);

// How far a change moved a clean sound's peak, in dB: 0 for a sound that
// was clipped already, none (infinity) for one that clips now.
double LevelChange(const Loudness& before, const Loudness& after);

// Moves two to four of the sliders' values by 5-15 % of their useful range,
// waveforms untouched; a useful instrument stays useful, and a clean one
// keeps its peak within 1 dB where any of 100 tries does (else the
// closest).
InstrumentState Mutate(const InstrumentState& s, std::uint64_t seed);

} // namespace tph
