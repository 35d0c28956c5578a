#include "platform/loading/Product/SkuDraft.h"

#include <charconv>
#include <cmath>
#include <algorithm>

#include "instructions/Flow/BiFlowHelper.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::VEXOLogger;

SuitabilityAge ParseSuitabilityAge(const std::string& from)
{
    // std::from_chars never looks at the process locale.
    std::string_view text(from);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::fabs(value) > 1e9)
        throw RecipeFormatException("The suitability age '" + from + "' is not a number.");
    SuitabilityAge age;
    age.Value = static_cast<int>(std::nearbyint(value));  // the default rounding mode: half to even
    age.IsYoungBuilder = age.Value < 5;
    age.IsAdultSKU = age.Value > 17;
    return age;
}

DraftRecipe ReadDraftRecipe(const ProductRecipe& recipe, const std::string& skuId,
                            const std::function<std::string(const std::string&)>& fullUrl,
                            const std::string& stylingUrl)
{
    DraftRecipe draft;
    draft.SkuId = skuId;
    if (recipe.Suitability)
        draft.Suitability = ParseSuitabilityAge(recipe.Suitability->From);
    int index = 0;
    for (const auto& instruction : recipe.BuildingInstructions)
    {
        auto subModel = std::make_shared<SubModelInfo>();
        subModel->Name = instruction.Name;
        subModel->Index = index++;
        subModel->VxId = instruction.VxId();
        subModel->KordlUrl = instruction.Url;
        subModel->CoverUrl = instruction.ImageUrl.empty() ? std::string() : fullUrl(instruction.ImageUrl);
        subModel->HasFullPortfolioEnrichment = instruction.HasFullPortfolioEnrichment();
        subModel->FullPortfolioEnrichmentUrl = instruction.EnrichmentUrl;
        subModel->StyledThemeUrl = stylingUrl.empty() ? instruction.StyledThemeUrl : stylingUrl;
        subModel->LastModifiedDate = instruction.LastModifiedDateOrMissing();
        subModel->Revision = instruction.RevisionOrMissing();
        subModel->Maturity = instruction.MaturityOrMissing();
        subModel->TargetPlatform = instruction.TargetPlatformOrUnknown();
        subModel->ModelImageMode = instruction.ModelImageMode;
        subModel->CYPImageMode = instruction.CYPImageMode;
        if (instruction.Paths)
        {
            for (auto path : *instruction.Paths)
            {
                if (!path.ImageUrl.empty())
                    path.ImageUrl = fullUrl(path.ImageUrl);
                subModel->RecipePaths.push_back(std::move(path));
            }
        }
        draft.SubModels.push_back(std::move(subModel));
    }
    if (recipe.HasDependencyGraph)
        draft.DependencyGraphUrl = recipe.DependencyGraphUrl;
    return draft;
}

PlatformLoadingException FailedRecipeLoadException(const VEXO::ModelSDK::Asset& recipe)
{
    if (recipe.responseCode == 204)
    {
        VEXOLogger::LogError(ProductLogCategories::Loaders, "The SKU does not exist");
        return SkuDoesNotExistException();
    }
    VEXOLogger::LogError(ProductLogCategories::Loaders, "Something wrong happened with the Sku Draft!!!");
    return SkuLoadFailedException();
}

float DraftProgress(float dataEntitiesProgress)
{
    if (!std::isfinite(dataEntitiesProgress))
        return 0.0f;
    return std::clamp(dataEntitiesProgress, 0.0f, 0.9f);
}

std::shared_ptr<SkuInfo> MakeSkuInfo(const DraftRecipe& draft,
                                     std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> dependencyGraphAsset)
{
    auto sku = std::make_shared<SkuInfo>(draft.SkuId, draft.SubModels, draft.Suitability.IsYoungBuilder, false);
    sku->Suitability = draft.Suitability.Value;
    sku->DependencyGraphAsset = std::move(dependencyGraphAsset);
    return sku;
}

void PathParser::PopulatePaths(SubModelInfo& subModel)
{
    auto* experience = subModel.BuildingExperience();
    if (!experience)
        return;
    VEXO::QUIBLib::BiFlowHelper flow(experience);
    if (flow.HasBIGraph())
    {
        for (auto* instruction : experience->BuildingInstructions)
        {
            if (!instruction || !instruction->RootSubBuild)
                continue;
            subModel.PathsForBIs[instruction] = {instruction->RootSubBuild};
        }
        return;
    }
    auto* first = subModel.FirstBuildingInstruction();
    if (!first || !first->RootSubBuild || first->RootSubBuild->Steps.empty() || !first->RootSubBuild->Steps.front())
        throw RecipeFormatException("The building instruction of '" + subModel.Name + "' has no step to take paths from.");
    subModel.PathsForBIs[first] = first->RootSubBuild->Steps.front()->SubBuilds;
}

void CompleteSubModel(SubModelInfo& subModel)
{
    auto* experience = subModel.BuildingExperience();
    if (!experience)
        return;
    for (auto* instruction : experience->BuildingInstructions)
        if (instruction && instruction->RootSubBuild)
            instruction->RootSubBuild->PersistentId = instruction->PersistentId;
    PathParser::PopulatePaths(subModel);
    if (VEXO::QUIBLib::BiFlowHelper(experience).HasBIGraph())
    {
        subModel.ModelImageMode = ImageMode::Dynamic;
        subModel.CYPImageMode = ImageMode::Dynamic;
    }
}

}  // namespace ZORVPlatform
