#include "audio/audition.h"

#include "audio/audio_output.h"

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Frames per callback: 23 ms, short enough for a key to sound at once and
// long enough not to run dry on a busy machine.
constexpr Uint16 kFrames = 1024;
// An output that answers or takes data within this is working.
constexpr auto kPatience = std::chrono::milliseconds(2500);
constexpr char kNoteRefused[] = "Cannot play that note: ";

} // namespace

// What the windows' thread, the device thread and SDL's audio thread share.
// It outlives the Audition when the device thread is stuck in a frozen sound
// server, so that the thread never touches freed memory.
struct Audition::Shared : AudioOutput::Source {
    // The sound: under `lock`, taken by the audio callback.
    std::mutex lock;
    std::shared_ptr<const tph::SampleValues> sample;
    std::size_t position = 0;
    bool playing = false;
    tph::NoteVoices voices;
    std::vector<std::int32_t> mix;
    std::string noteFailure; // under `lock`, for the view

    // The device, owned by the device thread.
    enum class State { Closed, Opening, Open, Failed };
    State state = State::Closed; // under `lock`
    std::string failure;         // under `lock`
    AudioOutput out;

    // The device thread's work.
    std::mutex jobsLock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool quit = false;
    bool finished = false;
    std::condition_variable done;
    // An SDL thread, so that SDL frees what it keeps per thread (its error
    // text) when the thread ends.
    SDL_Thread* thread = nullptr;
    std::shared_ptr<Shared> self; // held by the running thread

    void Fill(std::uint8_t* out, int len) override
    {
        Shared* s = this;
        const std::size_t frames = static_cast<std::size_t>(len) / 2;
        std::lock_guard guard(s->lock);
        s->mix.assign(frames, 0);
        if (s->playing && s->sample) {
            const auto& v = *s->sample;
            std::size_t i = 0;
            for (; i < frames && s->position < v.size(); ++i)
                s->mix[i] = v[s->position++];
            if (s->position >= v.size())
                s->playing = false;
        }
        s->voices.MixInto(s->mix.data(), frames);
        auto* dst = reinterpret_cast<std::int16_t*>(out);
        for (std::size_t i = 0; i < frames; ++i)
            dst[i] = tph::Clamp16(s->mix[i]);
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
        CloseDevice();
        {
            std::lock_guard guard(jobsLock);
            finished = true;
        }
        done.notify_all();
    }

    void OpenDevice()
    {
        {
            std::lock_guard guard(lock);
            if (state == State::Open)
                return;
        }
        AudioOutput::Format want;
        want.frames = kFrames;
        // SDL converts to whatever the output takes; the values given
        // are exactly the sample's.
        const std::string error = out.Open(want, this);
        std::lock_guard guard(lock);
        state = error.empty() ? State::Open : State::Failed;
        failure = error;
        if (!error.empty()) {
            playing = false;
            voices.Clear();
        }
    }

    void CloseDevice()
    {
        out.Close();
        std::lock_guard guard(lock);
        state = State::Closed;
    }
};

// Sets up each note's resampler, in the order the keys came, so that neither
// the windows' thread nor the audio callback ever waits for one.
struct Audition::NoteThread {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool quit = false;
    std::thread thread{[this] { Work(); }};

    ~NoteThread()
    {
        {
            std::lock_guard guard(lock);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void Post(std::function<void()> job)
    {
        {
            std::lock_guard guard(lock);
            jobs.push_back(std::move(job));
        }
        wake.notify_all();
    }

    // Notes asked for and not yet started are dropped.
    void Drop()
    {
        std::lock_guard guard(lock);
        jobs.clear();
    }

    void Work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(lock);
                wake.wait(guard, [this] { return quit || !jobs.empty(); });
                if (quit)
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }
};

Audition::Audition(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), notes_(std::make_unique<NoteThread>())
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
    {
        std::lock_guard guard(s->jobsLock);
        s->quit = true;
    }
    s->wake.notify_all();
    // A thread stuck in a frozen sound server is left to it: it holds its
    // own reference to what it uses.
    std::unique_lock guard(s->jobsLock);
    if (s->done.wait_for(guard, std::chrono::milliseconds(2000), [&] { return s->finished; })) {
        guard.unlock();
        SDL_WaitThread(s->thread, nullptr);
    } else {
        guard.unlock();
        SDL_DetachThread(s->thread);
    }
}

void Audition::Need()
{
    Shared::State state;
    {
        std::lock_guard guard(shared_->lock);
        state = shared_->state;
        if (state == Shared::State::Closed || state == Shared::State::Failed)
            shared_->state = Shared::State::Opening;
    }
    if (state == Shared::State::Closed || state == Shared::State::Failed) {
        askedAt_ = std::chrono::steady_clock::now();
        toldSlow_ = false;
        shared_->Post([s = shared_.get()] { s->OpenDevice(); });
    }
}

void Audition::Play(std::shared_ptr<const tph::SampleValues> values)
{
    {
        std::lock_guard guard(shared_->lock);
        shared_->sample = std::move(values);
        shared_->position = 0;
        shared_->playing = true;
        lastFeeds_ = shared_->out.Feeds();
    }
    lastProgress_ = std::chrono::steady_clock::now();
    wasPlaying_ = true;
    Need();
}

void Audition::Stop()
{
    bool was;
    {
        std::lock_guard guard(shared_->lock);
        was = shared_->playing;
        shared_->playing = false;
    }
    if (was || wasPlaying_) {
        wasPlaying_ = false;
        emit Stopped();
    }
}

bool Audition::Playing() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->playing;
}

std::size_t Audition::Position() const
{
    std::lock_guard guard(shared_->lock);
    return shared_->position;
}

void Audition::NoteOn(int key, std::shared_ptr<const tph::SampleValues> values, double rate)
{
    if (const std::string problem = tph::NoteVoices::RateProblem(rate); !problem.empty()) {
        emit Message(QString::fromStdString(kNoteRefused + problem));
        return;
    }
    notes_->Post([s = shared_.get(), values = std::move(values), rate, key]() mutable {
        tph::NoteVoices::VoicePtr voice;
        std::string failure;
        try {
            voice = tph::NoteVoices::MakeVoice(std::move(values), rate, key);
        } catch (const std::exception& e) {
            failure = kNoteRefused + std::string(e.what());
        }
        std::lock_guard guard(s->lock);
        if (voice)
            s->voices.Start(std::move(voice));
        else
            s->noteFailure = failure;
    });
    {
        std::lock_guard guard(shared_->lock);
        if (!shared_->playing && shared_->voices.Sounding() == 0)
            lastFeeds_ = shared_->out.Feeds();
    }
    lastProgress_ = std::chrono::steady_clock::now();
    Need();
}

void Audition::NoteOff(int key)
{
    // After the key's note has started, in order.
    notes_->Post([s = shared_.get(), key] {
        std::lock_guard guard(s->lock);
        s->voices.Release(key);
    });
}

void Audition::AllNotesOff()
{
    notes_->Drop();
    std::lock_guard guard(shared_->lock);
    shared_->voices.Clear();
}

void Audition::Release()
{
    Stop();
    AllNotesOff();
    std::lock_guard guard(shared_->lock);
    if (shared_->state == Shared::State::Open)
        shared_->Post([s = shared_.get()] { s->CloseDevice(); });
}

void Audition::Poll()
{
    Shared::State state;
    std::string failure;
    bool playing, sounding;
    std::uint64_t feeds;
    std::string noteFailure;
    {
        std::lock_guard guard(shared_->lock);
        noteFailure = std::exchange(shared_->noteFailure, std::string());
        state = shared_->state;
        failure = shared_->failure;
        playing = shared_->playing;
        sounding = playing || shared_->voices.Sounding() > 0;
        feeds = shared_->out.Feeds();
    }
    if (!noteFailure.empty())
        emit Message(QString::fromStdString(noteFailure));
    const auto now = std::chrono::steady_clock::now();
    if (state == Shared::State::Failed && !failure.empty()) {
        {
            std::lock_guard guard(shared_->lock);
            shared_->failure.clear();
        }
        emit Message(QString::fromStdString(failure));
    } else if (state == Shared::State::Opening) {
        if (!toldSlow_ && now - askedAt_ > kPatience) {
            toldSlow_ = true;
            emit Message(QStringLiteral("The sound output does not answer"));
        }
    } else if (state == Shared::State::Open) {
        if (!wasOpen_) {
            // Whatever was said about the output no longer holds.
            toldSlow_ = false;
            emit Message(QString());
        }
        if (feeds != lastFeeds_ || !sounding) {
            lastFeeds_ = feeds;
            lastProgress_ = now;
        } else if (now - lastProgress_ > kPatience) {
            // A server that stopped taking data: let go of it off this thread.
            {
                std::lock_guard guard(shared_->lock);
                shared_->playing = false;
                shared_->voices.Clear();
                shared_->state = Shared::State::Closed;
            }
            shared_->Post([s = shared_.get()] { s->CloseDevice(); });
            emit Message(QStringLiteral("The sound output stopped taking data"));
            playing = false;
        }
    }
    wasOpen_ = state == Shared::State::Open;
    if (wasPlaying_ && !playing) {
        wasPlaying_ = false;
        emit Stopped();
    }
}
