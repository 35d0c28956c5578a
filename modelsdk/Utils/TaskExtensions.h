#pragma once

#include <functional>
#include <utility>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"

namespace VEXO::ModelSDK
{

struct TaskExtensions
{
    // Ends with the result (or error) of `task` when it finishes first; when
    // the token fires first, runs `onCancel` once and ends with an
    // OperationCanceledException carrying the token. `task` is not stopped;
    // when both have finished, the task counts as first.
    template <typename T>
    static Engine::Task<T> WithCancellation(Engine::Task<T> task, Engine::CancellationToken cancellationToken,
                                            std::function<void()> onCancel = {})
    {
        if (!task.IsCompleted() && cancellationToken.CanBeCanceled())
        {
            Engine::CompletionSource<void> signal;
            auto registration = cancellationToken.Register([signal]() { signal.TrySetResult(); });
            auto first = Engine::WhenAny(task, signal.Task());
            (void)co_await first;
            registration.Dispose();
            if (!task.IsCompleted())
            {
                if (onCancel)
                    onCancel();
                throw Engine::OperationCanceledException(cancellationToken);
            }
        }
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            co_return co_await task;
    }
};

}  // namespace VEXO::ModelSDK
