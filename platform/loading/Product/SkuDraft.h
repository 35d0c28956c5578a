#pragma once

// What a product draft does with a downloaded recipe: the suitability age, one sub-model record
// per instruction, the paths of each instruction, the product record, and the error of a failed
// recipe download.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "modelsdk/Assets/Asset.h"
#include "platform/loading/DataModels/ProductRecipe.h"
#include "platform/loading/Product/PlatformLoadingException.h"
#include "platform/loading/Product/ProductInfo.h"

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
    std::string DependencyGraphUrl;  // empty without a graph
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
    // With an instruction graph every instruction's path is its root sub-build; without one the
    // first instruction's path is the sub-builds of its root's first step. Throws
    // RecipeFormatException when that root has no step.
    static void PopulatePaths(SubModelInfo& subModel);
};

}  // namespace ZORVPlatform
