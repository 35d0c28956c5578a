#pragma once

// The product recipe: the document the content service returns for a product number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/JsonSerializer.h"

namespace ZORVPlatform
{

enum class ImageMode : std::int32_t
{
    Static = 0,
    Dynamic = 1,
};

struct BIPath
{
    std::string Name;
    std::string ImageUrl;
};
ZORV_JSON_FIELDS(BIPath, Name, ImageUrl)

struct Suitability
{
    std::string Description;
    std::string From;
    std::string To;
};
ZORV_JSON_FIELDS(Suitability, Description, From, To)

struct Instruction
{
    std::string Name;
    std::string Id;
    std::string Url;
    std::string EnrichmentUrl;
    std::string StyledThemeUrl;
    std::string HasEnrichment;
    std::string ImageUrl;
    ImageMode ModelImageMode = ImageMode::Static;
    std::string LastModifiedDate;
    std::string Revision;
    std::string Maturity;
    std::string TargetPlatform;
    ImageMode CYPImageMode = ImageMode::Static;
    std::optional<std::vector<BIPath>> Paths;

    // "true" in any letter case.
    bool HasFullPortfolioEnrichment() const;
    // Id upper-cased (ASCII, culture-independent).
    std::string VxId() const;
    // The recorded value, or the placeholder the sub-model shows for an empty one.
    std::string LastModifiedDateOrMissing() const { return LastModifiedDate.empty() ? "Missing!" : LastModifiedDate; }
    std::string RevisionOrMissing() const { return Revision.empty() ? "Missing!" : Revision; }
    std::string MaturityOrMissing() const { return Maturity.empty() ? "Missing!" : Maturity; }
    std::string TargetPlatformOrUnknown() const { return TargetPlatform.empty() ? "Unknown" : TargetPlatform; }
};
ZORV_JSON_FIELDS(Instruction, Name, Id, Url, EnrichmentUrl, StyledThemeUrl, HasEnrichment, ImageUrl, ModelImageMode,
                 LastModifiedDate, Revision, Maturity, TargetPlatform, CYPImageMode, Paths)

struct ProductRecipe
{
    std::string ProductNumber;
    std::optional<ZORVPlatform::Suitability> Suitability;
    bool HasDependencyGraph = false;
    std::string DependencyGraphUrl;
    std::vector<Instruction> BuildingInstructions;

    // Throws Engine::JsonException for text that is not a recipe.
    static ProductRecipe Parse(std::string_view json);
};
ZORV_JSON_FIELDS(ProductRecipe, ProductNumber, Suitability, HasDependencyGraph, DependencyGraphUrl,
                 BuildingInstructions)

}  // namespace ZORVPlatform
