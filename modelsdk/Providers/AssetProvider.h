/*
 * Declares the providers that locate configuration, manifest and model files, the option records
 * they read, and the factory that ties them together. The factory holds the load methods,
 * endpoints, cache manifest and service for one environment and copies what is needed into an
 * options record per request. GetProvider then builds the provider from that record, and the
 * provider's GetAsset returns the asset. Providers share ownership of their record, and the
 * records share the factory's endpoints and service, so these stay alive as long as a provider
 * needs them.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Providers/ProviderSupport.h"
#include "modelsdk/Providers/Storage.h"

namespace VEXO::ModelSDK
{

// Environment of the configuration service.
enum class WebBackend : std::int32_t
{
    // Stands for no configuration service: ConfigurationBase returns an empty string for it.
    NONE = 0,
    DEV = 1,
    WEBQA = 2,
    LIVE = 3,
};

const char* ToString(WebBackend backend);

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Providers
{

// Which fields count depends on the load. The web load uses ConfigJson, Culture and EndPoints; the
// file, resource and streaming loads use ConfigPath. BackendEnvironment serves both, as the choice
// of endpoint or as the suffix of the file name.
struct ConfigurationProviderOptions : BaseProviderOptions
{
    std::string Culture;
    // When not empty, the web load returns this text as the asset and makes no request; the other
    // loads ignore it.
    std::string ConfigJson;
    // A path without environment suffix or extension; both are appended by the provider.
    std::string ConfigPath;
    LoadMethod OverrideMethod = LoadMethod::NONE;
    WebBackend BackendEnvironment = WebBackend::NONE;
    // May be null, in which case the web load has an empty base.
    std::shared_ptr<Storage::BaseEndpoints> EndPoints;
};

// The three strings are sent as query parameters of the manifest request; without endpoints the
// address is empty.
struct BundleManifestProviderOptions : BaseProviderOptions
{
    std::string Sku;
    std::string InstructionId;
    std::string Revision;
    std::shared_ptr<Storage::BaseEndpoints> BaseEndpoints;
};

struct KordlAssetProviderOptions : BaseProviderOptions
{
    // Read according to the load method: a file path, a resource name, a web address, or a path
    // relative to the streaming assets folder.
    std::string Url;
};

// Filled by AssetProvider::BundleAsset and read by whichever provider type is passed to it.
struct BundleAssetProviderOptions : BaseProviderOptions
{
    std::pair<std::string, std::string> Description;  // id, revision
    std::shared_ptr<ICacheManifest> Manifest;
    std::shared_ptr<Storage::BaseEndpoints> Endpoints;
    bool UseRevisions = false;
};

// The remote configuration. The web load accepts only https (and file URLs
// for the embedded default); any other base gives an asset that fails.
class ConfigurationProvider : public Assets::JsonLoader
{
public:
    // The record must not be null: GetAsset and the load methods dereference it without a check.
    explicit ConfigurationProvider(std::shared_ptr<ConfigurationProviderOptions> options)
        : _configurationProviderOptions(std::move(options))
    {
    }

    std::shared_ptr<Asset> GetAsset(LoadMethod loadMethod) override;
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

    // The configuration base of a web environment; empty for NONE.
    static std::string ConfigurationBase(WebBackend environment, const Storage::BaseEndpoints* endpoints);

private:
    std::string FileStem() const;
    std::shared_ptr<ConfigurationProviderOptions> _configurationProviderOptions;
};

// Only the web load is adapted. Any other load method goes to the base loader without the manifest
// address or query parameters.
class BundleManifestProvider : public Assets::JsonLoader
{
public:
    explicit BundleManifestProvider(std::shared_ptr<BundleManifestProviderOptions> options)
        : _bundleManifestProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;

private:
    std::shared_ptr<BundleManifestProviderOptions> _bundleManifestProviderOptions;
};

// Model files (instruction XML).
class KordlAssetProvider : public Assets::XmlLoader
{
public:
    explicit KordlAssetProvider(std::shared_ptr<KordlAssetProviderOptions> options)
        : _kordlAssetProviderOptions(std::move(options))
    {
    }
    std::shared_ptr<Asset> LoadFileAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadResourceAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadWebAsset(AssetArgs args) override;
    std::shared_ptr<Asset> LoadStreamingFileAsset(AssetArgs args) override;

private:
    std::shared_ptr<KordlAssetProviderOptions> _kordlAssetProviderOptions;
};

}  // namespace VEXO::ModelSDK::Providers

namespace VEXO::ModelSDK
{

// The factory of content assets for one service environment.
class AssetProvider
{
public:
    AssetProvider(LoadMethod configMethod, LoadMethod resourcesMethod, WebBackend webEnvironment,
                  std::shared_ptr<ICacheManifest> manifest, std::shared_ptr<Storage::BaseEndpoints> endpoints,
                  bool useBrickRevisions, std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> vesskService,
                  bool saveToDisk);
    // Virtual because the class is derived from, so an object of a derived class can be deleted
    // through a pointer to this one.
    virtual ~AssetProvider() = default;

    // BundleAsset does not consult this field; it goes by its own useRevisions argument.
    bool UseBrickRevisions = false;
    WebBackend WebEnvironment = WebBackend::NONE;
    std::shared_ptr<ICacheManifest> Manifest;
    // Used for bundle assets, while ConfigMethod below is used for the configuration and the
    // bundle manifest.
    LoadMethod ResourcesMethod = LoadMethod::NONE;
    LoadMethod ConfigMethod = LoadMethod::NONE;
    std::shared_ptr<Storage::BaseEndpoints> Endpoints;
    // Applied to configuration and manifest assets after they are obtained; BundleAsset does not
    // pass it on.
    bool SaveToDisk = false;

    ServiceBackend BackendEnvironment() const
    {
        // Endpoints may be null, and the environment is then reported as NONE.
        return Endpoints ? Endpoints->ServiceEnvironment() : ServiceBackend::NONE;
    }
    const std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService>& VesskService() const { return _vesskService; }

    std::shared_ptr<Asset> ConfigurationAsset(const std::string& culture, const std::string& configurationJson,
                                              const std::string& configPath, LoadMethod overrideMethod);
    std::shared_ptr<Asset> BundleManifestAsset(const std::string& sku, const std::string& instructionId,
                                               const std::string& revision);

    // A bundle asset through the bundle asset provider TProvider (built from
    // BundleAssetProviderOptions), asked with ResourcesMethod.
    template <class TProvider>
    std::shared_ptr<Asset> BundleAsset(std::pair<std::string, std::string> description, bool useRevisions)
    {
        auto options = std::make_shared<Providers::BundleAssetProviderOptions>();
        options->Description = std::move(description);
        options->Endpoints = Endpoints;
        options->Manifest = Manifest;
        options->UseRevisions = useRevisions;
        options->ZorvVesskService = _vesskService;
        // Null when TProvider has no constructor for this record, so callers have to check the
        // result.
        auto provider = GetProvider<TProvider>(options);
        return provider ? provider->GetAsset(ResourcesMethod) : nullptr;
    }

    // A provider of type T built from its options record; none when T cannot
    // be built from it.
    template <class T, class TOptions>
    static std::shared_ptr<T> GetProvider(std::shared_ptr<TOptions> options)
    {
        // Decided at compile time, and the branch not taken is never instantiated. A mismatched
        // pair therefore still compiles and gives null at run time: ConfigurationProvider asked
        // for with a BundleAssetProviderOptions record returns nullptr.
        if constexpr (std::is_constructible_v<T, std::shared_ptr<TOptions>>)
            return std::make_shared<T>(std::move(options));
        else
            return nullptr;
    }

protected:
    // Protected so that derived factories can put it into their own option records, as KordlAsset
    // does.
    std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> _vesskService;
};

// Settings of the model generator.
struct ModelGeneratorConfiguration
{
    LoadMethod BootstrapLoadMethod = LoadMethod::WEB;
    LoadMethod ModelResourcesLoadMethod = LoadMethod::WEB;
    ServiceBackend ServiceEnvironment = ServiceBackend::PRODUCTION;
    bool UseRevisions = true;
    // Unset and empty are different states here, so test for presence before reading the path.
    std::optional<std::string> OfflineConfigPath;
    std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> VesskService;
};

// A factory that starts out with the LIVE configuration environment and with saving to disk off,
// and adds model files to the assets it can supply.
class ModelGeneratorAssetProvider : public AssetProvider
{
public:
    ModelGeneratorAssetProvider(LoadMethod configMethod, LoadMethod resourcesMethod,
                                std::shared_ptr<ICacheManifest> manifest,
                                std::shared_ptr<Storage::BaseEndpoints> endpoints, bool useBrickRevisions,
                                std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> vesskService)
        : AssetProvider(configMethod, resourcesMethod, WebBackend::LIVE, std::move(manifest), std::move(endpoints),
                        useBrickRevisions, std::move(vesskService), false)
    {
    }

    // A model file by the given load method.
    std::shared_ptr<Asset> KordlAsset(const std::string& url, LoadMethod loadMethod);
};

}  // namespace VEXO::ModelSDK
