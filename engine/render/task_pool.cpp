/*
 * Threads wait on one condition variable and take tasks from the front of a shared queue; one
 * mutex guards the queue and the stop flag.
 */
#include "render/task_pool.h"

#include <unistd.h>

namespace tph {

int OnlineCores()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, which becomes 1 here.
    return n < 1 ? 1 : static_cast<int>(n);
}

TaskPool::TaskPool(int threads)
{
    threads_.reserve(static_cast<std::size_t>(threads));
    try {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { Work(); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // thread terminates the program, so the threads already started are joined here.
        Stop();
        throw;
    }
}

TaskPool::~TaskPool() { Stop(); }

void TaskPool::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
}

std::future<void> TaskPool::Submit(std::function<void()> task)
{
    std::packaged_task<void()> p(std::move(task));
    std::future<void> done = p.get_future();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(p));
    }
    wake_.notify_one();
    return done;
}

void TaskPool::Cancel()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
}

void TaskPool::Work()
{
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs outside the lock, so other threads can take tasks and Submit is not held up
        // meanwhile.
        task(); // what it throws goes into its future
    }
}

} // namespace tph
