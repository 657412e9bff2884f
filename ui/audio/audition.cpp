#include "audio/audition.h"

#include "audio/audio_output.h"
#include "preview/mix_limiter.h"
#include "preview/spsc_ring.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace {

// An output that answers or takes data within this is working.
constexpr auto kPatience = std::chrono::milliseconds(2500);
// The small buffer is given back after this long without a note.
constexpr auto kNotesIdle = std::chrono::seconds(5);
constexpr char kNoteRefused[] = "Cannot play that note: ";
// Values mixed at a time; a callback asks for more in several goes.
constexpr std::size_t kMixFrames = 2048;
constexpr int kKeys = 192;

struct Playback {
    std::shared_ptr<const tph::SampleValues> values;
    std::uint64_t id;
};

struct Command {
    enum Kind : std::uint8_t { Play, Stop, Start, Release, ReleaseAll, Cut, Sustain, Bend } kind;
    int key = 0;
    double value = 0;
    void* item = nullptr;  // the Playback or the Voice, owned by the callback from then on
    std::uint64_t epoch = 0; // a Start older than the last cut is not started
};

// What the callback is done with, to be freed off its thread.
struct Finished {
    tph::NoteVoices::Voice* voice = nullptr;
    Playback* playback = nullptr;
};

} // namespace

// What the windows' thread, the note thread, the device thread and SDL's
// audio thread share. It outlives the Audition when the device thread is
// stuck in a frozen sound server, so that the thread never touches freed
// memory.
struct Audition::Shared : AudioOutput::Source {
    // --- the audio callback's own ---
    tph::NoteVoices voices;
    tph::MixLimiter limiter;
    Playback* playback = nullptr;
    std::size_t position = 0;
    std::array<std::int32_t, kMixFrames> bus{};

    // --- from the note thread to the callback and back ---
    tph::SpscRing<Command, 256> commands;
    // Room for all that can be out at once: the commands, the voices, a playback.
    tph::SpscRing<Finished, 512> finished;
    std::atomic<std::uint64_t> cutEpoch{0};

    // --- published by the callback ---
    std::atomic<std::uint64_t> playing{0}; // the playback's id, 0 for none
    std::atomic<std::uint64_t> taken{0};   // the last playback's id it took
    std::atomic<std::size_t> shownPosition{0}; // of the playback `taken`, kept after its end
    std::atomic<bool> notesSounding{false};
    std::array<std::atomic<std::uint64_t>, kKeys / 64> held{};

    // --- the device, owned by the device thread; the rest under `lock` ---
    AudioOutput out;
    std::mutex lock; // never taken by the callback
    enum class State { Closed, Opening, Open, Failed };
    State state = State::Closed;
    std::string failure;
    std::string noteFailure;
    int frames = 0; // of the output open or opening
    std::chrono::steady_clock::time_point askedAt{};

    // The device thread's work.
    std::mutex jobsLock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool quit = false;
    bool finishedWork = false;
    // Set as the Audition goes: a wait for a silent server ends then.
    std::atomic<bool> leaving{false};
    std::condition_variable done;
    // An SDL thread, so that SDL frees what it keeps per thread (its error
    // text) when the thread ends.
    SDL_Thread* thread = nullptr;
    std::shared_ptr<Shared> self; // held by the running thread

    Shared()
    {
        voices.SetRetire(
            [](void* user, tph::NoteVoices::Voice* v) { static_cast<Shared*>(user)->Give({v, nullptr}); }, this);
    }

    ~Shared()
    {
        voices.Clear();
        delete playback;
        Command c;
        while (commands.Pop(c))
            Free(c);
        Collect();
    }

    static void Free(const Command& c)
    {
        if (c.kind == Command::Start)
            tph::NoteVoices::VoiceDeleter()(static_cast<tph::NoteVoices::Voice*>(c.item));
        else if (c.kind == Command::Play)
            delete static_cast<Playback*>(c.item);
    }

    // The callback's: hands something back. The ring has room for all that
    // can be out; were it ever full, freeing here beats losing it.
    void Give(Finished f)
    {
        if (!finished.Push(f)) {
            tph::NoteVoices::VoiceDeleter()(f.voice);
            delete f.playback;
        }
    }

    // The note thread's: frees what the callback is done with.
    void Collect()
    {
        Finished f;
        while (finished.Pop(f)) {
            if (f.voice)
                tph::NoteVoices::VoiceDeleter()(f.voice);
            delete f.playback;
        }
    }

    void EndPlayback()
    {
        if (playback)
            Give({nullptr, playback});
        playback = nullptr;
        playing.store(0, std::memory_order_release);
    }

    void Apply(const Command& c)
    {
        switch (c.kind) {
        case Command::Play:
            EndPlayback();
            playback = static_cast<Playback*>(c.item);
            position = 0;
            shownPosition.store(0, std::memory_order_relaxed);
            playing.store(playback->id, std::memory_order_release);
            taken.store(playback->id, std::memory_order_release);
            break;
        case Command::Stop: EndPlayback(); break;
        case Command::Start: {
            tph::NoteVoices::VoicePtr v(static_cast<tph::NoteVoices::Voice*>(c.item));
            if (c.epoch < cutEpoch.load(std::memory_order_acquire))
                Give({v.release(), nullptr});
            else
                voices.Start(std::move(v));
            break;
        }
        case Command::Release: voices.Release(c.key); break;
        case Command::ReleaseAll: voices.ReleaseAll(); break;
        case Command::Cut:
            voices.Cut();
            voices.SetSustain(false);
            break;
        case Command::Sustain: voices.SetSustain(c.value != 0); break;
        case Command::Bend: voices.SetBend(c.value); break;
        }
    }

    void Fill(std::uint8_t* out, int len) override
    {
        Command c;
        while (commands.Pop(c))
            Apply(c);
        auto* dst = reinterpret_cast<std::int16_t*>(out);
        std::size_t frames = static_cast<std::size_t>(len) / 2;
        while (frames > 0) {
            const std::size_t n = std::min(frames, kMixFrames);
            std::fill_n(bus.begin(), n, 0);
            voices.MixInto(bus.data(), n);
            limiter.Process(bus.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                std::int32_t v = bus[i];
                if (playback) {
                    if (position < playback->values->size())
                        v += (*playback->values)[position++];
                    if (position >= playback->values->size()) {
                        shownPosition.store(position, std::memory_order_relaxed);
                        EndPlayback();
                    }
                }
                dst[i] = tph::Clamp16(v);
            }
            dst += n;
            frames -= n;
        }
        if (playback)
            shownPosition.store(position, std::memory_order_relaxed);
        notesSounding.store(voices.Sounding() > 0, std::memory_order_relaxed);
        int keys[tph::NoteVoices::kMaxVoices];
        const std::size_t count = voices.HeldKeys(keys, tph::NoteVoices::kMaxVoices);
        std::array<std::uint64_t, kKeys / 64> bits{};
        for (std::size_t i = 0; i < count; ++i)
            if (keys[i] >= 0 && keys[i] < kKeys)
                bits[static_cast<std::size_t>(keys[i]) / 64] |= std::uint64_t(1) << (keys[i] % 64);
        for (std::size_t i = 0; i < bits.size(); ++i)
            held[i].store(bits[i], std::memory_order_relaxed);
    }

    void Post(std::function<void()> job)
    {
        {
            std::lock_guard guard(jobsLock);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }

    void Work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(jobsLock);
                wake.wait(guard, [this] { return quit || !jobs.empty(); });
                if (jobs.empty())
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        LetGo();
        {
            std::lock_guard guard(jobsLock);
            finishedWork = true;
        }
        done.notify_all();
    }

    void OpenDevice()
    {
        AudioOutput::Format want;
        {
            std::lock_guard guard(lock);
            if (state != State::Opening)
                return;
            want.frames = frames;
        }
        // SDL converts to whatever the output takes; the values given
        // are exactly the sample's.
        const std::string error = out.Open(want, this, &leaving);
        std::lock_guard guard(lock);
        state = error.empty() ? State::Open : State::Failed;
        failure = error;
    }

    // Keeps SDL's audio for the next open: each start of it connects to the
    // sound server anew, and one that vanishes just then aborts in libpulse.
    void CloseDevice()
    {
        out.CloseDevice();
        // Nothing sounds once no callback runs.
        notesSounding.store(false, std::memory_order_relaxed);
        for (auto& bits : held)
            bits.store(0, std::memory_order_relaxed);
        std::lock_guard guard(lock);
        if (state == State::Open)
            state = State::Closed;
    }

    void LetGo()
    {
        CloseDevice();
        out.Close();
    }
};

// Sets up each note's resampler, in the order the keys came, and is the one
// that hands commands to the callback, so that neither the windows' thread,
// a MIDI thread nor the audio callback ever waits for a note.
struct Audition::NoteThread {
    struct Job {
        Command command;
        std::shared_ptr<const tph::SampleValues> values; // a note's or a playback's
        double rate = 1;
        float gain = 1;
    };

    explicit NoteThread(Shared& s) : shared(s) {}

    ~NoteThread()
    {
        {
            std::lock_guard guard(lock);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void Post(Command c) { Post(Job{c, nullptr, 1, 1}); }
    void Post(Job job)
    {
        {
            std::lock_guard guard(lock);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }

    // Notes asked for and not yet started are dropped.
    void DropNotes()
    {
        std::lock_guard guard(lock);
        std::erase_if(jobs, [](const Job& j) { return j.command.kind == Command::Start; });
    }

    void Work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock guard(lock);
                // Also now and then with nothing to do, to free what the callback gave back.
                wake.wait_for(guard, std::chrono::milliseconds(50), [this] { return quit || !jobs.empty(); });
                if (quit)
                    return;
                if (jobs.empty()) {
                    guard.unlock();
                    shared.Collect();
                    continue;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Run(job);
        }
    }

    void Run(Job& job)
    {
        Command c = job.command;
        if (c.kind == Command::Start) {
            try {
                c.item = tph::NoteVoices::MakeVoice(std::move(job.values), job.rate, c.key, job.gain).release();
            } catch (const std::exception& e) {
                std::lock_guard guard(shared.lock);
                shared.noteFailure = kNoteRefused + std::string(e.what());
                return;
            }
        } else if (c.kind == Command::Play) {
            c.item = new Playback{std::move(job.values), static_cast<std::uint64_t>(c.value)};
        }
        shared.Collect(); // before each command: the ring back always has room
        // Full only while no output takes the commands: what would wait is dropped.
        if (!shared.commands.Push(c))
            Shared::Free(c);
    }

    Shared& shared;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool quit = false;
    std::thread thread{[this] { Work(); }};
};

Audition::Audition(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), notes_(std::make_unique<NoteThread>(*shared_))
{
    shared_->self = shared_;
    shared_->thread = SDL_CreateThread(
        [](void* data) {
            auto* s = static_cast<Shared*>(data);
            const std::shared_ptr<Shared> keep = std::move(s->self);
            s->Work();
            return 0;
        },
        "tph-audition", shared_.get());
    if (!shared_->thread) {
        shared_->self.reset();
        throw std::runtime_error(std::string("Cannot start the audition thread: ") + SDL_GetError());
    }
    poll_.setInterval(30);
    connect(&poll_, &QTimer::timeout, this, &Audition::Poll);
    poll_.start();
}

Audition::~Audition()
{
    notes_.reset();
    std::shared_ptr<Shared> s = shared_;
    s->leaving = true;
    {
        std::lock_guard guard(s->jobsLock);
        s->quit = true;
    }
    s->wake.notify_all();
    // A thread stuck in a frozen sound server is left to it: it holds its
    // own reference to what it uses.
    std::unique_lock guard(s->jobsLock);
    if (s->done.wait_for(guard, std::chrono::milliseconds(2000), [&] { return s->finishedWork; })) {
        guard.unlock();
        SDL_WaitThread(s->thread, nullptr);
    } else {
        guard.unlock();
        SDL_DetachThread(s->thread);
    }
}

void Audition::Need(int frames)
{
    std::lock_guard guard(shared_->lock);
    using State = Shared::State;
    if (shared_->state == State::Open && shared_->frames > frames && !Playing() &&
        !shared_->notesSounding.load(std::memory_order_relaxed)) {
        // Nothing sounds: reopened with the smaller buffer, nothing is cut.
        shared_->state = State::Closed;
        shared_->Post([s = shared_.get()] { s->CloseDevice(); });
    }
    if (shared_->state == State::Closed || shared_->state == State::Failed) {
        shared_->state = State::Opening;
        shared_->frames = frames;
        shared_->askedAt = std::chrono::steady_clock::now();
        shared_->Post([s = shared_.get()] { s->OpenDevice(); });
    }
}

void Audition::Play(std::shared_ptr<const tph::SampleValues> values)
{
    asked_ = ++nextPlay_;
    Command c{Command::Play};
    c.value = static_cast<double>(asked_);
    notes_->Post({c, std::move(values), 1, 1});
    lastFeeds_ = shared_->out.Feeds();
    lastProgress_ = std::chrono::steady_clock::now();
    wasPlaying_ = true;
    Need(kSampleFrames);
}

void Audition::Stop()
{
    const bool was = Playing();
    asked_ = 0;
    notes_->Post(Command{Command::Stop});
    if (was || wasPlaying_) {
        wasPlaying_ = false;
        emit Stopped();
    }
}

bool Audition::Playing() const
{
    const std::uint64_t asked = asked_.load();
    if (asked == 0)
        return false;
    // Until the callback has taken the sample, and then while it plays it.
    return shared_->taken.load(std::memory_order_acquire) < asked ||
           shared_->playing.load(std::memory_order_acquire) == asked;
}

std::size_t Audition::Position() const
{
    return shared_->taken.load(std::memory_order_acquire) == asked_
               ? shared_->shownPosition.load(std::memory_order_relaxed)
               : 0;
}

void Audition::NoteOn(int key, std::shared_ptr<const tph::SampleValues> values, double rate, float gain)
{
    if (const std::string problem = tph::NoteVoices::RateProblem(rate); !problem.empty()) {
        std::lock_guard guard(shared_->lock);
        shared_->noteFailure = kNoteRefused + problem;
        return;
    }
    Command c{Command::Start};
    c.key = key;
    c.epoch = shared_->cutEpoch.load(std::memory_order_acquire);
    notes_->Post({c, std::move(values), rate, gain});
    Need(kNoteFrames);
}

void Audition::NoteOff(int key)
{
    Command c{Command::Release};
    c.key = key;
    notes_->Post(c);
}

void Audition::AllNotesOff() { notes_->Post(Command{Command::ReleaseAll}); }

void Audition::SoundOff()
{
    notes_->DropNotes();
    shared_->cutEpoch.fetch_add(1, std::memory_order_acq_rel);
    notes_->Post(Command{Command::Cut});
}

void Audition::Sustain(bool down)
{
    Command c{Command::Sustain};
    c.value = down ? 1 : 0;
    notes_->Post(c);
}

void Audition::Bend(double semitones)
{
    Command c{Command::Bend};
    c.value = semitones;
    notes_->Post(c);
}

void Audition::SetNotesExpected(bool expected)
{
    notesExpected_ = expected;
}

std::vector<int> Audition::SoundingNotes() const
{
    std::vector<int> notes;
    for (int k = 0; k < kKeys; ++k)
        if (shared_->held[static_cast<std::size_t>(k) / 64].load(std::memory_order_relaxed) >> (k % 64) & 1)
            notes.push_back(k);
    return notes;
}

void Audition::Release()
{
    Stop();
    SoundOff();
    std::lock_guard guard(shared_->lock);
    // SDL's audio too, kept since the last close; an output still opening stays.
    if (shared_->state != Shared::State::Opening) {
        if (shared_->state == Shared::State::Open)
            shared_->state = Shared::State::Closed;
        shared_->Post([s = shared_.get()] { s->LetGo(); });
    }
}

void Audition::Poll()
{
    Shared::State state;
    std::string failure, noteFailure;
    std::chrono::steady_clock::time_point askedAt;
    int frames;
    {
        std::lock_guard guard(shared_->lock);
        noteFailure = std::exchange(shared_->noteFailure, std::string());
        state = shared_->state;
        failure = std::exchange(shared_->failure, std::string());
        askedAt = shared_->askedAt;
        frames = shared_->frames;
    }
    if (!noteFailure.empty())
        emit Message(QString::fromStdString(noteFailure));
    const bool notes = shared_->notesSounding.load(std::memory_order_relaxed);
    const bool sounding = Playing() || notes;
    const std::uint64_t feeds = shared_->out.Feeds();
    const auto now = std::chrono::steady_clock::now();
    if (notes || notesExpected_)
        lastSound_ = now;
    if (state == Shared::State::Failed) {
        asked_ = 0;
        if (!failure.empty()) {
            // What waits for the output is not played once one opens.
            shared_->cutEpoch.fetch_add(1, std::memory_order_acq_rel);
            notes_->Post(Command{Command::Cut});
            notes_->Post(Command{Command::Stop});
            emit Message(QString::fromStdString(failure));
        }
    } else if (state == Shared::State::Opening) {
        if (!toldSlow_ && now - askedAt > kPatience) {
            toldSlow_ = true;
            emit Message(QString::fromLatin1(AudioOutput::kNoAnswer));
        }
    } else if (state == Shared::State::Open) {
        if (!wasOpen_) {
            // Whatever was said about the output no longer holds.
            toldSlow_ = false;
            lastSound_ = now;
            emit Message(QString());
        }
        if (feeds != lastFeeds_ || !sounding) {
            lastFeeds_ = feeds;
            lastProgress_ = now;
        } else if (now - lastProgress_ > kPatience) {
            // A server that stopped taking data: let go of it off this thread.
            asked_ = 0;
            shared_->cutEpoch.fetch_add(1, std::memory_order_acq_rel);
            notes_->Post(Command{Command::Cut});
            notes_->Post(Command{Command::Stop});
            {
                std::lock_guard guard(shared_->lock);
                shared_->state = Shared::State::Closed;
            }
            shared_->Post([s = shared_.get()] { s->CloseDevice(); });
            emit Message(QStringLiteral("The sound output stopped taking data"));
        } else if (frames < kSampleFrames && !sounding && now - lastSound_ > kNotesIdle) {
            // The small buffer only while notes are played.
            std::lock_guard guard(shared_->lock);
            shared_->state = Shared::State::Closed;
            shared_->Post([s = shared_.get()] { s->CloseDevice(); });
        }
    }
    wasOpen_ = state == Shared::State::Open;
    if (wasPlaying_ && !Playing()) {
        wasPlaying_ = false;
        emit Stopped();
    }
}
