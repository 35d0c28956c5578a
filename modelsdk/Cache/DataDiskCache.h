#pragma once
// DataDiskCache: the one place where downloaded content stays on the device from one run to
// the next. A facade over DiskCache<std::string> in "<persistent data>/datacache": it owns
// the folder and its version file, picks the eviction policy and the size limit from
// CachePreferences, normalises keys, and turns failures of the keyed operations into
// warnings under "ModelSDK.DiskCache". One instance per process, created on first use.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Cache/DiskCache.h"
#include "modelsdk/Cache/IDataDiskCache.h"

namespace VEXO::ModelSDK
{
enum class DataDiskCachePolicy : std::int32_t
{
    NeverDeletePolicy = 0,
    LRUPolicy = 1,
};

enum class DataAccessMethod : std::int32_t
{
    DownloadOnly = 0,
    CacheOnly = 1,
    PreferCache = 2,
};

struct CachePreferences
{
    DataDiskCachePolicy CachePolicy = DataDiskCachePolicy::LRUPolicy;
    bool UseAssetBundleCache = false;
    std::uint32_t DataDiskCacheLimitMB = 256;
    std::uint32_t AssetBundleCacheLimitMB = 512;
    ModelSDK::DataAccessMethod DataAccessMethod = ModelSDK::DataAccessMethod::PreferCache;
    std::string CacheVersion;
    bool SaveToCache = false;
};

struct DataDiskCachePolicyFactory
{
    static std::shared_ptr<Plodd::DiskCache::ICachePolicy<std::string>> Create(DataDiskCachePolicy policy);
};

class DataDiskCache final : public IDataDiskCache
{
public:
    using EntryView = std::shared_ptr<Plodd::DiskCache::ICacheEntry<std::string>>;
    using DiskCacheType = Plodd::DiskCache::DiskCache<std::string>;

    static constexpr std::uint64_t BytesPerMB = 1048576;
    static constexpr const char* VersionFileName = "cache_version.txt";

    ~DataDiskCache() override;
    DataDiskCache(const DataDiskCache&) = delete;
    DataDiskCache& operator=(const DataDiskCache&) = delete;

    // The instance, created and initialised on first access (creation is guarded by a lock).
    static std::shared_ptr<DataDiskCache> Instance();
    // Disposes the instance if there is one and forgets it; its files stay.
    static void DestroyInstance();

    // The settings in force; installed by the experience before anything uses the cache.
    static ModelSDK::CachePreferences GetCachePreferences();
    static void SetCachePreferences(ModelSDK::CachePreferences preferences);

    // "<Application::persistentDataPath>/datacache".
    static std::filesystem::path DataCachePath();
    static std::filesystem::path BundleCachePath() { return DataCachePath() / "bundles"; }

    // Key normalisation: a key starting with "http" is kept; "file:///" is removed (a "/" is
    // put in front unless the rest starts with "/", "~" or "."); backslashes become "/".
    static std::string SanitizeCacheKey(std::string_view key);

    void Initialize();
    // Creates the "bundles" folder for the engine's bundle cache. This engine has no
    // asset-bundle cache service, so there is nothing more to set up.
    void Ensure();

    // Stores the bytes under the key (blocking until the write has finished). Empty bytes or
    // an empty key store nothing; data larger than the capacity is dropped without a message.
    void SaveRawData(const std::string& key, const std::vector<std::uint8_t>& bytes) override;
    void SaveTexture(const std::string& key, const std::vector<std::uint8_t>& bytes) { SaveRawData(key, bytes); }
    void SaveAudioClip(const std::string& key, const std::vector<std::uint8_t>& bytes) { SaveRawData(key, bytes); }
    std::optional<std::vector<std::uint8_t>> LoadRawBytes(const std::string& key) override;

    // A new texture decoded from the stored image (PNG or JPEG), or the shared error texture
    // when the key is not stored or its bytes are no image.
    std::shared_ptr<Engine::Texture2D> LoadTexture(const std::string& key);
    // Where the error texture "image_load_error" comes from (the asset cache's resources);
    // by default a 2 x 2 texture of that name made once.
    using TextureProvider = std::function<std::shared_ptr<Engine::Texture2D>()>;
    static void SetErrorTextureProvider(TextureProvider provider);

    bool Exists(const std::string& key) override;
    bool Exists(const std::vector<std::string>& keys);
    std::filesystem::path GetEntryFilePath(const std::string& key);

    void Delete(const std::string& key);
    void DeleteTexture(const std::string& key) { Delete(key); }
    void DeleteAll();
    void DeleteAllTextures() { DeleteAll(); }
    void ClearTextures(bool withFiles);

    // The capacity in bytes, followed at once by an eviction pass. 0 is refused with a
    // warning and changes nothing.
    void SetCacheSize(std::uint64_t size);
    DiskCacheType::EntryMap CacheEntries() const;
    // Writes the lookup files now.
    void Save();
    void Dispose();

    AccessMethod DataAccessMethod() const override;

    // The disk cache below (none after Dispose).
    DiskCacheType* Cache() const
    {
        std::lock_guard lock(_diskCacheMutex);
        return _diskCache.get();
    }

    Engine::Event<const std::string&> OnDataRemove;
    Engine::Event<const EntryView&> EntryAdded;
    Engine::Event<const EntryView&> EntryRemoved;
    Engine::Event<const EntryView&> EntryUpdated;

private:
    DataDiskCache() = default;
    // The disk cache for one call: a call that started before Dispose keeps it alive to its end.
    std::shared_ptr<DiskCacheType> Require() const;

    mutable std::mutex _diskCacheMutex;  // held only to copy or swap the pointer
    std::shared_ptr<DiskCacheType> _diskCache;
    std::atomic<bool> _bundleCachingInitialized{false};
};
}  // namespace VEXO::ModelSDK
