/*
 * Turns key events into notes and remembers which note each held key began. Press looks the key up
 * at the present octave and records the answer; Release reads that record instead of looking
 * again, so a change of octave in between still ends the right note.
 */
#include "view/keyboard_piano.h"

#include "preview/piano_notes.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// The character of a key on the main block; 0 for anything else. Keys held
// with Ctrl, Alt or Meta belong to shortcuts, the keypad to the octave.
char KeyChar(const QKeyEvent& e)
{
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier))
        return 0;
    const int k = e.key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return static_cast<char>(k); // Qt's codes for these are their ASCII capitals
    return 0;
}

} // namespace

KeyboardPiano::KeyboardPiano(QObject* parent) : QObject(parent), octave_(tph::kDefaultOctave) {}

void KeyboardPiano::SetOctave(int octave)
{
    octave = std::clamp(octave, tph::kLowestOctave, tph::kHighestOctave);
    // Compared after clamping, so going up from the highest octave sends no signal.
    if (octave == octave_)
        return;
    octave_ = octave;
    emit OctaveChanged(octave_);
}

int KeyboardPiano::Press(const QKeyEvent& event, bool& handled)
{
    handled = false;
    if (event.modifiers() & Qt::KeypadModifier) {
        if (event.key() == Qt::Key_Slash || event.key() == Qt::Key_Asterisk) {
            handled = true;
            if (!event.isAutoRepeat())
                SetOctave(octave_ + (event.key() == Qt::Key_Asterisk ? 1 : -1));
        }
        // No keypad key plays a note; those other than / and * stay unhandled for the caller.
        return -1;
    }
    const int note = tph::PianoKeyNote(KeyChar(event), octave_);
    if (note < 0)
        return -1;
    handled = true;
    // By now the key is marked handled, so its repeats are used up without starting the note
    // again.
    if (event.isAutoRepeat() || held_.count(event.key()))
        return -1;
    held_[event.key()] = note;
    return note;
}

int KeyboardPiano::Release(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return -1;
    // Modifiers are not looked at: a key let go while Ctrl is down still ends its note.
    const auto it = held_.find(event.key());
    if (it == held_.end())
        return -1;
    const int note = it->second;
    held_.erase(it);
    return note;
}

std::vector<int> KeyboardPiano::HeldNotes() const
{
    std::vector<int> notes;
    // In order of key code, not pitch.
    for (const auto& [key, note] : held_)
        notes.push_back(note);
    return notes;
}
