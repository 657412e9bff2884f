// Tells when the JACK server goes away and when one answers again. RtMidi's
// JACK client dies with its server and says nothing; the watch has a client
// of its own for the server's shutdown notice (no ports and never active:
// patchbays do not show it, the server never runs it), and while the server
// is away it asks once a second, on a thread of its own, whether one answers.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct _jack_client;

class JackWatch {
public:
    // Both are called on the watch's thread. `lost`: the server is gone;
    // every JACK client of the program must be closed before it returns, as
    // libjack cannot open a client while one of a gone server is left.
    // `back`: a server answers again.
    JackWatch(std::function<void()> lost, std::function<void()> back);
    ~JackWatch();

    // Watches the server a client was just opened on; again and again is fine.
    void Follow();
    // Whether the server watched is gone: only the watch looks for it then.
    bool Away() const;

private:
    static void OnShutdown(void* self);
    void Run();
    bool Open(bool quiet); // the watch's client; whether a server answered

    std::function<void()> lost_, back_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool follow_ = false;
    bool gone_ = false; // the shutdown notice came
    bool away_ = false;
    bool quit_ = false;
    _jack_client* client_ = nullptr; // only the watch's thread opens and closes it
    std::thread thread_{[this] { Run(); }};
};
