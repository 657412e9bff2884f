// Plays the rendered sample from memory, and the piano's notes over it,
// through an SDL output of its own. Nothing is written to any file. The
// output is opened and closed on a thread of its own: a sound server that is
// missing, busy or frozen only ever costs a message, never the windows' time.
#pragma once

#include "preview/note_voices.h"
#include "preview/sample_overview.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

class Audition : public QObject {
    Q_OBJECT
public:
    explicit Audition(QObject* parent = nullptr);
    ~Audition() override;

    // Plays `values` from their start, in place of what plays now.
    void Play(std::shared_ptr<const tph::SampleValues> values);
    void Stop();
    bool Playing() const;
    // The value being played now, while Playing.
    std::size_t Position() const;

    void NoteOn(int key, std::shared_ptr<const tph::SampleValues> values, double rate);
    void NoteOff(int key);
    void AllNotesOff();

    // Closes the output (off this thread); the next sound opens it again.
    void Release();

signals:
    // A short text for the view about the sound output; empty once all is well.
    void Message(const QString& text);
    // The sample played to its end or was stopped.
    void Stopped();

private:
    struct Shared;
    struct NoteThread;
    void Need();
    void Poll();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<NoteThread> notes_;
    QTimer poll_;
    bool wasPlaying_ = false;
    std::uint64_t lastFeeds_ = 0;
    std::chrono::steady_clock::time_point lastProgress_{};
    std::chrono::steady_clock::time_point askedAt_{};
    bool toldSlow_ = false;
    bool wasOpen_ = false;
};
