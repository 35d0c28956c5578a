/*
 * Looks up type names in the engine's type registry, with a fixed placeholder for unregistered
 * types, and builds the bracketed names under which generic instantiations are registered.
 */
#include "platform/agents-framework/PAC/TypeNames.h"

#include <string>

namespace ZORVPlatform::PAC
{

std::string FullTypeName(std::type_index type)
{
    const Engine::TypeInfo* info = Engine::TypeRegistry::Find(type);
    return info != nullptr ? info->fullName : std::string(UnregisteredTypeName);
}

std::string ShortTypeName(std::type_index type)
{
    const Engine::TypeInfo* info = Engine::TypeRegistry::Find(type);
    return info != nullptr ? info->name : std::string(UnregisteredTypeName);
}

std::string GenericTypeName(const std::string& definition, const std::vector<std::string>& argumentFullNames)
{
    std::string name = definition + "[";
    for (size_t i = 0; i < argumentFullNames.size(); ++i)
    {
        // The comma goes before each argument but the first: "Pair" with X and Y gives
        // "Pair[X,Y]"; no arguments give "Pair[]".
        if (i > 0)
        {
            name += ",";
        }
        name += argumentFullNames[i];
    }
    name += "]";
    return name;
}

}  // namespace ZORVPlatform::PAC
