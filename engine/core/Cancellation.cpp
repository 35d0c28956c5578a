/*
 * Cooperative cancellation built on a mutex-guarded linked list of callback nodes. A source and
 * its tokens share one CancellationState, which cancels once and then drains the list on the
 * cancelling thread. Registrations own their nodes and must unlink them before freeing them,
 * because the list holds only raw pointers. Timed cancellation goes through the player loop on the
 * main thread, and linked sources register a callback with each cancellable parent token that
 * cancels the child state.
 */
#include "engine/core/Cancellation.h"

#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"

namespace Engine
{

namespace detail
{

bool CancellationState::Cancel()
{
    std::unique_lock lock(_mutex);
    if (_canceled.load(std::memory_order_relaxed))
    {
        return false;
    }
    // Set under the mutex, so a concurrent Register either links its node before the drain below
    // or sees the flag and refuses. No node can be linked and then missed.
    _canceled.store(true, std::memory_order_release);
    _executingThread = std::this_thread::get_id();
    // The head is read again on every pass because callbacks may unregister other nodes while the
    // lock is released. With A, B, C linked, if A's callback unregisters B, the next pass runs C.
    while (_head)
    {
        CancelCallbackNode* node = _head;
        _head = node->next;
        if (_head)
        {
            _head->prev = nullptr;
        }
        else
        {
            _tail = nullptr;
        }
        node->prev = node->next = nullptr;
        node->linked = false;
        _executing = node;
        // Callbacks run unlocked so they can call back into this state; the mutex is not
        // recursive. A nested or concurrent Cancel meanwhile returns false at once, possibly
        // before the remaining callbacks have run.
        lock.unlock();
        try
        {
            // The node may be released by its own callback: nothing touches it afterwards.
            node->invoke(node);
        }
        catch (const std::exception& e)
        {
            Debug::LogException(e);
        }
        catch (...)
        {
            Debug::LogException(std::current_exception());
        }
        lock.lock();
        _executing = nullptr;
        _callbackDone.notify_all();
    }
    _executingThread = std::thread::id();
    return true;
}

bool CancellationState::Register(CancelCallbackNode* node)
{
    std::lock_guard lock(_mutex);
    if (_canceled.load(std::memory_order_relaxed))
    {
        return false;
    }
    node->prev = _tail;
    node->next = nullptr;
    if (_tail)
    {
        _tail->next = node;
    }
    else
    {
        _head = node;
    }
    _tail = node;
    node->linked = true;
    return true;
}

void CancellationState::Unregister(CancelCallbackNode* node)
{
    std::unique_lock lock(_mutex);
    // A node that is not linked was either never accepted, already removed, or taken off the list
    // by Cancel. Only the last case can need the wait below.
    if (node->linked)
    {
        if (node->prev)
        {
            node->prev->next = node->next;
        }
        else
        {
            _head = node->next;
        }
        if (node->next)
        {
            node->next->prev = node->prev;
        }
        else
        {
            _tail = node->prev;
        }
        node->prev = node->next = nullptr;
        node->linked = false;
        return;
    }
    // On the cancelling thread the wait is skipped, since a callback that disposes its own
    // registration would otherwise wait for itself forever. On another thread, waiting keeps the
    // node's memory valid until its callback has returned.
    if (_executing == node && _executingThread != std::this_thread::get_id())
    {
        _callbackDone.wait(lock, [&] { return _executing != node; });
    }
}

}  // namespace detail

void CancellationToken::ThrowIfCancellationRequested() const
{
    if (IsCancellationRequested())
    {
        throw OperationCanceledException(*this);
    }
}

struct CancellationTokenRegistration::Node : detail::CancelCallbackNode
{
    std::function<void()> callback;

    Node()
    {
        invoke = [](detail::CancelCallbackNode* self)
        {
            // Moved to a local first, because the callback may dispose its registration and free
            // this node while it is still running.
            auto callback = std::move(static_cast<Node*>(self)->callback);
            if (callback)
            {
                callback();
            }
        };
    }
};

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const
{
    CancellationTokenRegistration registration;
    if (!_state || !callback)
    {
        return registration;
    }
    auto node = std::make_unique<CancellationTokenRegistration::Node>();
    node->callback = std::move(callback);
    // Refusal means cancellation has already begun, so the callback runs here and an empty
    // registration is returned. Exceptions from it reach the caller, whereas those thrown inside
    // Cancel are logged.
    if (!_state->Register(node.get()))
    {
        auto run = std::move(node->callback);
        run();
        return registration;
    }
    registration._state = _state;
    registration._node = std::move(node);
    return registration;
}

CancellationTokenRegistration::CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept
    : _state(std::move(other._state)), _node(std::move(other._node))
{
}

CancellationTokenRegistration& CancellationTokenRegistration::operator=(CancellationTokenRegistration&& other) noexcept
{
    if (this != &other)
    {
        // The old node has to be unlinked before its owner is overwritten, or the list would keep
        // a pointer to freed memory.
        Dispose();
        _state = std::move(other._state);
        _node = std::move(other._node);
    }
    return *this;
}

CancellationTokenRegistration::~CancellationTokenRegistration() { Dispose(); }

void CancellationTokenRegistration::Dispose()
{
    if (_state && _node)
    {
        _state->Unregister(_node.get());
    }
    _node.reset();
    _state.reset();
}

// Shared so that posted main-thread work can outlive the source object. Tokens hold only `state`,
// not this struct.
struct CancellationTokenSource::Impl
{
    std::shared_ptr<detail::CancellationState> state = std::make_shared<detail::CancellationState>();
    std::vector<CancellationTokenRegistration> parents;
    std::atomic<bool> disposed{false};
    TimerHandle timer = 0;  // main thread only
};

CancellationTokenSource::CancellationTokenSource() : _impl(std::make_shared<Impl>()) {}
CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&& other) noexcept = default;
CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept
{
    if (this != &other)
    {
        Dispose();
        _impl = std::move(other._impl);
    }
    return *this;
}
CancellationTokenSource::~CancellationTokenSource() { Dispose(); }

CancellationToken CancellationTokenSource::Token() const
{
    return _impl ? CancellationToken(_impl->state) : CancellationToken();
}

bool CancellationTokenSource::IsCancellationRequested() const { return _impl && _impl->state->IsCanceled(); }

// A moved-from source has no Impl and counts as disposed.
bool CancellationTokenSource::IsDisposed() const { return !_impl || _impl->disposed.load(); }

void CancellationTokenSource::Cancel()
{
    if (!_impl || _impl->disposed.load())
    {
        return;
    }
    // A callback may destroy this source (its owner finishes and lets it go): the state stays
    // alive until every callback has run.
    const auto impl = _impl;
    const auto state = impl->state;
    state->Cancel();
}

void CancellationTokenSource::CancelAfter(int milliseconds, bool ignoreTimeScale)
{
    if (!_impl || _impl->disposed.load() || _impl->state->IsCanceled())
    {
        return;
    }
    if (milliseconds <= 0)
    {
        Cancel();
        return;
    }
    // A weak reference keeps a pending timer from extending the life of a dropped source.
    std::weak_ptr<Impl> weak = _impl;
    const WaitClock clock = ignoreTimeScale ? WaitClock::Unscaled : WaitClock::Scaled;
    auto arm = [weak, milliseconds, clock]()
    {
        auto impl = weak.lock();
        // Checked again because a posted call may run after the source was disposed or cancelled.
        // The delay counts from this point, so 1500 adds 1.5 to the clock's current reading.
        if (!impl || impl->disposed.load() || impl->state->IsCanceled())
        {
            return;
        }
        auto& loop = PlayerLoop::Instance();
        if (impl->timer != 0)
        {
            loop.RemoveTimer(impl->timer);
        }
        impl->timer = loop.AddTimer(clock, PlayerLoop::ClockNow(clock) + milliseconds / 1000.0,
                                    [weak]()
                                    {
                                        if (auto i = weak.lock())
                                        {
                                            // Cleared because this timer has fired, so a later
                                            // CancelAfter or Dispose does not try to remove a
                                            // stale handle.
                                            i->timer = 0;
                                            if (!i->disposed.load())
                                            {
                                                i->state->Cancel();
                                            }
                                        }
                                    });
    };
    if (MainThread::IsMainThread())
    {
        arm();
    }
    else
    {
        MainThread::Post(std::move(arm));
    }
}

void CancellationTokenSource::Dispose()
{
    // The exchange lets only the first caller continue, which makes an explicit Dispose followed
    // by the destructor harmless.
    if (!_impl || _impl->disposed.exchange(true))
    {
        return;
    }
    // Destroying the registrations unlinks them from the parents, and may block while a parent's
    // callback is running on another thread.
    _impl->parents.clear();
    if (MainThread::IsMainThread())
    {
        if (_impl->timer != 0)
        {
            PlayerLoop::Instance().RemoveTimer(std::exchange(_impl->timer, 0));
        }
    }
    else
    {
        // `timer` is touched only on the main thread, so the removal is posted. The captured
        // pointer keeps Impl alive until then.
        MainThread::Post(
            [impl = _impl]()
            {
                if (impl->timer != 0)
                {
                    PlayerLoop::Instance().RemoveTimer(std::exchange(impl->timer, 0));
                }
            });
    }
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(std::initializer_list<CancellationToken> tokens)
{
    return CreateLinkedTokenSource(std::vector<CancellationToken>(tokens));
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens)
{
    CancellationTokenSource source;
    // Weak, so a long-lived parent does not keep the child's state alive.
    std::weak_ptr<detail::CancellationState> weak = source._impl->state;
    for (const auto& token : tokens)
    {
        if (!token.CanBeCanceled())
        {
            continue;
        }
        if (token.IsCancellationRequested())
        {
            source._impl->state->Cancel();
            break;
        }
        // If the token is cancelled after the check above, Register runs the callback immediately,
        // so the child is still cancelled.
        source._impl->parents.push_back(token.Register(
            [weak]()
            {
                if (auto s = weak.lock())
                {
                    s->Cancel();
                }
            }));
    }
    return source;
}

}  // namespace Engine
