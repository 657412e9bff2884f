// The computer keyboard as a piano for the sample view: keys to notes in the
// tracker layout, the octave, and which keys are held.
#pragma once

#include <QObject>

#include <map>
#include <vector>

class QKeyEvent;

class KeyboardPiano : public QObject {
    Q_OBJECT
public:
    explicit KeyboardPiano(QObject* parent = nullptr);

    int Octave() const { return octave_; }
    void SetOctave(int octave);

    // A key goes down: the note it plays, or -1 when it is no piano key (an
    // octave key counts as handled and gives -1 with `handled` set).
    int Press(const QKeyEvent& event, bool& handled);
    // The note the key was playing, or -1.
    int Release(const QKeyEvent& event);
    void ReleaseAll() { held_.clear(); }
    std::vector<int> HeldNotes() const;

signals:
    void OctaveChanged(int octave);

private:
    int octave_;
    std::map<int, int> held_; // Qt key -> note
};
