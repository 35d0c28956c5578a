/*
 * Turns requests for configuration, bundle manifest and model files into assets. A factory method
 * copies its arguments and the factory's shared endpoints and service into a new options record,
 * builds a provider from it and asks that provider for the asset with a load method. The
 * provider's load overrides fill in the address, and for web loads the response type and headers,
 * then pass the arguments on to the JSON or XML base loader. Addresses have to be settled before
 * the headers, which are derived from them, and before the arguments are moved away.
 */
#include "modelsdk/Providers/AssetProvider.h"

#include "engine/io/Application.h"
#include "engine/io/Path.h"
#include "engine/web/Uri.h"
#include "modelsdk/Assets/TextAssets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace VEXO::ModelSDK
{

// These strings become part of configuration file names through FileStem, so changing one changes
// which file is looked up. A value outside the enum gives "NONE", never a null pointer.
const char* ToString(WebBackend backend)
{
    switch (backend)
    {
        case WebBackend::DEV:
            return "DEV";
        case WebBackend::WEBQA:
            return "WEBQA";
        case WebBackend::LIVE:
            return "LIVE";
        case WebBackend::NONE:
        default:
            return "NONE";
    }
}

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Providers
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Providers;

// The configuration decides which services are trusted, so it is only read
// over TLS, or from the embedded default through file URLs.
bool IsTrustedConfigurationUrl(const std::string& url)
{
    // An address that yields no Uri is refused as well, and so is plain http.
    auto uri = Engine::Uri::TryCreate(url);
    return uri && (uri->Scheme() == "https" || uri->IsFile());
}
}  // namespace

std::shared_ptr<Asset> ConfigurationProvider::GetAsset(LoadMethod loadMethod)
{
    // An override in the options beats the caller's method; NONE means there is no override. With
    // an override of WEB, the web load is requested whatever the factory's ConfigMethod says.
    const LoadMethod method = _configurationProviderOptions->OverrideMethod != LoadMethod::NONE
                                  ? _configurationProviderOptions->OverrideMethod
                                  : loadMethod;
    return JsonLoader::GetAsset(method);
}

// One configuration file exists per environment: a ConfigPath of "config/app" with LIVE gives
// "config/app_LIVE". The extension is left to the callers because the resource load goes without
// it.
std::string ConfigurationProvider::FileStem() const
{
    return _configurationProviderOptions->ConfigPath + "_" + ToString(_configurationProviderOptions->BackendEnvironment);
}

std::shared_ptr<Asset> ConfigurationProvider::LoadFileAsset(AssetArgs args)
{
    args.FullUrl = FileStem() + ".json";
    return JsonLoader::LoadFileAsset(std::move(args));
}

std::shared_ptr<Asset> ConfigurationProvider::LoadResourceAsset(AssetArgs args)
{
    args.FullUrl = FileStem();
    return JsonLoader::LoadResourceAsset(std::move(args));
}

std::shared_ptr<Asset> ConfigurationProvider::LoadStreamingFileAsset(AssetArgs args)
{
    // The join gives no path when the stem cannot be placed under the streaming folder; the
    // address is then empty and the load still goes ahead with it.
    auto path = Engine::Path::TrySafeJoinRelative(Engine::Application::streamingAssetsPath(), FileStem() + ".json");
    args.FullUrl = path ? path->string() : std::string();
    // The base loader is named explicitly. This class's own LoadWebAsset would replace the address
    // just built with that of the configuration service.
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::string ConfigurationProvider::ConfigurationBase(WebBackend environment, const Storage::BaseEndpoints* endpoints)
{
    // Missing endpoints and the NONE environment both end in an empty base, which LoadWebAsset
    // lets past its scheme check.
    if (endpoints == nullptr)
        return {};
    switch (environment)
    {
        case WebBackend::LIVE:
            return endpoints->LiveConfigurationGOURL();
        case WebBackend::WEBQA:
            return endpoints->QAConfigurationGOURL();
        case WebBackend::DEV:
            return endpoints->DevConfigurationGOURL();
        case WebBackend::NONE:
        default:
            return {};
    }
}

std::shared_ptr<Asset> ConfigurationProvider::LoadWebAsset(AssetArgs args)
{
    const auto& options = *_configurationProviderOptions;
    // Inline JSON wins over everything else: no address is built, the culture is not checked, and
    // the incoming args are dropped for empty ones.
    if (!options.ConfigJson.empty())
        return std::make_shared<Assets::JsonAsset>(AssetArgs{}, options.ConfigJson, true);

    const std::string base = ConfigurationBase(options.BackendEnvironment, options.EndPoints.get());
    // The culture becomes the last part of the address: "en-US" gives the base, the platform tag,
    // "1" and then "en-US.json". A refused culture clears the address, but the scheme check and
    // the load below still run.
    if (!Engine::Path::IsSafeFileName(options.Culture + ".json"))
    {
        VEXOLogger::LogError(kCategory, "Invalid configuration culture '{0}'", options.Culture);
        args.FullUrl.clear();
    }
    else
    {
        // The file name is escaped so that a query, fragment or percent character of the culture
        // stays part of the name.
        args.FullUrl = Engine::Uri::Combine(
            Engine::Uri::Combine(Engine::Uri::Combine(base, VEXOApplication::PlatformTag()), "1"),
            Engine::Uri::EscapeDataString(options.Culture + ".json"));
    }
    args.PreferredResponseType = ResponseRequest::JSON;
    // The base is tested because the rest of the address is appended to it. Returning here comes
    // before the headers are made, so a refused base gets none, and the caller receives an asset
    // marked invalid, not a null pointer.
    if (!base.empty() && !IsTrustedConfigurationUrl(base))
    {
        VEXOLogger::LogError(kCategory, "The configuration is only read over https: '{0}'", base);
        auto asset = std::make_shared<Assets::JsonAsset>(std::move(args));
        asset->MarkedInvalid = true;
        return asset;
    }
    // The configuration base and the full address are passed separately here, while the other
    // providers pass their full address for both.
    args.CustomHeaders = AuthHeadersFor(options.ZorvVesskService, base, args.FullUrl);
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> BundleManifestProvider::LoadWebAsset(AssetArgs args)
{
    const auto& options = *_bundleManifestProviderOptions;
    // Without endpoints the address is empty, and the load is still handed to the base loader.
    args.FullUrl = options.BaseEndpoints ? options.BaseEndpoints->ManifestEndpoint() : std::string();
    args.PreferredResponseType = ResponseRequest::JSON;
    // The assignment replaces any queries already in args. The parameters stay out of FullUrl, so
    // the headers below are worked out from the bare endpoint.
    args.Queries = OrderedStringMap{{"ProductNumber", options.Sku},
                                    {"BuildingInstructionId", options.InstructionId},
                                    {"Revision", options.Revision},
                                    {"Platform", VEXOApplication::PlatformTag()}};
    args.CustomHeaders = AuthHeadersFor(options.ZorvVesskService, args.FullUrl, args.FullUrl);
    return JsonLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> KordlAssetProvider::LoadFileAsset(AssetArgs args)
{
    // File, resource and web loads take the Url exactly as given; only the streaming load treats
    // it as relative to a folder.
    args.FullUrl = _kordlAssetProviderOptions->Url;
    return XmlLoader::LoadFileAsset(std::move(args));
}

std::shared_ptr<Asset> KordlAssetProvider::LoadResourceAsset(AssetArgs args)
{
    args.FullUrl = _kordlAssetProviderOptions->Url;
    return XmlLoader::LoadResourceAsset(std::move(args));
}

std::shared_ptr<Asset> KordlAssetProvider::LoadWebAsset(AssetArgs args)
{
    args.FullUrl = _kordlAssetProviderOptions->Url;
    args.PreferredResponseType = ResponseRequest::XML;
    args.CustomHeaders = AuthHeadersFor(_kordlAssetProviderOptions->ZorvVesskService, args.FullUrl, args.FullUrl);
    return XmlLoader::LoadWebAsset(std::move(args));
}

std::shared_ptr<Asset> KordlAssetProvider::LoadStreamingFileAsset(AssetArgs args)
{
    auto path = Engine::Path::TrySafeJoinRelative(Engine::Application::streamingAssetsPath(),
                                                  _kordlAssetProviderOptions->Url);
    // A refused path is logged but does not end the load, which continues with an empty address.
    if (!path)
        VEXOLogger::LogError(kCategory, "Unsafe path from content rejected: '{0}'", _kordlAssetProviderOptions->Url);
    args.FullUrl = path ? path->string() : std::string();
    // Calling the base loader directly keeps the joined path; this class's LoadWebAsset would set
    // the address back to the raw Url.
    return XmlLoader::LoadWebAsset(std::move(args));
}

}  // namespace VEXO::ModelSDK::Providers

namespace VEXO::ModelSDK
{

// Members are initialised in the order the class declares them, not in parameter order, so this
// list has to follow the header when fields move.
AssetProvider::AssetProvider(LoadMethod configMethod, LoadMethod resourcesMethod, WebBackend webEnvironment,
                             std::shared_ptr<ICacheManifest> manifest,
                             std::shared_ptr<Storage::BaseEndpoints> endpoints, bool useBrickRevisions,
                             std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> vesskService, bool saveToDisk)
    : UseBrickRevisions(useBrickRevisions),
      WebEnvironment(webEnvironment),
      Manifest(std::move(manifest)),
      ResourcesMethod(resourcesMethod),
      ConfigMethod(configMethod),
      Endpoints(std::move(endpoints)),
      SaveToDisk(saveToDisk),
      _vesskService(std::move(vesskService))
{
}

std::shared_ptr<Asset> AssetProvider::ConfigurationAsset(const std::string& culture,
                                                         const std::string& configurationJson,
                                                         const std::string& configPath, LoadMethod overrideMethod)
{
    // A new record for each call, so changing the factory's fields later does not alter a provider
    // already built. The endpoints object itself is shared, not copied.
    auto options = std::make_shared<Providers::ConfigurationProviderOptions>();
    options->Culture = culture;
    options->ConfigJson = configurationJson;
    options->ConfigPath = configPath;
    options->OverrideMethod = overrideMethod;
    options->BackendEnvironment = WebEnvironment;
    options->EndPoints = Endpoints;
    options->ZorvVesskService = _vesskService;
    auto provider = GetProvider<Providers::ConfigurationProvider>(options);
    // ConfigMethod is only the default here: the provider replaces it when overrideMethod is not
    // NONE.
    auto asset = provider ? provider->GetAsset(ConfigMethod) : nullptr;
    // The flag is only ever switched on; when SaveToDisk is false, the asset keeps whatever value
    // it came with.
    if (asset && SaveToDisk)
        asset->Args.SaveToDisk = true;
    return asset;
}

std::shared_ptr<Asset> AssetProvider::BundleManifestAsset(const std::string& sku, const std::string& instructionId,
                                                          const std::string& revision)
{
    auto options = std::make_shared<Providers::BundleManifestProviderOptions>();
    options->BaseEndpoints = Endpoints;
    options->Sku = sku;
    options->InstructionId = instructionId;
    options->Revision = revision;
    options->ZorvVesskService = _vesskService;
    auto provider = GetProvider<Providers::BundleManifestProvider>(options);
    // The manifest follows ConfigMethod like the configuration, not ResourcesMethod, and has no
    // override of its own.
    auto asset = provider ? provider->GetAsset(ConfigMethod) : nullptr;
    if (asset && SaveToDisk)
        asset->Args.SaveToDisk = true;
    return asset;
}

// The caller chooses the load method for each file, so neither ConfigMethod nor ResourcesMethod
// plays a part, and SaveToDisk is not applied to the result.
std::shared_ptr<Asset> ModelGeneratorAssetProvider::KordlAsset(const std::string& url, LoadMethod loadMethod)
{
    auto options = std::make_shared<Providers::KordlAssetProviderOptions>();
    options->Url = url;
    options->ZorvVesskService = _vesskService;
    auto provider = GetProvider<Providers::KordlAssetProvider>(options);
    return provider ? provider->GetAsset(loadMethod) : nullptr;
}

}  // namespace VEXO::ModelSDK
