// Worker threads that run tasks handed to them, owned by whoever renders.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tph {

// The number of processors online, at least 1.
int OnlineCores();

// Tasks run in the order they were submitted, each on one of the threads;
// a task's future says when it is done and carries what it threw.
// Destroying the pool drops the tasks not yet started, waits for those
// running and joins the threads, so that whatever the tasks use may be
// destroyed right after the pool.
class TaskPool {
public:
    explicit TaskPool(int threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    std::future<void> Submit(std::function<void()> task);
    // Drops the tasks not yet started; their futures report a broken promise.
    void Cancel();
    int Threads() const { return static_cast<int>(threads_.size()); }

private:
    void Work();
    void Stop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::packaged_task<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs work(0), work(1), ... work(count - 1) on `threads` threads and hands
// each result to deliver(i, result) on the calling thread, in order of i,
// as soon as it and all before it are done. With one thread everything
// runs on the calling thread.
template <class Work, class Deliver>
void RunInOrder(int threads, std::size_t count, Work work, Deliver deliver)
{
    using Result = decltype(work(std::size_t{0}));
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result r = work(i);
            deliver(i, r);
        }
        return;
    }
    std::vector<Result> results(count);
    std::vector<std::future<void>> done;
    done.reserve(count);
    TaskPool pool(static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), count)));
    for (std::size_t i = 0; i < count; ++i)
        done.push_back(pool.Submit([&work, &results, i] { results[i] = work(i); }));
    for (std::size_t i = 0; i < count; ++i) {
        done[i].get();
        deliver(i, results[i]);
    }
}

} // namespace tph
