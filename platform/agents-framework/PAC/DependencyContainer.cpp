#include "platform/agents-framework/PAC/DependencyContainer.h"

#include <exception>

#include "engine/core/ScopeExit.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform::PAC
{

void DependencyContainer::Store(std::type_index type, const std::string& shortName, Entry entry)
{
    entry.type = type;
    auto it = _index.find(type);
    if (it != _index.end())
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning(
            "ZORVPlatform.Generic", "Type of " + shortName + " already exists in the container and will be overwritten");
        _dependencies[it->second] = std::move(entry);
        return;
    }
    _index.emplace(type, _dependencies.size());
    _dependencies.push_back(std::move(entry));
}

const DependencyContainer::Entry* DependencyContainer::Find(std::type_index type) const
{
    auto it = _index.find(type);
    return it == _index.end() ? nullptr : &_dependencies[it->second];
}

void DependencyContainer::Dispose()
{
    if (_disposing)
    {
        // Asked again from a disposal under way: that walk goes on and empties the container.
        return;
    }
    _disposing = true;
    const Engine::ScopeExit done([this] { _disposing = false; });
    // The bindings stay while they are disposed, so a disposal still finds the services it looks
    // up (itself included); the walk goes over a copy, as a disposal may also bind.
    // A disposal that fails stops neither the later ones nor the emptying: the first failure is
    // passed on once everything went.
    const std::vector<Entry> entries = _dependencies;
    std::exception_ptr failure;
    for (const Entry& entry : entries)
    {
        if (!entry.dispose)
        {
            continue;
        }
        try
        {
            entry.dispose(entry.instance);
        }
        catch (...)
        {
            if (failure == nullptr)
            {
                failure = std::current_exception();
            }
        }
    }
    _dependencies.clear();
    _index.clear();
    if (failure != nullptr)
    {
        std::rethrow_exception(failure);
    }
}

}  // namespace ZORVPlatform::PAC
