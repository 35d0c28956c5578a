/*
 * Declares one interface for asking for a product's data, pictures, videos and sounds, with two
 * implementations behind it. One builds the requests itself from SDK content providers; the other
 * passes them to a platform asset provider. Callers normally get the right one from the factory at
 * the end and keep it as a shared pointer to the interface. Every request returns a shared asset
 * pointer that may be null, so the result must be tested before use.
 */
#pragma once

// The requests of product media that the product asset accessor makes: each operation only builds
// an asset (nothing is loaded); the accessor marks it and hands it to the request layer.

#include <cstdint>
#include <memory>
#include <string>

#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/ZorvEndpoints.h"
#include "platform/loading/Providers/ZorvAssetProvider.h"

namespace ZORVPlatform
{

// The signatures carry the sum of what both implementations need. An argument that one of them
// ignores, such as a sub-model name, can matter to the other, so it should not be removed or left
// blank on the evidence of one class alone.
class ISkuAssetRequests
{
public:
    // Virtual so that an implementation can be destroyed through a pointer to the interface.
    virtual ~ISkuAssetRequests() = default;

    // The product's catalogue record (JSON); none when it cannot be requested.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> GetProductDataAsset(const std::string& skuId) = 0;
    // The width goes to the provider behind the interface unchanged, and neither implementation
    // tests its range.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> BoxImageTextureAsset(const std::string& url, const std::string& skuId,
                                                                       std::int32_t width) = 0;
    // With the content providers only the address and the product id shape the request; the
    // platform provider is given the sub-model name too.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> TextureSubModelCoverAsset(const std::string& subModelName,
                                                                            const std::string& coverUrl,
                                                                            const std::string& skuId) = 0;
    // Takes two names before the address, all of them strings, so the compiler cannot catch
    // swapped arguments. The order is sub-model name, path name, address, product id.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> TextureCoverAsset(const std::string& subModelName,
                                                                    const std::string& pathName,
                                                                    const std::string& pathCoverUrl,
                                                                    const std::string& skuId) = 0;
    // None for an empty cover address.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> PathVideoTextureCoverAsset(const std::string& subModelVxId,
                                                                             const std::string& pathName,
                                                                             const std::string& coverUrl,
                                                                             const std::string& skuId) = 0;
    // Unlike the cover variant above, this makes no promise about an empty address. Use the cover
    // variant where the address may be missing.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> PathVideoTextureAsset(const std::string& subModelVxId,
                                                                        const std::string& coverUrl,
                                                                        const std::string& skuId) = 0;
    // This request and the franchise and audio ones are keyed by address alone and carry no
    // product id.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> ChoiceTextureAsset(const std::string& url) = 0;
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> FranchiseTextureAsset(const std::string& url) = 0;
    // The address comes first and the product id second. Both are plain strings, so a swap would
    // compile.
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> SkuTextureAsset(const std::string& path, const std::string& skuId) = 0;
    virtual std::shared_ptr<VEXO::ModelSDK::Asset> AudioAsset(const std::string& url) = 0;
};

// The requests over the model SDK's content providers, through the web (the asset provider's
// endpoints and access-token service; its save-to-disk switch applies as with every provider).
class ContentProviderSkuAssetRequests : public ISkuAssetRequests
{
public:
    // The provider may be null; requests are then built without endpoints or token service and
    // without the save-to-disk step. Because the last two parameters have defaults, the
    // constructor can be called with one argument, and explicit keeps a provider pointer from
    // turning into this class unasked.
    explicit ContentProviderSkuAssetRequests(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider,
                                             std::string culture = "en-us", std::string market = "us");

    // Combines the product id with the stored culture and market, so one object serves one
    // language and market for its whole life.
    std::shared_ptr<VEXO::ModelSDK::Asset> GetProductDataAsset(const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> BoxImageTextureAsset(const std::string& url, const std::string& skuId,
                                                               std::int32_t width) override;
    // Delegates to SkuTextureAsset and ignores the sub-model name.
    std::shared_ptr<VEXO::ModelSDK::Asset> TextureSubModelCoverAsset(const std::string& subModelName,
                                                                    const std::string& coverUrl,
                                                                    const std::string& skuId) override;
    // Ignores both names and uses the path texture provider.
    std::shared_ptr<VEXO::ModelSDK::Asset> TextureCoverAsset(const std::string& subModelName,
                                                            const std::string& pathName,
                                                            const std::string& pathCoverUrl,
                                                            const std::string& skuId) override;
    // Returns null for an empty cover address, otherwise the result of PathVideoTextureAsset.
    std::shared_ptr<VEXO::ModelSDK::Asset> PathVideoTextureCoverAsset(const std::string& subModelVxId,
                                                                     const std::string& pathName,
                                                                     const std::string& coverUrl,
                                                                     const std::string& skuId) override;
    // Ignores the sub-model id and does not test the address.
    std::shared_ptr<VEXO::ModelSDK::Asset> PathVideoTextureAsset(const std::string& subModelVxId,
                                                                const std::string& coverUrl,
                                                                const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> ChoiceTextureAsset(const std::string& url) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> FranchiseTextureAsset(const std::string& url) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> SkuTextureAsset(const std::string& path, const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> AudioAsset(const std::string& url) override;

private:
    // Looks the endpoints up again at each call instead of keeping them, so it follows a provider
    // whose endpoints are replaced later.
    std::shared_ptr<VEXO::ZORV::ZorvEndpoints> Endpoints() const;
    // Applies the provider's save-to-disk switch to a built asset and returns the same asset. Null
    // goes in and comes out as null.
    std::shared_ptr<VEXO::ModelSDK::Asset> Finish(std::shared_ptr<VEXO::ModelSDK::Asset> asset) const;

    // May be null, see the constructor.
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> _provider;
    // Set once by the constructor and, like the market, read only by GetProductDataAsset.
    std::string _culture;
    std::string _market;
};

// The requests of the platform asset provider (its recipe load method, its streaming-assets copy
// names and its save-to-disk switch).
class ZorvAssetProviderSkuAssetRequests : public ISkuAssetRequests
{
public:
    // Throws std::invalid_argument for a null provider, in contrast to the content provider class,
    // which accepts one.
    explicit ZorvAssetProviderSkuAssetRequests(std::shared_ptr<Providers::ZorvAssetProvider> provider);

    // This and the other overrides add no checks or changes of their own. What an odd argument
    // leads to is decided by the provider.
    std::shared_ptr<VEXO::ModelSDK::Asset> GetProductDataAsset(const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> BoxImageTextureAsset(const std::string& url, const std::string& skuId,
                                                               std::int32_t width) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> TextureSubModelCoverAsset(const std::string& subModelName,
                                                                    const std::string& coverUrl,
                                                                    const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> TextureCoverAsset(const std::string& subModelName,
                                                            const std::string& pathName,
                                                            const std::string& pathCoverUrl,
                                                            const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> PathVideoTextureCoverAsset(const std::string& subModelVxId,
                                                                     const std::string& pathName,
                                                                     const std::string& coverUrl,
                                                                     const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> PathVideoTextureAsset(const std::string& subModelVxId,
                                                                const std::string& coverUrl,
                                                                const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> ChoiceTextureAsset(const std::string& url) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> FranchiseTextureAsset(const std::string& url) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> SkuTextureAsset(const std::string& path, const std::string& skuId) override;
    std::shared_ptr<VEXO::ModelSDK::Asset> AudioAsset(const std::string& url) override;

private:
    // Never null once construction has succeeded, which is why the methods use it untested.
    std::shared_ptr<Providers::ZorvAssetProvider> _provider;
};

// The platform asset provider's requests when `provider` is one, else the content providers'.
std::shared_ptr<ISkuAssetRequests> MakeSkuAssetRequests(const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& provider);

}  // namespace ZORVPlatform
