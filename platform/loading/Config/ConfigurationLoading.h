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
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/ZorvEndpoints.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace ZORVPlatform
{

inline constexpr const char* LoadersLogCategory = "ZORVPlatform.Loaders";

struct ConfigurationAccessor
{
    // The theme the franchise manager starts with.
    FranchiseData DefaultTheme;
    std::string NPSCompletionCondition;
    std::string EnableNPS;
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> Provider;
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> Endpoints;
    std::string NpsUrl;
    // One A/B test record per element of the configuration's abTests.
    std::vector<Engine::Json> AbTests;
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
    // and skipped.
    static std::shared_ptr<ConfigurationAccessor> BuildAccessor(const std::string& json,
                                                                std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider,
                                                                std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints);

    const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& Provider() const { return _provider; }

private:
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> _endpoints;
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> _provider;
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
};

struct GlobalDataAccessor
{
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> ZorvAssetProvider;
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

    GlobalDataAccessorCache();
    explicit GlobalDataAccessorCache(FetchFunction fetch);

    // Equal options (locale and language in any case) and the same configuration accessor.
    bool IsSameAsCached(const GlobalDataAccessorCacheOptions& options,
                        const std::shared_ptr<ConfigurationAccessor>& configuration) const;

    Engine::Task<std::shared_ptr<GlobalDataAccessor>> Get(GlobalDataAccessorCacheOptions options,
                                                          std::shared_ptr<ConfigurationAccessor> configuration,
                                                          Engine::CancellationToken ct = {});

    const std::shared_ptr<GlobalDataAccessor>& Accessor() const { return _accessor; }

    // Parses the downloaded documents into an accessor.
    static std::shared_ptr<GlobalDataAccessor> Build(const ConfigurationAccessor& configuration,
                                                     const GlobalDocuments& documents, bool enableConflictingElements);

private:
    FetchFunction _fetch;
    std::shared_ptr<GlobalDataAccessor> _accessor;
    std::shared_ptr<ConfigurationAccessor> _configuration;
    std::optional<GlobalDataAccessorCacheOptions> _options;
};

}  // namespace ZORVPlatform
