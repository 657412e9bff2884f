// What a MIDI keyboard's messages mean to the piano: notes with their
// velocity, the sustain pedal (CC 64), pitch bend (a range of 2 semitones
// either way), all notes off (CC 123) and all sound off (CC 120).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tph {

struct MidiEvent {
    enum class Kind { Ignored, NoteOn, NoteOff, Sustain, Bend, AllNotesOff, AllSoundOff };
    Kind kind = Kind::Ignored;
    int channel = 0;   // 0..15
    int note = 0;      // NoteOn, NoteOff
    int velocity = 0;  // NoteOn: 1..127
    bool down = false; // Sustain
    double semitones = 0; // Bend
};

constexpr double kBendRange = 2; // semitones either way

// One whole message, as an input port delivers it. A note on with velocity
// 0 is a note off; system messages, other controllers and anything short or
// malformed are Ignored.
MidiEvent ParseMidi(const std::uint8_t* bytes, std::size_t size);

// A note's gain for its velocity (0..127): (v / 127)^2.
float VelocityGain(int velocity);

// Whether an event on `channel` is for an input listening on `listen`
// (0..15), or on every channel when `listen` is -1.
inline bool ForChannel(const MidiEvent& e, int listen) { return listen < 0 || e.channel == listen; }

} // namespace tph
