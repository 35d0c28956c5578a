#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/agents-framework/PAC/IDisposable.h"
#include "platform/agents-framework/PAC/TypeNames.h"

namespace ZORVPlatform::PAC
{

/// The registry of one scope's shared services, keyed by the exact type named when binding (as a
/// rule an interface). Entries keep the order in which their types were first bound. Type names
/// in its messages are the registered short names, so register the bound types.
class DependencyContainer : public IDisposable
{
public:
    DependencyContainer() = default;
    DependencyContainer(const DependencyContainer&) = delete;
    DependencyContainer& operator=(const DependencyContainer&) = delete;
    ~DependencyContainer() override = default;

    /// Binds a shared instance under T (a second binding of T logs a warning and wins).
    template <class T>
    void Bind(std::shared_ptr<T> instance)
    {
        Entry entry;
        entry.instance = std::move(instance);
        if constexpr (std::is_base_of_v<IDisposable, T>)
        {
            entry.dispose = [](const std::shared_ptr<void>& object)
            {
                if (object != nullptr)
                {
                    static_cast<T*>(object.get())->Dispose();
                }
            };
        }
        Store(std::type_index(typeid(T)), ShortTypeName<T>(), std::move(entry));
    }
    /// Binds an instance someone else owns (for instance a control of the agent tree).
    template <class T>
    void Bind(T* instance)
    {
        Bind<T>(std::shared_ptr<T>(instance, [](T*) {}));
    }
    /// Binds a value.
    template <class T>
        requires(!std::is_pointer_v<T>)
    void BindValue(T value)
    {
        Bind<T>(std::make_shared<T>(std::move(value)));
    }

    /// The instance bound under exactly T (null when a null instance was bound); throws
    /// `std::runtime_error` "Type of <T> not found in the container" when nothing is.
    template <class T>
    std::shared_ptr<T> Get() const
    {
        const Entry* entry = Find(std::type_index(typeid(T)));
        if (entry == nullptr)
        {
            throw std::runtime_error("Type of " + ShortTypeName<T>() + " not found in the container");
        }
        return std::static_pointer_cast<T>(entry->instance);
    }
    /// The same without failing: null when nothing is bound.
    template <class T>
    std::shared_ptr<T> TryGet() const
    {
        const Entry* entry = Find(std::type_index(typeid(T)));
        return entry != nullptr ? std::static_pointer_cast<T>(entry->instance) : nullptr;
    }
    template <class T>
    bool Contains() const
    {
        return Find(std::type_index(typeid(T))) != nullptr;
    }

    /// Disposes the instances bound under disposable types, in binding order, then removes every
    /// binding (also those made meanwhile). An instance bound under a type that is not disposable
    /// is left alone. While it runs the bindings can still be looked up; a `Dispose` asked for
    /// meanwhile does nothing. A disposal that throws stops neither the others nor the emptying;
    /// the first failure is rethrown at the end.
    void Dispose() override;
    std::size_t Count() const { return _dependencies.size(); }

private:
    struct Entry
    {
        std::type_index type = typeid(void);
        std::shared_ptr<void> instance;
        std::function<void(const std::shared_ptr<void>&)> dispose;
    };
    void Store(std::type_index type, const std::string& shortName, Entry entry);
    const Entry* Find(std::type_index type) const;

    std::vector<Entry> _dependencies;
    std::unordered_map<std::type_index, std::size_t> _index;
    bool _disposing = false;
};

}  // namespace ZORVPlatform::PAC
