#pragma once

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"

namespace Engine
{

namespace detail
{
struct PoolStateBase
{
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr error;
    struct Continuation
    {
        std::coroutine_handle<> handle;
        std::uint64_t loopGeneration;  // PlayerLoop::ResetCount() when it began to wait
    };
    std::vector<Continuation> continuations;  // resumed on the main thread

    /// Marks done and posts the waiting coroutines to the main thread; the posts are queued before
    /// any blocked waiter wakes, so a thread that waited and then runs a frame sees them. A coroutine
    /// that began to wait before a frame-loop reset belongs to earlier work and is set aside, as the
    /// reset sets aside the posts it finds.
    void Complete()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
            for (const auto& c : continuations)
            {
                MainThread::Post(
                    [c]()
                    {
                        if (c.loopGeneration == PlayerLoop::ResetCount())
                        {
                            c.handle.resume();
                            return;
                        }
                        PlayerLoop::KeepSetAside([c] {});  // kept reachable, never resumed
                    });
            }
            continuations.clear();
        }
        doneSignal.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        doneSignal.wait(lock, [this] { return done; });
    }
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return doneSignal.wait_for(lock, timeout, [this] { return done; });
    }
    bool IsCompleted()
    {
        std::lock_guard lock(mutex);
        return done;
    }
    /// Registers `h` unless already done; returns whether it was registered.
    bool AddContinuation(std::coroutine_handle<> h)
    {
        std::lock_guard lock(mutex);
        if (done)
        {
            return false;
        }
        continuations.push_back(Continuation{h, PlayerLoop::ResetCount()});
        return true;
    }
};

template <class T>
struct PoolState : PoolStateBase
{
    std::optional<T> value;
};
template <>
struct PoolState<void> : PoolStateBase
{
};
}  // namespace detail

/// The result of work run on the pool. Any thread may block on it (`Wait`, `Result`): the work
/// needs nothing from the waiting thread. Awaiting it from a task continues on the main thread at
/// the next Update after the work ended (at once when it already had).
template <class T>
class PoolTask
{
public:
    PoolTask() = default;
    explicit PoolTask(std::shared_ptr<detail::PoolState<T>> state) : _state(std::move(state)) {}

    bool Valid() const { return _state != nullptr; }
    bool IsCompleted() const { return _state && _state->IsCompleted(); }
    void Wait() const { _state->Wait(); }
    /// Returns whether the work ended within `milliseconds`.
    bool Wait(int milliseconds) const { return _state->WaitFor(std::chrono::milliseconds(milliseconds)); }
    bool IsFaulted() const
    {
        std::lock_guard lock(_state->mutex);
        return _state->done && _state->error;
    }
    /// Blocks until the work ended; rethrows its failure.
    T Result() const
    {
        _state->Wait();
        if (_state->error)
        {
            std::rethrow_exception(_state->error);
        }
        if constexpr (!std::is_void_v<T>)
        {
            return *_state->value;
        }
    }

    struct Awaiter
    {
        std::shared_ptr<detail::PoolState<T>> state;
        bool await_ready() const { return state->IsCompleted(); }
        bool await_suspend(std::coroutine_handle<> h) { return state->AddContinuation(h); }
        T await_resume()
        {
            if (state->error)
            {
                std::rethrow_exception(state->error);
            }
            if constexpr (!std::is_void_v<T>)
            {
                return *state->value;
            }
        }
    };
    Awaiter operator co_await() const { return Awaiter{_state}; }

private:
    std::shared_ptr<detail::PoolState<T>> _state;
};

/// A small fixed pool of worker threads for background work (the disk cache's eviction loop and
/// its checks). Nothing here touches the scene or tasks; results come back through PoolTask.
class ThreadPool
{
public:
    /// Runs `work` on a pool thread.
    template <class F>
    static auto Run(F&& work) -> PoolTask<std::invoke_result_t<std::decay_t<F>>>
    {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto state = std::make_shared<detail::PoolState<R>>();
        Enqueue([state, work = std::forward<F>(work)]() mutable { Finish(*state, work); });
        return PoolTask<R>(std::move(state));
    }

    /// Runs `work` on the calling thread now: the task has finished when this returns (for work
    /// that a pool thread would otherwise queue behind itself and then wait for).
    template <class F>
    static auto RunInPlace(F&& work) -> PoolTask<std::invoke_result_t<std::decay_t<F>>>
    {
        using R = std::invoke_result_t<std::decay_t<F>>;
        auto state = std::make_shared<detail::PoolState<R>>();
        Finish(*state, work);
        return PoolTask<R>(std::move(state));
    }

    /// Blocks the calling thread for `milliseconds` or until `token` is cancelled; returns true when
    /// the wait ended by cancellation (at once when the token already is).
    static bool WaitCancellable(int milliseconds, const CancellationToken& token);
    /// A plain blocking sleep.
    static void Sleep(int milliseconds);

    static int WorkerCount();
    static bool IsPoolThread();

private:
    static void Enqueue(std::function<void()> job);

    // Runs the work and completes the task with its value or its error.
    template <class R, class F>
    static void Finish(detail::PoolState<R>& state, F& work)
    {
        try
        {
            if constexpr (std::is_void_v<R>)
                work();
            else
                state.value.emplace(work());
        }
        catch (...)
        {
            state.error = std::current_exception();
        }
        state.Complete();
    }
};

}  // namespace Engine
