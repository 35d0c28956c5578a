#pragma once

// Loads one product: the draft downloads the recipe and then, as one batch, every document the
// recipe names through the request pipeline; the loader polls its progress, builds the product
// record and parses every sub-model's data.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Assets/TextAssets.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuDraft.h"

namespace ZORVPlatform
{

// Turns an address written in a recipe into the one to request.
using UrlResolver = std::function<std::string(const std::string&)>;
// Where a sub-model's misc data lies (the recipe does not name it); empty: none is requested.
using MiscDataLocator = std::function<std::string(const SubModelInfo&)>;

// The draft as a compound entity: the recipe is its base entity, the sub-models' documents its
// data entities. An error raised while reading the recipe is kept in Error and ends the load.
class SkuDraft : public VEXO::ModelSDK::CompoundEntity
{
public:
    SkuDraft(std::string skuId, std::string recipeUrl, UrlResolver resolveUrl, std::string stylingUrl = {},
             MiscDataLocator miscDataUrl = {});

    const std::string& SkuId() const { return _skuId; }
    float Progress() override;
    std::string TypeName() const override { return "ZORVPlatform.SkuDraft"; }
    void Dispose();

    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> RecipeAsset;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> DependencyGraphAsset;
    DraftRecipe Recipe;
    std::exception_ptr Error;

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;
    void OnComplete() override;

private:
    std::string _skuId;
    std::string _recipeUrl;
    UrlResolver _resolveUrl;
    std::string _stylingUrl;
    MiscDataLocator _miscDataUrl;
};

// The popup a failed load names: an unsupported instruction-file version asks for an app
// update ("UpdateAppPopup"); a loading error names its own; anything else is "SkuFailedPopup".
std::string PopUpIdForLoadFailure(const std::exception_ptr& error);

class SkuLoader
{
public:
    struct Request
    {
        std::string SkuId;
        std::string RecipeUrl;
        UrlResolver ResolveUrl;
        std::string StylingUrl;
        MiscDataLocator MiscDataUrl;
        ZORVPlatform::AnimationsLoadingOverride AnimationsLoadingOverride = AnimationsLoadingOverride::NONE;
    };
    // One frame of the host: advances the transport and the request operator.
    using FramePump = std::function<void()>;
    using ProgressSink = std::function<void(float)>;

    SkuLoader() = default;
    SkuLoader(const SkuLoader&) = delete;
    SkuLoader& operator=(const SkuLoader&) = delete;
    ~SkuLoader() { Dispose(); }

    // Reports changed progress values of at most 0.9 while the downloads run, then exactly one
    // 1.0 once the product is ready. Throws PlatformLoadingException for a failed download
    // ("SkuDoesNotExistPopup" when the service answered 204 for the recipe),
    // VEXO::QUIBLib::VersionException for an unsupported instruction file, and the draft's own
    // error when the recipe cannot be read. `maxFrames` bounds the wait.
    std::shared_ptr<SkuInfo> Load(const Request& request, const ProgressSink& progress, const FramePump& pump,
                                  int maxFrames = 1'000'000);

    void Dispose();

private:
    std::vector<std::shared_ptr<SkuInfo>> _loadedSkuInfos;
    std::shared_ptr<SkuDraft> _currentSkuDraft;
};

}  // namespace ZORVPlatform
