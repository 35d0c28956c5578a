/*
 * Turns requests for product content into assets. A getter fills the options of one content
 * provider with the token service, the ids or address and, for service-addressed content, the
 * endpoints; the provider then answers for a load method, and Finish normally rejects a null and
 * applies the SaveToDisk setting. ConfigMethod steers global documents and RecipesMethod product
 * content, while a few getters fix WEB or let the caller choose. The overloads that take sub-model
 * names switch, under STREAMING_ASSETS, from the given address to a file name built from content
 * ids. Getters read the provider's settings at the call and store nothing in it.
 */
#include "platform/loading/Providers/ZorvAssetProvider.h"

#include <algorithm>
#include <cctype>

#include "engine/io/Application.h"
#include "engine/io/Path.h"
#include "engine/scene/device/Screen.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/ContentProviders.h"
#include "modelsdk/Providers/ProviderSupport.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Providers
{

namespace P = VEXO::ZORV::Providers;
using VEXO::ModelSDK::VEXOLogger;

namespace
{

// The method's name, "NONE" for a value outside the enumeration.
const char* MethodName(LoadMethod method)
{
    const char* name = VEXO::ModelSDK::LoadMethodName(method);
    // The replacement matters because Finish appends the result to a std::string, and appending a
    // null character pointer is undefined.
    return name != nullptr ? name : "NONE";
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix)
{
    // Keeps text[i] in range in the loop below.
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        // std::tolower is undefined for negative values other than EOF, which bytes above 127
        // become where char is signed; hence the cast.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

// Null has two sources here: no provider was found for the options, or the provider has no asset
// for the method. Callers either pass the result to Finish, which throws, or handle the null
// themselves. The provider type must be spelled out, while the options type is deduced.
template <class TProvider, class TOptions>
std::shared_ptr<Asset> Ask(std::shared_ptr<TOptions> options, LoadMethod method)
{
    auto provider = VEXO::ModelSDK::AssetProvider::GetProvider<TProvider>(std::move(options));
    return provider ? provider->GetAsset(method) : nullptr;
}

// Provider options with the access-token service (and, for the service-addressed ones, the endpoints).
template <class TOptions>
std::shared_ptr<TOptions> NewOptions(const std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService>& service)
{
    auto options = std::make_shared<TOptions>();
    options->ZorvVesskService = service;
    return options;
}

// Builds on the shorter form, so the service is set in one place. It compiles only for options
// types that have an Endpoints member, which is why getters given a complete address use the other
// form.
template <class TOptions>
std::shared_ptr<TOptions> NewOptions(const std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService>& service,
                                     std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints)
{
    auto options = NewOptions<TOptions>(service);
    options->Endpoints = std::move(endpoints);
    return options;
}

}  // namespace

// The endpoints are copied into the base class and only then moved into the member. Bases are
// initialised before members, so moving them in the base call would leave _zorvEndpoints empty.
// RecipesMethod is kept here because the base takes only the config and resources methods.
ZorvAssetProvider::ZorvAssetProvider(LoadMethod configMethod, LoadMethod recipesMethod, LoadMethod resourcesMethod,
                                     VEXO::ModelSDK::WebBackend webEnvironment,
                                     std::shared_ptr<VEXO::ModelSDK::ICacheManifest> manifest,
                                     std::shared_ptr<VEXO::ZORV::ZorvEndpoints> endpoints, bool useBrickRevisions,
                                     std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> vesskService,
                                     std::string culture, bool saveToDisk)
    : AssetProvider(configMethod, resourcesMethod, webEnvironment, std::move(manifest), endpoints,
                    useBrickRevisions, std::move(vesskService), saveToDisk),
      RecipesMethod(recipesMethod),
      Culture(std::move(culture)),
      _zorvEndpoints(std::move(endpoints))
{
}

// Casts the base class's Endpoints at each call, so a replaced value is seen by the next getter.
// The result is null when none are set or when they are of another type, and the options then
// carry null endpoints.
std::shared_ptr<VEXO::ZORV::ZorvEndpoints> ZorvAssetProvider::ZorvEndpoints() const
{
    return std::dynamic_pointer_cast<VEXO::ZORV::ZorvEndpoints>(Endpoints);
}

// The common last step of the getters. The method serves only the exception text, so it has to be
// the same one that was given to Ask, or the message names the wrong one.
std::shared_ptr<Asset> ZorvAssetProvider::Finish(std::shared_ptr<Asset> asset, LoadMethod method) const
{
    if (!asset)
    {
        throw NoAssetForLoadMethodException(std::string("No asset for the load method ") + MethodName(method));
    }
    return asset->WithSaveToDisk(SaveToDisk);
}

// Joins the parts with underscores and adds the suffix as it stands: {"70001", "TUG1"} with ".xml"
// gives "70001_TUG1.xml". An empty result means the name was rejected, and callers must test for
// it.
std::string ZorvAssetProvider::CopyName(const std::vector<std::string>& parts, const std::string& suffix)
{
    std::string name;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            name += "_";
        name += parts[i];
    }
    name += suffix;
    // Each part is checked by itself because joining can hide a bad one: an empty second part
    // would give "70001_.xml", which looks like an ordinary name.
    const bool partsSafe = std::all_of(parts.begin(), parts.end(), [](const std::string& part)
                                       { return !part.empty() && Engine::Path::IsSafeFileName(part); });
    // The joined name is checked again, since it also holds the suffix and is what gets read as a
    // file.
    if (!partsSafe || !Engine::Path::IsSafeFileName(name))
    {
        VEXOLogger::LogError(ZORVPlatformLogCategories::AssetAccessor, "Unsafe path from content rejected");
        // Callers pass at least two parts, so an accepted name always has text and the empty
        // string is free to stand for rejection.
        return {};
    }
    return name;
}

// Complete web addresses come back unchanged, whatever the load method; that test must stay first,
// or under STREAMING_ASSETS they would be treated as relative paths. Other paths are returned as
// given unless the method is STREAMING_ASSETS.
std::string ZorvAssetProvider::GetFullUrl(const std::string& path, const std::string& productNumber) const
{
    if (StartsWithNoCase(path, "http://") || StartsWithNoCase(path, "https://"))
        return path;
    if (RecipesMethod != LoadMethod::STREAMING_ASSETS)
        return path;
    // The path is resolved inside the product's own folder, so for product 70001 it lies under
    // Skus and then 70001.
    const auto full = VEXO::ModelSDK::Providers::ContentPathWithRelative(Engine::Application::streamingAssetsPath(),
                                                                         {"Skus", productNumber}, path);
    // When no path can be formed the caller gets an empty string, not an exception.
    return full.value_or(std::string());
}

// ---- global data ----------------------------------------------------------------------------------

std::shared_ptr<Asset> ZorvAssetProvider::StickerRotationsAsset(LoadMethod overrideMethod)
{
    auto o = NewOptions<P::StickerRotationsProviderOptions>(_vesskService, ZorvEndpoints());
    // The override travels inside the options only. Ask and Finish still receive ConfigMethod, so
    // a failure message names that one.
    o->OverrideMethod = overrideMethod;
    return Finish(Ask<P::StickerRotationsProvider>(o, ConfigMethod), ConfigMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::SkuPerformanceConfigAsset()
{
    auto o = NewOptions<P::SkuPerformanceConfigProviderOptions>(_vesskService, ZorvEndpoints());
    return Finish(Ask<P::SkuPerformanceConfigProviderHelper>(o, ConfigMethod), ConfigMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::ConflictingElementsAsset(LoadMethod overrideMethod)
{
    auto o = NewOptions<P::ConflictingElementsProviderOptions>(_vesskService, ZorvEndpoints());
    o->OverrideMethod = overrideMethod;
    return Finish(Ask<P::ConflictingElementsProvider>(o, ConfigMethod), ConfigMethod);
}

// Asks for WEB whatever ConfigMethod says. Callers cannot pass an override, and the options state
// NONE explicitly.
std::shared_ptr<Asset> ZorvAssetProvider::MaterialLibraryAsset()
{
    auto o = NewOptions<P::MaterialLibraryProviderOptions>(_vesskService, ZorvEndpoints());
    o->OverrideMethod = LoadMethod::NONE;
    return Finish(Ask<P::MaterialLibraryProvider>(o, LoadMethod::WEB), LoadMethod::WEB);
}

// The caller supplies the complete address, so the options need no endpoints, and ConfigMethod has
// no influence.
std::shared_ptr<Asset> ZorvAssetProvider::NpsCardTextureAsset(const std::string& url)
{
    auto o = NewOptions<P::NpsCardProviderOptions>(_vesskService);
    o->AbsPath = url;
    return Finish(Ask<P::NpsCardProvider>(o, LoadMethod::WEB), LoadMethod::WEB);
}

// ---- product documents ----------------------------------------------------------------------------

std::shared_ptr<Asset> ZorvAssetProvider::MiscDataAsset(const std::string& productNumber, const std::string& modelId,
                                                        const std::string& revision)
{
    auto o = NewOptions<P::MiscDataProviderOptions>(_vesskService, ZorvEndpoints());
    o->SkuId = productNumber;
    o->ModelId = modelId;
    o->Revision = revision;
    return Finish(Ask<P::MiscDataProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::MiscPostDataAsset(const std::string& productNumber,
                                                            const std::string& modelId, const std::string& revision,
                                                            const Engine::Json& body)
{
    auto o = NewOptions<P::MiscDataProviderOptions>(_vesskService, ZorvEndpoints());
    o->SkuId = productNumber;
    o->ModelId = modelId;
    o->Revision = revision;
    // GetPostAsset belongs to the concrete provider type, so the provider is built here as a local
    // object instead of being looked up through Ask. RecipesMethod plays no part, and the result
    // skips Finish: the SaveToDisk setting is not applied here, and a null would reach the caller.
    P::MiscDataProvider provider(o);
    return provider.GetPostAsset(productNumber, modelId, revision, body, o->Endpoints);
}

std::shared_ptr<Asset> ZorvAssetProvider::SkuRecipeAsset(const std::string& productNumber)
{
    auto o = NewOptions<P::SkuRecipeProviderOptions>(_vesskService, ZorvEndpoints());
    o->SkuName = productNumber;
    return Finish(Ask<P::SkuRecipeProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::SpecificBIRecipeAsset(const std::string& productNumber,
                                                                const std::string& instructionId,
                                                                const std::string& revision)
{
    auto o = NewOptions<P::SpecificSubmodelAssetProviderOptions>(_vesskService, ZorvEndpoints());
    o->Revision = revision;
    o->SkuName = productNumber;
    o->SubmodelVXID = instructionId;
    return Finish(Ask<P::SpecificSubmodelAssetProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::BatchSpecificBIRecipeAsset(
    const std::string& productNumber, const std::vector<std::pair<std::string, std::string>>& instructions)
{
    auto o = NewOptions<P::SkuFilteredProviderOptions>(_vesskService, ZorvEndpoints());
    o->SkuName = productNumber;
    o->SubModelsFilter = instructions;
    // Returned without Finish, so a load method that has no batch form gives null instead of an
    // exception, and the caller has to check for it. The SaveToDisk setting is not applied here
    // either.
    return Ask<P::SkuFilteredRecipeProvider>(o, RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::SubmodelAsset(const std::string& url, const std::string& productNumber)
{
    auto o = NewOptions<P::SubmodelAssetProviderOptions>(_vesskService);
    // Holds an address or, when the call comes from the overload that takes a sub-model name, the
    // bare file name of a shipped copy.
    o->AbsPath = url;
    o->SkuID = productNumber;
    return Finish(Ask<P::SubmodelAssetProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::StoryEnrichmentAsset(const std::string& productNumber,
                                                               const std::string& modelId,
                                                               const std::string& revision, const std::string& locale)
{
    auto o = NewOptions<P::StoryEnrichmentProviderOptions>(_vesskService, ZorvEndpoints());
    o->SkuId = productNumber;
    o->Revision = revision;
    o->Locale = locale;
    o->ModelId = modelId;
    // The resources switch wins over RecipesMethod. The choice is kept in a local so that Ask and
    // Finish get the same method and a failure names the one really used.
    const LoadMethod method = LoadEnrichmentFromResources ? LoadMethod::RESOURCES : RecipesMethod;
    return Finish(Ask<P::StoryEnrichmentProvider>(o, method), method);
}

std::shared_ptr<Asset> ZorvAssetProvider::FullPortfolioEnrichmentAsset(const std::string& url,
                                                                       const std::string& productNumber)
{
    auto o = NewOptions<P::FullPortfolioEnrichmentProviderOptions>(_vesskService);
    o->Path = url;
    o->SkuId = productNumber;
    // The same switch as for the story enrichment, so both kinds of enrichment change their source
    // together.
    const LoadMethod method = LoadEnrichmentFromResources ? LoadMethod::RESOURCES : RecipesMethod;
    return Finish(Ask<P::FullPortfolioEnrichmentProvider>(o, method), method);
}

std::shared_ptr<Asset> ZorvAssetProvider::StyledThemeAsset(const std::string& url)
{
    auto o = NewOptions<P::StyledThemeProviderOptions>(_vesskService);
    o->Path = url;
    return Finish(Ask<P::StyledThemeProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::DependencyGraphAsset(const std::string& url)
{
    auto o = NewOptions<P::DependencyGraphProviderOptions>(_vesskService);
    o->Path = url;
    return Finish(Ask<P::DependencyGraphProvider>(o, RecipesMethod), RecipesMethod);
}

// Unlike the getters that end in Finish, this one answers a missing asset with null instead of
// throwing, so callers must test the result. Culture and Market are read at the call, so they have
// to be set before it.
std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> ZorvAssetProvider::GetProductDataAsset(
    const std::string& productNumber)
{
    auto o = NewOptions<P::BiProductDataProviderOptions>(_vesskService);
    o->SkuId = productNumber;
    o->Culture = Culture;
    o->Market = Market;
    o->Endpoints = ZorvEndpoints();
    auto asset = Ask<P::BiProductDataProvider>(o, RecipesMethod);
    // The type name must match exactly: an asset that reports another name is refused even if the
    // cast below would succeed.
    if (!asset || asset->TypeName() != VEXO::ModelSDK::AssetTypeNames::JsonAsset)
        return nullptr;
    return std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::JsonAsset>(asset);
}

// ---- images and sound -----------------------------------------------------------------------------

std::shared_ptr<Asset> ZorvAssetProvider::SkuTextureAsset(const std::string& url, const std::string& productNumber)
{
    auto o = NewOptions<P::SkuTextureProviderOptions>(_vesskService);
    o->AbsPath = url;
    o->SkuID = productNumber;
    return Finish(Ask<P::SkuTextureProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::PathTextureAsset(const std::string& url, const std::string& productNumber)
{
    auto o = NewOptions<P::PathTextureAssetProviderOptions>(_vesskService);
    o->AbsPath = url;
    o->SkuID = productNumber;
    return Finish(Ask<P::PathTextureAssetProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::BoxImageTextureAsset(const std::string& url,
                                                               const std::string& productNumber, std::int32_t width)
{
    auto o = NewOptions<P::BoxImageTextureProviderOptions>(_vesskService);
    o->Url = url;
    o->SkuId = productNumber;
    o->Width = width;
    // The provider is a local object, as for the posted misc data, but its asset still goes
    // through Finish, so a null ends as an exception and SaveToDisk is applied.
    P::BoxImageTextureProvider provider(o);
    return Finish(provider.GetAsset(RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::FranchiseTextureAsset(const std::string& url)
{
    auto o = NewOptions<P::FranchiseAssetProviderOptions>(_vesskService);
    o->AbsPath = url;
    return Finish(Ask<P::FranchiseAssetProvider>(o, RecipesMethod), RecipesMethod);
}

std::shared_ptr<Asset> ZorvAssetProvider::PathVideoTextureAsset(const std::string& url,
                                                                const std::string& productNumber)
{
    auto o = NewOptions<P::PathVideoTextureAssetProviderOptions>(_vesskService);
    o->AbsPath = url;
    o->SkuID = productNumber;
    return Finish(Ask<P::PathVideoTextureAssetProvider>(o, RecipesMethod), RecipesMethod);
}

// Fixed to WEB like the sound below, so choice images are requested by address even when
// RecipesMethod is STREAMING_ASSETS.
std::shared_ptr<Asset> ZorvAssetProvider::ChoiceTextureAsset(const std::string& url)
{
    auto o = NewOptions<P::ChoiceMomentTextureProviderOptions>(_vesskService);
    o->AbsPath = url;
    return Finish(Ask<P::ChoiceMomentTextureProvider>(o, LoadMethod::WEB), LoadMethod::WEB);
}

std::shared_ptr<Asset> ZorvAssetProvider::AudioAsset(const std::string& url)
{
    auto o = NewOptions<P::AudioProviderOptions>(_vesskService);
    o->AbsPath = url;
    return Finish(Ask<P::AudioProvider>(o, LoadMethod::WEB), LoadMethod::WEB);
}

// The load method comes from the caller and not from RecipesMethod, so it has to be chosen at each
// call.
std::shared_ptr<Asset> ZorvAssetProvider::StoryAsset(const std::string& url, const std::string& productNumber,
                                                     LoadMethod loadMethod)
{
    auto o = NewOptions<P::StoryAssetProviderOptions>(_vesskService);
    o->SkuID = productNumber;
    o->AbsPath = url;
    // The base screen size: the quality manager's screen-size override when one is set.
    const auto quality = ZORVPlatform::Rendering::QualityManager::Instance();
    // Without a quality manager the size of the screen itself is used.
    const auto [width, height] = quality
                                     ? quality->GetBaseScreenSize()
                                     : std::pair<int, int>{Engine::Screen::width(), Engine::Screen::height()};
    // The resolution is set only when both sides are positive: 1920 by 1080 is passed on, while 0
    // by 1080 leaves the options at their default.
    if (width > 0 && height > 0)
        o->StoryAssetImageResolution = {width, height};
    return Finish(Ask<P::StoryAssetProvider>(o, loadMethod), loadMethod);
}

// ---- names of the shipped copies ------------------------------------------------------------------

namespace
{
// A copy whose name was rejected is read from nowhere: the asset gets no path, so it fails.
std::shared_ptr<Asset> WithoutPathWhenRejected(std::shared_ptr<Asset> asset, bool rejected)
{
    // The path can be cleared only after the getter has run, because the asset and its Args do not
    // exist before. The getter was given the empty name, and whatever path it formed from that is
    // dropped here.
    if (asset && rejected)
        asset->Args.FullUrl.clear();
    return asset;
}
}  // namespace

// Under STREAMING_ASSETS the address is ignored and the copy is found by name, for example
// 70001_TUG1.xml. Otherwise the names are ignored and the address is used.
std::shared_ptr<Asset> ZorvAssetProvider::SubmodelAsset(const std::string& subModelName, const std::string& url,
                                                        const std::string& productNumber)
{
    if (RecipesMethod != LoadMethod::STREAMING_ASSETS)
        return SubmodelAsset(url, productNumber);
    const std::string name = CopyName({productNumber, subModelName}, ".xml");
    return WithoutPathWhenRejected(SubmodelAsset(name, productNumber), name.empty());
}

std::shared_ptr<Asset> ZorvAssetProvider::TextureSubModelCoverAsset(const std::string& subModelName,
                                                                    const std::string& coverUrl,
                                                                    const std::string& productNumber)
{
    // The two sources use different providers: an address goes through the product textures, a
    // shipped copy through the path textures.
    if (RecipesMethod != LoadMethod::STREAMING_ASSETS)
        return SkuTextureAsset(coverUrl, productNumber);
    const std::string name = CopyName({productNumber, subModelName}, ".png");
    return WithoutPathWhenRejected(PathTextureAsset(name, productNumber), name.empty());
}

std::shared_ptr<Asset> ZorvAssetProvider::TextureCoverAsset(const std::string& subModelName,
                                                            const std::string& pathName,
                                                            const std::string& pathCoverUrl,
                                                            const std::string& productNumber)
{
    if (RecipesMethod != LoadMethod::STREAMING_ASSETS)
        return PathTextureAsset(pathCoverUrl, productNumber);
    // The path name is the third part, so covers of different paths in one sub-model stay apart:
    // path p1 of TUG1 gives 70001_TUG1_p1.png.
    const std::string name = CopyName({productNumber, subModelName, pathName}, ".png");
    return WithoutPathWhenRejected(PathTextureAsset(name, productNumber), name.empty());
}

std::shared_ptr<Asset> ZorvAssetProvider::PathVideoTextureCoverAsset(const std::string& subModelName,
                                                                     const std::string& pathName,
                                                                     const std::string& coverUrl,
                                                                     const std::string& productNumber)
{
    // An empty address means there is no video cover, and the caller gets null to test for. Under
    // STREAMING_ASSETS the address is not looked at, so a copy is asked for even when it is empty.
    if (RecipesMethod != LoadMethod::STREAMING_ASSETS)
        return coverUrl.empty() ? nullptr : PathVideoTextureAsset(coverUrl, productNumber);
    // The suffix follows without an underscore, as in 70001_TUG1_p1VideoCover.png, which keeps the
    // name distinct from the path's still cover.
    const std::string name = CopyName({productNumber, subModelName, pathName}, "VideoCover.png");
    return WithoutPathWhenRejected(PathVideoTextureAsset(name, productNumber), name.empty());
}

// Only the number of arguments tells this overload from the one taking an address and a product
// number. All of them are strings, so a wrong order still compiles. An empty address is passed on
// here and does not give null.
std::shared_ptr<Asset> ZorvAssetProvider::PathVideoTextureAsset(const std::string& subModelName,
                                                                const std::string& coverUrl,
                                                                const std::string& productNumber)
{
    if (RecipesMethod != LoadMethod::STREAMING_ASSETS)
        return PathVideoTextureAsset(coverUrl, productNumber);
    // The cover belongs to the whole sub-model, so no path name takes part and the suffix differs:
    // 70001_TUG1ModelVideoCover.png.
    const std::string name = CopyName({productNumber, subModelName}, "ModelVideoCover.png");
    return WithoutPathWhenRejected(PathVideoTextureAsset(name, productNumber), name.empty());
}

}  // namespace ZORVPlatform::Providers
