// Asks the PulseAudio server whether it answers, before SDL connects to it.
// SDL's PulseAudio output waits half a minute (libpulse's limit) on a server
// that takes the connection and answers nothing (one stopped with SIGSTOP,
// say); and when such a server comes back and goes away while SDL's audio
// starts up, SDL's device watcher hands libpulse a null operation and
// libpulse aborts the whole program. So SDL only connects to a server that
// has just answered.
#pragma once

#include <atomic>
#include <chrono>

enum class ServerAnswer {
    Answers,   // up and talking
    Absent,    // nothing to ask (no server, refused, gone): SDL says what is wrong or plays elsewhere
    Silent,    // takes the connection, answers nothing within the patience
    Cancelled, // `giveUp` was set while waiting
};

// Whether SDL's audio would try PulseAudio: its driver hint names PulseAudio
// or names no driver at all.
bool SdlMayUsePulse();

// Connects to the server SDL's PulseAudio output would use (PULSE_SERVER,
// the client configuration) and waits until it is ready, for `patience` at
// most, stopping early once `giveUp` is set. Any thread's; never spawns a
// server.
ServerAnswer AskPulseServer(std::chrono::milliseconds patience, const std::atomic<bool>* giveUp = nullptr);
