#pragma once
// Task scopes: the lifetime of an owner's coroutines.
//
//   class Panel { Engine::TaskScope _scope; ... };          // Dispose: _scope.Dispose();
//   Engine::Task<void> Panel::Load(Engine::InScope scope)   // every co_await in here is watched
//   {
//       auto text = co_await FetchText();                   // a task that takes no token
//       _label = text;                                      // never reached once _scope ended
//       auto ready = Engine::Tasks::WaitUntil([this] { return _shown; }, scope);
//       co_await ready;                                     // the predicate gets the scope
//   }
//   auto load = Load(_scope);                               // or _scope.Start(lambda taking InScope)
//   load.Forget();
//
// See docs/architecture.md, "Frame loop and tasks", for the rules.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"

namespace Engine
{

class TaskScope;

/// The parameter that puts a coroutine in a scope: a coroutine returning `Task<T>` whose first
/// parameter (for a member function: the first after the object) is an `InScope` taken by value
/// runs in that scope. Made implicitly from a `TaskScope`; converts to the scope's token, so it can
/// be passed wherever a `CancellationToken` is expected (`Delay(ms, scope)`, `WaitUntil(p, scope)`).
class InScope
{
public:
    InScope(const TaskScope& scope);  // NOLINT: implicit on purpose, `Load(_scope)`
    const CancellationToken& Token() const { return _token; }
    operator CancellationToken() const { return _token; }  // NOLINT: implicit on purpose
    bool IsDisposed() const { return _token.IsCancellationRequested(); }

private:
    CancellationToken _token;
};

namespace detail
{
template <class T>
struct ScopedTaskPromise;
}  // namespace detail

}  // namespace Engine

// A coroutine whose first parameter is Engine::InScope (after the object, for a member function)
// gets the scoped promise.
template <class T, class... A>
struct std::coroutine_traits<Engine::Task<T>, Engine::InScope, A...>
{
    using promise_type = Engine::detail::ScopedTaskPromise<T>;
};
template <class T, class C, class... A>
struct std::coroutine_traits<Engine::Task<T>, C&, Engine::InScope, A...>
{
    using promise_type = Engine::detail::ScopedTaskPromise<T>;
};

namespace Engine
{

namespace detail
{
template <class A>
decltype(auto) GetAwaiter(A&& awaitable)
{
    if constexpr (requires { std::forward<A>(awaitable).operator co_await(); })
    {
        return std::forward<A>(awaitable).operator co_await();
    }
    else if constexpr (requires { operator co_await(std::forward<A>(awaitable)); })
    {
        return operator co_await(std::forward<A>(awaitable));
    }
    else
    {
        return std::forward<A>(awaitable);
    }
}

/// What `co_await` of an rvalue `A` gives, without reference or const.
template <class A>
using AwaitResult = std::remove_cvref_t<decltype(GetAwaiter(std::declval<A>()).await_resume())>;

template <class X>
inline constexpr bool IsTask = false;
template <class T>
inline constexpr bool IsTask<Task<T>> = true;

template <class X>
struct TaskValue;
template <class T>
struct TaskValue<Task<T>>
{
    using type = T;
};

/// Between one wait of a scoped coroutine and the work it waits for. The work is awaited by a
/// small relay task, not by the coroutine itself, so the coroutine can be ended while the work
/// goes on. Main thread only.
struct ScopeRelayBase
{
    std::coroutine_handle<> waiter;
    void (*endFrame)(std::coroutine_handle<>) = nullptr;
    CancellationToken token;
    std::exception_ptr error;
    bool done = false;
    // The awaited work is the task of another coroutine of the same scope.
    bool awaitsScopeTask = false;
    // The scope ended while that coroutine still ran: the waiter ends right after it.
    bool ending = false;

    /// The awaited work ended: the waiter continues, unless its scope ended first (then the
    /// cancellation already queued ends it, or ends it now when it waited for this work to end).
    void WorkEnded()
    {
        done = true;
        if (waiter && !token.IsCancellationRequested())
        {
            std::exchange(waiter, nullptr).resume();
        }
        else if (waiter && ending)
        {
            endFrame(std::exchange(waiter, nullptr));
        }
    }
    /// Queued by the scope's cancellation; runs at the next Update. A waiter on a coroutine of
    /// the same scope ends when that one has ended (in this same Update, since its end is queued
    /// too): that coroutine's locals may refer to the waiter's.
    void ScopeEnded()
    {
        if (waiter && awaitsScopeTask && !done)
        {
            ending = true;
        }
        else if (waiter)
        {
            endFrame(std::exchange(waiter, nullptr));
        }
    }
};

/// The task state of a scoped coroutine: apart from its frame, so that the frame can be destroyed
/// at a wait while the task stays readable. Its `scope` names the scope.
template <class T>
class ScopedTaskState final : public TaskState<T>
{
protected:
    void Destroy() noexcept override { delete this; }
};

/// Whether `state` is the task of a coroutine in the scope of `token` (a scoped coroutine, or a
/// `TaskScope::Run` whose body is one).
inline bool IsTaskOfScope(const TaskStateBase* state, const CancellationToken& token)
{
    return state && state->scope && state->scope == token.State();
}

template <class R>
struct ScopeRelay : ScopeRelayBase
{
    std::optional<R> value;
};
template <>
struct ScopeRelay<void> : ScopeRelayBase
{
};

// Two relay bodies, so that neither has a wait in each arm of a conditional.
template <class A>
Task<void> RelayVoid(std::shared_ptr<ScopeRelay<void>> relay, A awaitable)
{
    try
    {
        co_await std::move(awaitable);
    }
    catch (...)
    {
        relay->error = std::current_exception();
    }
    relay->WorkEnded();
}

template <class R, class A>
Task<void> RelayValue(std::shared_ptr<ScopeRelay<R>> relay, A awaitable)
{
    try
    {
        R result = co_await std::move(awaitable);
        relay->value.emplace(std::move(result));
    }
    catch (...)
    {
        relay->error = std::current_exception();
    }
    relay->WorkEnded();
}

/// Queues `relay->ScopeEnded()` for the next Update when `token` is cancelled (at once when it
/// already is).
CancellationTokenRegistration QueueEndOnCancel(const CancellationToken& token,
                                               std::shared_ptr<ScopeRelayBase> relay);
/// Queues `end(frame)` for the next Update.
void QueueEnd(void (*end)(std::coroutine_handle<>), std::coroutine_handle<> frame);

/// One `co_await` inside a scoped coroutine.
template <class Promise, class Inner>
struct ScopedAwait
{
    using Result = AwaitResult<Inner>;

    template <class A>
    ScopedAwait(A&& awaitable, CancellationToken scopeToken)
        : inner(std::forward<A>(awaitable)), token(std::move(scopeToken))
    {
    }

    Inner inner;
    CancellationToken token;
    std::shared_ptr<ScopeRelay<Result>> relay;
    std::optional<CancellationTokenRegistration> registration;
    bool ready = false;

    bool await_ready()
    {
        // A task that has already ended needs no relay.
        if constexpr (IsTask<Inner>)
        {
            ready = !token.IsCancellationRequested() && inner.IsCompleted();
        }
        return ready;
    }

    bool await_suspend(std::coroutine_handle<Promise> frame)
    {
        relay = std::make_shared<ScopeRelay<Result>>();
        relay->token = token;
        relay->endFrame = &Promise::EndFrame;
        if (!token.IsCancellationRequested())
        {
            // Only a relay that runs sees the awaited task end.
            if constexpr (IsTask<Inner>)
            {
                relay->awaitsScopeTask = IsTaskOfScope(inner.GetState(), token);
            }
            if constexpr (std::is_void_v<Result>)
            {
                RelayVoid<Inner>(relay, std::move(inner)).Forget();
            }
            else
            {
                RelayValue<Result, Inner>(relay, std::move(inner)).Forget();
            }
            if (relay->done && !token.IsCancellationRequested())
            {
                return false;  // ended at once: go on without suspending
            }
        }
        relay->waiter = frame;
        registration.emplace(QueueEndOnCancel(token, relay));
        return true;
    }

    Result await_resume()
    {
        registration.reset();
        if constexpr (IsTask<Inner>)
        {
            if (ready)
            {
                return typename Inner::Awaiter{inner.GetState()}.await_resume();
            }
        }
        if (relay->error)
        {
            std::rethrow_exception(relay->error);
        }
        if constexpr (!std::is_void_v<Result>)
        {
            return std::move(*relay->value);
        }
    }
};

/// The promise of a scoped coroutine. Its task's state lives apart from the frame, so the frame
/// can be destroyed at a suspension point when the scope ends while the task stays readable.
template <class T>
struct ScopedTaskPromiseBase
{
    ScopedTaskState<T>* state = new ScopedTaskState<T>();  // holds the frame's reference
    CancellationToken token;

    explicit ScopedTaskPromiseBase(const InScope& scope) : token(scope.Token())
    {
        state->scope = token.State();
    }
    ~ScopedTaskPromiseBase() { state->Release(); }
    ScopedTaskPromiseBase(const ScopedTaskPromiseBase&) = delete;
    ScopedTaskPromiseBase& operator=(const ScopedTaskPromiseBase&) = delete;

    Task<T> get_return_object() { return Task<T>(state, true); }

    /// Ends a frame suspended at a wait (or before its body): destroys it there, then ends its
    /// task cancelled and continues the task's awaiters.
    template <class Promise>
    static void EndFrameOf(std::coroutine_handle<> frame)
    {
        auto typed = std::coroutine_handle<Promise>::from_address(frame.address());
        ScopedTaskState<T>* s = typed.promise().state;
        CancellationToken t = typed.promise().token;
        s->AddRef();
        typed.destroy();
        s->SetFailure(std::make_exception_ptr(OperationCanceledException(t)));
        s->FinishAndTakeContinuation().resume();
        s->Release();
    }

    /// Started in a scope that has already ended: the body does not run.
    struct InitialAwaiter
    {
        void (*end)(std::coroutine_handle<>);
        bool ended;
        bool await_ready() const noexcept { return !ended; }
        void await_suspend(std::coroutine_handle<> frame) const { QueueEnd(end, frame); }
        void await_resume() const noexcept {}
    };

    struct FinalAwaiter
    {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> frame) noexcept
        {
            ScopedTaskState<T>* s = frame.promise().state;
            if (s->status == TaskStatus::Pending)
            {
                s->status = TaskStatus::Succeeded;
            }
            s->AddRef();
            frame.destroy();
            auto next = s->FinishAndTakeContinuation();
            s->Release();
            return next;
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    void unhandled_exception() noexcept { state->SetFailure(std::current_exception()); }
};

template <class T>
struct ScopedTaskPromise : ScopedTaskPromiseBase<T>
{
    template <class... A>
    explicit ScopedTaskPromise(InScope& scope, A&...) : ScopedTaskPromiseBase<T>(scope)
    {
    }
    template <class C, class... A>
    explicit ScopedTaskPromise(C&, InScope& scope, A&...) : ScopedTaskPromiseBase<T>(scope)
    {
    }

    static void EndFrame(std::coroutine_handle<> frame)
    {
        ScopedTaskPromiseBase<T>::template EndFrameOf<ScopedTaskPromise>(frame);
    }
    typename ScopedTaskPromiseBase<T>::InitialAwaiter initial_suspend() noexcept
    {
        return {&EndFrame, this->token.IsCancellationRequested()};
    }

    template <class U = T>
    void return_value(U&& v)
    {
        this->state->value.emplace(std::forward<U>(v));
    }

    template <class A>
    ScopedAwait<ScopedTaskPromise, std::remove_cvref_t<A>> await_transform(A&& awaitable)
    {
        return ScopedAwait<ScopedTaskPromise, std::remove_cvref_t<A>>(std::forward<A>(awaitable),
                                                                      this->token);
    }
};

template <>
struct ScopedTaskPromise<void> : ScopedTaskPromiseBase<void>
{
    template <class... A>
    explicit ScopedTaskPromise(InScope& scope, A&...) : ScopedTaskPromiseBase<void>(scope)
    {
    }
    template <class C, class... A>
    explicit ScopedTaskPromise(C&, InScope& scope, A&...) : ScopedTaskPromiseBase<void>(scope)
    {
    }

    static void EndFrame(std::coroutine_handle<> frame) { EndFrameOf<ScopedTaskPromise>(frame); }
    InitialAwaiter initial_suspend() noexcept { return {&EndFrame, token.IsCancellationRequested()}; }

    void return_void() noexcept {}

    template <class A>
    ScopedAwait<ScopedTaskPromise, std::remove_cvref_t<A>> await_transform(A&& awaitable)
    {
        return ScopedAwait<ScopedTaskPromise, std::remove_cvref_t<A>>(std::forward<A>(awaitable), token);
    }
};

/// Waits for the task of a run's body to end without taking its result or rethrowing its failure.
/// While it waits, the run's own task counts as a task of the body's scope: a coroutine of that
/// scope that waits for the run then ends after the body, as it would waiting for the body itself.
struct BodyEndAwaiter
{
    TaskStateBase* state;
    bool await_ready() const noexcept { return !state || state->IsCompleted(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h)
    {
        h.promise().scope = state->scope;
        state->AddContinuation(h);
    }
    void await_resume() const noexcept {}
};

template <class T, class F>
Task<T> RunInScope(std::optional<F> body, InScope scope)
{
    // This frame keeps the body (a lambda and its captures) while its task runs. It is not itself
    // in the scope: it waits for the body's task to end, however it ends, so that the body's frame
    // (whose locals' destructors may read the captures) is gone before the captures are.
    auto task = (*body)(scope);
    BodyEndAwaiter ended{task.GetState()};
    co_await ended;
    body.reset();
    co_return task.Result();
}
}  // namespace detail

/// The lifetime of an owner's tasks (a control, the experience root, a manager, a handler). The
/// owner disposes it first thing in its own Dispose; the destructor disposes it too. Disposing
/// cancels `Token()`; from then on no coroutine of the scope resumes: at the next Update each one
/// is destroyed where it waits (only its locals' destructors run) and its task ends cancelled with
/// OperationCanceledException. What it waited for goes on, and its result is dropped. Main thread
/// only.
class TaskScope
{
public:
    TaskScope() = default;
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    /// Cancelled at `Dispose`: hand it to waits that take a token (a `WaitUntil` whose predicate
    /// reads the owner, a `Delay` that should stop, a load that should be aborted).
    CancellationToken Token() const { return _source.Token(); }
    bool IsDisposed() const { return _source.IsCancellationRequested(); }
    /// Cancels the token; later calls do nothing. Runs no task code: the scope's coroutines end
    /// at the next Update.
    void Dispose();

    /// Runs `body(InScope)` in the scope and returns its task. The scope keeps `body` (a lambda
    /// and its captures) alive while the task runs, so a coroutine lambda may capture `this`:
    /// `scope.Run([this](Engine::InScope s) -> Engine::Task<int> { ... })`. In a disposed scope the
    /// body does not run and the task is cancelled at once.
    template <class F>
    auto Run(F&& body)
        -> Task<typename detail::TaskValue<std::invoke_result_t<std::decay_t<F>&, InScope>>::type>
    {
        using TaskType = std::invoke_result_t<std::decay_t<F>&, InScope>;
        static_assert(detail::IsTask<TaskType>, "the body of a scoped task returns an Engine::Task");
        using T = typename detail::TaskValue<TaskType>::type;
        if (IsDisposed())
        {
            return Tasks::FromCanceled<T>(Token());
        }
        return detail::RunInScope<T, std::decay_t<F>>(std::optional<std::decay_t<F>>(std::forward<F>(body)),
                                                      InScope(*this));
    }

    /// `Run` without keeping the task: a failure is reported as for a forgotten task, the
    /// cancellation at Dispose is not.
    template <class F>
    void Start(F&& body)
    {
        Run(std::forward<F>(body)).Forget();
    }

    /// A callback that calls `callback` only while the scope is not disposed: for handlers given to
    /// objects that may call back after the owner's Dispose (progress, popup closed, host answers).
    template <class F>
    auto Bind(F callback) const
    {
        return [token = Token(), callback = std::move(callback)](auto&&... args) mutable
        {
            if (!token.IsCancellationRequested())
            {
                std::invoke(callback, std::forward<decltype(args)>(args)...);
            }
        };
    }

private:
    CancellationTokenSource _source;
};

}  // namespace Engine
