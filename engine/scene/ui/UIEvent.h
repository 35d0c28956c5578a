#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Engine
{

/// A widget event (`onClick`, `onValueChanged`): listeners added, removed by the id `AddListener`
/// returned, removed all, invoked in order. Invoke walks a copy, so a listener may remove itself.
/// Copying a widget copies its listeners.
template <class... Args>
class UIEvent
{
public:
    using Listener = std::function<void(Args...)>;

    uint64_t AddListener(Listener listener)
    {
        if (!listener)
        {
            return 0;
        }
        _listeners.emplace_back(++_nextId, std::move(listener));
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
        auto copy = _listeners;
        for (auto& entry : copy)
        {
            entry.second(args...);
        }
    }

private:
    std::vector<std::pair<uint64_t, Listener>> _listeners;
    uint64_t _nextId = 0;
};

}  // namespace Engine
