// One SDL audio output: a reference on SDL's audio subsystem, one device fed
// by a callback, its progress, and a close that a frozen sound server cannot
// turn into a hang. The media player and the audition both play through it.
#pragma once

#include "render/render_basics.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// `what`, and after it what SDL last said went wrong, if it said anything.
std::string SdlText(const char* what);

class AudioOutput {
public:
    // Fills `bytes` of the device's format; runs on SDL's audio thread.
    class Source {
    public:
        virtual void Fill(std::uint8_t* out, int bytes) = 0;

    protected:
        ~Source() = default;
    };

    struct Format {
        int rate = tph::RenderRate;
        SDL_AudioFormat format = AUDIO_S16SYS;
        int channels = 1;
        int frames = 1024; // per callback
        const char* stream = nullptr; // the name the sound server shows
    };

    AudioOutput();
    ~AudioOutput(); // Close
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Said when the sound server takes the connection and answers nothing.
    static constexpr char kNoAnswer[] = "The sound output does not answer";

    // Opens the default output on `want` and starts it, `source` feeding it
    // (SDL converts to whatever the output takes). Empty, or why it could not.
    // A sound server is asked first whether it answers, for a bounded time;
    // setting `giveUp` ends that wait early.
    std::string Open(const Format& want, Source* source, const std::atomic<bool>* giveUp = nullptr);
    bool IsOpen() const;
    // Open, and the output has not been lost.
    bool Alive() const;
    // Whether `want` plays on the open output as it is, without reopening.
    bool Fits(const Format& want) const;
    const SDL_AudioSpec& Spec() const;
    // Callbacks so far: the output's progress.
    std::uint64_t Feeds() const;

    // Keeps the callback out while the source's state changes.
    void Lock();
    void Unlock();

    // Waits for the audio thread to end; blocks as long as the server hangs.
    void Close();
    // The same, keeping SDL's audio for the next Open.
    void CloseDevice();
    // Lets go of an output that stopped taking data: it is closed on a thread
    // of its own, and `afterClose` runs on the thread of ReleaseAbandoned
    // once that close has returned (so the source can live until then).
    void Abandon(std::function<void()> afterClose);
    // Finishes the abandoned outputs whose close has returned, waiting up to
    // `wait` for the others; true when none is left.
    static bool ReleaseAbandoned(std::chrono::milliseconds wait);

    // The device and what its callback reaches; it outlives an abandon.
    struct Core;

private:
    std::unique_ptr<Core> core_;
};
