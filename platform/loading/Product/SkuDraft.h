#pragma once

// What a product draft does with a downloaded recipe: the suitability age, one sub-model record
// per instruction, the paths of each instruction, the product record, and the error of a failed
// recipe download.

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "platform/loading/DataModels/ProductRecipe.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Providers/ZorvAssetProvider.h"

namespace ZORVPlatform
{

// A recipe that cannot be read (a suitability age that is not a number, ...).
class RecipeFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SuitabilityAge
{
    int Value = 0;
    bool IsYoungBuilder = false;  // Value < 5
    bool IsAdultSKU = false;      // Value > 17
};

// "From" read as a number in the invariant culture (a '.' decimal point, whatever the device's
// locale) and rounded half to even. Throws RecipeFormatException for text that is not a number.
SuitabilityAge ParseSuitabilityAge(const std::string& from);

// The records of a downloaded recipe, one per instruction in recipe order. `fullUrl` turns the
// recipe's relative image addresses into absolute ones; a non-empty `stylingUrl` replaces every
// sub-model's styled theme.
struct DraftRecipe
{
    std::string SkuId;
    SuitabilityAge Suitability;
    std::vector<std::shared_ptr<SubModelInfo>> SubModels;
    bool HasDependencyGraph = false;  // the recipe names a graph (required, even without an address)
    std::string DependencyGraphUrl;   // empty without a graph
};
DraftRecipe ReadDraftRecipe(const ProductRecipe& recipe, const std::string& skuId,
                            const std::function<std::string(const std::string&)>& fullUrl,
                            const std::string& stylingUrl = std::string());

// The error a failed recipe download ends with: a 204 answer means the content service does not
// know the product ("SkuDoesNotExistPopup"); anything else is "SkuFailedPopup". Both are logged
// under the loaders' category.
PlatformLoadingException FailedRecipeLoadException(const VEXO::ModelSDK::Asset& recipe);

// Progress of a draft: the data downloads' share, at most 0.9; the loader reports 1.0 itself once
// the product is ready.
float DraftProgress(float dataEntitiesProgress);

// The product record of a completed draft.
std::shared_ptr<SkuInfo> MakeSkuInfo(const DraftRecipe& draft,
                                     std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> dependencyGraphAsset);

// The post-processing of a downloaded draft for one sub-model: root sub-builds named by their
// instruction's persistent id, the paths, and dynamic images for graph-based experiences.
void CompleteSubModel(SubModelInfo& subModel);

struct PathParser
{
    // With an instruction graph every instruction's path is its root sub-build, except for an
    // end-on-a-high instruction of fewer than two steps (and the end-on-a-high nodes of a mixed
    // progression with one choice group); without a graph the first instruction's path is the
    // sub-builds of its root's first step. Throws RecipeFormatException when that root has no step.
    static void PopulatePaths(SubModelInfo& subModel);
};

// The download of one product as a compound entity: the recipe is its base entity, everything
// the recipe names for every sub-model (instruction file, misc data, bundle manifest, enrichment,
// styled theme, and the dependency graph) its data entities, all asked from the platform's asset
// provider. An error raised while reading the recipe or post-processing is kept in Error and ends
// the load.
class SkuDraft : public VEXO::ModelSDK::CompoundEntity
{
public:
    using SubModelFilter = std::vector<std::pair<std::string, std::string>>;

    SkuDraft(std::shared_ptr<Providers::ZorvAssetProvider> provider, std::string id, std::string locale,
             SubModelFilter subModelFilter = {});

    const std::string& SkuId() const { return _skuId; }
    const std::string& Locale() const { return _locale; }
    const std::vector<std::shared_ptr<SubModelInfo>>& SubModels() const { return Recipe.SubModels; }
    float Progress() override;
    std::string TypeName() const override { return "ZORVPlatform.SkuDraft"; }
    virtual void Dispose();

    // Replaces every sub-model's styled theme when not empty (set before the load).
    std::string StylingUrl;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> RecipeAsset;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> DependencyGraphAsset;
    DraftRecipe Recipe;
    std::exception_ptr Error;
    // The address of the document whose reading raised Error (empty when none or unknown).
    std::string ErrorSource;

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;
    void OnComplete() override;

    // The recipe request as the base entity; a provider that gives none (or throws) sets Error.
    void SetRecipeAsset(const std::function<std::shared_ptr<VEXO::ModelSDK::Asset>()>& request);

    std::shared_ptr<Providers::ZorvAssetProvider> _provider;
    std::string _skuId;
    std::string _locale;
    SubModelFilter _subModelFilter;
};

// The draft of one revision of one sub-model: its recipe is the service's specific recipe.
class RevisionedSkuDraft : public SkuDraft
{
public:
    RevisionedSkuDraft(std::shared_ptr<Providers::ZorvAssetProvider> provider, std::string id,
                       std::string subModelVxId, std::string revision, std::string locale);

protected:
    void PopulateBaseEntities() override;

private:
    std::string _subModelVxId;
    std::string _revision;
};

}  // namespace ZORVPlatform
