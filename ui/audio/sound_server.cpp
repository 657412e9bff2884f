/*
 * Decides whether SDL's audio could reach PulseAudio and probes that server with a short-lived
 * connection of its own. The probe drives a private main loop on the caller's thread, in steps of
 * at most kStep, and looks at the context's state, `giveUp` and the deadline between steps. The
 * unique_ptrs end the connection on every return path.
 */
#include "audio/sound_server.h"

#include <SDL.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

// The longest sleep between looks at the deadline and at `giveUp`.
constexpr auto kStep = std::chrono::milliseconds(20);

struct LoopFree {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
struct ContextFree {
    void operator()(pa_context* c) const
    {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

} // namespace

bool SdlMayUsePulse()
{
    const char* hint = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (!hint || !*hint)
        return true;
    // A list of drivers to try, in any case; "pulse" is SDL's old name.
    std::string drivers(hint);
    std::transform(drivers.begin(), drivers.end(), drivers.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    // A substring search finds both "pulse" and "pulseaudio", anywhere in a list such as
    // "alsa,PulseAudio".
    return drivers.find("pulse") != std::string::npos;
}

ServerAnswer AskPulseServer(std::chrono::milliseconds patience, const std::atomic<bool>* giveUp)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + patience;
    // Destroyed in this order: the context before its loop.
    std::unique_ptr<pa_mainloop, LoopFree> loop(pa_mainloop_new());
    if (!loop)
        return ServerAnswer::Absent;
    std::unique_ptr<pa_context, ContextFree> context(pa_context_new(pa_mainloop_get_api(loop.get()), "Tessaphon"));
    if (!context)
        return ServerAnswer::Absent;
    if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return ServerAnswer::Absent;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_READY)
            return ServerAnswer::Answers;
        if (!PA_CONTEXT_IS_GOOD(state))
            return ServerAnswer::Absent;
        // Looked at after the state, so a server that became ready during the last step still
        // counts as answering, even if the flag is set or the patience has run out.
        if (giveUp && giveUp->load())
            return ServerAnswer::Cancelled;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return ServerAnswer::Silent;
        // With 300 ms left this waits 20 ms, with 7 ms left only 7. pa_mainloop_prepare takes its
        // timeout in microseconds.
        const auto wait =
            std::chrono::duration_cast<std::chrono::microseconds>(std::min<Clock::duration>(until - now, kStep));
        if (pa_mainloop_prepare(loop.get(), static_cast<int>(wait.count())) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
            pa_mainloop_dispatch(loop.get()) < 0)
            return ServerAnswer::Absent;
    }
}
