#include "audio/media_player.h"

#include "audio/audio_output.h"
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
#include <cstring>
#include <vector>

namespace {

// Silence the output must take after a sound's last byte before the sound
// counts as heard: the sound server and the sink still hold that much.
constexpr int kDrainMs = 250;
// An output that takes no data for this long has stopped working.
constexpr auto kStallLimit = std::chrono::seconds(5);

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

// How long a player's end waits for a stalled output to close.
constexpr auto kCloseWait = std::chrono::milliseconds(1000);

} // namespace

// The sound loaded on the output. The audio thread and the program share
// the fields below `out` under the output's lock.
struct MediaPlayer::Device final : AudioOutput::Source {
    AudioOutput out;

    Uint8* sound = nullptr; // from SDL_LoadWAV_RW
    Uint32 length = 0;
    bool playing = false;
    Uint32 position = 0;
    Uint32 drained = 0;     // silence given after the sound's end
    Uint32 drainNeeded = 0;

    // Seen by Mode on the program's thread, to notice a stalled output.
    Uint64 lastFeeds = 0;
    std::chrono::steady_clock::time_point lastProgress{};

    ~Device()
    {
        out.Close();
        if (sound)
            SDL_FreeWAV(sound);
    }

    void Fill(std::uint8_t* dst, int len) override
    {
        const Uint32 want = static_cast<Uint32>(len);
        Uint32 done = 0;
        if (playing && position < length) {
            done = std::min(want, length - position);
            std::memcpy(dst, sound + position, done);
            position += done;
        }
        std::memset(dst + done, out.Spec().silence, want - done);
        if (playing && position >= length) {
            drained += want - done;
            if (drained >= drainNeeded)
                playing = false;
        }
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
    return AudioOutput::ReleaseAbandoned(wait);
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
        dev->out.Lock();
        dev->playing = false;
        Uint8* old = dev->sound;
        dev->sound = nullptr;
        dev->length = 0;
        dev->out.Unlock();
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

    AudioOutput::Format want;
    want.rate = spec.freq;
    want.format = spec.format;
    want.channels = spec.channels;
    want.stream = "Sample Preview";
    // The smallest power of two of at least 25 ms (2048 frames, 46 ms at
    // 44100 Hz): short enough to end a preview promptly.
    want.frames = 256;
    while (want.frames < 8192 && want.frames < spec.freq / 40)
        want.frames *= 2;
    if (dev && !dev->out.Alive())
        dev.reset();
    if (!dev)
        dev = std::make_unique<Device>();
    if (!dev->out.Fits(want))
        if (const std::string error = dev->out.Open(want, dev.get()); !error.empty())
            Fail(error);

    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    dev->out.Lock();
    dev->sound = sound.release();
    dev->length = length - length % frameBytes;
    dev->position = 0;
    dev->playing = false;
    dev->drainNeeded = 2 * dev->out.Spec().size +
                       static_cast<Uint32>(static_cast<Uint64>(spec.freq) * kDrainMs / 1000) * frameBytes;
    dev->out.Unlock();

    dev_ = std::move(dev);
    openName_ = fileName_;
}

void MediaPlayer::Play()
{
    if (!IsOpen())
        Fail("The wave-audio device is not open");
    dev_->out.Lock();
    dev_->position = 0;
    dev_->drained = 0;
    dev_->playing = true;
    dev_->lastFeeds = dev_->out.Feeds();
    dev_->out.Unlock();
    dev_->lastProgress = std::chrono::steady_clock::now();
}

void MediaPlayer::Stop()
{
    if (!IsOpen())
        Fail("The wave-audio device is not open");
    dev_->out.Lock();
    dev_->playing = false;
    dev_->out.Unlock();
}

TMPModes MediaPlayer::Mode()
{
    if (!IsOpen())
        return mpNotReady;
    dev_->out.Lock();
    const bool playing = dev_->playing;
    dev_->out.Unlock();
    const Uint64 feeds = dev_->out.Feeds();
    if (!playing)
        return mpStopped;

    const auto now = std::chrono::steady_clock::now();
    if (feeds != dev_->lastFeeds) {
        dev_->lastFeeds = feeds;
        dev_->lastProgress = now;
    }
    if (!dev_->out.Alive()) {
        Close();
        Fail("The sound output was lost during playback");
    }
    if (now - dev_->lastProgress > kStallLimit) {
        std::unique_ptr<Device> dev = std::move(dev_);
        openName_.clear();
        dev->out.Lock();
        dev->playing = false;
        dev->out.Unlock();
        // The sound stays until the output's close has returned.
        Device* stalled = dev.release();
        stalled->out.Abandon([stalled] { delete stalled; });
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
