#include "platform/loading/Config/ConfigurationLoading.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/io/NumberFormat.h"
#include "engine/io/Path.h"
#include "engine/io/TextCulture.h"
#include "engine/scene/Resources.h"
#include "engine/web/Uri.h"
#include "engine/web/WebRequest.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Assets/TextureAsset.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Configuration/RemoteConfiguration.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Materials/MaterialLibraryAsset.h"
#include "modelsdk/Providers/ContentProviders.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"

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

// Whether a locale can name a configuration document: one plain file name ("en-us.json") made of
// letters, digits, '-', '_' and '.', which an address holds as they stand.
bool LocaleNamesADocument(const std::string& culture)
{
    const bool literal =
        !culture.empty() && std::all_of(culture.begin(), culture.end(),
                                        [](char c) {
                                            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
                                                   c == '_' || c == '.';
                                        });
    return literal && Engine::Path::IsSafeFileName(culture + ".json");
}

// Where a document came from: the address its request went to, else its own.
std::string AddressOf(const VEXO::ModelSDK::Asset& asset)
{
    if (!asset.RequestedUrl.empty())
    {
        return asset.RequestedUrl;
    }
    return asset.OriginalURL.empty() ? asset.Args.FullUrl : asset.OriginalURL;
}

}  // namespace

ConfigurationLoader::ConfigurationLoader(const ConfigurationLoaderOptions& options,
                                         std::shared_ptr<Vessk::IZorvVesskService> vesskService)
    : _configsFromResources(options.ConfigsFromResources)
{
    _endpoints = std::make_shared<VEXO::ZORV::ZorvEndpoints>(options.ServiceEnvironment);
    auto manifest = std::make_shared<VEXO::ModelSDK::Storage::BundleManifest>();
    // The provider always starts with "en-us"; the configuration is asked for the launch's locale.
    _provider = std::make_shared<Providers::ZorvAssetProvider>(
        options.ConfigLoadMethod, options.ModelLoadMethod, options.ResourcesLoadMethod, options.WebEnvironment,
        std::move(manifest), _endpoints, options.UseBrickRevisioning, std::move(vesskService), _culture,
        options.SaveToDisk);
    _provider->LoadEnrichmentFromResources = options.LoadEnrichmentFromResources;
    _culture = options.Locale.value_or("en-us");
}

Engine::Task<std::shared_ptr<ConfigurationAccessor>> ConfigurationLoader::Load(Engine::CancellationToken ct)
{
    // Locales compare without letter case, so the document is named by the lower-case form; a
    // content tree on a case-sensitive file system then serves "en-US" as well as "en-us".
    const std::string culture = Engine::Text::ToLowerInvariant(_culture);
    auto asset = _provider->ConfigurationAsset(
        culture, "", CONFIG_PATH,
        _configsFromResources ? VEXO::ModelSDK::LoadMethod::RESOURCES : VEXO::ModelSDK::LoadMethod::NONE);
    if (!asset)
    {
        throw std::runtime_error("No configuration for the configuration load method");
    }
    // The locale names the document: one that is no plain name ("../x", "a/b") leaves the request
    // without an address, and the download would fail naming nothing. On the web address the
    // locale is a path segment taken as it stands, so it may hold only what such a segment holds
    // literally: a '?', '#', '%' or a space would make the address mean another document (a query,
    // a fragment, an escape the transport decodes into another name).
    const bool webAddress =
        !_configsFromResources && _provider->ConfigMethod == VEXO::ModelSDK::LoadMethod::WEB;
    if ((AddressOf(*asset).empty() && !Engine::Path::IsSafeFileName(culture + ".json")) ||
        (webAddress && !LocaleNamesADocument(culture)))
    {
        throw std::invalid_argument("The locale '" + _culture +
                                    "' is not a valid locale: it names no configuration");
    }
    auto loaded = co_await VEXO::ModelSDK::RequestOperatorAsync::LoadEntity(asset, ct);
    ct.ThrowIfCancellationRequested();
    const auto text = TextOf(loaded);
    // The errors name the document, so a person can tell which file or address to look at.
    const std::string address = AddressOf(*asset);
    if (!text)
    {
        throw std::runtime_error(address + ": the configuration is not a JSON document");
    }
    std::shared_ptr<ConfigurationAccessor> accessor;
    try
    {
        accessor = BuildAccessor(*text, _provider, _endpoints, EmbeddedContentRoot(asset->Args.FullUrl));
    }
    catch (const Engine::JsonException& error)
    {
        throw Engine::JsonException(address + ": " + error.Message(), error.Path());
    }
    catch (const std::runtime_error& error)
    {
        throw std::runtime_error(address + ": " + error.what());
    }
    co_return accessor;
}

std::optional<std::string> ConfigurationLoader::EmbeddedContentRoot(const std::string& configurationUrl)
{
    auto uri = Engine::Uri::TryCreate(configurationUrl);
    if (!uri || !uri->IsFile())
    {
        return std::nullopt;
    }
    const std::string canonical = uri->AbsoluteUri();
    const std::string marker = VEXO::ModelSDK::Storage::BaseEndpoints::ConfigurationPath;
    const auto at = canonical.find(marker);
    if (at == std::string::npos)
    {
        return std::nullopt;
    }
    return canonical.substr(0, at);
}

namespace
{

// An address under the documents' placeholder base moved onto the content root; any other address,
// and one whose rest would climb out of the base, unchanged.
std::string Rebase(const std::string& url, const std::string& root)
{
    const std::string base = PlaceholderContentBase;
    std::string trimmed = root;
    while (!trimmed.empty() && trimmed.back() == '/')
    {
        trimmed.pop_back();
    }
    if (url == base)
    {
        return trimmed;
    }
    return RebaseContentUrl(url, base + "/", trimmed + "/");
}

}  // namespace

std::shared_ptr<ConfigurationAccessor> ConfigurationLoader::BuildAccessor(
    const std::string& json, std::shared_ptr<Providers::ZorvAssetProvider> provider,
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints, const std::optional<std::string>& embeddedContentRoot)
{
    const auto container = VEXO::ModelSDK::ConfigurationContainer::Parse(json);
    if (!container.configuration)
    {
        throw std::runtime_error("The configuration document has no configuration");
    }
    auto configuration = *container.configuration;
    if (!configuration.zorvservices || !configuration.assets || !configuration.customvalues)
    {
        throw std::runtime_error("The configuration lacks zorvservices, assets or customvalues");
    }
    // An unknown environment is logged once, here, and skipped.
    auto& services = *configuration.zorvservices;
    for (auto it = services.begin(); it != services.end();)
    {
        if (!VEXO::ModelSDK::ParseServiceBackend(it->environment))
        {
            Engine::Debug::LogError("ConfigrationLoader Unknown zorvservices environment type -> " +
                                    it->environment);
            it = services.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (embeddedContentRoot)
    {
        for (auto& service : *configuration.zorvservices)
        {
            service.url = Rebase(service.url, *embeddedContentRoot);
        }
        for (auto& asset : *configuration.assets)
        {
            asset.url = Rebase(asset.url, *embeddedContentRoot);
        }
        configuration.npsUrl = Rebase(configuration.npsUrl, *embeddedContentRoot);
    }
    if (endpoints)
    {
        // File URLs only for the embedded default: a configuration from the network never makes the
        // loaders read local files.
        VEXO::ModelSDK::ApplyServicesAndEndpoints(configuration, *endpoints, embeddedContentRoot.has_value());
    }
    auto accessor = std::make_shared<ConfigurationAccessor>();
    accessor->DefaultTheme = FranchiseData::Default();
    accessor->NPSCompletionCondition = configuration.customvalues->npscompletioncondition;
    accessor->EnableNPS = configuration.customvalues->enablenps;
    if (provider)
    {
        provider->NpsUrl = configuration.npsUrl;
    }
    accessor->Provider = std::move(provider);
    accessor->Endpoints = std::move(endpoints);
    accessor->NpsUrl = configuration.npsUrl;
    accessor->ContentLanguage = configuration.contentlanguage;
    accessor->AbTests = VEXO::ModelSDK::AbTestElements(configuration);
    if (const auto& maker = ConfigurationServiceMaker())
    {
        accessor->FranchiseManager = maker->MakeFranchiseManager(std::make_shared<FranchiseData>(accessor->DefaultTheme));
        accessor->AbTestFrameworkConfig = maker->MakeAbTests(accessor->AbTests);
    }
    return accessor;
}

void ConfigurationAccessor::Dispose()
{
    if (FranchiseManager)
        FranchiseManager->Dispose();
}

namespace
{

ConfigurationAccessorCache::ConnectivityProbe& ProbeSetting()
{
    static ConfigurationAccessorCache::ConnectivityProbe probe;
    return probe;
}

Engine::Task<bool> HeadProbe(Engine::CancellationToken ct)
{
    // The configuration service's address, rebased like every other service address. The host
    // names it by the placeholder base without its '/', which is the content root itself.
    std::string address = ConfigurationAccessorCache::ConnectivityProbeUrl.empty()
                              ? VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost
                              : ConfigurationAccessorCache::ConnectivityProbeUrl;
    if (address == PlaceholderContentBase)
        address += '/';
    const std::string url = RebaseContentAddress(address);
    if (UnreachableContentAddress(url))
        co_return false;
    auto request = Engine::WebRequest::Head(url);
    request->SetTimeout(5);
    auto operation = request->SendWebRequest();
    co_await operation.ToTask(ct);
    const auto result = request->result();
    co_return result != Engine::WebRequestResult::ConnectionError;
}

}  // namespace

void ConfigurationAccessorCache::SetConnectivityProbe(ConnectivityProbe probe)
{
    ProbeSetting() = std::move(probe);
}

Engine::Task<bool> ConfigurationAccessorCache::IsOnline(Engine::CancellationToken ct)
{
    if (const auto& probe = ProbeSetting())
    {
        co_return co_await probe(ct);
    }
    co_return co_await HeadProbe(ct);
}

Engine::Task<void> ConfigurationAccessorCache::EnsureVesskKeys(VEXO::ModelSDK::ServiceBackend environment,
                                                              std::shared_ptr<Vessk::IZorvVesskService> service,
                                                              Engine::CancellationToken ct)
{
    const std::string name = VEXO::ModelSDK::ToString(environment);
    VEXOLogger::LogInfo(ZORVPlatformLogCategories::VESSK, "Loading vessk tokens for " + name);
    if (!service)
    {
        VEXOLogger::LogError(ZORVPlatformLogCategories::VESSK, "failed to load vessk tokens for " + name);
        co_return;
    }
    co_await service->SetTimeout(60).RetrieveValidKeychain(environment, ct);
    if (service->GetLoadedKeychainForEnvironment(environment))
    {
        // The environment only: never a key or a value of the keychain.
        VEXOLogger::LogInfo(ZORVPlatformLogCategories::VESSK, "Loaded the vessk keychain for " + name);
    }
    else
    {
        VEXOLogger::LogError(ZORVPlatformLogCategories::VESSK, "failed to load vessk tokens for " + name);
    }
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
    // Tokens exist only for the protected and QA services, and are fetched only online.
    const auto environment = options.ServiceEnvironment;
    if (environment == ServiceBackend::PROTECTED || environment == ServiceBackend::QA)
    {
        if (co_await IsOnline(ct))
        {
            co_await EnsureVesskKeys(environment, service, ct);
        }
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

std::shared_ptr<Engine::Texture2D> TextureOf(const std::shared_ptr<VEXO::ModelSDK::Entity>& entity)
{
    if (auto texture = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::TextureAsset>(entity))
    {
        return texture->Texture;
    }
    return nullptr;
}

// Every global document through the configuration's provider, as one batch: sticker rotations
// (required), performance configs (optional), the material library (required when it can be had:
// online, or when the data disk cache serves everything), the survey cards (required when the
// configuration enables the survey) and the element data (optional, when asked for).
Engine::Task<GlobalDocuments> LoadThroughProvider(const ConfigurationAccessor& configuration,
                                                  const GlobalDataAccessorCacheOptions& options,
                                                  Engine::CancellationToken ct)
{
    const auto provider = configuration.Provider;
    if (!provider)
    {
        throw std::invalid_argument("Global data needs the configuration's provider");
    }
    std::vector<std::shared_ptr<VEXO::ModelSDK::Entity>> batch;
    auto rotations = provider->StickerRotationsAsset();
    batch.push_back(rotations);
    auto performance = provider->SkuPerformanceConfigAsset();
    performance->Optional = true;
    batch.push_back(performance);

    bool materialsReachable =
        VEXO::ModelSDK::DataDiskCache::GetCachePreferences().DataAccessMethod == VEXO::ModelSDK::DataAccessMethod::CacheOnly;
    if (!materialsReachable)
    {
        materialsReachable = co_await ConfigurationAccessorCache::IsOnline(ct);
    }
    std::shared_ptr<Asset> materials;
    if (materialsReachable)
    {
        materials = provider->MaterialLibraryAsset();
        batch.push_back(materials);
    }
    std::shared_ptr<Asset> available;
    std::shared_ptr<Asset> taken;
    if (ParseBooleanText(configuration.EnableNPS))
    {
        const std::string language = options.Language.value_or("");
        const auto endpoints = provider->ZorvEndpoints();
        const auto availableUrl = endpoints ? GlobalDataAccessorCache::NpsCardUrl(*endpoints, true, language) : std::nullopt;
        const auto takenUrl = endpoints ? GlobalDataAccessorCache::NpsCardUrl(*endpoints, false, language) : std::nullopt;
        if (!availableUrl || !takenUrl)
        {
            throw std::runtime_error("The survey is enabled but its cards are not configured");
        }
        available = provider->NpsCardTextureAsset(*availableUrl);
        taken = provider->NpsCardTextureAsset(*takenUrl);
        batch.push_back(available);
        batch.push_back(taken);
    }
    std::shared_ptr<Asset> elements;
    if (options.EnableConflictingElements)
    {
        elements = provider->ConflictingElementsAsset();
        elements->Optional = true;
        batch.push_back(elements);
    }

    co_await VEXO::ModelSDK::RequestOperatorAsync::LoadEntities(batch, nullptr, ct);
    ct.ThrowIfCancellationRequested();

    auto complete = [](const std::shared_ptr<Asset>& asset) { return asset && asset->IsComplete(); };
    GlobalDocuments documents;
    documents.StickerRotations = TextOf(rotations);
    documents.SkuPerformanceConfigUrl = AddressOf(*performance);
    if (complete(performance))
    {
        documents.SkuPerformanceConfig = TextOf(performance);
    }
    if (complete(materials))
    {
        documents.MaterialLibrary = TextOf(materials);
    }
    documents.AvailableNpsCard = TextureOf(available);
    documents.TakenNpsCard = TextureOf(taken);
    if (elements)
    {
        documents.ConflictingElementsUrl = AddressOf(*elements);
    }
    if (complete(elements))
    {
        documents.ConflictingElements = TextOf(elements);
    }
    co_return documents;
}

}  // namespace

GlobalDataAccessorCache::GlobalDataAccessorCache() : GlobalDataAccessorCache(LoadFunction(&LoadThroughProvider)) {}

GlobalDataAccessorCache::GlobalDataAccessorCache(FetchFunction fetch)
    : GlobalDataAccessorCache(LoadFunction(
          [fetch = std::move(fetch)](const ConfigurationAccessor& configuration,
                                     const GlobalDataAccessorCacheOptions& options, Engine::CancellationToken ct)
          { return fetch(configuration, options.EnableConflictingElements, std::move(ct)); }))
{
}

GlobalDataAccessorCache::GlobalDataAccessorCache(LoadFunction load) : _load(std::move(load)) {}

std::optional<std::string> GlobalDataAccessorCache::NpsCardUrl(const VEXO::ZORV::ZorvEndpoints& endpoints, bool free,
                                                               const std::string& language)
{
    const std::string prefix = std::string("npscard_") + (free ? "available" : "taken") + "_";
    if (auto url = endpoints.FindEndpoint(prefix + language))
    {
        return url;
    }
    // Launches whose locales differ only in letter case share their cached global data, so the
    // card of a language is found in any case ("DE" finds "npscard_available_de").
    if (!language.empty())
    {
        const std::string wanted = Engine::Text::ToLowerInvariant(prefix + language);
        for (const auto& [name, url] : endpoints.endpoints())
        {
            if (Engine::Text::ToLowerInvariant(name) == wanted)
            {
                return url;
            }
        }
    }
    return endpoints.FindEndpoint(prefix + "default");
}

bool GlobalDataAccessorCache::IsSameAsCached(const GlobalDataAccessorCacheOptions& options,
                                             const std::shared_ptr<ConfigurationAccessor>& configuration) const
{
    return _options && _options->SameRequest(options) && configuration == _configuration;
}

namespace
{
using VEXO::ModelSDK::Assets::MaterialLibraryAsset;

// Reads the downloaded special-materials document into the material library in use, loading the
// built-in library first when none is registered; the library it went into, or null.
MaterialLibraryAsset* ReadSpecialMaterials(const std::optional<std::string>& document)
{
    if (MaterialLibraryAsset::Instance() == nullptr)
    {
        // Through the asset cache, as the material factory loads it, and kept while it is in use:
        // the unused-asset unload of a sub-build load must not free it, and the special bricks
        // read into it, before the bricks are built.
        if (auto builtIn = VEXO::ModelSDK::Assets::AssetCache::GetAddResource<MaterialLibraryAsset>(
                MaterialLibraryAsset::ResourcePath))
        {
            builtIn->OnEnable();
            MaterialLibraryAsset::Hold(std::move(builtIn));
        }
    }
    if (!document)
    {
        return nullptr;
    }
    auto* library = MaterialLibraryAsset::Instance();
    if (library == nullptr)
    {
        VEXOLogger::LogWarning(LoadersLogCategory, "No material library to read the special materials into");
        return nullptr;
    }
    library->ProcessLibraryJson(*document);
    return library;
}
}  // namespace

Engine::Task<std::shared_ptr<GlobalDataAccessor>> GlobalDataAccessorCache::Get(
    GlobalDataAccessorCacheOptions options, std::shared_ptr<ConfigurationAccessor> configuration,
    Engine::CancellationToken ct)
{
    if (IsSameAsCached(options, configuration) && _accessor)
    {
        // An experience's exit releases the material library: a later launch served from here
        // reads the special materials into the library it uses again.
        if (_specialMaterials && (_specialMaterialsLibrary.Get() == nullptr ||
                                  _specialMaterialsLibrary.Get() != MaterialLibraryAsset::Instance()))
        {
            _specialMaterialsLibrary = ReadSpecialMaterials(_specialMaterials);
        }
        co_return _accessor;
    }
    if (!configuration)
    {
        throw std::invalid_argument("Global data needs a configuration");
    }
    const auto documents = co_await _load(*configuration, options, ct);
    auto accessor = Build(*configuration, documents, options.EnableConflictingElements);
    // Recorded only now: after a failed load the next request loads again.
    _accessor = accessor;
    _options = std::move(options);
    _configuration = std::move(configuration);
    _specialMaterials = documents.MaterialLibrary;
    _specialMaterialsLibrary = documents.MaterialLibrary ? MaterialLibraryAsset::Instance() : nullptr;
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
    // Both documents are optional: one that cannot be read is logged and counts as absent (no
    // device requirements, no element data) instead of blocking every launch.
    try
    {
        accessor->SkuPerformanceConfig = ParseSkuPerformanceConfig(documents.SkuPerformanceConfig);
    }
    catch (const std::exception& error)
    {
        VEXOLogger::LogWarning(LoadersLogCategory,
                               "The performance configs at {0} cannot be read; none apply: {1}",
                               documents.SkuPerformanceConfigUrl, std::string(error.what()));
    }

    ReadSpecialMaterials(documents.MaterialLibrary);

    if (ParseBooleanText(configuration.EnableNPS))
    {
        NpsConfiguration nps{true, ParseIntegerText(configuration.NPSCompletionCondition), documents.AvailableNpsCard,
                             documents.TakenNpsCard};
        if (!nps.AvailableNpsCard || !nps.TaknNpsCard)
        {
            throw std::runtime_error("The survey cards are not images");
        }
        accessor->NpsConfiguration = std::move(nps);
    }
    if (enableConflictingElements)
    {
        try
        {
            accessor->AdditionalBrickData = ParseElementsData(documents.ConflictingElements);
        }
        catch (const std::exception& error)
        {
            VEXOLogger::LogWarning(LoadersLogCategory,
                                   "The element data at {0} cannot be read; none is used: {1}",
                                   documents.ConflictingElementsUrl, std::string(error.what()));
        }
    }
    return accessor;
}

}  // namespace ZORVPlatform
