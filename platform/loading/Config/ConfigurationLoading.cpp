#include "platform/loading/Config/ConfigurationLoading.h"

#include <cctype>
#include <stdexcept>

#include "engine/io/NumberFormat.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Configuration/RemoteConfiguration.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/ContentProviders.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::AssetProvider;
using VEXO::ModelSDK::VEXOLogger;

namespace
{

std::optional<std::string> TextOf(const std::shared_ptr<VEXO::ModelSDK::Entity>& entity)
{
    if (auto text = std::dynamic_pointer_cast<VEXO::ModelSDK::ITextAsset>(entity))
    {
        return text->GetText();
    }
    return std::nullopt;
}

}  // namespace

ConfigurationLoader::ConfigurationLoader(const ConfigurationLoaderOptions& options,
                                         std::shared_ptr<Vessk::IZorvVesskService> vesskService)
    : _configsFromResources(options.ConfigsFromResources)
{
    _endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(options.ServiceEnvironment);
    _provider = std::make_shared<AssetProvider>(options.ConfigLoadMethod, options.ResourcesLoadMethod,
                                                options.WebEnvironment, nullptr, _endpoints,
                                                options.UseBrickRevisioning, std::move(vesskService),
                                                options.SaveToDisk);
    _culture = options.Locale.value_or("en-us");
}

Engine::Task<std::shared_ptr<ConfigurationAccessor>> ConfigurationLoader::Load(Engine::CancellationToken ct)
{
    auto asset = _provider->ConfigurationAsset(
        _culture, "", CONFIG_PATH,
        _configsFromResources ? VEXO::ModelSDK::LoadMethod::RESOURCES : VEXO::ModelSDK::LoadMethod::NONE);
    auto loaded = co_await VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(asset, ct);
    ct.ThrowIfCancellationRequested();
    const auto text = TextOf(loaded);
    if (!text)
    {
        throw std::runtime_error("The configuration is not a JSON document");
    }
    co_return BuildAccessor(*text, _provider, _endpoints);
}

std::shared_ptr<ConfigurationAccessor> ConfigurationLoader::BuildAccessor(
    const std::string& json, std::shared_ptr<AssetProvider> provider, std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints)
{
    const auto container = VEXO::ModelSDK::ConfigurationContainer::Parse(json);
    if (!container.configuration)
    {
        throw std::runtime_error("The configuration document has no configuration");
    }
    const auto& configuration = *container.configuration;
    if (!configuration.zorvservices || !configuration.assets || !configuration.customvalues)
    {
        throw std::runtime_error("The configuration lacks zorvservices, assets or customvalues");
    }
    if (endpoints)
    {
        // File URLs only serve the embedded default (the sample content).
        VEXO::ModelSDK::ApplyServicesAndEndpoints(configuration, *endpoints, true);
    }
    auto accessor = std::make_shared<ConfigurationAccessor>();
    accessor->DefaultTheme = FranchiseData::Default();
    accessor->NPSCompletionCondition = configuration.customvalues->npscompletioncondition;
    accessor->EnableNPS = configuration.customvalues->enablenps;
    accessor->Provider = std::move(provider);
    accessor->Endpoints = std::move(endpoints);
    accessor->NpsUrl = configuration.npsUrl;
    accessor->AbTests = VEXO::ModelSDK::AbTestElements(configuration);
    return accessor;
}

ConfigurationAccessorCache::ConfigurationAccessorCache()
    : ConfigurationAccessorCache(
          [](const ConfigurationLoaderOptions& options, std::shared_ptr<Vessk::IZorvVesskService> service,
             Engine::CancellationToken ct) -> Engine::Task<std::shared_ptr<ConfigurationAccessor>>
          {
              ConfigurationLoader loader(options, std::move(service));
              co_return co_await loader.Load(ct);
          })
{
}

ConfigurationAccessorCache::ConfigurationAccessorCache(LoadFunction load) : _load(std::move(load)) {}

bool ConfigurationAccessorCache::IsSameAsCached(const ConfigurationLoaderOptions& options) const
{
    return _options && _options->SameRequest(options);
}

Engine::Task<std::shared_ptr<ConfigurationAccessor>> ConfigurationAccessorCache::Get(
    ConfigurationLoaderOptions options, std::shared_ptr<Vessk::IZorvVesskService> service,
    Engine::CancellationToken ct)
{
    if (IsSameAsCached(options) && service == _vesskService && _configurationAccessor)
    {
        co_return _configurationAccessor;
    }
    if (_configurationAccessor)
    {
        VEXOLogger::LogInfo(LoadersLogCategory, "Invalid cached Configuration. Reloading Configuration");
    }
    auto accessor = co_await _load(options, service, ct);
    // Recorded only now: after a failed load the next request loads again.
    _configurationAccessor = accessor;
    _options = std::move(options);
    _vesskService = std::move(service);
    co_return accessor;
}

bool ParseBooleanText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    {
        --end;
    }
    std::string word = text.substr(begin, end - begin);
    for (char& c : word)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word == "true";
}

int ParseIntegerText(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    {
        --end;
    }
    return Engine::Number::TryParseInt(std::string_view(text).substr(begin, end - begin)).value_or(0);
}

namespace
{

Engine::Task<GlobalDocuments> FetchThroughProviders(const ConfigurationAccessor& configuration,
                                                    bool enableConflictingElements, Engine::CancellationToken ct)
{
    namespace P = VEXO::ZORV::Providers;
    const auto service = configuration.Provider ? configuration.Provider->VesskService() : nullptr;
    const auto method = configuration.Provider ? configuration.Provider->ConfigMethod : VEXO::ModelSDK::LoadMethod::WEB;

    auto rotationsOptions = std::make_shared<P::StickerRotationsProviderOptions>();
    rotationsOptions->Endpoints = configuration.Endpoints;
    rotationsOptions->ZorvVesskService = service;
    auto rotations = P::StickerRotationsProvider(rotationsOptions).GetAsset(method);

    auto performanceOptions = std::make_shared<P::SkuPerformanceConfigProviderOptions>();
    performanceOptions->Endpoints = configuration.Endpoints;
    performanceOptions->ZorvVesskService = service;
    auto performance = P::SkuPerformanceConfigProviderHelper(performanceOptions).GetAsset(method);

    GlobalDocuments documents;
    auto loaded = co_await VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(rotations, ct);
    documents.StickerRotations = TextOf(loaded);
    try
    {
        auto perf = co_await VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(performance, ct);
        documents.SkuPerformanceConfig = TextOf(perf);
    }
    catch (const VEXO::ModelSDK::RequestOperatorException&)
    {
        // Optional: without it every product counts as having no requirement.
    }
    if (enableConflictingElements)
    {
        auto elementsOptions = std::make_shared<P::ConflictingElementsProviderOptions>();
        elementsOptions->Endpoints = configuration.Endpoints;
        elementsOptions->ZorvVesskService = service;
        auto elements = P::ConflictingElementsProvider(elementsOptions).GetAsset(method);
        try
        {
            auto e = co_await VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(elements, ct);
            documents.ConflictingElements = TextOf(e);
        }
        catch (const VEXO::ModelSDK::RequestOperatorException&)
        {
        }
    }
    co_return documents;
}

}  // namespace

GlobalDataAccessorCache::GlobalDataAccessorCache() : GlobalDataAccessorCache(&FetchThroughProviders) {}

GlobalDataAccessorCache::GlobalDataAccessorCache(FetchFunction fetch) : _fetch(std::move(fetch)) {}

bool GlobalDataAccessorCache::IsSameAsCached(const GlobalDataAccessorCacheOptions& options,
                                             const std::shared_ptr<ConfigurationAccessor>& configuration) const
{
    return _options && _options->SameRequest(options) && configuration == _configuration;
}

Engine::Task<std::shared_ptr<GlobalDataAccessor>> GlobalDataAccessorCache::Get(
    GlobalDataAccessorCacheOptions options, std::shared_ptr<ConfigurationAccessor> configuration,
    Engine::CancellationToken ct)
{
    if (IsSameAsCached(options, configuration) && _accessor)
    {
        co_return _accessor;
    }
    if (!configuration)
    {
        throw std::invalid_argument("Global data needs a configuration");
    }
    const auto documents = co_await _fetch(*configuration, options.EnableConflictingElements, ct);
    auto accessor = Build(*configuration, documents, options.EnableConflictingElements);
    _accessor = accessor;
    _options = std::move(options);
    _configuration = std::move(configuration);
    co_return accessor;
}

std::shared_ptr<GlobalDataAccessor> GlobalDataAccessorCache::Build(const ConfigurationAccessor& configuration,
                                                                   const GlobalDocuments& documents,
                                                                   bool enableConflictingElements)
{
    if (!documents.StickerRotations)
    {
        throw std::runtime_error("The sticker rotations are missing");
    }
    auto accessor = std::make_shared<GlobalDataAccessor>();
    accessor->ZorvAssetProvider = configuration.Provider;
    accessor->StickerRotations = ParseStickerRotations(documents.StickerRotations);
    accessor->SkuPerformanceConfig = ParseSkuPerformanceConfig(documents.SkuPerformanceConfig);
    if (enableConflictingElements)
    {
        accessor->AdditionalBrickData = ParseElementsData(documents.ConflictingElements);
    }
    if (ParseBooleanText(configuration.EnableNPS))
    {
        accessor->NpsConfiguration = NpsConfiguration{true, ParseIntegerText(configuration.NPSCompletionCondition)};
    }
    return accessor;
}

}  // namespace ZORVPlatform
