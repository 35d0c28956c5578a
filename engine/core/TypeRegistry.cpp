#include "engine/core/TypeRegistry.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace Engine
{

namespace
{
struct Registry
{
    std::mutex mutex;
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    std::map<std::string, TypeInfo*, std::less<>> byFullName;
    std::multimap<std::type_index, TypeInfo*> waitingForBase;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry();  // used during static initialisation
    return *registry;
}
}  // namespace

bool TypeInfo::IsOrDerivesFrom(const TypeInfo& other) const
{
    for (const TypeInfo* t = this; t; t = t->base)
    {
        if (t == &other)
        {
            return true;
        }
    }
    return false;
}

const TypeInfo* TypeInfo::FindGenericBase(std::string_view definition) const
{
    for (const TypeInfo* t = this; t; t = t->base)
    {
        if (!t->genericDefinition.empty() && t->genericDefinition == definition)
        {
            return t;
        }
    }
    return nullptr;
}

std::string TypeRegistry::ShortName(const std::string& fullName)
{
    // The generic argument list ("[...]") is not part of the short name.
    const std::string plain = fullName.substr(0, fullName.find('['));
    const auto dot = plain.find_last_of(".+");
    return dot == std::string::npos ? plain : plain.substr(dot + 1);
}

const TypeInfo& TypeRegistry::Add(TypeInfo info, std::type_index base)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.byType.find(info.type); it != r.byType.end())
    {
        return *it->second;
    }
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo* record = owned.get();
    r.types.push_back(std::move(owned));
    r.byType.emplace(record->type, record);
    r.byFullName.emplace(record->fullName, record);
    if (base != std::type_index(typeid(void)))
    {
        if (auto it = r.byType.find(base); it != r.byType.end())
        {
            record->base = it->second;
        }
        else
        {
            r.waitingForBase.emplace(base, record);
        }
    }
    auto [first, last] = r.waitingForBase.equal_range(record->type);
    for (auto it = first; it != last; ++it)
    {
        it->second->base = record;
    }
    r.waitingForBase.erase(first, last);
    return *record;
}

const TypeInfo* TypeRegistry::Find(std::type_index type)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByFullName(std::string_view fullName)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byFullName.find(fullName);
    return it == r.byFullName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindByName(std::string_view name)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (const auto& t : r.types)
    {
        if (t->name == name)
        {
            return t.get();
        }
    }
    return nullptr;
}

bool TypeRegistry::AddMethod(std::type_index type, const std::string& name,
                             std::function<void(void*, const std::string&)> method)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.byType.find(type);
    if (it == r.byType.end() || !method)
    {
        return false;
    }
    it->second->methods[name] = std::move(method);
    return true;
}

std::function<void(void*, const std::string&)> TypeRegistry::FindMethod(const TypeInfo& info, std::string_view name)
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = info.methods.find(name);
    return it == info.methods.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All()
{
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<const TypeInfo*> all;
    all.reserve(r.types.size());
    for (const auto& t : r.types)
    {
        all.push_back(t.get());
    }
    return all;
}

}  // namespace Engine
