#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine
{

/// A widget event (`onClick`, `onValueChanged`): listeners added, removed by the id `AddListener`
/// returned, removed all, invoked in order. Invoke walks a copy of the list that shares the
/// listeners, so a listener may remove itself (it lives to the end of its call) and keeps what it
/// holds from one event to the next. Copying a widget copies its listeners, each as it is then.
template <class... Args>
class UIEvent
{
public:
    using Listener = std::function<void(Args...)>;

    UIEvent() = default;
    UIEvent(const UIEvent& other) : _nextId(other._nextId)
    {
        _listeners.reserve(other._listeners.size());
        for (const auto& [id, listener] : other._listeners)
        {
            _listeners.emplace_back(id, std::make_shared<Listener>(*listener));
        }
    }
    UIEvent& operator=(const UIEvent& other)
    {
        if (this != &other)
        {
            UIEvent copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    UIEvent(UIEvent&&) noexcept = default;
    UIEvent& operator=(UIEvent&&) noexcept = default;
    ~UIEvent() = default;

    uint64_t AddListener(Listener listener)
    {
        if (!listener)
        {
            return 0;
        }
        _listeners.emplace_back(++_nextId, std::make_shared<Listener>(std::move(listener)));
        return _nextId;
    }
    bool RemoveListener(uint64_t id)
    {
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it)
        {
            if (it->first == id)
            {
                _listeners.erase(it);
                return true;
            }
        }
        return false;
    }
    void RemoveAllListeners() { _listeners.clear(); }
    int GetListenerCount() const { return static_cast<int>(_listeners.size()); }
    void Invoke(Args... args) const
    {
        // The listeners themselves are shared, not copied: one that counts or remembers keeps
        // what it holds for the next event.
        const auto snapshot = _listeners;
        for (const auto& entry : snapshot)
        {
            (*entry.second)(args...);
        }
    }

private:
    std::vector<std::pair<uint64_t, std::shared_ptr<Listener>>> _listeners;
    uint64_t _nextId = 0;
};

}  // namespace Engine
