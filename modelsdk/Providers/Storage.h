#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/Hash128.h"
#include "modelsdk/Assets/Asset.h"

namespace VEXO::ModelSDK
{

// Environment of the content services.
enum class ServiceBackend : std::int32_t
{
    NONE = 0,
    PRODUCTION = 1,
    PROTECTED = 2,
    QA = 3,
    DEV = 4,
};

const char* ToString(ServiceBackend backend);
// The backend of a name compared without regard to case; none for an unknown name.
std::optional<ServiceBackend> ParseServiceBackend(const std::string& name);

// The engine bundle cache's entry of a bundle download: its cache name and version.
struct CachedAssetBundle
{
    std::string name;
    Engine::Hash128 hash;
};

// Gives every bundle download its cache name and version hash.
class ICacheManifest
{
public:
    virtual ~ICacheManifest() = default;
    virtual CachedAssetBundle GetCacheEntry(const Asset& asset) = 0;
    // Merges the manifest document held by a JSON asset (its text).
    virtual void LoadSessionAdditive(const ITextAsset& asset) = 0;
    virtual void ClearManifestMap() = 0;
};

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Storage
{

// Bundle checksums per bundle id and revision, merged from the manifests of a
// product's building instructions.
class BundleManifest : public ICacheManifest
{
public:
    using HashMap = std::map<std::string, std::map<std::string, std::string>>;

    // The checksum stored for an entry without one; such an entry counts as
    // an unknown revision when a cache entry is looked up.
    static constexpr const char* NoChecksum = "nonce";

    BundleManifest() = default;

    CachedAssetBundle GetCacheEntry(const Asset& asset) override;
    void LoadSessionAdditive(const ITextAsset& asset) override;
    // Merges a manifest document; false when the text is not one.
    bool LoadSessionText(const std::string& json);
    void ClearManifestMap() override;

    const HashMap& BrickBundleHashes() const { return _brickBundleHashes; }
    const HashMap& CompoundDecoBundleHashes() const { return _compoundDecoBundleHashes; }
    const HashMap& StickerSheetBundleHashes() const { return _stickerSheetBundleHashes; }

    // The folder holding one folder per cached bundle name, each with one
    // entry (file or folder) per cached version named by its hash: the
    // engine's bundle cache folder, else the data disk cache's "bundles"
    // folder, unless set.
    static std::filesystem::path BundleCacheFolder();
    static void SetBundleCacheFolder(std::optional<std::filesystem::path> folder);
    // The bundle cache name of an asset: its class name without namespace, its id and its
    // revision ("latest" without one), joined by "_".
    static std::string CacheName(const Asset& asset);
    // The most recently written version cached under `name`; nothing when none is.
    static std::optional<Engine::Hash128> NewestCachedVersion(const std::string& name);

private:
    bool TryGetCacheEntryChecksum(const std::string& fullId, std::string& checksum) const;

    HashMap _brickBundleHashes;
    HashMap _compoundDecoBundleHashes;
    HashMap _stickerSheetBundleHashes;
};

// Base URLs of the content services per backend and the named endpoints of
// the remote configuration.
class BaseEndpoints
{
public:
    static constexpr const char* PreferencesXML = "BasePrefs";
    static constexpr const char* VersionTXT = "BaseVersion";

    // Hosts of the remote-configuration service (settings), each starting at
    // its default.
    static constexpr const char* DefaultLiveConfigurationHost = "https://config.zorv.example";
    static constexpr const char* DefaultQAConfigurationHost = "https://config-qa.zorv.example";
    static constexpr const char* DefaultDevConfigurationHost = "https://config-dev.zorv.example";
    static inline std::string LiveConfigurationHost = DefaultLiveConfigurationHost;
    static inline std::string QAConfigurationHost = DefaultQAConfigurationHost;
    static inline std::string DevConfigurationHost = DefaultDevConfigurationHost;
    static constexpr const char* ConfigurationPath = "/configs/zorv/zorvcomponent/";

    explicit BaseEndpoints(ServiceBackend serviceEnvironment) : _serviceEnvironment(serviceEnvironment) {}
    virtual ~BaseEndpoints() = default;

    ServiceBackend ServiceEnvironment() const { return _serviceEnvironment; }

    virtual std::string LiveConfigurationGOURL() const;
    virtual std::string QAConfigurationGOURL() const;
    virtual std::string DevConfigurationGOURL() const;
    virtual std::string DecorationEndpoint() const;
    virtual std::string GeometryEndpoint() const;
    virtual std::string StickerEndpoint() const;
    virtual std::string ManifestEndpoint() const;
    // The service of the backend in use (ends in "/api/v1"); empty when absent.
    virtual std::string Microservice() const;
    virtual std::string PostMicroservice() const;

    // The first registration of a backend wins; the base gets "/api/v1".
    void AddService(ServiceBackend backend, const std::string& url);
    void AddEndpoint(const std::string& name, const std::string& value);
    // The named endpoint; none when absent.
    std::optional<std::string> FindEndpoint(const std::string& name) const;

    const std::map<ServiceBackend, std::string>& services() const { return _services; }
    const std::map<std::string, std::string>& endpoints() const { return _endpoints; }

protected:
    static constexpr const char* _contentPostServiceNode = "zorv-content-post-service";

private:
    std::map<ServiceBackend, std::string> _services;
    std::map<std::string, std::string> _endpoints;
    ServiceBackend _serviceEnvironment;
};

}  // namespace VEXO::ModelSDK::Storage
