#include "midi/jack_watch.h"

#include "midi/jack_presence.h"

#include <jack/jack.h>

#include <chrono>
#include <utility>

JackWatch::JackWatch(std::function<void()> lost, std::function<void()> back)
    : lost_(std::move(lost)), back_(std::move(back))
{
}

JackWatch::~JackWatch()
{
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    if (client_)
        jack_client_close(client_);
}

void JackWatch::Follow()
{
    {
        std::lock_guard guard(lock_);
        if (follow_)
            return;
        follow_ = true;
    }
    wake_.notify_all();
}

bool JackWatch::Away() const
{
    std::lock_guard guard(lock_);
    return away_;
}

// On libjack's thread: no JACK call may be made here.
void JackWatch::OnShutdown(void* self)
{
    auto* w = static_cast<JackWatch*>(self);
    {
        std::lock_guard guard(w->lock_);
        w->gone_ = true;
    }
    w->wake_.notify_all();
}

bool JackWatch::Open(bool quiet)
{
    // Asked once a second while the server is away, libjack would print its
    // complaints as often; the input makes no other JACK call meanwhile.
    void (*error)(const char*) = jack_error_callback;
    void (*info)(const char*) = jack_info_callback;
    if (quiet) {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
    }
    jack_client_t* c = jack_client_open("Tessaphon watch", JackNoStartServer, nullptr);
    if (quiet) {
        jack_set_error_function(error);
        jack_set_info_function(info);
    }
    if (c)
        jack_on_shutdown(c, &JackWatch::OnShutdown, this);
    client_ = c;
    return c != nullptr;
}

void JackWatch::Run()
{
    std::unique_lock lock(lock_);
    for (;;) {
        if (away_)
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return quit_; });
        else
            wake_.wait(lock, [this] { return quit_ || gone_ || (follow_ && !client_); });
        if (quit_)
            return;
        const bool gone = std::exchange(gone_, false);
        // Away first: from now on nobody else opens a client, until the ones
        // left of the old server are all closed and a new one answers.
        if (gone)
            away_ = true;
        const bool away = away_;
        lock.unlock();
        if (gone) {
            if (client_)
                jack_client_close(client_);
            client_ = nullptr;
            lost_();
        } else if (JackServerMayRun() && Open(away)) {
            if (away) {
                {
                    std::lock_guard guard(lock_);
                    away_ = false;
                }
                back_();
            }
        } else if (!away) {
            // Gone before the watch met it.
            std::lock_guard guard(lock_);
            gone_ = true;
        }
        lock.lock();
    }
}
