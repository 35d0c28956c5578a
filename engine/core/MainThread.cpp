/*
 * Keeps one mutex-guarded list of posted actions and the id of the thread that counts as main.
 * Post appends to the list; RunPending and TakePending swap it out whole, and RunPending then runs
 * its batch in posting order on the calling thread. The id is atomic, so reading or rebinding it
 * needs no lock.
 */
#include "engine/core/MainThread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/core/Debug.h"

namespace Engine::MainThread
{

namespace
{
struct Queue
{
    std::mutex mutex;
    std::vector<std::function<void()>> pending;
    std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

Queue& TheQueue()
{
    // Made during static initialisation (on the process's main thread) and never destroyed, so
    // posts from threads still running at exit stay safe.
    static Queue* queue = new Queue();
    return *queue;
}

// Creates the queue at static initialisation, so the initial main thread does not depend on who
// posts first.
[[maybe_unused]] const bool g_boundAtStartUp = (TheQueue(), true);
}  // namespace

void Post(std::function<void()> action)
{
    if (!action)
    {
        return;
    }
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.pending.push_back(std::move(action));
}

bool IsMainThread() { return TheQueue().mainThread.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

std::thread::id Id() { return TheQueue().mainThread.load(); }

void BindToCurrentThread() { TheQueue().mainThread.store(std::this_thread::get_id()); }

std::size_t PendingCount()
{
    auto& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return q.pending.size();
}

std::vector<std::function<void()>> RunPending(const std::function<bool()>& stop)
{
    auto& q = TheQueue();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        if (q.pending.empty())
        {
            return {};
        }
        // Actions run after the lock is released: one that calls Post would otherwise lock the
        // same non-recursive mutex again.
        batch.swap(q.pending);
    }
    for (std::size_t i = 0; i < batch.size(); ++i)
    {
        try
        {
            batch[i]();
        }
        catch (const std::exception& e)
        {
            Debug::LogException(e);
        }
        catch (...)
        {
            Debug::LogException(std::current_exception());
        }
        if (stop && stop())
        {
            // If stop holds after index 1 of five actions, the first two are erased and the other
            // three returned in order.
            batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return batch;
        }
    }
    return {};
}

std::vector<std::function<void()>> TakePending()
{
    auto& q = TheQueue();
    std::vector<std::function<void()>> taken;
    std::lock_guard lock(q.mutex);
    taken.swap(q.pending);
    return taken;
}

}  // namespace Engine::MainThread
