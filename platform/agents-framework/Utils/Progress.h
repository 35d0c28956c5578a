#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"

namespace ZORVPlatform::Utils
{

/// A progress reporter whose values go to any number of subscribers, in subscription order.
template <class T>
class SubscribableProgress final : public Engine::IProgress<T>
{
public:
    Engine::EventHandle AddOnReport(std::function<void(T)> callback)
    {
        return OnReport.Add(std::move(callback));
    }
    void RemoveOnReport(Engine::EventHandle handle) { OnReport.Remove(handle); }
    void Report(T currentProgress) override { OnReport.Invoke(currentProgress); }
    void ClearSubscribers() { OnReport.Clear(); }

    Engine::Event<T> OnReport;
};

namespace TaskExtensions
{

/// Hands the outcome of `task` to `onComplete` or `onFail` on the main thread, at most one of them.
/// A cancelled task gives `onFail` a cancellation error; when `cancellationToken` is cancelled
/// before the task ends, neither runs.
template <class T>
void ResultWithCallback(Engine::Task<T> task, std::function<void(T)> onComplete,
                        std::function<void(std::exception_ptr)> onFail,
                        Engine::CancellationToken cancellationToken = {})
{
    [](Engine::Task<T> t, std::function<void(T)> complete, std::function<void(std::exception_ptr)> fail,
       Engine::CancellationToken token) -> Engine::Task<void>
    {
        std::exception_ptr failure;
        std::optional<T> value;
        bool canceled = false;
        try
        {
            value.emplace(co_await t);
        }
        catch (const Engine::OperationCanceledException&)
        {
            canceled = true;
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        if (token.IsCancellationRequested())
        {
            co_return;
        }
        if (canceled)
        {
            if (fail)
                fail(std::make_exception_ptr(Engine::OperationCanceledException()));
        }
        else if (failure)
        {
            if (fail)
                fail(failure);
        }
        else if (complete)
        {
            complete(std::move(*value));
        }
    }(std::move(task), std::move(onComplete), std::move(onFail), std::move(cancellationToken))
                                               .Forget();
}

}  // namespace TaskExtensions

/// Calls an action once per pass of a frame-loop phase until stopped. An action that throws is
/// logged by the frame loop and the loop goes on.
class PlayerLoopUpdate
{
public:
    PlayerLoopUpdate() : _state(std::make_shared<State>()) {}
    ~PlayerLoopUpdate() { Dispose(); }
    PlayerLoopUpdate(const PlayerLoopUpdate&) = delete;
    PlayerLoopUpdate& operator=(const PlayerLoopUpdate&) = delete;

    void StartUpdating(std::function<void()> updateAction,
                       Engine::PlayerLoopTiming updateTiming = Engine::PlayerLoopTiming::Update)
    {
        _state->_updateAction =
            updateAction ? std::make_shared<std::function<void()>>(std::move(updateAction)) : nullptr;
        _state->_isRunning = true;
        // A pass still queued at this phase (also one left by a stop in this frame) carries the loop
        // on; a second one would run the action twice per frame for good. A pass queued at another
        // phase goes stale, so the action runs only at the new phase.
        if (_state->_passQueued && _state->_updateTiming == updateTiming)
        {
            return;
        }
        _state->_updateTiming = updateTiming;
        ++_state->_generation;
        QueuePass(_state);
    }
    void StopUpdating() { _state->_isRunning = false; }
    void Dispose()
    {
        _state->_updateAction = nullptr;
        _state->_isRunning = false;
    }
    bool IsRunning() const { return _state->_isRunning; }

private:
    struct State
    {
        // Held shared: each pass calls the action itself, so what it keeps in its captures carries
        // over, and a pass keeps its own reference, so an action that replaces or disposes itself
        // runs to its end.
        std::shared_ptr<std::function<void()>> _updateAction;
        Engine::PlayerLoopTiming _updateTiming = Engine::PlayerLoopTiming::Update;
        bool _isRunning = false;
        // Whether a pass of the current generation is queued (at `_updateTiming`).
        bool _passQueued = false;
        std::uint64_t _generation = 0;
    };

    static void QueuePass(const std::shared_ptr<State>& state)
    {
        state->_passQueued = true;
        Engine::PlayerLoop::Instance().QueueOnce(state->_updateTiming,
                                                 [state, generation = state->_generation]
                                                 {
                                                     if (generation != state->_generation)
                                                     {
                                                         return;  // replaced by a pass at another phase
                                                     }
                                                     state->_passQueued = false;
                                                     if (!state->_isRunning)
                                                     {
                                                         return;
                                                     }
                                                     QueuePass(state);
                                                     if (state->_updateAction)
                                                     {
                                                         const auto action = state->_updateAction;
                                                         (*action)();
                                                     }
                                                 });
    }

    std::shared_ptr<State> _state;
};

}  // namespace ZORVPlatform::Utils
