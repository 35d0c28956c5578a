#pragma once

// Loads one product: the draft downloads the recipe and then, as one batch, every document the
// recipe names through the request pipeline; the loader polls its progress, builds the product
// record and parses every sub-model's data.

#include "engine/scene/GameObject.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Assets/TextAssets.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "platform/loading/Product/SkuDraft.h"

namespace ZORVPlatform
{

// Turns an address written in a recipe into the one to request.
using UrlResolver = std::function<std::string(const std::string&)>;
// Where a sub-model's misc data lies (the recipe does not name it); empty: none is requested.
using MiscDataLocator = std::function<std::string(const SubModelInfo&)>;
// Makes the recipe asset itself (a service request with queries) instead of a plain address.
using RecipeAssetFactory = std::function<std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset>()>;

// The draft as a compound entity: the recipe is its base entity, the sub-models' documents its
// data entities. An error raised while reading the recipe is kept in Error and ends the load.
class SkuDraft : public VEXO::ModelSDK::CompoundEntity
{
public:
    SkuDraft(std::string skuId, std::string recipeUrl, UrlResolver resolveUrl, std::string stylingUrl = {},
             MiscDataLocator miscDataUrl = {}, RecipeAssetFactory recipeAsset = {});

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
    RecipeAssetFactory _recipeAsset;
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
        // When set, makes the recipe asset (RecipeUrl is then only for messages).
        RecipeAssetFactory RecipeAsset;
        UrlResolver ResolveUrl;
        std::string StylingUrl;
        MiscDataLocator MiscDataUrl;
        ZORVPlatform::AnimationsLoadingOverride AnimationsLoadingOverride = AnimationsLoadingOverride::NONE;
    };
    // One frame of the host: advances the transport and the request operator.
    using FramePump = std::function<void()>;
    using ProgressSink = std::function<void(float)>;

    static constexpr int SKU_PROGRESS_POLLING_RATE_MILLISECONDS = 100;

    SkuLoader() = default;
    // A loader for one product of a launch: where the product lies comes from the configuration's
    // endpoints (RequestFor), the global data go to the product asset accessor.
    SkuLoader(SkuLoaderOptions options, std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
              std::shared_ptr<ConfigurationAccessor> configurationAccessor, Engine::CancellationToken ct = {});
    SkuLoader(const SkuLoader&) = delete;
    SkuLoader& operator=(const SkuLoader&) = delete;
    virtual ~SkuLoader() { Dispose(); }

    // Where a product of this configuration lies. With the products endpoint ("ravapp_products")
    // of the configuration: the recipe at {products}/{sku}/recipe.json, misc data at
    // {products}/{sku}/misc/{VXID}.json and relative recipe addresses under {products}/{sku}/.
    // A revisioned request (a sub-model and its revision) and a filtered one go to the service's
    // specific and batch recipe requests; without a products endpoint the recipe is the service's
    // building-instructions request.
    static Request RequestFor(const SkuLoaderOptions& options, const ConfigurationAccessor& configuration);

    // Loads the product on the engine's frame loop (the request operator and the web transport
    // must be pumped by it, as the composition root installs them) and polls the draft's progress
    // every 100 ms of unscaled time: values of at most 0.9 while the downloads run, reported when
    // they change, then exactly one 1.0 once the product is built. `progress` may be null and must
    // outlive the task. Fails like the pumped Load below; cancellation ends it with
    // Engine::OperationCanceledException.
    Engine::Task<std::shared_ptr<SkuAssetAccessor>> Load(Engine::CancellationToken ct,
                                                         Engine::IProgress<float>* progress);
    // The same with the loader's own token.
    Engine::Task<std::shared_ptr<SkuAssetAccessor>> Load(Engine::IProgress<float>* progress);

    void SetDisableBags(bool disableBags) { _options.DisableBags = disableBags; }
    const SkuLoaderOptions& Options() const { return _options; }
    const std::vector<std::shared_ptr<SkuInfo>>& LoadedSkuInfos() const { return _loadedSkuInfos; }

    // Reports changed progress values of at most 0.9 while the downloads run, then exactly one
    // 1.0 once the product is ready. Throws PlatformLoadingException for a failed download
    // ("SkuDoesNotExistPopup" when the service answered 204 for the recipe),
    // VEXO::QUIBLib::VersionException for an unsupported instruction file, and the draft's own
    // error when the recipe cannot be read. `maxFrames` bounds the wait.
    std::shared_ptr<SkuInfo> Load(const Request& request, const ProgressSink& progress, const FramePump& pump,
                                  int maxFrames = 1'000'000);

    virtual void Dispose();

private:
    std::shared_ptr<SkuInfo> BuildProduct(const SkuDraft& draft, ZORVPlatform::AnimationsLoadingOverride animations,
                                          const std::shared_ptr<VEXO::ModelSDK::AssetProvider>& provider);

    SkuLoaderOptions _options;
    std::shared_ptr<GlobalDataAccessor> _globalDataAccessor;
    std::shared_ptr<ConfigurationAccessor> _configurationAccessor;
    Engine::CancellationToken _cancellationToken;
    std::vector<std::shared_ptr<SkuInfo>> _loadedSkuInfos;
    std::shared_ptr<SkuDraft> _currentSkuDraft;
};

}  // namespace ZORVPlatform
