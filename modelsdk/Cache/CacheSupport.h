#pragma once
// Small services of the disk cache: the worker pool that runs the cache's tasks, and the
// events the cache raises.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Plodd::DiskCache::Detail
{
// Runs work on the shared worker threads of the disk caches.
void RunOnPool(std::function<void()> work);

template <class F>
auto StartOnPool(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>>
{
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    auto future = task->get_future();
    RunOnPool([task] { (*task)(); });
    return future;
}

// An event whose handler list is replaced atomically (compare and swap), so handlers can be
// added and removed from any thread; Invoke calls the snapshot taken when it starts.
template <class... Args>
class Event
{
public:
    using Handler = std::function<void(Args...)>;
    using HandlerId = std::uint64_t;

    HandlerId Add(Handler handler)
    {
        const HandlerId id = _nextId.fetch_add(1) + 1;
        auto current = _handlers.load();
        for (;;)
        {
            auto next = std::make_shared<List>(current ? *current : List{});
            next->emplace_back(id, handler);
            if (_handlers.compare_exchange_weak(current, next))
                return id;
        }
    }
    void Remove(HandlerId id)
    {
        auto current = _handlers.load();
        for (;;)
        {
            if (!current)
                return;
            auto next = std::make_shared<List>();
            for (const auto& h : *current)
                if (h.first != id)
                    next->push_back(h);
            if (_handlers.compare_exchange_weak(current, next))
                return;
        }
    }
    void Invoke(Args... args) const
    {
        const auto snapshot = _handlers.load();
        if (!snapshot)
            return;
        for (const auto& h : *snapshot)
            h.second(args...);
    }
    bool Empty() const
    {
        const auto snapshot = _handlers.load();
        return !snapshot || snapshot->empty();
    }

private:
    using List = std::vector<std::pair<HandlerId, Handler>>;
    std::atomic<std::shared_ptr<const List>> _handlers;
    std::atomic<HandlerId> _nextId{0};
};
}  // namespace Plodd::DiskCache::Detail
