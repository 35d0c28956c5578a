/*
 * Loads a product in stages, from its recipe to sub-models whose building paths are ready to use.
 * The base entities hold the recipe request; ReadRecipe then turns the loaded JSON into sub-models
 * and attaches their asset objects; PopulateDataEntities lists those assets for download;
 * OnComplete parses the instructions and fills in the paths. The stages share Recipe and Error and
 * must run in that order, since each reads what the one before has stored. Exceptions caught in a
 * stage are kept in Error rather than thrown on, with ErrorSource naming the document when a
 * recipe or instruction file was being read. The free functions hold the rules that need no draft
 * object.
 */
#include "platform/loading/Product/SkuDraft.h"

#include <charconv>
#include <stdexcept>
#include <unordered_set>
#include <cmath>
#include <algorithm>

#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::VEXOLogger;

// Turns the recipe's age text into a whole number and two age flags. For example " +4.5 " is
// trimmed to "+4.5", loses its plus, parses as 4.5 and rounds to 4, which sets IsYoungBuilder.
// "17.5" rounds to 18 and sets IsAdultSKU. Text that is not entirely a number throws
// RecipeFormatException.
SuitabilityAge ParseSuitabilityAge(const std::string& from)
{
    // std::from_chars never looks at the process locale.
    std::string_view text(from);
    // Only spaces and tabs are trimmed. A line break at either end stays in the text and makes the
    // parse fail.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // One '+' may stand where a '-' could; a '-' after it is a second sign, which from_chars
    // would take.
    const bool plus = !text.empty() && text.front() == '+';
    // from_chars does not accept a leading plus, so it has to be taken off by hand.
    if (plus)
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Each test catches something from_chars lets through or cannot tell. The end test rejects
    // trailing text, as in "12+", where parsing stops after 12. The finite test rejects "inf" and
    // "nan", which parse without error. The 1e9 bound keeps the cast to int below in range, as a
    // 32-bit int ends near 2.1e9. A lone "+" is empty by now and is rejected too.
    if (text.empty() || (plus && text.front() == '-') || error != std::errc() ||
        end != text.data() + text.size() || !std::isfinite(value) || std::fabs(value) > 1e9)
        throw RecipeFormatException("The suitability age '" + from + "' is not a number.");
    SuitabilityAge age;
    age.Value = static_cast<int>(std::nearbyint(value));  // the default rounding mode: half to even
    // Both flags look at the rounded value, so 4.5 counts as 4 and is young, while 4.6 counts as 5
    // and is not. Ages 5 to 17 set neither flag.
    age.IsYoungBuilder = age.Value < 5;
    age.IsAdultSKU = age.Value > 17;
    return age;
}

// Copies the parsed recipe into the draft's own form without requesting anything. The fullUrl
// callback is called only for image addresses that are not empty; the other addresses are stored
// as the recipe gives them. An exception from the callback or from the age parser leaves this
// function.
DraftRecipe ReadDraftRecipe(const ProductRecipe& recipe, const std::string& skuId,
                            const std::function<std::string(const std::string&)>& fullUrl,
                            const std::string& stylingUrl)
{
    DraftRecipe draft;
    draft.SkuId = skuId;
    // A recipe without a suitability entry keeps the default values of SuitabilityAge.
    if (recipe.Suitability)
        draft.Suitability = ParseSuitabilityAge(recipe.Suitability->From);
    int index = 0;
    for (const auto& instruction : recipe.BuildingInstructions)
    {
        auto subModel = std::make_shared<SubModelInfo>();
        subModel->Name = instruction.Name;
        // Numbers the sub-models from 0 in recipe order.
        subModel->Index = index++;
        subModel->VxId = instruction.VxId();
        subModel->KordlUrl = instruction.Url;
        // An empty address stays empty, so later code can still tell that there is no cover.
        // Expanding it could turn it into an address that looks real.
        subModel->CoverUrl = instruction.ImageUrl.empty() ? std::string() : fullUrl(instruction.ImageUrl);
        subModel->HasFullPortfolioEnrichment = instruction.HasFullPortfolioEnrichment();
        subModel->FullPortfolioEnrichmentUrl = instruction.EnrichmentUrl;
        // A styling address from the caller replaces the one in the recipe for every sub-model,
        // not just for those that had one.
        subModel->StyledThemeUrl = stylingUrl.empty() ? instruction.StyledThemeUrl : stylingUrl;
        subModel->LastModifiedDate = instruction.LastModifiedDateOrMissing();
        subModel->Revision = instruction.RevisionOrMissing();
        subModel->Maturity = instruction.MaturityOrMissing();
        subModel->TargetPlatform = instruction.TargetPlatformOrUnknown();
        subModel->ModelImageMode = instruction.ModelImageMode;
        subModel->CYPImageMode = instruction.CYPImageMode;
        if (instruction.Paths)
        {
            // Each path is copied on purpose: the recipe is const, and the copy gets its image
            // address expanded before it is moved into the sub-model.
            for (auto path : *instruction.Paths)
            {
                if (!path.ImageUrl.empty())
                    path.ImageUrl = fullUrl(path.ImageUrl);
                subModel->RecipePaths.push_back(std::move(path));
            }
        }
        draft.SubModels.push_back(std::move(subModel));
    }
    draft.HasDependencyGraph = recipe.HasDependencyGraph;
    if (recipe.HasDependencyGraph)
        draft.DependencyGraphUrl = recipe.DependencyGraphUrl;
    return draft;
}

// Logs the failure and returns the exception instead of throwing it, so the caller decides when
// and where it is raised.
PlatformLoadingException FailedRecipeLoadException(const VEXO::ModelSDK::Asset& recipe)
{
    // 204 is the HTTP status for success without content, so the server answered but had no recipe
    // for this id. Every other code counts as a general load failure.
    if (recipe.responseCode == 204)
    {
        VEXOLogger::LogError(ProductLogCategories::Loaders, "The SKU does not exist");
        return SkuDoesNotExistException();
    }
    VEXOLogger::LogError(ProductLogCategories::Loaders, "Something wrong happened with the Sku Draft!!!");
    return SkuLoadFailedException();
}

// Keeps the reported progress between 0 and 0.9, so finished downloads alone never show as a
// finished load. An input of 0.5 stays 0.5, and 1.0 becomes 0.9.
float DraftProgress(float dataEntitiesProgress)
{
    // Must come before the clamp, because std::clamp compares with less-than and would hand a NaN
    // straight back.
    if (!std::isfinite(dataEntitiesProgress))
        return 0.0f;
    return std::clamp(dataEntitiesProgress, 0.0f, 0.9f);
}

// Passes on the draft's sub-model pointers without cloning any SubModelInfo. The dependency graph
// asset may be null if the recipe names no graph.
std::shared_ptr<SkuInfo> MakeSkuInfo(const DraftRecipe& draft,
                                     std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> dependencyGraphAsset)
{
    auto sku = std::make_shared<SkuInfo>(draft.SkuId, draft.SubModels, draft.Suitability.IsYoungBuilder, false);
    sku->Suitability = draft.Suitability.Value;
    sku->DependencyGraphAsset = std::move(dependencyGraphAsset);
    return sku;
}

// Fills PathsForBIs in one of two ways. With a building graph, each usable node's instruction gets
// its own root sub-build as its single path. Without one, the first instruction gets all
// sub-builds of its first step as paths. A sub-model without a building experience is left
// untouched.
void PathParser::PopulatePaths(SubModelInfo& subModel)
{
    using VEXO::QUIBLib::BINode;
    using VEXO::QUIBLib::GraphNodeExtensions;
    auto* experience = subModel.BuildingExperience();
    if (!experience)
        return;
    VEXO::QUIBLib::BiFlowHelper flow(experience);
    if (flow.HasBIGraph() && experience->Graph)
    {
        // The graph's own end node is only one candidate. The mixed archetype has further end
        // nodes, one for the base model and one for each choice, and these are collected below.
        BINode* eoah = GraphNodeExtensions::GetEOAHBINode(experience->Graph);
        std::vector<BINode*> archetypeEoah;
        if (const auto* mixed =
                dynamic_cast<const VEXO::QUIBLib::MixedProgressionWithSingleChoiceGroupArchetype*>(flow.Archetype()))
        {
            archetypeEoah.push_back(mixed->BaseModelEoahNode());
            for (const auto& [option, node] : mixed->EoahForChoices())
                archetypeEoah.push_back(node);
        }
        for (BINode* node : GraphNodeExtensions::GetAllBINodes(experience->Graph))
        {
            // Nodes without an instruction or a root sub-build get no entry at all, so a lookup in
            // PathsForBIs must allow for a missing key.
            if (!node || !node->BI || !node->BI->RootSubBuild)
                continue;
            // A short end-on-a-high instruction is shown as the end of another path, not as its own.
            const bool shortEoah = node->BI->ChronologicalSteps.size() < 2 &&
                                   (node == eoah ||
                                    std::find(archetypeEoah.begin(), archetypeEoah.end(), node) != archetypeEoah.end());
            // Both conditions are needed to skip a node. An end node with one step is left out, an
            // end node with two steps keeps its own path, and a one-step node that is not an end
            // node keeps its path as well.
            if (shortEoah)
                continue;
            // Assigning replaces an older entry for the same instruction, so a repeated run does
            // not pile up paths.
            subModel.PathsForBIs[node->BI] = {node->BI->RootSubBuild};
        }
        // The graph case ends here even if every node was skipped. The step-based way below is
        // never used as a fallback for a graph.
        return;
    }
    auto* first = subModel.FirstBuildingInstruction();
    // Everything the next lines dereference is tested here. An instruction without a first step is
    // treated as a broken recipe, not as a sub-model with no paths.
    if (!first || !first->RootSubBuild || first->RootSubBuild->Steps.empty() || !first->RootSubBuild->Steps.front())
        throw RecipeFormatException("The building instruction of '" + subModel.Name + "' has no step to take paths from.");
    const auto& paths = first->RootSubBuild->Steps.front()->SubBuilds;
    // A first step without sub-builds is allowed and leaves an entry with an empty list, which
    // differs from having no entry.
    subModel.PathsForBIs[first].assign(paths.begin(), paths.end());
}

// Finishes a sub-model once its instruction file is there. Without a building experience it does
// nothing, and errors from PopulatePaths pass through to the caller.
void CompleteSubModel(SubModelInfo& subModel)
{
    auto* experience = subModel.BuildingExperience();
    if (!experience)
        return;
    // The root sub-build takes over its instruction's id. In the graph case the paths point at
    // these root sub-builds, so the id can be read from the path itself.
    for (auto* instruction : experience->BuildingInstructions)
        if (instruction && instruction->RootSubBuild)
            instruction->RootSubBuild->PersistentId = instruction->PersistentId;
    PathParser::PopulatePaths(subModel);
    // A building graph overrides both image modes that were read from the recipe; without a graph
    // the recipe's values stay.
    if (VEXO::QUIBLib::BiFlowHelper(experience).HasBIGraph())
    {
        subModel.ModelImageMode = ImageMode::Dynamic;
        subModel.CYPImageMode = ImageMode::Dynamic;
    }
}

// ---- the draft -----------------------------------------------------------------------------------

namespace
{
// Where a document came from: the address its request went to, else its own.
std::string AddressOf(const VEXO::ModelSDK::Asset& asset)
{
    if (!asset.RequestedUrl.empty())
        return asset.RequestedUrl;
    return asset.BuildUrl().value_or(asset.Args.FullUrl);
}

// Narrows an asset to the type the draft expects and marks whether the load may go on without it.
// A null asset or one of another type gives null and is not marked, so the caller must cope with
// null: SetRecipeAsset turns it into an error, while PopulateDataEntities leaves it out of its
// list.
template <class TAsset>
std::shared_ptr<TAsset> As(const std::shared_ptr<VEXO::ModelSDK::Asset>& asset, bool optional)
{
    auto typed = std::dynamic_pointer_cast<TAsset>(asset);
    if (typed)
        typed->Optional = optional;
    return typed;
}
}  // namespace

// The base class gets a copy of the provider pointer and is initialised before any member, so
// moving the pointer into _provider afterwards does not empty what the base received.
SkuDraft::SkuDraft(std::shared_ptr<Providers::ZorvAssetProvider> provider, std::string id, std::string locale,
                   SubModelFilter subModelFilter)
    : CompoundEntity(provider, false), _provider(std::move(provider)), _skuId(std::move(id)),
      _locale(std::move(locale)), _subModelFilter(std::move(subModelFilter))
{
    if (!_provider)
        throw std::invalid_argument("A product draft needs an asset provider");
}

float SkuDraft::Progress()
{
    // There is no list until PopulateDataEntities has run, so progress stays at 0 while the recipe
    // itself is loading.
    if (!dataEntities)
        return 0.0f;
    return DraftProgress(VEXO::ModelSDK::RequestOperator::GetNormalizedEntityProgress(&*dataEntities));
}

// Takes the request as a callable so that it runs inside the try block. An exception thrown while
// building the request is then stored like any other failure, and not thrown at the code that
// starts the load. The callable is run before this method returns and is not kept, so it may
// capture this.
void SkuDraft::SetRecipeAsset(const std::function<std::shared_ptr<VEXO::ModelSDK::Asset>()>& request)
{
    // A provider that cannot make the request ends the load with its error (no base entity).
    baseEntities = EntityArray{};
    try
    {
        RecipeAsset = As<VEXO::ModelSDK::Assets::JsonAsset>(request(), false);
        if (!RecipeAsset)
            throw Providers::NoAssetForLoadMethodException("No recipe request for product " + _skuId);
        // Set only once the recipe asset is known to exist. On failure the empty list from above
        // stays in place.
        baseEntities = EntityArray{RecipeAsset};
    }
    catch (...)
    {
        Error = std::current_exception();
    }
}

// A filter asks for the recipe of selected sub-models; an empty filter asks for the whole product.
void SkuDraft::PopulateBaseEntities()
{
    if (!_subModelFilter.empty())
        SetRecipeAsset([this] { return _provider->BatchSpecificBIRecipeAsset(_skuId, _subModelFilter); });
    else
        SetRecipeAsset([this] { return _provider->SkuRecipeAsset(_skuId); });
}

// Needs the recipe's text to be loaded already. It builds the asset objects of every sub-model but
// does not list them for download, which is left to PopulateDataEntities.
void SkuDraft::ReadRecipe()
{
    using VEXO::ModelSDK::LoadMethod;
    using namespace VEXO::ModelSDK::Assets;
    // An earlier error is kept as it is and not replaced by a parse error that merely follows from
    // it.
    if (Error || !RecipeAsset)
        return;
    try
    {
        const auto recipe = ProductRecipe::Parse(RecipeAsset->JsonText);
        const auto fullUrl = [this](const std::string& url) { return _provider->GetFullUrl(url, _skuId); };
        Recipe = ReadDraftRecipe(recipe, _skuId, fullUrl, StylingUrl);
        for (const auto& subModel : Recipe.SubModels)
        {
            // The manifest is asked for only when resources come from the web. Otherwise
            // ManifestAsset is not set here and is later left out of the download list if null.
            if (_provider->ResourcesMethod == LoadMethod::WEB)
                subModel->ManifestAsset =
                    As<JsonAsset>(_provider->BundleManifestAsset(_skuId, subModel->VxId, subModel->Revision), false);
            // Marked optional, so a sub-model may lack this document, unlike its manifest.
            subModel->MiscDataAsset =
                As<JsonAsset>(_provider->MiscDataAsset(_skuId, subModel->VxId, subModel->Revision), true);
            if (!subModel->StyledThemeUrl.empty())
                subModel->StyledThemeAsset = As<JsonAsset>(_provider->StyledThemeAsset(subModel->StyledThemeUrl), true);
            // An enrichment the recipe announces is required. Without that announcement the story
            // enrichment for the draft's locale is tried instead, and it is optional.
            if (subModel->HasFullPortfolioEnrichment)
                subModel->EnrichmentAsset = As<JsonAsset>(
                    _provider->FullPortfolioEnrichmentAsset(subModel->FullPortfolioEnrichmentUrl, _skuId), false);
            else
                subModel->EnrichmentAsset = As<JsonAsset>(
                    _provider->StoryEnrichmentAsset(_skuId, subModel->VxId, subModel->Revision, _locale), true);
        }
        // A graph the recipe names is required: without an address its download fails the load.
        if (Recipe.HasDependencyGraph)
            DependencyGraphAsset = As<JsonAsset>(_provider->DependencyGraphAsset(Recipe.DependencyGraphUrl), false);
    }
    catch (...)
    {
        Error = std::current_exception();
        ErrorSource = AddressOf(*RecipeAsset);
        // Drops sub-models that were only partly set up, so that the next stage does not request
        // files for them.
        Recipe.SubModels.clear();
    }
}

// Collects everything still to be downloaded, with the dependency graph first and then the files
// of each sub-model in recipe order.
void SkuDraft::PopulateDataEntities()
{
    using VEXO::ModelSDK::LoadMethod;
    EntityArray list;
    std::unordered_set<VEXO::ModelSDK::Entity*> seen;
    auto add = [&](const std::shared_ptr<VEXO::ModelSDK::Entity>& entity)
    {
        // Drops null entries and repeats. Repeats are found by object identity, so two separate
        // assets with the same address are both kept.
        if (entity && seen.insert(entity.get()).second)
            list.push_back(entity);
    };
    try
    {
        add(DependencyGraphAsset);
        for (const auto& subModel : Recipe.SubModels)
        {
            // A shipped copy is named after the sub-model; a download is the recipe's address.
            const std::string& name =
                _provider->RecipesMethod == LoadMethod::STREAMING_ASSETS ? subModel->Name : subModel->GetUniqueIdentifier();
            auto kordl = _provider->SubmodelAsset(name, subModel->KordlUrl, _skuId);
            // The instruction file is always required, because OnComplete builds the paths from
            // it.
            kordl->Optional = false;
            subModel->KordlAsset = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::XmlAsset>(kordl);
            add(kordl);
            add(subModel->MiscDataAsset);
            add(subModel->ManifestAsset);
            add(subModel->EnrichmentAsset);
            add(subModel->StyledThemeAsset);
        }
    }
    catch (...)
    {
        Error = std::current_exception();
    }
    // Also done after an error, with whatever was collected up to that point. From here on
    // Progress reads this list.
    dataEntities = std::move(list);
}

void SkuDraft::OnComplete()
{
    // Post-processing parses the instruction files; its errors end the load, not the pipeline.
    if (Error)
        return;
    for (const auto& subModel : Recipe.SubModels)
    {
        // Parsing releases the instruction file's asset: its address is taken first.
        const std::string source = subModel->KordlAsset ? AddressOf(*subModel->KordlAsset) : subModel->KordlUrl;
        try
        {
            CompleteSubModel(*subModel);
        }
        catch (...)
        {
            // The first failure stops the loop: earlier sub-models stay completed, later ones are
            // not touched. ErrorSource then names the file that caused it.
            Error = std::current_exception();
            ErrorSource = source;
            return;
        }
    }
}

// Releases each sub-model before dropping the pointers to it. A second call finds an empty list
// and does nothing.
void SkuDraft::Dispose()
{
    for (const auto& subModel : Recipe.SubModels)
        subModel->Dispose();
    Recipe.SubModels.clear();
}

// Passes no sub-model filter to the base class, since the sub-model and revision given here
// already pick the recipe.
RevisionedSkuDraft::RevisionedSkuDraft(std::shared_ptr<Providers::ZorvAssetProvider> provider, std::string id,
                                       std::string subModelVxId, std::string revision, std::string locale)
    : SkuDraft(std::move(provider), std::move(id), std::move(locale)), _subModelVxId(std::move(subModelVxId)),
      _revision(std::move(revision))
{
}

// Replaces only the choice of request. Going through SetRecipeAsset keeps the error handling the
// same, and all later stages are inherited.
void RevisionedSkuDraft::PopulateBaseEntities()
{
    SetRecipeAsset([this] { return _provider->SpecificBIRecipeAsset(_skuId, _subModelVxId, _revision); });
}

}  // namespace ZORVPlatform
