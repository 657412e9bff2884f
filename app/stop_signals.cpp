#include "stop_signals.h"

#include "files/out_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <cstdio>
#include <unistd.h>

namespace {

// The state of the one stop a process can have.
struct Stop {
    const char* program = "";
    std::mutex mutex;
    std::vector<std::string> folders;
    std::vector<std::string> made;
};
Stop& TheStop()
{
    static Stop& s = *new Stop; // never destroyed: its thread may wake while the process ends
    return s;
}

std::atomic<bool>& LineIsOpen()
{
    static std::atomic<bool> open{false};
    return open;
}

constexpr int FreezeSignal = SIGUSR2;
std::atomic<int> frozen{0};

extern "C" void Freeze(int)
{
    frozen.fetch_add(1);
    for (;;)
        ::pause();
}

sigset_t Stops()
{
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGHUP);
    return s;
}

// The thread ids of this process, read straight from /proc with system
// calls only; how many fitted.
std::size_t Threads(pid_t* ids, std::size_t most)
{
    const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    std::size_t n = 0;
    alignas(8) char buf[4096];
    for (long got; n < most && (got = ::syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0;)
        for (long at = 0; at < got && n < most;) {
            const auto* e = reinterpret_cast<const dirent64*>(buf + at);
            if (const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name)); tid > 0)
                ids[n++] = tid;
            at += e->d_reclen;
        }
    ::close(dir);
    return n;
}

// Holds every other thread where it is, so that none makes a temporary
// after the folders were cleaned: a thread inside a system call stops as
// it returns. Without /proc, or for a thread that does not answer within a
// moment, the stop goes on anyway. No allocation: a frozen thread may hold
// the allocator's lock.
void FreezeOthers()
{
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    constexpr std::size_t Most = 1024;
    pid_t asked[Most];
    std::size_t askedCount = 0;
    int sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (bool more = true; more && std::chrono::steady_clock::now() < deadline;) {
        more = false;
        pid_t now[Most];
        const std::size_t count = Threads(now, Most);
        for (std::size_t i = 0; i < count; ++i) {
            const pid_t tid = now[i];
            if (tid == self || std::find(asked, asked + askedCount, tid) != asked + askedCount || askedCount == Most)
                continue;
            asked[askedCount++] = tid;
            if (::syscall(SYS_tgkill, ::getpid(), tid, FreezeSignal) == 0)
                ++sent, more = true;
        }
        while (frozen.load() < sent && std::chrono::steady_clock::now() < deadline)
            ::usleep(200);
    }
}

const char* Name(int sig)
{
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "SIGHUP";
    }
}

void Wait()
{
    const sigset_t s = Stops();
    int sig = 0;
    while (sigwait(&s, &sig) != 0) {
    }
    Stop& stop = TheStop();
    const std::lock_guard lock(stop.mutex);
    FreezeOthers();
    // From here on nothing that another thread may hold: no stdio, no
    // allocation (a frozen thread may be inside either).
    for (const std::string& folder : stop.folders)
        tph::RemoveOwnTemporaries(folder);
    for (const std::string& folder : stop.made) {
        tph::RemoveOwnTemporaries(folder);
        ::rmdir(folder.c_str()); // fails, rightly, where a sample was kept
    }
    char line[256];
    const int n = std::snprintf(line, sizeof line,
                                "%s%s: stopped by %s; the files being written are removed, earlier ones kept\n",
                                LineIsOpen().load() ? "\n" : "", stop.program, Name(sig));
    if (n > 0 && ::write(STDERR_FILENO, line, static_cast<std::size_t>(n)) < 0) {
        // Nowhere left to say it; the exit status still does.
    }
    std::_Exit(128 + sig);
}

} // namespace

void StopSignals::Start(const char* program)
{
    TheStop().program = program;
    struct sigaction freeze {};
    freeze.sa_handler = Freeze;
    sigfillset(&freeze.sa_mask);
    ::sigaction(FreezeSignal, &freeze, nullptr);
    const sigset_t s = Stops();
    pthread_sigmask(SIG_BLOCK, &s, nullptr);
    std::thread(Wait).detach();
}

void StopSignals::LineOpen(bool open) { LineIsOpen().store(open); }

void StopSignals::Watch(std::vector<std::string> folders)
{
    Stop& stop = TheStop();
    const std::lock_guard lock(stop.mutex);
    stop.folders = std::move(folders);
}

void StopSignals::WatchMade(std::vector<std::string> folders)
{
    Stop& stop = TheStop();
    const std::lock_guard lock(stop.mutex);
    stop.made = std::move(folders);
}
