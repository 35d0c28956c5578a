/*
 * Runs queued jobs on a fixed set of detached worker threads, created on first use, that share one
 * first-in, first-out queue. Enqueue adds a job under the mutex and wakes one worker, which takes
 * it out and runs it. The sleeping functions block the calling thread and never touch the queue.
 */
#include "engine/core/ThreadPool.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace Engine
{

namespace
{
thread_local bool t_isPoolThread = false;

class Pool
{
public:
    explicit Pool(int workers)
    {
        for (int i = 0; i < workers; ++i)
        {
            std::thread(
                [this]()
                {
                    t_isPoolThread = true;
                    Work();
                })
                .detach();
        }
        _count = workers;
    }

    void Enqueue(std::function<void()> job)
    {
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back(std::move(job));
        }
        _signal.notify_one();
    }

    int Count() const { return _count; }

private:
    void Work()
    {
        for (;;)
        {
            std::function<void()> job;
            {
                // The lock ends before the job runs, so a job can itself call Enqueue without
                // deadlock.
                std::unique_lock lock(_mutex);
                _signal.wait(lock, [this] { return !_jobs.empty(); });
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            job();  // Run() catches the work's own exceptions
        }
    }

    std::mutex _mutex;
    std::condition_variable _signal;
    std::deque<std::function<void()>> _jobs;
    int _count = 0;
};

// An unknown core count is reported as 0 and gives 4 workers; 6 gives 6, 16 gives 8.
Pool& ThePool()
{
    // Workers run until the process ends; the pool is never destroyed under them.
    static Pool* pool = new Pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 4, 8));
    return *pool;
}
}  // namespace

void ThreadPool::Enqueue(std::function<void()> job) { ThePool().Enqueue(std::move(job)); }

int ThreadPool::WorkerCount() { return ThePool().Count(); }

bool ThreadPool::IsPoolThread() { return t_isPoolThread; }

void ThreadPool::Sleep(int milliseconds)
{
    if (milliseconds > 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

bool ThreadPool::WaitCancellable(int milliseconds, const CancellationToken& token)
{
    if (token.IsCancellationRequested())
    {
        return true;
    }
    if (!token.CanBeCanceled())
    {
        Sleep(milliseconds);
        return false;
    }
    // Shared with the callback, which keeps it alive even if this call has returned.
    struct Signal
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool fired = false;
    };
    auto signal = std::make_shared<Signal>();
    auto registration = token.Register(
        [signal]()
        {
            {
                // Without the lock, the notification could fall between the waiter's check and its
                // sleep, and be lost until the timeout.
                std::lock_guard lock(signal->mutex);
                signal->fired = true;
            }
            signal->cv.notify_all();
        });
    {
        std::unique_lock lock(signal->mutex);
        // A negative time counts as 0 and returns at once.
        signal->cv.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), [&] { return signal->fired; });
    }
    return token.IsCancellationRequested();
}

}  // namespace Engine
