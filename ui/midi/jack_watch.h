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
    // `back`: a server answers again; the watch counts as away until it
    // returns, so nobody else opens a client meanwhile.
    JackWatch(std::function<void()> lost, std::function<void()> back);
    ~JackWatch();

    // Called before the program opens a JACK client, on its thread: the
    // watch's own client is opened first, if it has none. Opened later, it
    // would have the server tell the program's client of it while that
    // client's ports change, a race libjack loses.
    void Meet();
    // Whether the server watched is gone: only the watch looks for it then.
    bool Away() const;
    // Ends the thread; the client, which is closed last, stays until the
    // watch goes.
    void Stop();

private:
    static void OnShutdown(void* self);
    void Run();
    bool Open(); // the watch's client; whether a server answered

    std::function<void()> lost_, back_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool gone_ = false; // the shutdown notice came
    bool away_ = false;
    bool quit_ = false;
    std::mutex clientLock_; // never taken in the shutdown notice
    _jack_client* client_ = nullptr;
    std::thread thread_{[this] { Run(); }};
};
