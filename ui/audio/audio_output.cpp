#include "audio/audio_output.h"

#include "audio/sound_server.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

std::string SdlText(const char* what)
{
    std::string text = what;
    const char* err = SDL_GetError();
    if (err && *err) {
        text += ": ";
        text += err;
    }
    return text;
}

namespace {

// A server on a busy machine answers well within this.
constexpr auto kServerPatience = std::chrono::seconds(5);

} // namespace

struct AudioOutput::Core {
    SDL_AudioDeviceID id = 0;
    bool sdlAudio = false; // holds a reference on SDL's audio subsystem
    SDL_AudioSpec spec{};
    Source* source = nullptr;
    std::atomic<std::uint64_t> feeds{0};

    static void SDLCALL Feed(void* user, Uint8* out, int len)
    {
        auto* c = static_cast<Core*>(user);
        c->feeds.fetch_add(1, std::memory_order_relaxed);
        c->source->Fill(out, len);
    }

    void CloseDevice()
    {
        if (id)
            SDL_CloseAudioDevice(id);
        id = 0;
    }

    void LetGo()
    {
        CloseDevice();
        if (sdlAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudio = false;
    }
};

namespace {

// Outputs that stalled, each closed on a thread of its own: closing joins
// SDL's audio thread, which waits on the output for as long as that hangs.
// Every thread is joined here before its output is let go. Never destroyed:
// a thread still stuck in a frozen output at the program's end must find it.
class Abandoned {
public:
    static Abandoned& Get()
    {
        static auto* all = new Abandoned;
        return *all;
    }

    void Add(std::unique_ptr<AudioOutput::Core> core, std::function<void()> after)
    {
        std::lock_guard lock(m_);
        Close& c = closes_.emplace_back();
        c.core = std::move(core);
        c.after = std::move(after);
        c.thread = std::thread([this, &c] {
            c.core->CloseDevice();
            std::lock_guard done(m_);
            c.done = true;
            cv_.notify_all();
        });
    }

    bool Release(std::chrono::steady_clock::time_point until)
    {
        std::unique_lock lock(m_);
        for (;;) {
            for (auto it = closes_.begin(); it != closes_.end();) {
                if (!it->done) {
                    ++it;
                    continue;
                }
                it->thread.join(); // past its last step: returns at once
                it->core->LetGo();
                if (it->after)
                    it->after();
                it = closes_.erase(it);
            }
            if (closes_.empty())
                return true;
            if (cv_.wait_until(lock, until) == std::cv_status::timeout && std::chrono::steady_clock::now() >= until)
                return false;
        }
    }

private:
    struct Close {
        std::thread thread;
        bool done = false;
        std::unique_ptr<AudioOutput::Core> core;
        std::function<void()> after;
    };
    std::mutex m_;
    std::condition_variable cv_;
    std::list<Close> closes_;
};

} // namespace

AudioOutput::AudioOutput() : core_(std::make_unique<Core>()) {}

AudioOutput::~AudioOutput() { Close(); }

std::string AudioOutput::Open(const Format& want, Source* source, const std::atomic<bool>* giveUp)
{
    if (!core_)
        core_ = std::make_unique<Core>();
    core_->CloseDevice();
    // Before SDL's audio starts up, and before each device: SDL connects anew
    // for both and would sit half a minute on a silent server.
    if (SdlMayUsePulse())
        switch (AskPulseServer(kServerPatience, giveUp)) {
        case ServerAnswer::Silent:
        case ServerAnswer::Cancelled: return kNoAnswer;
        case ServerAnswer::Answers:
        case ServerAnswer::Absent: break;
        }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tessaphon");
    if (want.stream)
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, want.stream);
    if (!core_->sdlAudio) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return SdlText("No sound output available");
        core_->sdlAudio = true;
    }
    SDL_AudioSpec spec{};
    spec.freq = want.rate;
    spec.format = want.format;
    spec.channels = static_cast<Uint8>(want.channels);
    spec.samples = static_cast<Uint16>(want.frames);
    spec.callback = &Core::Feed;
    spec.userdata = core_.get();
    core_->source = source;
    core_->id = SDL_OpenAudioDevice(nullptr, 0, &spec, &core_->spec, 0);
    if (!core_->id)
        return SdlText("Cannot open the sound output");
    SDL_PauseAudioDevice(core_->id, 0);
    return {};
}

bool AudioOutput::IsOpen() const { return core_ && core_->id; }

bool AudioOutput::Alive() const { return IsOpen() && SDL_GetAudioDeviceStatus(core_->id) != SDL_AUDIO_STOPPED; }

bool AudioOutput::Fits(const Format& want) const
{
    return IsOpen() && core_->spec.freq == want.rate && core_->spec.format == want.format &&
           core_->spec.channels == want.channels;
}

const SDL_AudioSpec& AudioOutput::Spec() const
{
    static const SDL_AudioSpec none{};
    return core_ ? core_->spec : none;
}

std::uint64_t AudioOutput::Feeds() const { return core_ ? core_->feeds.load(std::memory_order_relaxed) : 0; }

void AudioOutput::Lock()
{
    if (IsOpen())
        SDL_LockAudioDevice(core_->id);
}

void AudioOutput::Unlock()
{
    if (IsOpen())
        SDL_UnlockAudioDevice(core_->id);
}

void AudioOutput::Close()
{
    if (core_)
        core_->LetGo();
}

void AudioOutput::CloseDevice()
{
    if (core_)
        core_->CloseDevice();
}

void AudioOutput::Abandon(std::function<void()> afterClose)
{
    if (!core_)
        return;
    Abandoned::Get().Add(std::move(core_), std::move(afterClose));
}

bool AudioOutput::ReleaseAbandoned(std::chrono::milliseconds wait)
{
    return Abandoned::Get().Release(std::chrono::steady_clock::now() + wait);
}
