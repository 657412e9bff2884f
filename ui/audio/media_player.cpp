#include "audio/media_player.h"

#include "dialogs/error_box.h"
#include "files/posix_file.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Silence the output must take after a sound's last byte before the sound
// counts as heard: the sound server and the sink still hold that much.
constexpr int kDrainMs = 250;
// An output that takes no data for this long has stopped working.
constexpr auto kStallLimit = std::chrono::seconds(5);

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

[[noreturn]] void Fail(const std::string& text) { throw EMCIDeviceError(text); }

// Reads the whole file, refusing what is not a regular file: a pipe or a
// device named as a sound must not block the program.
std::vector<char> ReadSoundFile(const std::string& name)
{
    if (name.empty())
        Fail("No file name given for the wave-audio device");
    const tph::InFile f = tph::OpenRegularFile(name);
    if (f.notRegular)
        Fail("Cannot play \"" + name + "\": not a wave file");
    if (!f.ok())
        Fail("Cannot open \"" + name + "\": " + std::strerror(f.error));
    if (f.st.st_size > INT_MAX) // SDL reads sounds of up to 2 GB
        Fail("Cannot play \"" + name + "\": the file is too large");
    // What is there now, up to the size it had when it was opened.
    std::vector<char> data(static_cast<std::size_t>(f.st.st_size));
    std::size_t got = 0;
    if (int err = tph::ReadUpTo(f.fd, data.data(), data.size(), got))
        Fail("Cannot read \"" + name + "\": " + std::strerror(err));
    data.resize(got);
    return data;
}

// Outputs that stalled, each closed on a thread of its own: closing joins
// SDL's audio thread, which waits on the output for as long as that hangs.
// Every thread is owned and joined here, on the program's thread, before
// its device (and with it SDL's audio) is let go. Never destroyed: a thread
// still stuck in a frozen output at the program's end must find it there.
class StalledOutputs {
public:
    static StalledOutputs& Get()
    {
        static auto* outputs = new StalledOutputs;
        return *outputs;
    }

    // `release` runs on the program's thread once the close has returned.
    void Add(SDL_AudioDeviceID id, std::function<void()> release)
    {
        std::lock_guard lock(m_);
        Close& c = closes_.emplace_back();
        c.release = std::move(release);
        c.thread = std::thread([this, &c, id] {
            SDL_CloseAudioDevice(id);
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
                it->release();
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
        std::function<void()> release;
    };
    std::mutex m_;
    std::condition_variable cv_;
    std::list<Close> closes_;
};

// How long a player's end waits for a stalled output to close.
constexpr auto kCloseWait = std::chrono::milliseconds(1000);

} // namespace

// One SDL output device and the sound loaded on it. The audio thread and the
// program share the fields below `spec` under the device's lock.
struct MediaPlayer::Device {
    SDL_AudioDeviceID id = 0;
    bool sdlAudio = false; // holds a reference on SDL's audio subsystem
    SDL_AudioSpec spec{};

    Uint8* sound = nullptr; // from SDL_LoadWAV_RW
    Uint32 length = 0;
    bool playing = false;
    Uint32 position = 0;
    Uint32 drained = 0;     // silence given after the sound's end
    Uint32 drainNeeded = 0;
    Uint64 feeds = 0;       // callbacks so far: the output's progress

    // Seen by Mode on the program's thread, to notice a stalled output.
    Uint64 lastFeeds = 0;
    std::chrono::steady_clock::time_point lastProgress{};

    ~Device()
    {
        if (id)
            SDL_CloseAudioDevice(id);
        if (sound)
            SDL_FreeWAV(sound);
        if (sdlAudio)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    static void SDLCALL Feed(void* user, Uint8* out, int len)
    {
        auto* d = static_cast<Device*>(user);
        ++d->feeds;
        const Uint32 want = static_cast<Uint32>(len);
        Uint32 done = 0;
        if (d->playing && d->position < d->length) {
            done = std::min(want, d->length - d->position);
            std::memcpy(out, d->sound + d->position, done);
            d->position += done;
        }
        std::memset(out + done, d->spec.silence, want - done);
        if (d->playing && d->position >= d->length) {
            d->drained += want - done;
            if (d->drained >= d->drainNeeded)
                d->playing = false;
        }
    }

    bool Alive() const { return id && SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED; }

    bool Fits(const SDL_AudioSpec& s) const
    {
        return spec.freq == s.freq && spec.format == s.format && spec.channels == s.channels;
    }
};

MediaPlayer::MediaPlayer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    playButton_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), QString(), this);
    playButton_->setObjectName("PlayButton");
    playButton_->setAccessibleName("Play");
    playButton_->setToolTip("Play");
    stopButton_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), QString(), this);
    stopButton_->setObjectName("StopButton");
    stopButton_->setAccessibleName("Stop");
    stopButton_->setToolTip("Stop");
    for (QPushButton* b : {playButton_, stopButton_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    connect(playButton_, &QPushButton::clicked, this, [this] { Press(btPlay); });
    connect(stopButton_, &QPushButton::clicked, this, [this] { Press(btStop); });
    releaseTimer_ = new QTimer(this);
    releaseTimer_->setInterval(50);
    connect(releaseTimer_, &QTimer::timeout, this, [this] {
        if (ReleaseStalledOutputs(std::chrono::milliseconds(0)))
            releaseTimer_->stop();
    });
}

MediaPlayer::~MediaPlayer()
{
    Close();
    ReleaseStalledOutputs(kCloseWait);
}

bool MediaPlayer::ReleaseStalledOutputs(std::chrono::milliseconds wait)
{
    return StalledOutputs::Get().Release(std::chrono::steady_clock::now() + wait);
}

QPushButton* MediaPlayer::Button(TMPBtnType button) const
{
    switch (button) {
    case btPlay: return playButton_;
    case btStop: return stopButton_;
    default: return nullptr;
    }
}

bool MediaPlayer::IsOpen() const { return dev_ && dev_->sound; }

void MediaPlayer::Close()
{
    dev_.reset();
    openName_.clear();
}

void MediaPlayer::Open()
{
    // Release the sound open so far; its output device may serve the new one.
    std::unique_ptr<Device> dev = std::move(dev_);
    openName_.clear();
    if (dev) {
        SDL_LockAudioDevice(dev->id);
        dev->playing = false;
        Uint8* old = dev->sound;
        dev->sound = nullptr;
        dev->length = 0;
        SDL_UnlockAudioDevice(dev->id);
        SDL_FreeWAV(old);
    }

    SDL_AudioSpec spec{};
    Uint8* loaded = nullptr;
    Uint32 length = 0;
    {
        const std::vector<char> file = ReadSoundFile(fileName_);
        if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &spec,
                            &loaded, &length))
            Fail(SdlText(("Cannot play \"" + fileName_ + "\"").c_str()));
    }
    std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> sound(loaded, &SDL_FreeWAV);

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tessaphon");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Sample Preview");
    if (!dev || !dev->Alive()) {
        dev.reset();
        dev = std::make_unique<Device>();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            Fail(SdlText("No sound output available"));
        dev->sdlAudio = true;
    }
    if (dev->id && !dev->Fits(spec)) {
        SDL_CloseAudioDevice(dev->id);
        dev->id = 0;
    }
    if (!dev->id) {
        SDL_AudioSpec want = spec;
        // The smallest power of two of at least 25 ms (2048 frames, 46 ms at
        // 44100 Hz): short enough to end a preview promptly.
        Uint16 frames = 256;
        while (frames < 8192 && frames < spec.freq / 40)
            frames *= 2;
        want.samples = frames;
        want.callback = &Device::Feed;
        want.userdata = dev.get();
        dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &dev->spec, 0);
        if (!dev->id)
            Fail(SdlText("Cannot open the sound output"));
        SDL_PauseAudioDevice(dev->id, 0);
    }

    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    SDL_LockAudioDevice(dev->id);
    dev->sound = sound.release();
    dev->length = length - length % frameBytes;
    dev->position = 0;
    dev->playing = false;
    dev->drainNeeded = 2 * dev->spec.size +
                       static_cast<Uint32>(static_cast<Uint64>(spec.freq) * kDrainMs / 1000) * frameBytes;
    SDL_UnlockAudioDevice(dev->id);

    dev_ = std::move(dev);
    openName_ = fileName_;
}

void MediaPlayer::Play()
{
    if (!IsOpen())
        Fail("The wave-audio device is not open");
    SDL_LockAudioDevice(dev_->id);
    dev_->position = 0;
    dev_->drained = 0;
    dev_->playing = true;
    dev_->lastFeeds = dev_->feeds;
    SDL_UnlockAudioDevice(dev_->id);
    dev_->lastProgress = std::chrono::steady_clock::now();
}

void MediaPlayer::Stop()
{
    if (!IsOpen())
        Fail("The wave-audio device is not open");
    SDL_LockAudioDevice(dev_->id);
    dev_->playing = false;
    SDL_UnlockAudioDevice(dev_->id);
}

TMPModes MediaPlayer::Mode()
{
    if (!IsOpen())
        return mpNotReady;
    SDL_LockAudioDevice(dev_->id);
    const bool playing = dev_->playing;
    const Uint64 feeds = dev_->feeds;
    SDL_UnlockAudioDevice(dev_->id);
    if (!playing)
        return mpStopped;

    const auto now = std::chrono::steady_clock::now();
    if (feeds != dev_->lastFeeds) {
        dev_->lastFeeds = feeds;
        dev_->lastProgress = now;
    }
    if (SDL_GetAudioDeviceStatus(dev_->id) == SDL_AUDIO_STOPPED) {
        Close();
        Fail("The sound output was lost during playback");
    }
    if (now - dev_->lastProgress > kStallLimit) {
        std::unique_ptr<Device> dev = std::move(dev_);
        openName_.clear();
        SDL_LockAudioDevice(dev->id);
        dev->playing = false;
        SDL_UnlockAudioDevice(dev->id);
        // SDL's subsystem count belongs to the program's thread: the device
        // goes there, once its close has returned.
        const SDL_AudioDeviceID id = dev->id;
        StalledOutputs::Get().Add(id, [stalled = dev.release()] {
            stalled->id = 0;
            delete stalled;
        });
        releaseTimer_->start();
        Fail("The sound output stopped taking data during playback");
    }
    return mpPlaying;
}

void MediaPlayer::Press(TMPBtnType button)
{
    // The handler's own error skips the button's action and is shown once.
    Guarded([&] {
        bool DoDefault = true;
        Q_EMIT Click(button, DoDefault);
        RethrowPending();
        if (!DoDefault)
            return;
        if (button == btPlay)
            Play();
        else if (button == btStop)
            Stop();
    });
}
