#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine
{

/// Identifies one handler added to an event; 0 is never handed out.
using EventHandle = std::uint64_t;

/// A multicast event. `Add` and `Remove` replace an immutable handler list under a small lock, so
/// any thread may subscribe while another invokes. `Invoke` walks one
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
        std::shared_ptr<const List> replaced;  // let go after the lock
        std::lock_guard lock(_mutex);
        auto next = std::make_shared<List>();
        if (_handlers)
        {
            next->reserve(_handlers->size() + 1);
            *next = *_handlers;
        }
        next->push_back(Entry{id, std::move(shared)});
        replaced = std::exchange(_handlers, std::move(next));
        return id;
    }

    /// Removes the handler `Add` returned this handle for; an unknown handle is ignored.
    void Remove(EventHandle handle)
    {
        if (handle == 0)
        {
            return;
        }
        // The removed handler (and its captures) goes after the lock: its destructor may use
        // this event.
        std::shared_ptr<const List> replaced;
        std::lock_guard lock(_mutex);
        if (!_handlers)
        {
            return;
        }
        auto next = std::make_shared<List>();
        next->reserve(_handlers->size());
        bool found = false;
        for (const auto& e : *_handlers)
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
        if (next->empty())
        {
            replaced = std::exchange(_handlers, nullptr);
        }
        else
        {
            replaced = std::exchange(_handlers, std::move(next));
        }
    }

    void Invoke(Args... args) const
    {
        const auto snapshot = Snapshot();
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
        if (const auto snapshot = Snapshot())
        {
            handlers.reserve(snapshot->size());
            for (const auto& e : *snapshot)
            {
                handlers.push_back(*e.handler);
            }
        }
        return handlers;
    }

    /// Calls `call(handler)` for each handler of one snapshot, in the order they were added: for a
    /// raiser that treats each handler on its own (one that throws keeps the others from nothing).
    /// The handlers are the event's own, not copies, so what a handler keeps in its captures
    /// carries over from one call to the next, as with `Invoke`.
    template <class F>
    void ForEachHandler(F&& call) const
    {
        const auto snapshot = Snapshot();
        if (!snapshot)
        {
            return;
        }
        for (const auto& e : *snapshot)
        {
            call(*e.handler);
        }
    }

    bool Empty() const
    {
        const auto snapshot = Snapshot();
        return !snapshot || snapshot->empty();
    }

    std::size_t Count() const
    {
        const auto snapshot = Snapshot();
        return snapshot ? snapshot->size() : 0;
    }

    void Clear()
    {
        std::shared_ptr<const List> replaced;  // let go after the lock
        std::lock_guard lock(_mutex);
        replaced = std::exchange(_handlers, nullptr);
    }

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

    std::shared_ptr<const List> Snapshot() const
    {
        std::lock_guard lock(_mutex);
        return _handlers;
    }

    // Replaced, never changed in place; the lock guards only the pointer, so handlers run
    // without it. (Not std::atomic<std::shared_ptr>: libstdc++ 12 releases its internal lock
    // with a relaxed or acquire order after a load or a failed exchange, which races with the
    // next writer.)
    mutable std::mutex _mutex;
    std::shared_ptr<const List> _handlers;
};

}  // namespace Engine
