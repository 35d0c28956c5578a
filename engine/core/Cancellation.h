#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Engine
{

namespace detail
{
/// An intrusive cancellation callback. Awaiters embed one so that a cancellable wait allocates
/// nothing; `invoke` runs once, on the thread that cancels.
struct CancelCallbackNode
{
    void (*invoke)(CancelCallbackNode* self) = nullptr;
    CancelCallbackNode* prev = nullptr;
    CancelCallbackNode* next = nullptr;
    bool linked = false;
};

class CancellationState
{
public:
    bool IsCanceled() const { return _canceled.load(std::memory_order_acquire); }
    /// Cancels and runs every registered callback, in registration order, on this thread. Returns
    /// false when it was already cancelled.
    bool Cancel();
    /// Links `node`; returns false (and links nothing) when already cancelled.
    bool Register(CancelCallbackNode* node);
    /// Unlinks `node`. When its callback is running on another thread, waits until it returned.
    void Unregister(CancelCallbackNode* node);

private:
    mutable std::mutex _mutex;
    std::condition_variable _callbackDone;
    std::atomic<bool> _canceled{false};
    CancelCallbackNode* _head = nullptr;
    CancelCallbackNode* _tail = nullptr;
    CancelCallbackNode* _executing = nullptr;
    std::thread::id _executingThread;
};
}  // namespace detail

class CancellationTokenRegistration;

/// A view on a cancellation source. The default token is "none": never cancelled.
class CancellationToken
{
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const { return _state && _state->IsCanceled(); }
    bool CanBeCanceled() const { return _state != nullptr; }
    /// Throws OperationCanceledException carrying this token when cancelled.
    void ThrowIfCancellationRequested() const;

    /// `callback` runs synchronously inside `Cancel` (on the cancelling thread), or at once when
    /// the token is already cancelled. A none token never calls it. The registration releases the
    /// callback when it is destroyed or disposed.
    [[nodiscard]] CancellationTokenRegistration Register(std::function<void()> callback) const;

    bool operator==(const CancellationToken& other) const { return _state == other._state; }

    // Task-layer use.
    detail::CancellationState* State() const { return _state.get(); }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : _state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> _state;
};

/// Releases its callback on destruction or `Dispose`; releasing waits for a callback that is
/// running on another thread.
class CancellationTokenRegistration
{
public:
    CancellationTokenRegistration() = default;
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;
    ~CancellationTokenRegistration();

    void Dispose();

private:
    friend class CancellationToken;
    struct Node;
    std::shared_ptr<detail::CancellationState> _state;
    std::unique_ptr<Node> _node;
};

/// Signals cancellation to its tokens. Dropping or disposing a source does not cancel it: its
/// tokens then stay uncancelled for good. Move-only; "replace" is `Cancel(); Dispose();` followed
/// by assigning a new source.
class CancellationTokenSource
{
public:
    CancellationTokenSource();
    CancellationTokenSource(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource& operator=(CancellationTokenSource&& other) noexcept;
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    ~CancellationTokenSource();

    CancellationToken Token() const;
    bool IsCancellationRequested() const;
    /// Cancels the tokens and runs their callbacks synchronously. Later calls, and calls after
    /// `Dispose`, do nothing.
    void Cancel();
    /// Cancels after `milliseconds` of scaled frame time, or of unscaled frame time with
    /// `ignoreTimeScale` (the frame loop's clock, not a timer thread; no time passes while frames are
    /// paused). The source is cancelled at the Update of the frame that reached the time. A later
    /// call replaces the earlier time. Any thread may call it; the timer is set on the main thread.
    void CancelAfter(int milliseconds, bool ignoreTimeScale = false);
    /// Unlinks from linked parents and stops a pending CancelAfter; does not cancel.
    void Dispose();
    bool IsDisposed() const;

    /// A source cancelled when any of `tokens` is (at once when one already is) or by itself.
    static CancellationTokenSource CreateLinkedTokenSource(std::initializer_list<CancellationToken> tokens);
    static CancellationTokenSource CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens);
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& a, const CancellationToken& b)
    {
        return CreateLinkedTokenSource({a, b});
    }

private:
    struct Impl;
    std::shared_ptr<Impl> _impl;
};

/// Thrown by a cancelled await; carries the token that was cancelled (a none token when the wait
/// was abandoned, e.g. by a frame-loop reset or a completion source dropped unset).
class OperationCanceledException : public std::runtime_error
{
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
    explicit OperationCanceledException(CancellationToken token)
        : std::runtime_error("The operation was canceled."), _token(std::move(token))
    {
    }
    OperationCanceledException(const std::string& message, CancellationToken token)
        : std::runtime_error(message), _token(std::move(token))
    {
    }
    const CancellationToken& Token() const { return _token; }

private:
    CancellationToken _token;
};

/// Thrown by `TimeoutAfter` when the time ran out first.
class TimeoutException : public std::runtime_error
{
public:
    TimeoutException() : std::runtime_error("The operation has timed out.") {}
    explicit TimeoutException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Engine
