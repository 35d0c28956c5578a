#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Task.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Material.h"
#include "instructions/Model/Values.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Assets
{

/// Insertion-ordered map of text keys (the caches list and clear their entries in the order
/// they were added).
template <class V>
class InsertionOrderedMap
{
public:
    V* Find(const std::string& key)
    {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_items[it->second].second;
    }
    bool Contains(const std::string& key) const { return _index.count(key) != 0; }
    V& GetOrAdd(const std::string& key)
    {
        auto it = _index.find(key);
        if (it != _index.end())
            return _items[it->second].second;
        _index[key] = _items.size();
        _items.emplace_back(key, V{});
        return _items.back().second;
    }
    bool TryAdd(const std::string& key, V value)
    {
        if (Contains(key))
            return false;
        _index[key] = _items.size();
        _items.emplace_back(key, std::move(value));
        return true;
    }
    void RemoveAll(const std::vector<std::string>& keys);
    void Clear()
    {
        _items.clear();
        _index.clear();
    }
    std::size_t size() const { return _items.size(); }
    auto begin() { return _items.begin(); }
    auto end() { return _items.end(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

private:
    std::vector<std::pair<std::string, V>> _items;
    // Keys hold ids and revisions from downloaded content: hashed with the process's seed.
    std::unordered_map<std::string, std::size_t, VEXO::QUIBLib::IdHash> _index;
};

template <class V>
void InsertionOrderedMap<V>::RemoveAll(const std::vector<std::string>& keys)
{
    for (const auto& key : keys)
        _index.erase(key);
    std::vector<std::pair<std::string, V>> kept;
    for (auto& item : _items)
        if (_index.count(item.first))
            kept.push_back(std::move(item));
    _items = std::move(kept);
    _index.clear();
    for (std::size_t i = 0; i < _items.size(); ++i)
        _index[_items[i].first] = i;
}

/// One pair of (id, revision) naming a bundle asset.
using AssetDescription = std::pair<std::string, std::string>;

/// Process-wide caches: downloaded bundle assets by class and "id_revision" key, and engine
/// objects (materials, textures, templates, data assets) by type and resource path. The caches
/// hold references only; clearing forgets (and optionally releases) entries, it never destroys
/// engine objects of the resource cache.
class AssetCache
{
public:
    static constexpr const char* SHADERS_PATH = "Shaders/";
    static constexpr const char* FRANCHISE_BACKGROUNDS_PATH = "FranchiseBackgrounds/";
    static constexpr const char* COMMON_PARTS_PATH = "CommonParts/";
    static constexpr const char* NORMAL_MAPS_PATH = "NormalMaps/";

    /// Makes a new bundle asset of the asked class for a description (the provider's job).
    using BundleAssetFactory = std::function<std::shared_ptr<Asset>(const AssetDescription&, bool useRevisions)>;

    static void Initialize();

    /// One entry per description, in order: the cached asset under id + "_" (+ revision when
    /// `useRevisions`), or a new one from the factory, stored under that same key (unless it is
    /// marked invalid). A factory that makes no asset leaves a null entry at that place and logs a
    /// warning.
    template <class T>
    static std::vector<std::shared_ptr<Asset>> GetAddBundleAssets(bool useRevisions,
                                                                  const std::vector<AssetDescription>& descriptions,
                                                                  const BundleAssetFactory& factory);
    /// The same with an asset provider (`UseBrickRevisions`, `BundleAsset<TProvider>`), given the
    /// provider class that makes assets of class `T`.
    template <class T, class TBundleProvider, class TAssetProvider>
    static std::vector<std::shared_ptr<Asset>> GetAddBundleAssets(TAssetProvider& provider,
                                                                  const std::vector<AssetDescription>& descriptions)
    {
        return GetAddBundleAssets<T>(provider.UseBrickRevisions, descriptions,
                                     [&provider](const AssetDescription& d, bool useRevisions)
                                     { return provider.template BundleAsset<TBundleProvider>(d, useRevisions); });
    }

    template <class T>
    static bool AddBundleAsset(const std::shared_ptr<Asset>& asset);
    template <class T>
    static std::shared_ptr<T> GetBundleAsset(const std::string& id);

    template <class T>
    static std::shared_ptr<T> GetAddResource(const std::string& resourcePath);
    template <class T>
    static bool AddResource(const std::shared_ptr<T>& obj, const std::string& path);
    template <class T>
    static std::shared_ptr<T> GetResource(const std::string& resourcePath);

    /// Empties both caches at once; with unloadAllDraftResources the assets taken out are then
    /// released one after the other (a second release of one id in one frame waits two frames).
    /// The caches may be used meanwhile; the task ends with both caches empty.
    static Engine::Task<void> ClearCache(bool unloadAllDraftResources);
    static void PruneMaterialsCache();

    static void PrintResourceCache();
    static void PrintCache();

    /// Number of cached bundle assets over all classes, and of resources over all types.
    static std::size_t BundleAssetCount();
    static std::size_t ResourceCount();

    /// Key of an asset: its id, "_" and its revision.
    static std::string KeyOf(const Asset& asset) { return asset.Args.ID + "_" + asset.Args.Revision; }

private:
    struct ResourceTypeEntry
    {
        std::string typeName;
        InsertionOrderedMap<std::shared_ptr<Engine::Object>> objects;
    };
    using BundleClassMap = InsertionOrderedMap<InsertionOrderedMap<std::shared_ptr<Asset>>>;
    using ResourceMap = InsertionOrderedMap<ResourceTypeEntry>;

    static BundleClassMap& AssetBundleCache();
    static ResourceMap& ResourceCache();
    static bool AddBundleAssetTo(const std::string& className, const std::shared_ptr<Asset>& asset);
    static bool AddBundleAssetTo(const std::string& className, const std::string& key,
                                 const std::shared_ptr<Asset>& asset);
    static std::shared_ptr<Asset> FindBundleAsset(const std::string& className, const std::string& key);
    // Empties every per-class and per-type map (the class and type entries stay).
    static void ClearEntries();

    template <class T>
    static std::string ClassKey()
    {
        return typeid(T).name();
    }
    template <class T>
    static std::shared_ptr<T> LoadFromResources(const std::string& path);
};

/// How many scene objects use each shared material (keyed by the material's name).
class MaterialReferenceCounter
{
public:
    static int Increment(const std::string& assetKey);
    static bool Decrement(const std::string& assetKey);
    static int GetRefCount(const std::string& id);
    static bool ContainsKey(const std::string& key);
    static int GetUniqueMaterialCount();
    /// Debug dump; with a type name, only entries of that pair type ("KeyValuePair") are listed.
    static void Print(const std::string& typeName = "");
    static void Reset();

private:
    static std::map<std::string, int>& ReferenceDict();
};

template <class T>
std::vector<std::shared_ptr<Asset>> AssetCache::GetAddBundleAssets(bool useRevisions,
                                                                   const std::vector<AssetDescription>& descriptions,
                                                                   const BundleAssetFactory& factory)
{
    std::vector<std::shared_ptr<Asset>> result;
    result.reserve(descriptions.size());
    for (const auto& description : descriptions)
    {
        const std::string key = description.first + "_" + (useRevisions ? description.second : std::string());
        std::shared_ptr<Asset> asset = GetBundleAsset<T>(key);
        if (asset == nullptr)
        {
            asset = factory ? factory(description, useRevisions) : nullptr;
            if (asset == nullptr)
            {
                VEXOLogger::LogWarning(ModelSDKLogCategories::AssetCache,
                                       "No bundle asset could be made for ID '{0}' in revision '{1}'",
                                       description.first, description.second);
            }
            else if (!asset->MarkedInvalid)
            {
                // Stored under the key it is looked up with: an asset that keeps its revision
                // while lookups leave it out (a streaming load with revisions off) is found again.
                // One refused for its name is not kept: the next lookup asks the provider again.
                AddBundleAssetTo(ClassKey<T>(), key, asset);
            }
        }
        result.push_back(std::move(asset));
    }
    return result;
}

template <class T>
bool AssetCache::AddBundleAsset(const std::shared_ptr<Asset>& asset)
{
    return AddBundleAssetTo(ClassKey<T>(), asset);
}

template <class T>
std::shared_ptr<T> AssetCache::GetBundleAsset(const std::string& id)
{
    return std::dynamic_pointer_cast<T>(FindBundleAsset(ClassKey<T>(), id));
}

template <class T>
std::shared_ptr<T> AssetCache::LoadFromResources(const std::string& path)
{
    if constexpr (std::is_base_of_v<Engine::DataAsset, T>)
    {
        return Engine::Resources::LoadDataAsset<T>(path);
    }
    else if constexpr (std::is_same_v<T, Engine::TextAsset>)
    {
        return Engine::Resources::LoadText(path);
    }
    else if constexpr (std::is_same_v<T, Engine::GameObject>)
    {
        // Templates stay owned by the resources; the cache only refers to them.
        Engine::GameObject* root = Engine::Resources::LoadTemplate(path);
        return root == nullptr ? nullptr : std::shared_ptr<T>(root, [](T*) {});
    }
    else if constexpr (std::is_base_of_v<Engine::Object, T>)
    {
        // Materials, textures and other kinds with a registered file loader.
        return Engine::Resources::LoadObject<T>(path);
    }
    else
    {
        (void)path;
        return nullptr;
    }
}

template <class T>
std::shared_ptr<T> AssetCache::GetAddResource(const std::string& resourcePath)
{
    if (auto* found = ResourceCache().GetOrAdd(ClassKey<T>()).objects.Find(resourcePath))
    {
        return std::dynamic_pointer_cast<T>(*found);
    }
    std::shared_ptr<T> loaded = LoadFromResources<T>(resourcePath);
    if (loaded != nullptr)
    {
        // Looked up again: the load may have used the cache (a template whose builder takes
        // objects of other types from it), and an entry added meanwhile moves the others.
        auto& entry = ResourceCache().GetOrAdd(ClassKey<T>());
        entry.typeName = loaded->GetTypeName();
        entry.objects.TryAdd(resourcePath, loaded);
    }
    return loaded;
}

template <class T>
bool AssetCache::AddResource(const std::shared_ptr<T>& obj, const std::string& path)
{
    auto& entry = ResourceCache().GetOrAdd(ClassKey<T>());
    if (obj != nullptr && entry.typeName.empty())
    {
        entry.typeName = obj->GetTypeName();
    }
    return entry.objects.TryAdd(path, obj);
}

template <class T>
std::shared_ptr<T> AssetCache::GetResource(const std::string& resourcePath)
{
    auto* entry = ResourceCache().Find(ClassKey<T>());
    if (entry == nullptr)
    {
        return nullptr;
    }
    auto* found = entry->objects.Find(resourcePath);
    return found == nullptr ? nullptr : std::dynamic_pointer_cast<T>(*found);
}

}  // namespace VEXO::ModelSDK::Assets
