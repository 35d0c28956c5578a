#include "platform/agents-framework/PAC/DependencyContainer.h"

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
    // Taken out first: a disposed service may bind or look up again.
    std::vector<Entry> entries = std::move(_dependencies);
    _dependencies.clear();
    _index.clear();
    for (const Entry& entry : entries)
    {
        if (entry.dispose)
        {
            entry.dispose(entry.instance);
        }
    }
}

}  // namespace ZORVPlatform::PAC
