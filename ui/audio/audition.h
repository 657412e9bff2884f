// Plays the rendered sample from memory, and notes of it over it (the
// keyboard piano's and a MIDI keyboard's), through an output of its own.
// Nothing is written to any file. The output is opened and closed on a thread
// of its own: a sound server that is missing, busy or frozen only ever costs
// a message, never the windows' time. Notes are set up on another thread and
// reach the audio callback through a lock-free queue, so the callback never
// allocates, frees, waits for a lock or touches a file.
#pragma once

#include "preview/note_voices.h"
#include "preview/sample_overview.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Audition : public QObject {
    Q_OBJECT
public:
    // Frames per callback: small while notes are played, for a key to sound
    // at once; larger for the sample alone, not to run dry on a busy machine.
    static constexpr int kNoteFrames = 256;
    static constexpr int kSampleFrames = 1024;

    explicit Audition(QObject* parent = nullptr);
    ~Audition() override;

    // The window thread's: plays `values` from their start, in place of what
    // plays now.
    void Play(std::shared_ptr<const tph::SampleValues> values);
    void Stop();
    bool Playing() const;
    // The value being played now, while Playing.
    std::size_t Position() const;

    // Any thread's, a MIDI input's included; they take effect in order.
    // `gain` scales the note (a MIDI velocity's).
    void NoteOn(int key, std::shared_ptr<const tph::SampleValues> values, double rate, float gain = 1);
    void NoteOff(int key);
    // Every note is released (the sustain pedal still holds its own).
    void AllNotesOff();
    // Every note ends at once, the pedal's too, and notes asked for and not
    // yet started are dropped.
    void SoundOff();
    void Sustain(bool down);
    void Bend(double semitones);
    // Keeps the small buffer while something (a MIDI input) may play notes.
    void SetNotesExpected(bool expected);

    // The notes sounding now, held or under the pedal, lowest first.
    std::vector<int> SoundingNotes() const;

    // Stops everything, closes the output and lets go of SDL's audio (off
    // this thread); the next sound opens them again.
    void Release();

signals:
    // A short text for the view about the sound output; empty once all is well.
    void Message(const QString& text);
    // The sample played to its end or was stopped.
    void Stopped();

private:
    struct Shared;
    struct NoteThread;
    void Need(int frames);
    void Poll();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<NoteThread> notes_;
    QTimer poll_;
    std::atomic<std::uint64_t> asked_{0}; // the sample asked to play; 0 once stopped
    std::uint64_t nextPlay_ = 0;
    bool notesExpected_ = false;
    bool wasPlaying_ = false;
    std::uint64_t lastFeeds_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
    std::chrono::steady_clock::time_point lastSound_{};
    bool toldSlow_ = false;
    bool wasOpen_ = false;
};
