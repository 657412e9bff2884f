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
    Stop();
    std::lock_guard guard(clientLock_);
    if (client_)
        jack_client_close(client_);
}

void JackWatch::Stop()
{
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void JackWatch::Meet()
{
    if (Away())
        return;
    std::lock_guard guard(clientLock_);
    if (!client_)
        Open();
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

bool JackWatch::Open()
{
    // Asked again and again while no server answers, libjack would print
    // its complaints as often; the program's other JACK client does not
    // exist meanwhile.
    void (*error)(const char*) = jack_error_callback;
    void (*info)(const char*) = jack_info_callback;
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    client_ = jack_client_open("Tessaphon watch", JackNoStartServer, nullptr);
    jack_set_error_function(error);
    jack_set_info_function(info);
    if (client_)
        jack_on_shutdown(client_, &JackWatch::OnShutdown, this);
    return client_ != nullptr;
}

void JackWatch::Run()
{
    std::unique_lock lock(lock_);
    for (;;) {
        if (away_)
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return quit_; });
        else
            wake_.wait(lock, [this] { return quit_ || gone_; });
        if (quit_)
            return;
        const bool gone = std::exchange(gone_, false);
        // Away first: from now on nobody else opens a client, until the ones
        // left of the old server are all closed and a new one answers.
        if (gone)
            away_ = true;
        lock.unlock();
        if (gone) {
            {
                std::lock_guard guard(clientLock_);
                if (client_)
                    jack_client_close(client_);
                client_ = nullptr;
            }
            lost_();
        } else {
            bool answered = false;
            {
                std::lock_guard guard(clientLock_);
                answered = JackServerMayRun() && Open();
            }
            if (answered) {
                back_();
                std::lock_guard guard(lock_);
                away_ = false;
            }
        }
        lock.lock();
    }
}
