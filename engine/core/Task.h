#pragma once

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/ThreadPool.h"

namespace Engine
{

enum class TaskStatus
{
    Pending = 0,
    Succeeded,
    Faulted,
    Canceled,
};

template <class T = void>
class Task;
template <class T = void>
class CompletionSource;

namespace Tasks
{
/// Raised (main thread) for the failure of a forgotten task, before it is logged as an exception.
/// Cancellation is not reported.
extern Event<const std::exception_ptr&> UnobservedTaskException;
}  // namespace Tasks

namespace detail
{
void ReportUnobserved(const std::exception_ptr& error) noexcept;
[[noreturn]] void ThrowNotCompleted();

/// What a task and its awaiters share. Main thread only, except the reference count.
class TaskStateBase
{
public:
    virtual ~TaskStateBase() = default;

    bool IsCompleted() const { return status != TaskStatus::Pending; }
    void AddRef() noexcept { _refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept
    {
        if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            Destroy();
        }
    }

    void AddContinuation(std::coroutine_handle<> handle)
    {
        if (!_continuation)
        {
            _continuation = handle;
            _firstAwaitedIn = PlayerLoop::ResetCount();
        }
        else
        {
            _moreContinuations.push_back(handle);
        }
    }

    /// Whether a coroutine waits for this task since before the last frame-loop reset: it belongs to
    /// earlier work (a reset sets such waiters aside).
    bool AwaitedBeforeReset() const noexcept
    {
        return _continuation && _firstAwaitedIn != PlayerLoop::ResetCount();
    }

    /// Records a failure: OperationCanceledException makes the task cancelled, anything else
    /// faulted.
    void SetFailure(std::exception_ptr failure) noexcept
    {
        try
        {
            std::rethrow_exception(failure);
        }
        catch (const OperationCanceledException&)
        {
            status = TaskStatus::Canceled;
        }
        catch (...)
        {
            status = TaskStatus::Faulted;
        }
        error = std::move(failure);
    }

    void RethrowIfFailed() const
    {
        if (status == TaskStatus::Faulted || status == TaskStatus::Canceled)
        {
            std::rethrow_exception(error);
        }
    }

    void MarkForgotten() noexcept
    {
        forgotten = true;
        if (IsCompleted())
        {
            ReportIfForgotten();
        }
    }

    /// Called once the status is final: reports a forgotten failure, resumes every continuation but
    /// the first and hands that one back (for symmetric transfer).
    std::coroutine_handle<> FinishAndTakeContinuation() noexcept
    {
        ReportIfForgotten();
        std::coroutine_handle<> first = std::exchange(_continuation, nullptr);
        if (_moreContinuations.empty())
        {
            return first ? first : std::noop_coroutine();
        }
        auto more = std::move(_moreContinuations);
        _moreContinuations.clear();
        first.resume();
        for (auto h : more)
        {
            h.resume();
        }
        return std::noop_coroutine();
    }

    TaskStatus status = TaskStatus::Pending;
    std::exception_ptr error;
    bool forgotten = false;
    // The task scope (its token's state) whose coroutine this task is, or null.
    const CancellationState* scope = nullptr;

protected:
    virtual void Destroy() noexcept = 0;

private:
    void ReportIfForgotten() noexcept
    {
        if (forgotten && !_reported && status == TaskStatus::Faulted)
        {
            _reported = true;
            ReportUnobserved(error);
        }
    }

    std::atomic<int> _refs{1};
    bool _reported = false;
    std::coroutine_handle<> _continuation;
    std::uint64_t _firstAwaitedIn = 0;  // PlayerLoop::ResetCount() when _continuation was added
    std::vector<std::coroutine_handle<>> _moreContinuations;
};

template <class T>
class TaskState : public TaskStateBase
{
public:
    std::optional<T> value;

    T GetResult()
    {
        RethrowIfFailed();
        if constexpr (std::is_copy_constructible_v<T>)
        {
            return *value;
        }
        else
        {
            return std::move(*value);
        }
    }
};

template <>
class TaskState<void> : public TaskStateBase
{
public:
    void GetResult() { RethrowIfFailed(); }
};

/// The state behind a completion source (not a coroutine).
template <class T>
class HeapTaskState final : public TaskState<T>
{
protected:
    void Destroy() noexcept override { delete this; }
};

template <class T>
struct TaskPromise;

template <class T>
struct TaskPromiseBase : TaskState<T>
{
    std::suspend_never initial_suspend() noexcept { return {}; }

    struct FinalAwaiter
    {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept
        {
            auto& promise = h.promise();
            if (promise.status == TaskStatus::Pending)
            {
                promise.status = TaskStatus::Succeeded;
            }
            auto next = promise.FinishAndTakeContinuation();
            promise.Release();  // the running coroutine's reference; may destroy the frame
            return next;
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { this->SetFailure(std::current_exception()); }

protected:
    void Destroy() noexcept override
    {
        std::coroutine_handle<TaskPromise<T>>::from_promise(static_cast<TaskPromise<T>&>(*this)).destroy();
    }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T>
{
    Task<T> get_return_object();
    template <class U = T>
    void return_value(U&& v)
    {
        this->value.emplace(std::forward<U>(v));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void>
{
    Task<void> get_return_object();
    void return_void() noexcept {}
};
}  // namespace detail

/// A hot coroutine task: the body runs at once up to its first suspension, and continues on the
/// frame loop on the main thread. Copies share one task; several coroutines may await it. Awaiting
/// a completed task continues synchronously. A failure is rethrown to whoever awaits it or reads
/// `Result()`; a cancelled task rethrows its OperationCanceledException. A default-constructed
/// `Task<void>` counts as completed. Main thread only.
template <class T>
class [[nodiscard]] Task
{
public:
    using promise_type = detail::TaskPromise<T>;
    using State = detail::TaskState<T>;

    Task() = default;
    explicit Task(State* state, bool addRef) : _state(state)
    {
        if (_state && addRef)
        {
            _state->AddRef();
        }
    }
    Task(const Task& other) : _state(other._state)
    {
        if (_state)
        {
            _state->AddRef();
        }
    }
    Task(Task&& other) noexcept : _state(std::exchange(other._state, nullptr)) {}
    Task& operator=(Task other) noexcept
    {
        std::swap(_state, other._state);
        return *this;
    }
    ~Task()
    {
        if (_state)
        {
            _state->Release();
        }
    }

    bool Valid() const { return _state != nullptr; }
    TaskStatus Status() const
    {
        if (!_state)
        {
            return std::is_void_v<T> ? TaskStatus::Succeeded : TaskStatus::Pending;
        }
        return _state->status;
    }
    bool IsCompleted() const { return Status() != TaskStatus::Pending; }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::Succeeded; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    /// The failure (or the OperationCanceledException) of an ended task; null otherwise.
    std::exception_ptr Exception() const { return _state ? _state->error : nullptr; }

    /// The result of a completed task (rethrows its failure). A main-thread task cannot be waited
    /// for by blocking: reading the result of a pending task asserts and throws std::logic_error.
    T Result() const
    {
        if (!_state)
        {
            if constexpr (std::is_void_v<T>)
            {
                return;
            }
            else
            {
                detail::ThrowNotCompleted();
            }
        }
        if (!_state->IsCompleted())
        {
            detail::ThrowNotCompleted();
        }
        return _state->GetResult();
    }

    /// Lets the task run on unobserved: a later (or earlier) failure is raised on
    /// `Tasks::UnobservedTaskException` and logged as an exception; a cancellation is not
    /// reported. This handle is emptied.
    void Forget()
    {
        if (_state)
        {
            _state->MarkForgotten();
            _state->Release();
            _state = nullptr;
        }
    }

    struct Awaiter
    {
        State* state;
        bool await_ready() const noexcept { return !state || state->IsCompleted(); }
        void await_suspend(std::coroutine_handle<> h) { state->AddContinuation(h); }
        T await_resume()
        {
            if constexpr (std::is_void_v<T>)
            {
                if (state)
                {
                    state->GetResult();
                }
            }
            else
            {
                if (!state)
                {
                    detail::ThrowNotCompleted();
                }
                return state->GetResult();
            }
        }
    };
    Awaiter operator co_await() const noexcept { return Awaiter{_state}; }

    State* GetState() const { return _state; }

private:
    State* _state = nullptr;
};

namespace detail
{
template <class T>
Task<T> TaskPromise<T>::get_return_object()
{
    return Task<T>(this, true);
}
inline Task<void> TaskPromise<void>::get_return_object()
{
    return Task<void>(this, true);
}

struct NoValue
{
};

/// Shared by every copy of one completion source. Setting is claimed atomically so any thread may
/// set; the task completes on the main thread (at once there, else at the next Update).
template <class T>
struct CompletionControl
{
    std::atomic<bool> claimed{false};
    HeapTaskState<T>* state = new HeapTaskState<T>();  // holds the control's reference

    ~CompletionControl()
    {
        if (!claimed.exchange(true))
        {
            // Dropped unset: nobody can finish it any more, so waiters end cancelled instead of
            // hanging (their frames unwind).
            Finish(state, std::make_exception_ptr(OperationCanceledException()), std::optional<NoValue>{});
        }
        state->Release();
    }

    template <class V>
    static void Finish(HeapTaskState<T>* s, std::exception_ptr failure, std::optional<V> v)
    {
        auto apply = [s, failure, v = std::move(v)]() mutable
        {
            if (failure)
            {
                s->SetFailure(failure);
            }
            else
            {
                if constexpr (!std::is_void_v<T> && !std::is_same_v<V, NoValue>)
                {
                    s->value.emplace(std::move(*v));
                }
                s->status = TaskStatus::Succeeded;
            }
            s->FinishAndTakeContinuation().resume();
        };
        if (MainThread::IsMainThread())
        {
            apply();
        }
        else
        {
            // The reference is given back even when the post is dropped unrun (frame-loop reset).
            // Waiters from before a reset that happened since are set aside, as the reset sets
            // aside the posts it finds: the task is left as it is.
            s->AddRef();
            std::shared_ptr<void> keep(nullptr, [s](void*) { s->Release(); });
            MainThread::Post(
                [s, keep = std::move(keep), apply = std::move(apply)]() mutable
                {
                    if (!s->AwaitedBeforeReset())
                    {
                        apply();
                        return;
                    }
                    // Kept reachable, never run, as the reset keeps what it sets aside.
                    PlayerLoop::KeepSetAside([keep = std::move(keep), apply = std::move(apply)] {});
                });
        }
    }
};
}  // namespace detail

/// The producer side of a task. Each of `TrySetResult`, `TrySetException` and `TrySetCanceled`
/// succeeds only for the first set; later sets return false and leave the task as it is. Copies
/// share one source. Any thread may set: on the main thread the awaiters continue inside the set
/// call, otherwise at the next Update. When the last copy is dropped unset, the task ends cancelled.
template <class T>
class CompletionSource
{
public:
    CompletionSource() : _control(std::make_shared<detail::CompletionControl<T>>()) {}

    Engine::Task<T> Task() const { return Engine::Task<T>(_control->state, true); }

    template <class U = T, class = std::enable_if_t<!std::is_void_v<U>>>
    bool TrySetResult(U value) const
    {
        if (_control->claimed.exchange(true))
        {
            return false;
        }
        // The result is made here, not when the main thread applies it: what it is made from (a
        // pointer to text, a view) may be gone by then.
        detail::CompletionControl<T>::Finish(_control->state, nullptr, std::optional<T>(std::move(value)));
        return true;
    }
    template <class U = T, class = std::enable_if_t<std::is_void_v<U>>>
    bool TrySetResult() const
    {
        if (_control->claimed.exchange(true))
        {
            return false;
        }
        detail::CompletionControl<T>::Finish(_control->state, nullptr, std::optional<detail::NoValue>{});
        return true;
    }
    bool TrySetException(std::exception_ptr error) const
    {
        if (!error || _control->claimed.exchange(true))
        {
            return false;
        }
        detail::CompletionControl<T>::Finish(_control->state, std::move(error), std::optional<detail::NoValue>{});
        return true;
    }
    bool TrySetCanceled(CancellationToken token = {}) const
    {
        return TrySetException(std::make_exception_ptr(OperationCanceledException(std::move(token))));
    }

private:
    std::shared_ptr<detail::CompletionControl<T>> _control;
};

/// Progress reporting to the caller.
template <class T>
class IProgress
{
public:
    virtual ~IProgress() = default;
    virtual void Report(T value) = 0;
};

/// An IProgress that calls its handler on the main thread: at once when reported there, otherwise
/// at the next Update.
template <class T>
class Progress final : public IProgress<T>
{
public:
    explicit Progress(std::function<void(T)> handler)
        : _handler(std::make_shared<std::function<void(T)>>(std::move(handler)))
    {
    }
    void Report(T value) override
    {
        if (!*_handler)
        {
            return;
        }
        if (MainThread::IsMainThread())
        {
            (*_handler)(value);
        }
        else
        {
            MainThread::Post([h = _handler, value]() { (*h)(value); });
        }
    }

private:
    std::shared_ptr<std::function<void(T)>> _handler;
};

namespace detail
{
/// Runs PlayerLoop::CancelWait(id) when the token fires.
struct CancelWaitHook : CancelCallbackNode
{
    WaitId id = 0;
    WaitNode* node = nullptr;
    CancelWaitHook()
    {
        invoke = [](CancelCallbackNode* n)
        {
            auto* hook = static_cast<CancelWaitHook*>(n);
            if (hook->node)
                hook->node->cancelRequested.store(true, std::memory_order_release);
            PlayerLoop::CancelWait(hook->id);
        };
    }
};

/// Base of the loop awaitables: a wait node and an optional cancellation hook, all inside the
/// awaiting coroutine's frame.
struct LoopAwaitableBase
{
    CancellationToken token;
    WaitNode node;
    CancelWaitHook hook;
    bool registered = false;

    explicit LoopAwaitableBase(CancellationToken t) : token(std::move(t)) {}
    LoopAwaitableBase(const LoopAwaitableBase& other) : token(other.token) {}
    LoopAwaitableBase& operator=(const LoopAwaitableBase&) = delete;

    bool ReadyIfCanceled() const { return token.IsCancellationRequested(); }
    void Arm(WaitId id)
    {
        hook.id = id;
        hook.node = &node;
        if (auto* s = token.State())
        {
            registered = s->Register(&hook);
            if (!registered)
            {
                PlayerLoop::CancelWait(id);
            }
        }
    }
    void Finish()
    {
        if (registered)
        {
            // Waits when the hook is running on a cancelling thread right now.
            token.State()->Unregister(&hook);
            registered = false;
        }
        if (node.canceled || token.IsCancellationRequested())
        {
            throw OperationCanceledException(token);
        }
        if (node.error)
        {
            std::rethrow_exception(node.error);
        }
    }
};

struct YieldAwaitable : LoopAwaitableBase
{
    PlayerLoopTiming timing;
    YieldAwaitable(PlayerLoopTiming t, CancellationToken tok) : LoopAwaitableBase(std::move(tok)), timing(t) {}
    bool await_ready() const noexcept { return ReadyIfCanceled(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        if (!token.CanBeCanceled())
        {
            PlayerLoop::Instance().QueueContinuation(timing, h);
            return;
        }
        node.handle = h;
        Arm(PlayerLoop::Instance().QueuePhaseWait(timing, &node));
    }
    void await_resume()
    {
        if (token.CanBeCanceled())
        {
            Finish();
        }
    }
};

struct TimedAwaitable : LoopAwaitableBase
{
    WaitClock clock;
    double deadline;
    TimedAwaitable(WaitClock c, double d, CancellationToken tok) : LoopAwaitableBase(std::move(tok)), clock(c), deadline(d) {}
    bool await_ready() const noexcept { return ReadyIfCanceled(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        node.handle = h;
        Arm(PlayerLoop::Instance().StartTimedWait(clock, deadline, &node));
    }
    void await_resume() { Finish(); }
};

struct PredicateAwaitable : LoopAwaitableBase
{
    const std::function<bool()>* predicate;
    PredicateAwaitable(const std::function<bool()>* p, CancellationToken tok) : LoopAwaitableBase(std::move(tok)), predicate(p) {}
    bool await_ready() const noexcept { return ReadyIfCanceled(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        node.handle = h;
        node.predicate = predicate;
        Arm(PlayerLoop::Instance().StartPredicateWait(&node));
    }
    void await_resume() { Finish(); }
};

struct SwitchToMainThreadAwaitable
{
    bool await_ready() const noexcept { return MainThread::IsMainThread(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        MainThread::Post([h]() { h.resume(); });
    }
    void await_resume() noexcept {}
};
}  // namespace detail

namespace Tasks
{

/// Continues at the next occurrence of `timing` (Update by default; PostLateUpdate is the end of
/// the frame, FixedUpdate the next fixed step). Allocates nothing. With a cancelled token the
/// await throws OperationCanceledException at once; a token cancelled while waiting ends the
/// wait at the next Update.
inline detail::YieldAwaitable Yield(PlayerLoopTiming timing = PlayerLoopTiming::Update, CancellationToken token = {})
{
    return detail::YieldAwaitable(timing, std::move(token));
}
inline detail::YieldAwaitable Yield(CancellationToken token)
{
    return detail::YieldAwaitable(PlayerLoopTiming::Update, std::move(token));
}

/// Ends at the Update of the frame `frames` frames after the current one (at once for 0).
inline Task<void> YieldFrames(int frames, CancellationToken token = {})
{
    token.ThrowIfCancellationRequested();
    if (frames <= 0)
    {
        co_return;
    }
    co_await detail::TimedAwaitable(WaitClock::Frames, PlayerLoop::ClockNow(WaitClock::Frames) + frames, token);
}

/// Ends at the Update of the first frame at which `milliseconds` have elapsed since the call: of
/// scaled frame time (stops at timeScale 0 and while paused), or with `ignoreTimeScale` of real
/// time (realtimeSinceStartup). Zero or less ends at once. A cancelled token ends it with
/// OperationCanceledException (at once when already cancelled, else at the next Update).
inline Task<void> Delay(int milliseconds, CancellationToken token = {}, bool ignoreTimeScale = false)
{
    token.ThrowIfCancellationRequested();
    if (milliseconds <= 0)
    {
        co_return;
    }
    const WaitClock clock = ignoreTimeScale ? WaitClock::Realtime : WaitClock::Scaled;
    co_await detail::TimedAwaitable(clock, PlayerLoop::ClockNow(clock) + milliseconds / 1000.0, token);
}

/// Tests `predicate` at once, then at every Update until it holds. A predicate that throws fails
/// the task.
inline Task<void> WaitUntil(std::function<bool()> predicate, CancellationToken token = {})
{
    token.ThrowIfCancellationRequested();
    if (predicate())
    {
        co_return;
    }
    co_await detail::PredicateAwaitable(&predicate, token);
}

inline Task<void> WaitWhile(std::function<bool()> predicate, CancellationToken token = {})
{
    auto wait = WaitUntil([p = std::move(predicate)]() { return !p(); }, std::move(token));
    co_await wait;
}

/// Inline on the main thread; from another thread the coroutine continues at the next Update.
inline detail::SwitchToMainThreadAwaitable SwitchToMainThread() { return {}; }

inline Task<void> CompletedTask() { return {}; }
template <class T>
Task<T> FromResult(T value)
{
    CompletionSource<T> source;
    source.TrySetResult(std::move(value));
    return source.Task();
}
template <class T = void>
Task<T> FromException(std::exception_ptr error)
{
    CompletionSource<T> source;
    source.TrySetException(std::move(error));
    return source.Task();
}
template <class T = void>
Task<T> FromCanceled(CancellationToken token = {})
{
    CompletionSource<T> source;
    source.TrySetCanceled(std::move(token));
    return source.Task();
}

namespace detail_when
{
struct AllState
{
    int remaining = 0;
    std::exception_ptr firstFailure;
    std::exception_ptr firstCancel;
    CompletionSource<void> done;

    void OneEnded()
    {
        if (--remaining == 0)
        {
            if (firstFailure)
            {
                done.TrySetException(firstFailure);
            }
            else if (firstCancel)
            {
                done.TrySetException(firstCancel);
            }
            else
            {
                done.TrySetResult();
            }
        }
    }
};

/// Waits for a task to end without taking its result: the caller reads it from the task itself,
/// and a result that can only be moved out once must still be there. The awaiting coroutine holds
/// the task.
template <class T>
struct EndOf
{
    detail::TaskState<T>* state;
    bool await_ready() const noexcept { return !state || state->IsCompleted(); }
    void await_suspend(std::coroutine_handle<> h) { state->AddContinuation(h); }
    /// Rethrows the task's failure; gives nothing back.
    void await_resume() const
    {
        if (state)
        {
            state->RethrowIfFailed();
        }
        else if constexpr (!std::is_void_v<T>)
        {
            detail::ThrowNotCompleted();
        }
    }
};

template <class T>
Task<void> ObserveForAll(Task<T> task, std::shared_ptr<AllState> state)
{
    try
    {
        EndOf<T> ended{task.GetState()};
        co_await ended;
    }
    catch (const OperationCanceledException&)
    {
        if (!state->firstCancel)
        {
            state->firstCancel = std::current_exception();
        }
    }
    catch (...)
    {
        if (!state->firstFailure)
        {
            state->firstFailure = std::current_exception();
        }
    }
    state->OneEnded();
}

struct AnyState
{
    CompletionSource<int> done;
};

template <class T>
Task<void> ObserveForAny(Task<T> task, int index, std::shared_ptr<AnyState> state)
{
    try
    {
        EndOf<T> ended{task.GetState()};
        co_await ended;
        state->done.TrySetResult(index);
    }
    catch (...)
    {
        state->done.TrySetException(std::current_exception());
    }
}
}  // namespace detail_when

/// Ends when every task has ended. Fails with the first failure to occur (a cancellation counts
/// only when nothing failed).
template <class... Ts>
Task<void> WhenAll(Task<Ts>... tasks)
{
    auto state = std::make_shared<detail_when::AllState>();
    state->remaining = static_cast<int>(sizeof...(Ts)) + 1;
    auto done = state->done.Task();
    (detail_when::ObserveForAll(std::move(tasks), state).Forget(), ...);
    state->OneEnded();
    return done;
}

template <class T>
Task<void> WhenAllVoid(const std::vector<Task<T>>& tasks)
{
    auto state = std::make_shared<detail_when::AllState>();
    state->remaining = static_cast<int>(tasks.size()) + 1;
    auto done = state->done.Task();
    for (const auto& t : tasks)
    {
        detail_when::ObserveForAll(t, state).Forget();
    }
    state->OneEnded();
    return done;
}

inline Task<void> WhenAll(const std::vector<Task<void>>& tasks) { return WhenAllVoid(tasks); }

/// Every result, in the order of `tasks`.
template <class T, class = std::enable_if_t<!std::is_void_v<T>>>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks)
{
    co_await WhenAllVoid(tasks);
    std::vector<T> results;
    results.reserve(tasks.size());
    for (const auto& t : tasks)
    {
        results.push_back(t.Result());
    }
    co_return results;
}

/// The index of the first task to end; when several have already ended, the earliest argument
/// wins. The others keep running. When the first to end failed or was cancelled, so does this.
/// Read the winner's value from its own task.
template <class... Ts>
Task<int> WhenAny(Task<Ts>... tasks)
{
    auto state = std::make_shared<detail_when::AnyState>();
    auto done = state->done.Task();
    int index = 0;
    (detail_when::ObserveForAny(std::move(tasks), index++, state).Forget(), ...);
    return done;
}

template <class T>
Task<int> WhenAny(const std::vector<Task<T>>& tasks)
{
    auto state = std::make_shared<detail_when::AnyState>();
    auto done = state->done.Task();
    int index = 0;
    for (const auto& t : tasks)
    {
        detail_when::ObserveForAny(t, index++, state).Forget();
    }
    return done;
}

namespace detail_when
{
template <class T>
Task<void> Forward(Task<T> task, CompletionSource<T> target)
{
    try
    {
        if constexpr (std::is_void_v<T>)
        {
            co_await task;
            target.TrySetResult();
        }
        else
        {
            target.TrySetResult(co_await task);
        }
    }
    catch (...)
    {
        target.TrySetException(std::current_exception());
    }
}

template <class T>
Task<T> WithCancellationImpl(Task<T> task, CancellationToken token)
{
    CompletionSource<T> source;
    auto registration = token.Register([source, token]() { source.TrySetCanceled(token); });
    Forward(std::move(task), source).Forget();
    co_return co_await source.Task();
}

struct CancelOnExit
{
    CancellationTokenSource& source;
    ~CancelOnExit() { source.Cancel(); }
};

template <class T>
Task<T> TimeoutAfterImpl(Task<T> task, int milliseconds, bool ignoreTimeScale)
{
    CancellationTokenSource delaySource;
    CancelOnExit stopDelay{delaySource};
    auto first = WhenAny(task, Delay(milliseconds, delaySource.Token(), ignoreTimeScale));
    const int winner = co_await first;
    if (winner == 1)
    {
        throw TimeoutException();
    }
    co_return task.Result();
}
}  // namespace detail_when

/// Awaiting the result ends with OperationCanceledException as soon as `token` is cancelled; the
/// task itself goes on.
template <class T>
Task<T> WithCancellation(Task<T> task, CancellationToken token)
{
    if (!token.CanBeCanceled() || task.IsCompleted())
    {
        return task;
    }
    return detail_when::WithCancellationImpl(std::move(task), std::move(token));
}

/// The task's result, or TimeoutException when `milliseconds` of scaled frame time (real time with
/// `ignoreTimeScale`) pass first. The task itself goes on after a time-out.
template <class T>
Task<T> TimeoutAfter(Task<T> task, int milliseconds, bool ignoreTimeScale = false)
{
    if (task.IsCompleted())
    {
        return task;
    }
    return detail_when::TimeoutAfterImpl(std::move(task), milliseconds, ignoreTimeScale);
}

}  // namespace Tasks

// The task awaitables in Engine itself. WaitUntil and WaitWhile stay in Engine::Tasks: Engine's own
// names of those belong to the routine wait instructions.
using Tasks::CompletedTask;
using Tasks::Delay;
using Tasks::FromCanceled;
using Tasks::FromException;
using Tasks::FromResult;
using Tasks::SwitchToMainThread;
using Tasks::TimeoutAfter;
using Tasks::WhenAll;
using Tasks::WhenAny;
using Tasks::WithCancellation;
using Tasks::Yield;
using Tasks::YieldFrames;

}  // namespace Engine
