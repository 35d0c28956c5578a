#include "engine/scene/GameObject.h"

#include "platform/loading/Product/SkuLoader.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "engine/web/Uri.h"
#include "instructions/Exceptions.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Providers/ContentProviders.h"

namespace ZORVPlatform
{

using namespace VEXO::ModelSDK;

namespace
{
template <class TAsset>
std::shared_ptr<TAsset> MakeAsset(const std::string& url, bool optional)
{
    AssetArgs args;
    args.FullUrl = url;
    auto asset = std::make_shared<TAsset>(std::move(args));
    asset->Optional = optional;
    return asset;
}

bool ApproximatelyEqual(float a, float b)
{
    const float difference = std::fabs(a - b);
    if (difference <= 8.0f * std::numeric_limits<float>::denorm_min())
        return true;
    return difference <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
}

std::shared_ptr<SkuDraft> MakeDraft(const SkuLoader::Request& request)
{
    return std::make_shared<SkuDraft>(request.SkuId, request.RecipeUrl, request.ResolveUrl, request.StylingUrl,
                                      request.MiscDataUrl, request.RecipeAsset);
}

// The error of a draft that did not complete.
[[noreturn]] void ThrowDraftFailure(const SkuDraft& draft)
{
    if (draft.Error)
        std::rethrow_exception(draft.Error);
    if (draft.RecipeAsset && draft.RecipeAsset->IsFailed())
        throw FailedRecipeLoadException(*draft.RecipeAsset);
    throw SkuLoadFailedException();
}

// Merges every sub-model's bundle manifest, in recipe order, into a freshly cleared map.
void MergeManifests(const std::shared_ptr<AssetProvider>& provider, const SkuInfo& sku)
{
    if (!provider || !provider->Manifest)
        return;
    provider->Manifest->ClearManifestMap();
    for (const auto& subModel : sku.SubModels)
        if (subModel->ManifestAsset && subModel->ManifestAsset->IsComplete())
            provider->Manifest->LoadSessionAdditive(*subModel->ManifestAsset);
}

std::shared_ptr<Assets::JsonAsset> AsJson(const std::shared_ptr<Asset>& asset)
{
    auto json = std::dynamic_pointer_cast<Assets::JsonAsset>(asset);
    if (!json)
        throw std::runtime_error("The recipe request is not a JSON request");
    return json;
}

std::string WithSlash(std::string text)
{
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}
// How the pipeline reported a scheduled draft. The pipeline's callback keeps only this record: a
// callback holding the draft would keep the draft alive through its own handler list, and the
// record may outlive the load when it ends early.
struct DraftOutcome
{
    bool finished = false;
    EntityStatus status = EntityStatus::Init;
};

std::shared_ptr<DraftOutcome> ScheduleDraft(const std::shared_ptr<SkuDraft>& draft)
{
    auto outcome = std::make_shared<DraftOutcome>();
    RequestOperator::Instance().ScheduleSingle(
        draft, [outcome](EntityStatus status, const std::shared_ptr<Entity>&)
        {
            outcome->finished = true;
            outcome->status = status;
        },
        1);
    return outcome;
}

}  // namespace

SkuDraft::SkuDraft(std::string skuId, std::string recipeUrl, UrlResolver resolveUrl, std::string stylingUrl,
                   MiscDataLocator miscDataUrl, RecipeAssetFactory recipeAsset)
    : CompoundEntity(nullptr, false), _skuId(std::move(skuId)), _recipeUrl(std::move(recipeUrl)),
      _resolveUrl(resolveUrl ? std::move(resolveUrl) : [](const std::string& url) { return url; }),
      _stylingUrl(std::move(stylingUrl)), _miscDataUrl(std::move(miscDataUrl)), _recipeAsset(std::move(recipeAsset))
{
}

float SkuDraft::Progress()
{
    if (!dataEntities)
        return 0.0f;
    return DraftProgress(RequestOperator::GetNormalizedEntityProgress(&*dataEntities));
}

void SkuDraft::PopulateBaseEntities()
{
    RecipeAsset = _recipeAsset ? _recipeAsset() : MakeAsset<Assets::JsonAsset>(_recipeUrl, false);
    RecipeAsset->Optional = false;
    baseEntities = EntityArray{RecipeAsset};
}

void SkuDraft::ReadRecipe()
{
    try
    {
        const auto recipe = ProductRecipe::Parse(RecipeAsset->JsonText);
        Recipe = ReadDraftRecipe(recipe, _skuId, _resolveUrl, _stylingUrl);
        for (const auto& subModel : Recipe.SubModels)
        {
            subModel->KordlAsset = MakeAsset<Assets::XmlAsset>(_resolveUrl(subModel->KordlUrl), false);
            const auto& instruction = recipe.BuildingInstructions[static_cast<size_t>(subModel->Index)];
            if (_miscDataUrl)
            {
                const std::string misc = _miscDataUrl(*subModel);
                if (!misc.empty())
                    subModel->MiscDataAsset = MakeAsset<Assets::JsonAsset>(misc, true);
            }
            if (!subModel->StyledThemeUrl.empty())
                subModel->StyledThemeAsset = MakeAsset<Assets::JsonAsset>(_resolveUrl(subModel->StyledThemeUrl), true);
            // The recipe names the enrichment; a full-portfolio enrichment is required, a story
            // enrichment is optional.
            if (!instruction.EnrichmentUrl.empty())
                subModel->EnrichmentAsset = MakeAsset<Assets::JsonAsset>(_resolveUrl(instruction.EnrichmentUrl),
                                                                         !subModel->HasFullPortfolioEnrichment);
        }
        if (!Recipe.DependencyGraphUrl.empty())
            DependencyGraphAsset = MakeAsset<Assets::JsonAsset>(_resolveUrl(Recipe.DependencyGraphUrl), true);
    }
    catch (...)
    {
        Error = std::current_exception();
        Recipe.SubModels.clear();
    }
}

void SkuDraft::PopulateDataEntities()
{
    EntityArray list;
    std::unordered_set<Entity*> seen;
    auto add = [&](const std::shared_ptr<Entity>& entity)
    {
        if (entity && seen.insert(entity.get()).second)
            list.push_back(entity);
    };
    add(DependencyGraphAsset);
    for (const auto& subModel : Recipe.SubModels)
    {
        add(subModel->KordlAsset);
        add(subModel->MiscDataAsset);
        add(subModel->ManifestAsset);
        add(subModel->EnrichmentAsset);
        add(subModel->StyledThemeAsset);
    }
    dataEntities = std::move(list);
}

void SkuDraft::OnComplete()
{
    // Post-processing parses the instruction files; its errors end the load, not the pipeline.
    if (Error)
        return;
    try
    {
        for (const auto& subModel : Recipe.SubModels)
            CompleteSubModel(*subModel);
    }
    catch (...)
    {
        Error = std::current_exception();
    }
}

void SkuDraft::Dispose()
{
    for (const auto& subModel : Recipe.SubModels)
        subModel->Dispose();
    Recipe.SubModels.clear();
}

std::string PopUpIdForLoadFailure(const std::exception_ptr& error)
{
    try
    {
        if (error)
            std::rethrow_exception(error);
    }
    catch (const VEXO::QUIBLib::VersionException&)
    {
        return "UpdateAppPopup";
    }
    catch (const PlatformLoadingException& loading)
    {
        return loading.PopUpId;
    }
    catch (...)
    {
    }
    return "SkuFailedPopup";
}

SkuLoader::SkuLoader(SkuLoaderOptions options, std::shared_ptr<GlobalDataAccessor> globalDataAccessor,
                     std::shared_ptr<ConfigurationAccessor> configurationAccessor, Engine::CancellationToken ct)
    : _options(std::move(options)), _globalDataAccessor(std::move(globalDataAccessor)),
      _configurationAccessor(std::move(configurationAccessor)), _cancellationToken(std::move(ct))
{
}

SkuLoader::Request SkuLoader::RequestFor(const SkuLoaderOptions& options, const ConfigurationAccessor& configuration)
{
    namespace P = VEXO::ZORV::Providers;
    Request request;
    request.SkuId = options.SkuId;
    request.StylingUrl = options.StylingUrl.value_or(std::string());
    request.AnimationsLoadingOverride = options.AnimationsLoadingOverride;
    const auto& endpoints = configuration.Endpoints;
    const auto service = configuration.Provider ? configuration.Provider->VesskService() : nullptr;
    const auto products = endpoints ? endpoints->FindEndpoint("ravapp_products") : std::optional<std::string>();
    // The product number and the VXIDs become path segments: escaped, so they cannot leave them.
    const std::string productBase =
        products && !products->empty() ? WithSlash(*products) + Engine::Uri::EscapeDataString(options.SkuId) + "/"
                                       : std::string();

    if (!options.Revision.empty())
    {
        auto o = std::make_shared<P::SpecificSubmodelAssetProviderOptions>();
        o->SkuName = options.SkuId;
        o->SubmodelVXID = options.SubmodelVXID;
        o->Revision = options.Revision;
        o->Endpoints = endpoints;
        o->ZorvVesskService = service;
        request.RecipeAsset = [o] { return AsJson(P::SpecificSubmodelAssetProvider(o).GetAsset(LoadMethod::WEB)); };
        request.RecipeUrl = endpoints ? endpoints->BuildingInstructionsSpecific() : std::string();
    }
    else if (!options.SubModelsFilter.empty())
    {
        auto o = std::make_shared<P::SkuFilteredProviderOptions>();
        o->SkuName = options.SkuId;
        o->SubModelsFilter = options.SubModelsFilter;
        o->Endpoints = endpoints;
        o->ZorvVesskService = service;
        request.RecipeAsset = [o] { return AsJson(P::SkuFilteredRecipeProvider(o).GetAsset(LoadMethod::WEB)); };
        request.RecipeUrl = endpoints ? endpoints->BuildingInstructionsBatch() : std::string();
    }
    else if (!productBase.empty())
    {
        request.RecipeUrl = productBase + "recipe.json";
    }
    else
    {
        auto o = std::make_shared<P::SkuRecipeProviderOptions>();
        o->SkuName = options.SkuId;
        o->Endpoints = endpoints;
        o->ZorvVesskService = service;
        request.RecipeAsset = [o] { return AsJson(P::SkuRecipeProvider(o).GetAsset(LoadMethod::WEB)); };
        request.RecipeUrl = endpoints ? endpoints->BuildingInstructions() : std::string();
    }

    request.ResolveUrl = [productBase](const std::string& url)
    {
        if (url.find("://") != std::string::npos || productBase.empty())
            return url;
        return productBase + url;
    };
    if (!productBase.empty())
    {
        request.MiscDataUrl = [productBase](const SubModelInfo& subModel)
        { return productBase + "misc/" + Engine::Uri::EscapeDataString(subModel.VxId) + ".json"; };
    }
    return request;
}

std::shared_ptr<SkuInfo> SkuLoader::BuildProduct(const SkuDraft& draft,
                                                 ZORVPlatform::AnimationsLoadingOverride animations,
                                                 const std::shared_ptr<AssetProvider>& provider)
{
    auto sku = MakeSkuInfo(draft.Recipe, draft.DependencyGraphAsset);
    MergeManifests(provider, *sku);
    _loadedSkuInfos.push_back(sku);
    for (const auto& subModel : sku->SubModels)
        subModel->AnimationsLoadingOverride = animations;
    sku->DeserializeAllData();
    return sku;
}

Engine::Task<std::shared_ptr<SkuAssetAccessor>> SkuLoader::Load(Engine::IProgress<float>* progress)
{
    return Load(_cancellationToken, progress);
}

Engine::Task<std::shared_ptr<SkuAssetAccessor>> SkuLoader::Load(Engine::CancellationToken ct,
                                                                Engine::IProgress<float>* progress)
{
    if (!_configurationAccessor)
        throw std::logic_error("This product loader was made without a configuration");
    Assets::AssetSizeMonitor::Reset();
    const auto request = RequestFor(_options, *_configurationAccessor);
    auto draft = MakeDraft(request);
    _currentSkuDraft = draft;
    const auto outcome = ScheduleDraft(draft);
    // A cancelled load stops its downloads (only this draft's).
    std::weak_ptr<SkuDraft> weakDraft = draft;
    auto stop = ct.Register(
        [weakDraft]
        {
            auto target = weakDraft.lock();
            if (target && RequestOperator::HasInstance())
                RequestOperator::Instance().StopEntities({target});
        });

    float lastReported = 0.0f;
    while (!outcome->finished && !draft->Error)
    {
        ct.ThrowIfCancellationRequested();
        const float value = draft->Progress();
        if (!ApproximatelyEqual(value, lastReported))
        {
            lastReported = value;
            if (progress)
                progress->Report(value);
        }
        // Progress goes out once per polling interval, but the end of the load (or a cancel) is
        // noticed in the frame it happens. Each wait is made in its own statement (g++ 12).
        Engine::CancellationTokenSource waitSource;
        auto interval = Engine::Delay(SKU_PROGRESS_POLLING_RATE_MILLISECONDS, waitSource.Token(), true);
        // The predicate holds copies, not this frame: a cancelled wait is dropped only on the next
        // main-thread pass, and this coroutine may be gone by then.
        auto ended = Engine::Tasks::WaitUntil(
            [outcome, weakDraft, ct]
            {
                const auto current = weakDraft.lock();
                return outcome->finished || !current || current->Error || ct.IsCancellationRequested();
            },
            waitSource.Token());
        co_await Engine::WhenAny(interval, ended);
        waitSource.Cancel();  // the wait that lost ends here too
    }
    ct.ThrowIfCancellationRequested();
    if (draft->Error || outcome->status != EntityStatus::Complete)
        ThrowDraftFailure(*draft);

    const auto provider = _globalDataAccessor ? _globalDataAccessor->ZorvAssetProvider : _configurationAccessor->Provider;
    auto sku = BuildProduct(*draft, request.AnimationsLoadingOverride, provider);
    if (progress)
        progress->Report(1.0f);
    co_return std::make_shared<SkuAssetAccessor>(sku, _globalDataAccessor, _options.EnableConflictingElements,
                                                 _options.DisableBags);
}

std::shared_ptr<SkuInfo> SkuLoader::Load(const Request& request, const ProgressSink& progress, const FramePump& pump,
                                         int maxFrames)
{
    auto draft = MakeDraft(request);
    _currentSkuDraft = draft;
    const auto outcome = ScheduleDraft(draft);

    float lastReported = 0.0f;
    for (int frame = 0; !outcome->finished && !draft->Error; ++frame)
    {
        if (frame >= maxFrames)
            throw SkuLoadFailedException();
        pump();
        const float value = draft->Progress();
        if (!ApproximatelyEqual(value, lastReported))
        {
            lastReported = value;
            if (progress)
                progress(value);
        }
    }
    if (draft->Error || outcome->status != EntityStatus::Complete)
        ThrowDraftFailure(*draft);

    auto sku = BuildProduct(*draft, request.AnimationsLoadingOverride, nullptr);
    if (progress)
        progress(1.0f);
    return sku;
}

void SkuLoader::Dispose()
{
    for (const auto& sku : _loadedSkuInfos)
        sku->Dispose();
    _loadedSkuInfos.clear();
    if (_currentSkuDraft)
    {
        _currentSkuDraft->Dispose();
        _currentSkuDraft.reset();
    }
}

}  // namespace ZORVPlatform
