/*
 * Holds the process-wide bundle asset cache, the resource cache and the material reference counts
 * in function-local statics that the methods reach through accessors. Bundle assets are found in
 * two steps, first by class and then by key; resources are grouped by type and then by path in the
 * same way. The two halves meet when materials are pruned, because the counts decide which cached
 * materials are dropped. Nothing here takes a lock, so use from several threads needs
 * synchronisation by the callers.
 */
#include "modelsdk/Bundles/AssetCache.h"

#include "engine/core/Time.h"
#include "modelsdk/Assets/EntityStatus.h"

namespace VEXO::ModelSDK::Assets
{

AssetCache::BundleClassMap& AssetCache::AssetBundleCache()
{
    static BundleClassMap cache;
    return cache;
}

AssetCache::ResourceMap& AssetCache::ResourceCache()
{
    static ResourceMap cache;
    return cache;
}

// Drops the class and type entries themselves, including the recorded type names, whereas
// ClearEntries only empties the maps inside them.
void AssetCache::Initialize()
{
    AssetBundleCache().Clear();
    ResourceCache().Clear();
}

bool AssetCache::AddBundleAssetTo(const std::string& className, const std::shared_ptr<Asset>& asset)
{
    // The null test must come first, since KeyOf dereferences the asset. ID "12" with revision "3"
    // gives the key "12_3".
    return asset != nullptr && AddBundleAssetTo(className, KeyOf(*asset), asset);
}

bool AssetCache::AddBundleAssetTo(const std::string& className, const std::string& key,
                                  const std::shared_ptr<Asset>& asset)
{
    if (asset == nullptr)
    {
        return false;
    }
    // Creates the class's map on first use. The reference points into a vector, so it must not be
    // kept across the adding of another class.
    auto& perClass = AssetBundleCache().GetOrAdd(className);
    // The first asset under a key wins: a duplicate leaves the stored one in place and the caller
    // gets false.
    if (!perClass.TryAdd(key, asset))
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::AssetCache, "Trying to add duplicate assets to cache");
        return false;
    }
    return true;
}

std::shared_ptr<Asset> AssetCache::FindBundleAsset(const std::string& className, const std::string& key)
{
    // Find rather than GetOrAdd, so a failed lookup leaves no empty class entry behind.
    auto* perClass = AssetBundleCache().Find(className);
    if (perClass == nullptr)
    {
        return nullptr;
    }
    auto* found = perClass->Find(key);
    return found == nullptr ? nullptr : *found;
}

// Without the flag the cache only lets go of its references and UnloadResources is not called on
// any asset.
Engine::Task<void> AssetCache::ClearCache(bool unloadAllDraftResources)
{
    // The assets are taken out of the caches before the first wait: the caches may be used while
    // this task waits (a new load fills them), so nothing of theirs is held across a wait.
    std::vector<std::shared_ptr<Asset>> assets;
    if (unloadAllDraftResources)
    {
        for (auto& [className, perClass] : AssetBundleCache())
        {
            for (auto& [key, asset] : perClass)
            {
                // Copying the pointer keeps the asset alive after its cache entry is gone. Null
                // never gets in, because AddBundleAssetTo refuses it, so the release loop can
                // dereference without a test.
                assets.push_back(asset);
            }
        }
    }
    ClearEntries();
    std::map<std::string, int> seenRevisions;
    for (const auto& asset : assets)
    {
        const int frame = Engine::Time::frameCount();
        // Looked up by ID without the revision, so "7_1" and "7_2" count as the same asset. If the
        // first is released in frame 10 and the second is reached in frame 10 too, the second
        // waits two frames.
        auto seen = seenRevisions.find(asset->Args.ID);
        if (seen != seenRevisions.end())
        {
            if (seen->second == frame)
            {
                co_await Engine::YieldFrames(2);
            }
        }
        else
        {
            seenRevisions[asset->Args.ID] = frame;
        }
        asset->UnloadResources();
    }
    // What was added while the task waited is forgotten too: the caches are empty when it ends.
    ClearEntries();
}

// Keeping the outer entries also keeps each resource type's name for later listings.
void AssetCache::ClearEntries()
{
    for (auto& [className, perClass] : AssetBundleCache())
    {
        perClass.Clear();
    }
    for (auto& [typeKey, entry] : ResourceCache())
    {
        entry.objects.Clear();
    }
}

void AssetCache::PruneMaterialsCache()
{
    auto* materials = ResourceCache().Find(ClassKey<Engine::Material>());
    if (materials == nullptr)
    {
        return;
    }
    std::vector<std::string> unused;
    for (const auto& [path, object] : materials->objects)
    {
        // Only an exact zero qualifies. A material that was never counted yields -1 and stays, as
        // does one with a count of 2.
        if (MaterialReferenceCounter::GetRefCount(path) == 0)
        {
            unused.push_back(path);
        }
    }
    // Removal waits until the loop is over, because RemoveAll rebuilds the vector being walked.
    materials->objects.RemoveAll(unused);
}

void AssetCache::PrintResourceCache()
{
    const char* category = ModelSDKLogCategories::AssetCache;
    VEXOLogger::LogDebug(category, ">> START Printing Asset Resource");
    for (const auto& [typeKey, entry] : ResourceCache())
    {
        for (const auto& [path, object] : entry.objects)
        {
            VEXOLogger::LogDebug(category, "ASSET ENTRY TYPE -> " + entry.typeName + "   NAME -> " + path);
        }
    }
    VEXOLogger::LogDebug(category, "<< END Printing Asset Resource");
}

void AssetCache::PrintCache()
{
    const char* category = ModelSDKLogCategories::AssetCache;
    VEXOLogger::LogDebug(category, ">> START Printing 'BundleAsset' Cache");
    for (const auto& [className, perClass] : AssetBundleCache())
    {
        for (const auto& [key, asset] : perClass)
        {
            if (asset == nullptr || !asset->IsBundleAsset())
            {
                continue;
            }
            std::string typeName = asset->TypeName();
            // Shortens a dotted name to its last part, so "A.B.C" becomes "C"; a name without a
            // dot is printed whole.
            if (auto dot = typeName.find_last_of('.'); dot != std::string::npos)
            {
                typeName = typeName.substr(dot + 1);
            }
            VEXOLogger::LogDebug(category, "BundleAsset Entry with: TYPE -> " + typeName + "   NAME -> " + key +
                                               "   Status-> " + ToString(asset->EntityStatus));
        }
    }
    VEXOLogger::LogDebug(category, "<< END Printing 'BundleAsset' Cache");
}

std::size_t AssetCache::BundleAssetCount()
{
    std::size_t n = 0;
    for (const auto& [className, perClass] : AssetBundleCache())
    {
        // A class emptied by ClearEntries still has an entry here but adds zero.
        n += perClass.size();
    }
    return n;
}

std::size_t AssetCache::ResourceCount()
{
    std::size_t n = 0;
    for (const auto& [typeKey, entry] : ResourceCache())
    {
        // Counts entries, not live objects: AddResource accepts a null object, and that is
        // included.
        n += entry.objects.size();
    }
    return n;
}

std::map<std::string, int>& MaterialReferenceCounter::ReferenceDict()
{
    static std::map<std::string, int> referenceDict;
    return referenceDict;
}

int MaterialReferenceCounter::Increment(const std::string& assetKey)
{
    // A missing key starts at zero, so the first call returns 1.
    return ++ReferenceDict()[assetKey];
}

// Returns true only if the count really dropped. An unknown key fails silently, while a count
// already at zero fails with a warning and stays there.
bool MaterialReferenceCounter::Decrement(const std::string& assetKey)
{
    auto it = ReferenceDict().find(assetKey);
    if (it == ReferenceDict().end())
    {
        return false;
    }
    if (it->second <= 0)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::MaterialReferenceCounter,
                               "Material '" + assetKey + "' reference counter should not go below 0");
        return false;
    }
    // The entry remains when it reaches zero; PruneMaterialsCache depends on that to tell a
    // material no longer used from one never counted.
    --it->second;
    return true;
}

int MaterialReferenceCounter::GetRefCount(const std::string& id)
{
    auto it = ReferenceDict().find(id);
    // -1 means never counted, which callers must keep apart from 0.
    return it == ReferenceDict().end() ? -1 : it->second;
}

bool MaterialReferenceCounter::ContainsKey(const std::string& key)
{
    return ReferenceDict().count(key) != 0;
}

int MaterialReferenceCounter::GetUniqueMaterialCount()
{
    // Includes materials whose count has fallen back to zero.
    return static_cast<int>(ReferenceDict().size());
}

void MaterialReferenceCounter::Print(const std::string& typeName)
{
    const char* category = ModelSDKLogCategories::MaterialReferenceCounter;
    VEXOLogger::LogDebug(category, ">> START Printing Material Reference counter");
    for (const auto& [key, count] : ReferenceDict())
    {
        // The test looks at the argument alone, so either all entries are listed or none; the
        // start and end lines are logged in both cases.
        if (typeName.empty() || typeName == "KeyValuePair")
        {
            VEXOLogger::LogDebug(category,
                                 "Material Entry. NAME -> " + key + "   VALUE -> " + std::to_string(count));
        }
    }
    VEXOLogger::LogDebug(category, "<< END Printing Material Reference counter");
}

void MaterialReferenceCounter::Reset()
{
    // Afterwards each lookup gives -1, so pruning removes no material until it has been counted up
    // and down again.
    ReferenceDict().clear();
}

}  // namespace VEXO::ModelSDK::Assets
