#include "midi/midi_input.h"

#include "audio/audition.h"
#include "midi/jack_presence.h"
#include "midi/jack_watch.h"
#include "preview/midi_message.h"
#include "preview/midi_port_name.h"
#include "preview/piano_notes.h"
#include "preview/spsc_ring.h"

#include <RtMidi.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr char kClient[] = "Tessaphon";
constexpr char kPort[] = "MIDI In";

// A channel message: longer ones (system exclusive) are not asked for.
struct Message {
    std::uint8_t bytes[3];
    std::uint8_t size;
};

} // namespace

struct MidiInput::Backend {
    RtMidi::Api api;
    QString suffix;
    std::unique_ptr<RtMidiIn> in;
    bool failed = false; // the last call reported an error
    MidiInput* owner = nullptr;
    // From this system's RtMidi thread (one at a time: a client is closed
    // before the next opens) to the delivering thread.
    tph::SpscRing<Message, 256> ring;

    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        if (!in)
            return names;
        failed = false;
        const unsigned n = in->getPortCount();
        for (unsigned i = 0; i < n && !failed; ++i)
            names.push_back(in->getPortName(i));
        return names;
    }

    // The index of `wanted` among the ports, or -1.
    int Find(const std::string& wanted) { return tph::FindPort(Names(), wanted); }
};

MidiInput::MidiInput(QObject* parent)
    : QObject(parent), alsa_(new Backend{RtMidi::LINUX_ALSA, QStringLiteral(" (ALSA)"), nullptr, false, this, {}}),
      jack_(new Backend{RtMidi::UNIX_JACK, QStringLiteral(" (JACK)"), nullptr, false, this, {}})
{
    watch_ = std::make_unique<JackWatch>([this] { LoseJack(); }, [this] { FindJack(); });
    Open(*alsa_, {});
    Open(*jack_, {});
    check_.setInterval(1000);
    connect(&check_, &QTimer::timeout, this, &MidiInput::Check);
}

MidiInput::~MidiInput()
{
    watch_->Stop();
    // Closed before the target can go: no message arrives after this.
    alsa_->in.reset();
    jack_->in.reset();
    watch_.reset();
    quit_ = true;
    arrived_.release();
    deliverer_.join();
}

// A fresh ALSA client; a JACK client stays. libjack gives a new client the
// number of one just closed, and another client of this process (the
// watch's) may be told of the old one's going only then, and unmap the new
// one's means of waking, which its process thread then reads. While the JACK
// server is away, only the watch makes a JACK client; with none there at
// all, nobody does.
void MidiInput::Open(Backend& b, const std::string& port)
{
    if (!b.in || b.api != RtMidi::UNIX_JACK) {
        b.in.reset();
        if (&b == jack_.get()) {
            if (watch_->Away() || !JackServerMayRun())
                return;
            watch_->Meet();
        }
        b.in = NewClient(b);
    }
    Plug(b, port);
}

std::unique_ptr<RtMidiIn> MidiInput::NewClient(Backend& b)
{
    try {
        auto in = std::make_unique<RtMidiIn>(b.api, kClient);
        in->setErrorCallback(
            [](RtMidiError::Type type, const std::string&, void* user) {
                if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
                    static_cast<Backend*>(user)->failed = true;
            },
            &b);
        in->ignoreTypes(true, true, true);
        in->setCallback(&MidiInput::OnMessage, &b);
        return in;
    } catch (const RtMidiError&) {
        return nullptr;
    }
}

// The program's port made anew on the client, connected to `port` if it is
// named and there; a system that does not answer leaves no client.
void MidiInput::Plug(Backend& b, const std::string& port)
{
    if (!b.in)
        return;
    try {
        b.in->closePort();
        b.failed = false;
        const int index = port.empty() ? -1 : b.Find(port);
        if (!b.failed) {
            if (index >= 0)
                b.in->openPort(static_cast<unsigned>(index), kPort);
            else
                b.in->openVirtualPort(kPort);
        }
        if (b.failed)
            b.in.reset();
    } catch (const RtMidiError&) {
        b.in.reset();
    }
}

bool MidiInput::Available() const
{
    std::lock_guard guard(clients_);
    return alsa_->in || jack_->in;
}

QStringList MidiInput::Ports()
{
    QStringList ports;
    bool changed = false;
    {
        std::lock_guard guard(clients_);
        // A JACK server may have started since.
        if (!jack_->in)
            Open(*jack_, {});
        changed = Reconnect();
        for (Backend* b : {alsa_.get(), jack_.get()})
            for (const std::string& name : b->Names())
                ports << QString::fromStdString(name) + b->suffix;
    }
    if (changed)
        emit ConnectionChanged();
    return ports;
}

void MidiInput::Choose(const QString& port)
{
    {
        std::lock_guard guard(clients_);
        chosen_ = port;
        connected_ = false;
        for (Backend* b : {alsa_.get(), jack_.get()})
            Open(*b, {});
        Reconnect();
    }
    if (chosen_.isEmpty())
        check_.stop();
    else
        check_.start();
    emit ConnectionChanged();
}

void MidiInput::Check()
{
    bool changed = false;
    {
        std::lock_guard guard(clients_);
        changed = Reconnect();
    }
    if (changed)
        emit ConnectionChanged();
}

// Whether the chosen port came or went.
bool MidiInput::Reconnect()
{
    if (chosen_.isEmpty())
        return false;
    bool changed = false;
    for (Backend* b : {alsa_.get(), jack_.get()}) {
        if (!chosen_.endsWith(b->suffix))
            continue;
        if (!b->in)
            Open(*b, {});
        const std::string name = chosen_.chopped(b->suffix.size()).toStdString();
        const bool there = b->in && b->Find(name) >= 0;
        if (there && !connected_) {
            Open(*b, name);
            connected_ = b->in != nullptr;
            changed = true;
        } else if (!there && connected_) {
            connected_ = false;
            changed = true;
        }
    }
    return changed;
}

// On the watch's thread: the windows hear of it through Check.
void MidiInput::LoseJack()
{
    {
        std::lock_guard guard(clients_);
        jack_->in.reset();
    }
    QMetaObject::invokeMethod(this, &MidiInput::Check, Qt::QueuedConnection);
}

void MidiInput::FindJack()
{
    // Made outside the lock: the windows never wait for a server that has
    // only just come up. Nobody else makes a JACK client meanwhile.
    std::unique_ptr<RtMidiIn> in = NewClient(*jack_);
    {
        std::lock_guard guard(clients_);
        jack_->in = std::move(in);
        Plug(*jack_, {});
    }
    QMetaObject::invokeMethod(this, &MidiInput::Check, Qt::QueuedConnection);
}

void MidiInput::SetTarget(Audition* audition)
{
    std::lock_guard guard(lock_);
    target_ = audition;
}

void MidiInput::Panic()
{
    std::lock_guard guard(lock_);
    if (target_) {
        target_->Stop();
        target_->SoundOff();
    }
}

void MidiInput::SetNotes(std::shared_ptr<const tph::NoteSamples> notes)
{
    std::lock_guard guard(lock_);
    notes_ = std::move(notes);
}

void MidiInput::OnMessage(double, std::vector<unsigned char>* message, void* user)
{
    if (!message || message->empty() || message->size() > sizeof Message::bytes)
        return;
    Message m{};
    std::copy(message->begin(), message->end(), m.bytes);
    m.size = static_cast<std::uint8_t>(message->size());
    auto* b = static_cast<Backend*>(user);
    // Full only when nothing is taken for 256 messages: the newest are lost.
    if (b->ring.Push(m))
        b->owner->arrived_.release();
}

void MidiInput::Deliver()
{
    for (;;) {
        arrived_.acquire();
        if (quit_)
            return;
        Message m;
        for (Backend* b : {alsa_.get(), jack_.get()})
            while (b->ring.Pop(m))
                Dispatch(m.bytes, m.size);
    }
}

void MidiInput::Dispatch(const unsigned char* bytes, std::size_t size)
{
    using Kind = tph::MidiEvent::Kind;
    const tph::MidiEvent e = tph::ParseMidi(bytes, size);
    if (e.kind == Kind::Ignored || !tph::ForChannel(e, channel_))
        return;
    std::lock_guard guard(lock_);
    if (!target_) {
        if (!wanted_.exchange(true))
            emit TargetWanted(); // queued to the windows' thread
        return;
    }
    switch (e.kind) {
    case Kind::NoteOn:
        if (notes_)
            if (const tph::NoteSample& n = notes_->For(e.note); n.Values)
                target_->NoteOn(e.note, n.Values, tph::NoteRate(e.note, n.RootHz), tph::VelocityGain(e.velocity));
        break;
    case Kind::NoteOff: target_->NoteOff(e.note); break;
    case Kind::Sustain: target_->Sustain(e.down); break;
    case Kind::Bend: target_->Bend(e.semitones); break;
    case Kind::AllNotesOff: target_->AllNotesOff(); break;
    case Kind::AllSoundOff: target_->SoundOff(); break;
    case Kind::Ignored: break;
    }
}
