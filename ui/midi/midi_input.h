// MIDI input through RtMidi: the program's own input port "MIDI In" on the
// ALSA sequencer (client "Tessaphon") and, while a JACK server runs, on JACK
// (client "Tessaphon"), which any patchbay can connect to; or one chosen
// port connected to it. RtMidi's threads (JACK's process thread among them,
// which must never wait) only put each message in a ring; a thread of the
// input's own plays it through an Audition, so notes sound whatever the
// windows are doing. A JACK server that goes and comes back is met again
// with no help from the windows: the client and its port are made anew and
// the chosen port connected again.
#pragma once

#include "preview/note_samples.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

class Audition;
class JackWatch;
class RtMidiIn;

class MidiInput : public QObject {
    Q_OBJECT
public:
    explicit MidiInput(QObject* parent = nullptr);
    ~MidiInput() override;

    // Whether any MIDI system (the ALSA sequencer, a JACK server) answers.
    bool Available() const;
    // The ports that can be chosen, as "name (ALSA)" or "name (JACK)". Looks
    // again for a JACK server, and for a lost chosen port.
    QStringList Ports();
    // Connects the port named (empty: none; only the program's own port
    // stays). A port that is not there now is connected once it appears.
    void Choose(const QString& port);
    const QString& Chosen() const { return chosen_; }
    // Whether the chosen port is connected now.
    bool Connected() const { return connected_; }

    // -1: notes on every channel; else only on that one (0..15).
    void SetChannel(int channel) { channel_ = channel; }
    int Channel() const { return channel_; }

    // Where notes go, and what each key plays (one sample, or the zones of a
    // multi-sample instrument). Null: nowhere.
    void SetTarget(Audition* audition);
    void SetNotes(std::shared_ptr<const tph::NoteSamples> notes);
    // Every note and the sample stop at once.
    void Panic();

signals:
    // A message came with no target set; said once.
    void TargetWanted();
    // The chosen port came or went.
    void ConnectionChanged();

private:
    struct Backend;
    static void OnMessage(double stamp, std::vector<unsigned char>* message, void* user);
    void Deliver();
    void Dispatch(const unsigned char* bytes, std::size_t size);
    void Open(Backend& b, const std::string& port);
    std::unique_ptr<RtMidiIn> NewClient(Backend& b);
    void Plug(Backend& b, const std::string& port);
    void Check();
    bool Reconnect();
    void LoseJack();
    void FindJack();

    std::unique_ptr<Backend> alsa_, jack_;
    // The clients: the watch closes and opens the JACK one on its thread.
    mutable std::mutex clients_;
    std::unique_ptr<JackWatch> watch_;
    QString chosen_;
    bool connected_ = false;
    QTimer check_;
    std::atomic<int> channel_{-1};
    std::atomic<bool> wanted_{false};

    std::mutex lock_; // the target and the sample, for the delivering thread
    Audition* target_ = nullptr;
    std::shared_ptr<const tph::NoteSamples> notes_;

    std::counting_semaphore<> arrived_{0}; // once for each message put in a ring
    std::atomic<bool> quit_{false};
    std::thread deliverer_{[this] { Deliver(); }};
};
