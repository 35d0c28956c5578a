#pragma once
// What the experience manager hands to its exit handlers, the kind of progress indicator of the
// host's loading screen, and the handler list of the exit events (asynchronous handlers).

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"

namespace ZORVPlatform::Experience
{

struct ExitExperienceArguments
{
    /// Product number reported to the host on exit; unset in the base manager.
    std::optional<std::string> Sku;
    /// Survey address reported to the host on exit; unset in the base manager.
    std::optional<std::string> NpsUrl;
};

enum class ProgressIndicatorType : int
{
    Spinner = 0,
    Bar = 1,
};

/// Handlers that each return a task. `InvokeAll` calls every handler in the order added and then
/// waits for every task it got: a handler that throws, or whose task fails, is logged and the
/// others still run and are waited for.
template <class... Args>
class AsyncEvent
{
public:
    using Handler = std::function<Engine::Task<void>(Args...)>;

    Engine::EventHandle Add(Handler handler)
    {
        if (!handler)
        {
            return 0;
        }
        _handlers.push_back({++_nextId, std::make_shared<Handler>(std::move(handler))});
        return _nextId;
    }
    void Remove(Engine::EventHandle handle)
    {
        for (auto it = _handlers.begin(); it != _handlers.end(); ++it)
        {
            if (it->id == handle)
            {
                _handlers.erase(it);
                return;
            }
        }
    }
    bool Empty() const { return _handlers.empty(); }
    std::size_t Count() const { return _handlers.size(); }

    /// `what` names the event in the log lines of failing handlers.
    Engine::Task<void> InvokeAll(std::string what, Args... args) const
    {
        // The list is copied first: a handler may add or remove handlers.
        const auto handlers = _handlers;
        std::vector<Engine::Task<void>> tasks;
        tasks.reserve(handlers.size());
        for (const auto& entry : handlers)
        {
            try
            {
                tasks.push_back((*entry.handler)(args...));
            }
            catch (const std::exception& e)
            {
                Engine::Debug::LogError(what + " handler failed: " + e.what());
            }
        }
        for (auto& task : tasks)
        {
            if (!task.Valid())
            {
                continue;
            }
            try
            {
                co_await task;
            }
            catch (const Engine::OperationCanceledException&)
            {
                Engine::Debug::LogWarning(what + " handler was cancelled");
            }
            catch (const std::exception& e)
            {
                Engine::Debug::LogError(what + " handler failed: " + e.what());
            }
        }
    }

private:
    struct Entry
    {
        Engine::EventHandle id;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> _handlers;
    Engine::EventHandle _nextId = 0;
};

}  // namespace ZORVPlatform::Experience
