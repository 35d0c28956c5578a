/*
 * Keeps records in the player preferences and tracks them through a key index that is itself
 * stored there. Loads, saves and single deletes go through `ResolveKey`, which joins the current
 * environment to the identifier and registers the pair if it is new. Bulk deletes walk the index
 * instead, so they reach indexed records only. Live instances over one file share the index in
 * memory, whereas the current environment belongs to each instance.
 */
#include "platform/loading/DataStorage/PrefboxPersistence.h"

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "engine/io/PlayerPrefs.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace ZORVPlatform::DataStorage
{

struct PrefboxPersistence::SharedIndex
{
    std::vector<Key> keys;
};

namespace
{

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& DefaultEnvironmentValue()
{
    static std::string value = "Default";
    return value;
}

// One index per preferences file, shared by every instance that is alive.
std::shared_ptr<PrefboxPersistence::SharedIndex> IndexFor(const std::string& storeFile)
{
    static std::map<std::string, std::weak_ptr<PrefboxPersistence::SharedIndex>> registry;
    std::lock_guard lock(RegistryMutex());
    // The registry holds weak pointers, so an index dies with its last instance and leaves an
    // expired slot; `lock` then gives null and a fresh index takes the slot. Lookup and creation
    // share one lock, or two constructors at once could each make an index.
    auto& slot = registry[storeFile];
    auto index = slot.lock();
    if (!index)
    {
        index = std::make_shared<PrefboxPersistence::SharedIndex>();
        slot = index;
    }
    return index;
}

}  // namespace

std::size_t PrefboxPersistence::Key::GetHashCode() const
{
    // Multiplying one side makes the order of the parts count: part hashes 2 and 3 give 794 ^ 3 =
    // 793, while 3 and 2 give 1191 ^ 2 = 1189. Overflow wraps, as the type is unsigned.
    const std::size_t environmentHash = std::hash<std::string>{}(Environment);
    const std::size_t identifierHash = std::hash<std::string>{}(Identifier);
    return (environmentHash * 397) ^ identifierHash;
}

PrefboxPersistence::PrefboxPersistence()
    : _environment(DefaultEnvironmentValue()), _index(IndexFor(Engine::PlayerPrefs::FilePath().string()))
{
    auto stored = VEXO::ModelSDK::PrefboxSerializer::Load<std::vector<Key>>(KeysKey);
    std::vector<Key> keys = stored ? std::move(*stored) : std::vector<Key>{};
    bool removed = false;
    // Walks from the back so that an erase shifts only entries already checked. An empty list
    // fails the test at once.
    for (std::size_t i = keys.size(); i-- > 0;)
    {
        if (!Engine::PlayerPrefs::HasKey(keys[i].ToString()))
        {
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    _index->keys = std::move(keys);
    if (removed)
    {
        StoreIndex();
    }
}

void PrefboxPersistence::SetDefaultEnvironment(const std::string& defaultEnvironmentIdentifier)
{
    DefaultEnvironmentValue() = defaultEnvironmentIdentifier;
}

std::string PrefboxPersistence::DefaultEnvironment()
{
    return DefaultEnvironmentValue();
}

std::vector<std::string> PrefboxPersistence::GetKeys()
{
    std::vector<std::string> result;
    result.reserve(_index->keys.size());
    for (const auto& key : _index->keys)
    {
        result.push_back(key.ToString());
    }
    return result;
}

void PrefboxPersistence::SetEnvironment(const std::optional<std::string>& environmentIdentifier)
{
    if (!environmentIdentifier || environmentIdentifier->empty())
    {
        _environment = DefaultEnvironmentValue();
        return;
    }
    std::string value = *environmentIdentifier;
    // `Key::ToString` adds the separator, so trailing ones are cut: "Live__" becomes "Live" and
    // its records start with "Live_". A value of underscores alone ends up empty and does not fall
    // back to the default.
    while (!value.empty() && value.back() == '_')
    {
        value.pop_back();
    }
    _environment = value;
}

PrefboxPersistence::Key PrefboxPersistence::ResolveKey(const std::string& identifier)
{
    Key key{_environment, identifier};
    auto& keys = _index->keys;
    if (auto it = std::find(keys.begin(), keys.end(), key); it != keys.end())
    {
        return *it;
    }
    // An unknown key is registered and the index written at once, so even a load can write to the
    // preferences. If no record follows, a later constructor prunes the entry.
    keys.push_back(key);
    StoreIndex();
    return key;
}

void PrefboxPersistence::StoreIndex()
{
    VEXO::ModelSDK::PrefboxSerializer::Save(KeysKey, _index->keys);
}

void PrefboxPersistence::LoadWith(const std::string& key, const std::function<void(const std::string&)>& read)
{
    read(ResolveKey(key).ToString());
}

void PrefboxPersistence::SaveWith(const std::string& key,
                                  const std::function<void(const std::string&)>& write)
{
    write(ResolveKey(key).ToString());
}

void PrefboxPersistence::Delete(const std::string& key)
{
    // Resolving may first add the key; the erase below takes it out again. `resolved` is a copy,
    // so it still names the record once its index entry is gone.
    const Key resolved = ResolveKey(key);
    auto& keys = _index->keys;
    keys.erase(std::remove(keys.begin(), keys.end(), resolved), keys.end());
    StoreIndex();
    Engine::PlayerPrefs::DeleteKey(resolved.ToString());
}

void PrefboxPersistence::DeleteAll()
{
    for (const auto& key : _index->keys)
    {
        Engine::PlayerPrefs::DeleteKey(key.ToString());
    }
    _index->keys.clear();
    StoreIndex();
}

void PrefboxPersistence::DeleteEnvironment(const std::string& environmentIdentifier)
{
    auto& keys = _index->keys;
    for (std::size_t i = keys.size(); i-- > 0;)
    {
        if (keys[i].Environment == environmentIdentifier)
        {
            Engine::PlayerPrefs::DeleteKey(keys[i].ToString());
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    StoreIndex();
}

void PrefboxPersistence::DeleteAllEnvironments()
{
    DeleteAllEnvironmentsExcept("");
}

void PrefboxPersistence::DeleteAllEnvironmentsExcept(const std::string& except)
{
    // Names are copied out first because `DeleteEnvironment` erases from the vector walked here.
    // Each name is listed once: entries in A, B, A with B excepted give just A.
    std::vector<std::string> environments;
    for (const auto& key : _index->keys)
    {
        if (key.Environment != except &&
            std::find(environments.begin(), environments.end(), key.Environment) == environments.end())
        {
            environments.push_back(key.Environment);
        }
    }
    for (const auto& environment : environments)
    {
        DeleteEnvironment(environment);
    }
}

void PrefboxPersistence::DeleteAllWith(const std::string& identifier)
{
    // The stored index is left as it is: entries of deleted records disappear from it when the next
    // store is constructed or another operation writes the index.
    auto& keys = _index->keys;
    // Matches by prefix within the current environment only: "level" takes both "level1" and
    // "levels".
    for (std::size_t i = keys.size(); i-- > 0;)
    {
        if (keys[i].Environment == _environment && keys[i].Identifier.starts_with(identifier))
        {
            Engine::PlayerPrefs::DeleteKey(keys[i].ToString());
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

}  // namespace ZORVPlatform::DataStorage
