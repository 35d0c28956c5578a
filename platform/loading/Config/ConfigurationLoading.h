#pragma once

// Remote configuration and global data: the loaders and the process-wide caches that hand out the
// last loaded accessor while a launch asks for the same options.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/io/Json.h"
#include "engine/scene/Object.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/ZorvEndpoints.h"
#include "platform/loading/Config/ConfigurationServices.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/Providers/ZorvAssetProvider.h"

namespace Engine
{
class Texture2D;
}

namespace VEXO::ModelSDK::Assets
{
class MaterialLibraryAsset;
}

namespace ZORVPlatform
{

inline constexpr const char* LoadersLogCategory = "ZORVPlatform.Loaders";
// The base the documents of the bundled content name their addresses under.
inline constexpr const char* PlaceholderContentBase = "file:///samples/content";

struct ConfigurationAccessor
{
    // The theme the franchise manager starts with.
    FranchiseData DefaultTheme;
    std::string NPSCompletionCondition;
    std::string EnableNPS;
    // The provider built by the loader, its endpoint table filled from the configuration.
    std::shared_ptr<Providers::ZorvAssetProvider> Provider;
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> Endpoints;
    std::string NpsUrl;
    // The language of the loaded configuration's content ("en-us"), as the document names it.
    std::string ContentLanguage;
    // The configuration's abTests elements as they were read.
    std::vector<Engine::Json> AbTests;
    // The theme manager, holding the default theme (none without a configuration service maker).
    std::shared_ptr<IConfigurationFranchiseManager> FranchiseManager;
    // One A/B test record per element of AbTests (none without a configuration service maker).
    std::shared_ptr<IConfigurationAbTests> AbTestFrameworkConfig;

    // Disposes the franchise manager when there is one; the accessor stays usable otherwise (the
    // cache hands it to the next launch with equal options).
    void Dispose();
};

class ConfigurationLoader
{
public:
    static constexpr const char* CONFIG_PATH = "ZORV/ZORV_BundledConfig";

    ConfigurationLoader(const ConfigurationLoaderOptions& options,
                        std::shared_ptr<Vessk::IZorvVesskService> vesskService);

    Engine::Task<std::shared_ptr<ConfigurationAccessor>> Load(Engine::CancellationToken ct = {});

    // Fills the endpoint table from a configuration document and builds the accessor. Throws
    // Engine::JsonException or std::runtime_error for a document without configuration,
    // zorvservices, assets or customvalues. Services for names that are not environments are logged
    // and skipped. Only https addresses are taken, unless the document is the embedded default:
    // `embeddedContentRoot` is then the address of the content tree it came from ("file://..."), file
    // URLs are taken too, and addresses under the documents' placeholder base
    // "file:///samples/content" are rebased onto that root.
    static std::shared_ptr<ConfigurationAccessor> BuildAccessor(
        const std::string& json, std::shared_ptr<Providers::ZorvAssetProvider> provider,
        std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints,
        const std::optional<std::string>& embeddedContentRoot = std::nullopt);

    // The content tree of a configuration read through a file URL (the embedded default): the
    // address before "/configs/zorv/zorvcomponent/"; none for any other address.
    static std::optional<std::string> EmbeddedContentRoot(const std::string& configurationUrl);

    const std::shared_ptr<Providers::ZorvAssetProvider>& Provider() const { return _provider; }

private:
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> _endpoints;
    std::shared_ptr<Providers::ZorvAssetProvider> _provider;
    std::string _culture = "en-us";
    bool _configsFromResources = false;
};

class ConfigurationAccessorCache
{
public:
    using LoadFunction = std::function<Engine::Task<std::shared_ptr<ConfigurationAccessor>>(
        const ConfigurationLoaderOptions&, std::shared_ptr<Vessk::IZorvVesskService>, Engine::CancellationToken)>;

    // The default loads through ConfigurationLoader.
    ConfigurationAccessorCache();
    explicit ConfigurationAccessorCache(LoadFunction load);

    bool IsSameAsCached(const ConfigurationLoaderOptions& options) const;

    // Whether the content services can be reached (probe with a 5 second limit). The default sends
    // a HEAD request to ConnectivityProbeUrl (empty: the configuration service's address,
    // Storage::BaseEndpoints::LiveConfigurationHost); any answer, also an error status, is online.
    // Asked on a miss for the protected and QA environments (tokens are fetched only online) and by
    // the global data (the material library).
    using ConnectivityProbe = std::function<Engine::Task<bool>(Engine::CancellationToken)>;
    static inline std::string ConnectivityProbeUrl;
    static void SetConnectivityProbe(ConnectivityProbe probe);
    static Engine::Task<bool> IsOnline(Engine::CancellationToken ct);

    // Loads the access tokens of an environment through the service (60 second limit). Without a
    // service, or when it has no keychain afterwards, an error is logged; keys are never logged.
    static Engine::Task<void> EnsureVesskKeys(VEXO::ModelSDK::ServiceBackend environment,
                                              std::shared_ptr<Vessk::IZorvVesskService> service,
                                              Engine::CancellationToken ct);

    // The cached accessor for equal options (the locale in any letter case) and the very same token
    // service; otherwise a new load. The options are recorded only when the load succeeded, so a
    // failed reload does not make the next request take the old accessor for the new options.
    Engine::Task<std::shared_ptr<ConfigurationAccessor>> Get(ConfigurationLoaderOptions options,
                                                             std::shared_ptr<Vessk::IZorvVesskService> service,
                                                             Engine::CancellationToken ct = {});

    const std::shared_ptr<ConfigurationAccessor>& Accessor() const { return _configurationAccessor; }

private:
    LoadFunction _load;
    std::shared_ptr<ConfigurationAccessor> _configurationAccessor;
    std::shared_ptr<Vessk::IZorvVesskService> _vesskService;
    std::optional<ConfigurationLoaderOptions> _options;
};

struct NpsConfiguration
{
    bool NpsEnabled = false;
    int NpsCompletionCondition = 0;
    std::shared_ptr<Engine::Texture2D> AvailableNpsCard;
    std::shared_ptr<Engine::Texture2D> TaknNpsCard;
};

struct GlobalDataAccessor
{
    // The provider of the configuration these data were loaded with.
    std::shared_ptr<Providers::ZorvAssetProvider> ZorvAssetProvider;
    std::optional<ZORVPlatform::NpsConfiguration> NpsConfiguration;
    ZORVPlatform::StickerRotations StickerRotations;
    std::vector<SkuPerformanceConfigModel> SkuPerformanceConfig;
    std::shared_ptr<ElementsData> AdditionalBrickData;
};

// The texts of the global documents the loader downloads (none for a document that was not
// requested or is optional and missing).
struct GlobalDocuments
{
    std::optional<std::string> StickerRotations;
    std::optional<std::string> SkuPerformanceConfig;
    std::optional<std::string> ConflictingElements;
    // Where the two optional documents were asked for (named when one cannot be read).
    std::string SkuPerformanceConfigUrl;
    std::string ConflictingElementsUrl;
    // The material library document; none when it was not requested (offline).
    std::optional<std::string> MaterialLibrary;
    // The survey cards, when the configuration enables the survey.
    std::shared_ptr<Engine::Texture2D> AvailableNpsCard;
    std::shared_ptr<Engine::Texture2D> TakenNpsCard;
};

// "true" or "false" in any case with white space around; anything else is false.
bool ParseBooleanText(const std::string& text);
// A decimal integer (white space around allowed); anything else is 0.
int ParseIntegerText(const std::string& text);

class GlobalDataAccessorCache
{
public:
    // Downloads the global documents named by the configuration (sticker rotations required,
    // performance configs and element data optional; element data only when asked for).
    using FetchFunction = std::function<Engine::Task<GlobalDocuments>(
        const ConfigurationAccessor&, bool enableConflictingElements, Engine::CancellationToken)>;

    // The same with the whole request (the language picks the survey cards).
    using LoadFunction = std::function<Engine::Task<GlobalDocuments>(
        const ConfigurationAccessor&, const GlobalDataAccessorCacheOptions&, Engine::CancellationToken)>;

    // The default downloads every global document through the configuration's provider as one batch.
    GlobalDataAccessorCache();
    explicit GlobalDataAccessorCache(FetchFunction fetch);
    explicit GlobalDataAccessorCache(LoadFunction load);

    // The survey card of the configuration for a language ("npscard_available_<language>" or
    // "npscard_taken_<language>", the language in any letter case, else the "default" one); none
    // when neither is configured.
    static std::optional<std::string> NpsCardUrl(const VEXO::ZORV::ZorvEndpoints& endpoints, bool free,
                                                 const std::string& language);

    // Equal options (locale and language in any case) and the same configuration accessor.
    bool IsSameAsCached(const GlobalDataAccessorCacheOptions& options,
                        const std::shared_ptr<ConfigurationAccessor>& configuration) const;

    Engine::Task<std::shared_ptr<GlobalDataAccessor>> Get(GlobalDataAccessorCacheOptions options,
                                                          std::shared_ptr<ConfigurationAccessor> configuration,
                                                          Engine::CancellationToken ct = {});

    const std::shared_ptr<GlobalDataAccessor>& Accessor() const { return _accessor; }

    // Parses the downloaded documents into an accessor. With the survey enabled both cards must be
    // there. A material library document is read into the process's material library (the built-in
    // one, loaded first when none is registered).
    static std::shared_ptr<GlobalDataAccessor> Build(const ConfigurationAccessor& configuration,
                                                     const GlobalDocuments& documents, bool enableConflictingElements);

private:
    LoadFunction _load;
    std::shared_ptr<GlobalDataAccessor> _accessor;
    std::shared_ptr<ConfigurationAccessor> _configuration;
    std::optional<GlobalDataAccessorCacheOptions> _options;
    // The special-materials document of the cached data and the library it was read into.
    std::optional<std::string> _specialMaterials;
    Engine::Ref<VEXO::ModelSDK::Assets::MaterialLibraryAsset> _specialMaterialsLibrary;
};

}  // namespace ZORVPlatform
