#include "platform/loading/Product/SkuLoader.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include "instructions/Exceptions.h"
#include "modelsdk/Assets/RequestOperator.h"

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
}  // namespace

SkuDraft::SkuDraft(std::string skuId, std::string recipeUrl, UrlResolver resolveUrl, std::string stylingUrl,
                   MiscDataLocator miscDataUrl)
    : CompoundEntity(nullptr, false), _skuId(std::move(skuId)), _recipeUrl(std::move(recipeUrl)),
      _resolveUrl(resolveUrl ? std::move(resolveUrl) : [](const std::string& url) { return url; }),
      _stylingUrl(std::move(stylingUrl)), _miscDataUrl(std::move(miscDataUrl))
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
    RecipeAsset = MakeAsset<Assets::JsonAsset>(_recipeUrl, false);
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

std::shared_ptr<SkuInfo> SkuLoader::Load(const Request& request, const ProgressSink& progress, const FramePump& pump,
                                         int maxFrames)
{
    auto draft = std::make_shared<SkuDraft>(request.SkuId, request.RecipeUrl, request.ResolveUrl, request.StylingUrl,
                                            request.MiscDataUrl);
    _currentSkuDraft = draft;
    // Shared with the pipeline's callback, which may outlive this call when the load ends early.
    struct Outcome
    {
        bool finished = false;
        EntityStatus status = EntityStatus::Init;
    };
    auto outcome = std::make_shared<Outcome>();
    RequestOperator::Instance().ScheduleSingle(
        draft, [outcome](EntityStatus status, const std::shared_ptr<Entity>&)
        {
            outcome->finished = true;
            outcome->status = status;
        },
        1);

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
    if (draft->Error)
        std::rethrow_exception(draft->Error);
    if (outcome->status != EntityStatus::Complete)
    {
        if (draft->RecipeAsset && draft->RecipeAsset->IsFailed())
            throw FailedRecipeLoadException(*draft->RecipeAsset);
        throw SkuLoadFailedException();
    }

    auto sku = MakeSkuInfo(draft->Recipe, draft->DependencyGraphAsset);
    _loadedSkuInfos.push_back(sku);
    for (const auto& subModel : sku->SubModels)
        subModel->AnimationsLoadingOverride = request.AnimationsLoadingOverride;
    sku->DeserializeAllData();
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
