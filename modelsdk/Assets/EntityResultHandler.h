#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "modelsdk/Assets/EntityStatus.h"

namespace VEXO::ModelSDK
{

class Entity;

// Multicast completion callback (status, entity). Combining appends; invoking
// calls every part in the order it was combined, over a copy of the list, so a
// part may change the handler it was invoked from. The parts themselves are shared
// by the copies and combinations of a handler, not copied: a part that keeps state
// in its captures (a count over a group's members) keeps one state wherever it went.
class EntityResultHandler
{
public:
    using Function = std::function<void(EntityStatus, const std::shared_ptr<Entity>&)>;

    EntityResultHandler() = default;
    EntityResultHandler(std::nullptr_t) {}
    template <typename F,
              typename = std::enable_if_t<std::is_invocable_v<F&, EntityStatus, const std::shared_ptr<Entity>&> &&
                                          !std::is_same_v<std::decay_t<F>, EntityResultHandler>>>
    EntityResultHandler(F&& f)
    {
        Function fn(std::forward<F>(f));
        if (fn)
            _parts.push_back(std::make_shared<const Function>(std::move(fn)));
    }

    static EntityResultHandler Combine(const EntityResultHandler& a, const EntityResultHandler& b)
    {
        EntityResultHandler result = a;
        result._parts.insert(result._parts.end(), b._parts.begin(), b._parts.end());
        return result;
    }

    EntityResultHandler& operator+=(const EntityResultHandler& other)
    {
        _parts.insert(_parts.end(), other._parts.begin(), other._parts.end());
        return *this;
    }

    bool Empty() const { return _parts.empty(); }
    explicit operator bool() const { return !_parts.empty(); }
    void Clear() { _parts.clear(); }
    std::size_t Count() const { return _parts.size(); }

    /// Every part is called, also when one before it throws (each requester of a shared load must
    /// hear its end); the first failure is passed on once they all ran.
    void Invoke(EntityStatus status, const std::shared_ptr<Entity>& entity) const
    {
        const auto parts = _parts;
        std::exception_ptr failure;
        for (const auto& part : parts)
        {
            try
            {
                (*part)(status, entity);
            }
            catch (...)
            {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    std::vector<std::shared_ptr<const Function>> _parts;
};

}  // namespace VEXO::ModelSDK
