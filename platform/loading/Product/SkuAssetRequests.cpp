/*
 * Builds the assets for one product's media and data in two interchangeable ways and picks between
 * them at run time. The first way fills a fresh options object for each request, hands it to the
 * matching SDK content provider with the web load method, and for media passes the result through
 * a common last step that applies the save-to-disk switch. The second way forwards each call
 * unchanged to the platform asset provider. The factory at the end chooses by the dynamic type of
 * the provider it gets, and both ways hold that provider as a shared pointer for as long as they
 * live.
 */
#include "engine/scene/GameObject.h"

#include "platform/loading/Product/SkuAssetRequests.h"

#include <stdexcept>

#include "modelsdk/Providers/ContentProviders.h"

namespace ZORVPlatform
{

namespace P = VEXO::ZORV::Providers;
using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::LoadMethod;

// A null provider is accepted here. Endpoints, Finish and With each test for it, so a new method
// must do the same before it reads the provider.
ContentProviderSkuAssetRequests::ContentProviderSkuAssetRequests(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider,
                                                                 std::string culture, std::string market)
    : _provider(std::move(provider)), _culture(std::move(culture)), _market(std::move(market))
{
}

// Gives null when there is no provider, and also when the provider's endpoints are of a type other
// than ZorvEndpoints, because the dynamic cast then fails quietly instead of throwing.
std::shared_ptr<VEXO::ZORV::ZorvEndpoints> ContentProviderSkuAssetRequests::Endpoints() const
{
    return _provider ? std::dynamic_pointer_cast<VEXO::ZORV::ZorvEndpoints>(_provider->Endpoints) : nullptr;
}

// Last step of the media requests. It works on the asset it was given and returns that same
// pointer, so the call can wrap a GetAsset expression directly.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::Finish(std::shared_ptr<Asset> asset) const
{
    // A null asset passes through as null. The switch is read at each request, so changing it on
    // the provider affects the assets built afterwards.
    if (asset && _provider)
        asset->WithSaveToDisk(_provider->SaveToDisk);
    return asset;
}

namespace
{
// Starting point of each content provider request. It makes a new options object each time, so
// fields set for one request never leak into the next, and it fills in the access-token service in
// one place. An options type used here must have a ZorvVesskService member; without a provider
// that member is null.
template <class Options>
std::shared_ptr<Options> With(const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& provider)
{
    auto options = std::make_shared<Options>();
    options->ZorvVesskService = provider ? provider->VesskService() : nullptr;
    return options;
}
}  // namespace

// The one request in this class that needs the service endpoints, as it is given an id and no
// address. It is also the one place where the culture and market from the constructor are used.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::GetProductDataAsset(const std::string& skuId)
{
    auto o = With<P::BiProductDataProviderOptions>(_provider);
    o->SkuId = skuId;
    o->Culture = _culture;
    o->Market = _market;
    o->Endpoints = Endpoints();
    return P::BiProductDataProvider(o).GetAsset(LoadMethod::WEB);
}

// The width is passed on as it comes, with no range test, next to the address and the product id.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::BoxImageTextureAsset(const std::string& url,
                                                                             const std::string& skuId,
                                                                             std::int32_t width)
{
    auto o = With<P::BoxImageTextureProviderOptions>(_provider);
    o->Url = url;
    o->SkuId = skuId;
    o->Width = width;
    return Finish(P::BoxImageTextureProvider(o).GetAsset(LoadMethod::WEB));
}

// The sub-model name is left unnamed because it plays no part here. Two sub-models with the same
// cover address and product id therefore make the same request, whatever they are called.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::TextureSubModelCoverAsset(const std::string&,
                                                                                  const std::string& coverUrl,
                                                                                  const std::string& skuId)
{
    return SkuTextureAsset(coverUrl, skuId);
}

// Both names are ignored and only the cover address and the product id count. The request goes
// through the path texture provider, unlike the sub-model cover above, which uses the SKU texture
// provider.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::TextureCoverAsset(const std::string&, const std::string&,
                                                                          const std::string& pathCoverUrl,
                                                                          const std::string& skuId)
{
    auto o = With<P::PathTextureAssetProviderOptions>(_provider);
    o->AbsPath = pathCoverUrl;
    o->SkuID = skuId;
    return Finish(P::PathTextureAssetProvider(o).GetAsset(LoadMethod::WEB));
}

// Adds the empty-address rule to PathVideoTextureAsset and drops the path name. The sub-model id
// is handed on only to fit that method's signature, since it ignores the id as well.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::PathVideoTextureCoverAsset(const std::string& subModelVxId,
                                                                                   const std::string&,
                                                                                   const std::string& coverUrl,
                                                                                   const std::string& skuId)
{
    // This test stands only here. A direct call of PathVideoTextureAsset with an empty address
    // still goes on to the provider, so callers that may have no cover should come through this
    // method.
    if (coverUrl.empty())
        return nullptr;
    return PathVideoTextureAsset(subModelVxId, coverUrl, skuId);
}

// Shared by direct callers and by PathVideoTextureCoverAsset, so a change to the options here
// affects both.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::PathVideoTextureAsset(const std::string&,
                                                                              const std::string& coverUrl,
                                                                              const std::string& skuId)
{
    auto o = With<P::PathVideoTextureAssetProviderOptions>(_provider);
    o->AbsPath = coverUrl;
    o->SkuID = skuId;
    return Finish(P::PathVideoTextureAssetProvider(o).GetAsset(LoadMethod::WEB));
}

// Takes only an address. No product id is set in the options, which also holds for the franchise
// and audio requests below.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::ChoiceTextureAsset(const std::string& url)
{
    auto o = With<P::ChoiceMomentTextureProviderOptions>(_provider);
    o->AbsPath = url;
    return Finish(P::ChoiceMomentTextureProvider(o).GetAsset(LoadMethod::WEB));
}

std::shared_ptr<Asset> ContentProviderSkuAssetRequests::FranchiseTextureAsset(const std::string& url)
{
    auto o = With<P::FranchiseAssetProviderOptions>(_provider);
    o->AbsPath = url;
    return Finish(P::FranchiseAssetProvider(o).GetAsset(LoadMethod::WEB));
}

// Also serves TextureSubModelCoverAsset, so the cover of a sub-model and a plain product texture
// are built in exactly the same way.
std::shared_ptr<Asset> ContentProviderSkuAssetRequests::SkuTextureAsset(const std::string& path,
                                                                        const std::string& skuId)
{
    auto o = With<P::SkuTextureProviderOptions>(_provider);
    o->AbsPath = path;
    o->SkuID = skuId;
    return Finish(P::SkuTextureProvider(o).GetAsset(LoadMethod::WEB));
}

std::shared_ptr<Asset> ContentProviderSkuAssetRequests::AudioAsset(const std::string& url)
{
    auto o = With<P::AudioProviderOptions>(_provider);
    o->AbsPath = url;
    return Finish(P::AudioProvider(o).GetAsset(LoadMethod::WEB));
}

// ---- over the platform asset provider --------------------------------------------------------

ZorvAssetProviderSkuAssetRequests::ZorvAssetProviderSkuAssetRequests(std::shared_ptr<Providers::ZorvAssetProvider> provider)
    : _provider(std::move(provider))
{
    // The test reads the member because the parameter has already been moved from. The methods
    // below use the pointer without testing it and rely on this check.
    if (!_provider)
        throw std::invalid_argument("The platform asset provider is missing");
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::GetProductDataAsset(const std::string& skuId)
{
    return _provider->GetProductDataAsset(skuId);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::BoxImageTextureAsset(const std::string& url,
                                                                               const std::string& skuId,
                                                                               std::int32_t width)
{
    return _provider->BoxImageTextureAsset(url, skuId, width);
}

// The sub-model name is passed on here, while the content provider version drops it. Callers
// should therefore fill it in whichever implementation they hold.
std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::TextureSubModelCoverAsset(const std::string& subModelName,
                                                                                    const std::string& coverUrl,
                                                                                    const std::string& skuId)
{
    return _provider->TextureSubModelCoverAsset(subModelName, coverUrl, skuId);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::TextureCoverAsset(const std::string& subModelName,
                                                                            const std::string& pathName,
                                                                            const std::string& pathCoverUrl,
                                                                            const std::string& skuId)
{
    return _provider->TextureCoverAsset(subModelName, pathName, pathCoverUrl, skuId);
}

// All four arguments reach the provider, including the path name that the content provider version
// ignores.
std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::PathVideoTextureCoverAsset(const std::string& subModelVxId,
                                                                                     const std::string& pathName,
                                                                                     const std::string& coverUrl,
                                                                                     const std::string& skuId)
{
    return _provider->PathVideoTextureCoverAsset(subModelVxId, pathName, coverUrl, skuId);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::PathVideoTextureAsset(const std::string& subModelVxId,
                                                                                const std::string& coverUrl,
                                                                                const std::string& skuId)
{
    return _provider->PathVideoTextureAsset(subModelVxId, coverUrl, skuId);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::ChoiceTextureAsset(const std::string& url)
{
    return _provider->ChoiceTextureAsset(url);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::FranchiseTextureAsset(const std::string& url)
{
    return _provider->FranchiseTextureAsset(url);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::SkuTextureAsset(const std::string& path,
                                                                          const std::string& skuId)
{
    return _provider->SkuTextureAsset(path, skuId);
}

std::shared_ptr<Asset> ZorvAssetProviderSkuAssetRequests::AudioAsset(const std::string& url)
{
    return _provider->AudioAsset(url);
}

// Callers see only the interface, so they need not know which provider they were started with.
std::shared_ptr<ISkuAssetRequests> MakeSkuAssetRequests(const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& provider)
{
    // The cast gives null for a null provider as well as for one of another type. The constructor
    // that throws on null is therefore never reached from here with a null pointer.
    if (auto platform = std::dynamic_pointer_cast<Providers::ZorvAssetProvider>(provider))
        return std::make_shared<ZorvAssetProviderSkuAssetRequests>(std::move(platform));
    // The fallback takes the default culture and market, "en-us" and "us". A caller who needs
    // others must construct the class directly. A null provider ends up here too and yields an
    // object without endpoints or token service.
    return std::make_shared<ContentProviderSkuAssetRequests>(provider);
}

}  // namespace ZORVPlatform
