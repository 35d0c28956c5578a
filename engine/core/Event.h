#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine
{

/// Identifies one handler added to an event; 0 is never handed out.
using EventHandle = std::uint64_t;

/// A multicast event. `Add` and `Remove` replace the handler list atomically (compare-and-swap on
/// an immutable list), so any thread may subscribe while another invokes. `Invoke` walks one
/// snapshot: a handler removed during an invoke still runs in that invoke, one added during it does
/// not. A handler that throws stops that invoke and the exception goes to the caller.
template <class... Args>
class Event
{
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventHandle Add(Handler handler)
    {
        if (!handler)
        {
            return 0;
        }
        const EventHandle id = NextId();
        auto shared = std::make_shared<const Handler>(std::move(handler));
        auto current = _handlers.load(std::memory_order_acquire);
        for (;;)
        {
            auto next = std::make_shared<List>();
            if (current)
            {
                next->reserve(current->size() + 1);
                *next = *current;
            }
            next->push_back(Entry{id, shared});
            std::shared_ptr<const List> replacement = std::move(next);
            if (_handlers.compare_exchange_weak(current, replacement, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
            {
                return id;
            }
        }
    }

    /// Removes the handler `Add` returned this handle for; an unknown handle is ignored.
    void Remove(EventHandle handle)
    {
        if (handle == 0)
        {
            return;
        }
        auto current = _handlers.load(std::memory_order_acquire);
        for (;;)
        {
            if (!current)
            {
                return;
            }
            auto next = std::make_shared<List>();
            next->reserve(current->size());
            bool found = false;
            for (const auto& e : *current)
            {
                if (!found && e.id == handle)
                {
                    found = true;
                    continue;
                }
                next->push_back(e);
            }
            if (!found)
            {
                return;
            }
            std::shared_ptr<const List> replacement;
            if (!next->empty())
            {
                replacement = std::move(next);
            }
            if (_handlers.compare_exchange_weak(current, replacement, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
            {
                return;
            }
        }
    }

    void Invoke(Args... args) const
    {
        const auto snapshot = _handlers.load(std::memory_order_acquire);
        if (!snapshot)
        {
            return;
        }
        for (const auto& e : *snapshot)
        {
            (*e.handler)(args...);
        }
    }

    /// The handlers as they are now, in the order they were added. The list is a copy: handlers
    /// added to or removed from this event later do not change it.
    std::vector<Handler> Handlers() const
    {
        std::vector<Handler> handlers;
        if (const auto snapshot = _handlers.load(std::memory_order_acquire))
        {
            handlers.reserve(snapshot->size());
            for (const auto& e : *snapshot)
            {
                handlers.push_back(*e.handler);
            }
        }
        return handlers;
    }

    bool Empty() const
    {
        const auto snapshot = _handlers.load(std::memory_order_acquire);
        return !snapshot || snapshot->empty();
    }

    std::size_t Count() const
    {
        const auto snapshot = _handlers.load(std::memory_order_acquire);
        return snapshot ? snapshot->size() : 0;
    }

    void Clear() { _handlers.store(nullptr, std::memory_order_release); }

private:
    struct Entry
    {
        EventHandle id;
        std::shared_ptr<const Handler> handler;
    };
    using List = std::vector<Entry>;

    static EventHandle NextId()
    {
        static std::atomic<EventHandle> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    std::atomic<std::shared_ptr<const List>> _handlers;
};

}  // namespace Engine
