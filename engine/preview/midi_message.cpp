/*
 * Decodes one channel message into an event and turns velocity into gain. The kind stays Ignored
 * until a message has passed its checks, so every early return is a valid result.
 */
#include "preview/midi_message.h"

#include <algorithm>

namespace tph {

MidiEvent ParseMidi(const std::uint8_t* bytes, std::size_t size)
{
    MidiEvent e;
    if (size < 2 || bytes[0] < 0x80 || bytes[0] >= 0xF0)
        return e;
    const int type = bytes[0] & 0xF0;
    e.channel = bytes[0] & 0x0F;
    const int a = bytes[1];
    // -1 marks a missing second data byte; it passes the range check below, and the cases that
    // need the byte reject it.
    const int b = size > 2 ? bytes[2] : -1;
    if (a > 127 || b > 127)
        return e;
    switch (type) {
    case 0x90:
    case 0x80:
        if (b < 0)
            return e;
        e.note = a;
        e.velocity = type == 0x90 ? b : 0;
        e.kind = e.velocity > 0 ? MidiEvent::Kind::NoteOn : MidiEvent::Kind::NoteOff;
        return e;
    case 0xB0:
        if (b < 0)
            return e;
        if (a == 64) {
            e.kind = MidiEvent::Kind::Sustain;
            e.down = b >= 64;
        } else if (a == 120) {
            e.kind = MidiEvent::Kind::AllSoundOff;
        } else if (a == 123) {
            e.kind = MidiEvent::Kind::AllNotesOff;
        }
        return e;
    case 0xE0: {
        if (b < 0)
            return e;
        // 14 bits, 8192 the centre; the top value is the full range up.
        const int offset = (b << 7 | a) - 8192;
        e.kind = MidiEvent::Kind::Bend;
        // Each side has its own divisor so both ends reach the full range: 16383 gives 8191 /
        // 8191, 0 gives -8192 / 8192.
        e.semitones = kBendRange * offset / (offset > 0 ? 8191.0 : 8192.0);
        return e;
    }
    default: return e;
    }
}

float VelocityGain(int velocity)
{
    const float v = static_cast<float>(std::clamp(velocity, 0, 127)) / 127.0f;
    return v * v;
}

} // namespace tph
