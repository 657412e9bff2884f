/*
 * Turns tracker note names into MIDI note numbers and back, counting semitones from C-0. NoteName
 * writes sharps only, so a flat that ParseNoteName accepts comes back respelled: "Db3" as "C#3".
 */
#include "core/note_name.h"

namespace tph {

namespace {
constexpr const char* Names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int Steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G above C
constexpr int MidiOfC0 = 12;
} // namespace

std::optional<int> ParseNoteName(std::string_view t)
{
    if (t.size() < 2 || t.size() > 3)
        return std::nullopt;
    char letter = t[0];
    if (letter >= 'a' && letter <= 'g')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = Steps[letter - 'A'];
    std::size_t i = 1;
    if (t.size() == 3) {
        if (t[1] == '#')
            ++semitone;
        else if (t[1] == 'b')
            --semitone;
        else if (t[1] != '-')
            return std::nullopt;
        i = 2;
    }
    if (t[i] < '0' || t[i] > '9')
        return std::nullopt;
    // The semitone may be -1 or 12 here and simply runs into the next octave: "Cb4" is 12 + 48 - 1
    // = 59, the same as "B-3".
    const int note = MidiOfC0 + 12 * (t[i] - '0') + semitone;
    if (note < MidiOfC0 || note > 127) // Cb0 would be below C-0, B#9 past MIDI's notes
        return std::nullopt;
    return note;
}

std::string NoteName(int midiNote)
{
    const int n = midiNote - MidiOfC0;
    // Division truncates toward zero, so -1 / 12 would pass as octave 0 and give a negative index
    // below.
    const int octave = n >= 0 ? n / 12 : -1;
    if (octave < 0 || octave > 9)
        return "?";
    return std::string(Names[n % 12]) + static_cast<char>('0' + octave);
}

} // namespace tph
