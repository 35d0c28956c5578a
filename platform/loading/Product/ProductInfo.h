#pragma once

// A loaded product and its sub-models: the recipe's ids, URLs and downloaded documents, with the
// instruction file, misc data and enrichment parsed on first use and kept.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/io/JsonSerializer.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Assets/TextAssets.h"
#include "platform/loading/Config/LoadArgs.h"
#include "platform/loading/DataModels/Enrichment.h"
#include "platform/loading/DataModels/MiscData.h"
#include "platform/loading/DataModels/ProductRecipe.h"

namespace ZORVPlatform
{

namespace DataModels
{
// Format version of a parsed instruction file; (0, 0) until parsed.
struct KordlVersion
{
    KordlVersion() = default;
    KordlVersion(std::int32_t major, std::int32_t minor) : Major(major), Minor(minor) {}
    bool operator==(const KordlVersion&) const = default;
    std::int32_t Major = 0;
    std::int32_t Minor = 0;
};
}  // namespace DataModels

struct ProductLogCategories
{
    static constexpr const char* Generic = "ModelSDK.Generic";
    static constexpr const char* Loaders = "ZORVPlatform.Loaders";
    static constexpr const char* SubModelInfo = "ZORVPlatform.SubModelInfo";
};

// A short description of a downloaded document for the log: where it came from and how large it
// is. Documents are never logged whole: they can be large and hold content the log must not keep.
std::string DescribeDocument(const VEXO::ModelSDK::Assets::JsonAsset* asset);

struct Unlock
{
    std::optional<std::string> Name;
    std::optional<std::string> Id;
};
ZORV_JSON_FIELDS(Unlock, Name, Id)

struct BuildGraph
{
    std::optional<std::string> Name;
    std::optional<std::string> Id;
    std::optional<std::vector<Unlock>> Unlocks;
};
ZORV_JSON_FIELDS(BuildGraph, Name, Id, Unlocks)

struct DependencyGraph
{
    std::optional<std::string> ProductNumber;
    std::optional<std::vector<ZORVPlatform::BuildGraph>> BuildGraph;
};
ZORV_JSON_FIELDS(DependencyGraph, ProductNumber, BuildGraph)

class SubModelInfo
{
public:
    SubModelInfo() = default;
    SubModelInfo(const SubModelInfo&) = delete;
    SubModelInfo& operator=(const SubModelInfo&) = delete;
    virtual ~SubModelInfo() = default;

    std::string Name;
    int Index = 0;
    std::string VxId;
    std::string KordlUrl;
    std::string CoverUrl;
    std::string AssemblyPathVideoUrl;
    std::string AssemblyPathVideoCoverUrl;
    bool HasFullPortfolioEnrichment = false;
    std::string FullPortfolioEnrichmentUrl;
    std::string StyledThemeUrl;
    std::string LastModifiedDate = "Missing!";
    std::string Revision = "Missing!";
    std::string Maturity = "Missing!";
    std::string TargetPlatform = "Unknown";
    ImageMode ModelImageMode = ImageMode::Static;
    ImageMode CYPImageMode = ImageMode::Static;
    ZORVPlatform::AnimationsLoadingOverride AnimationsLoadingOverride = AnimationsLoadingOverride::NONE;
    std::vector<BIPath> RecipePaths;
    std::map<VEXO::QUIBLib::BuildingInstruction*, std::vector<VEXO::QUIBLib::SubBuild*>> PathsForBIs;

    std::shared_ptr<VEXO::ModelSDK::Assets::XmlAsset> KordlAsset;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> ManifestAsset;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> MiscDataAsset;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> EnrichmentAsset;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> StyledThemeAsset;
    std::shared_ptr<VEXO::ModelSDK::Asset> AssemblyPathVideoCoverAsset;

    // Parsed on first read; none when the document is missing or could not be read.
    VEXO::QUIBLib::BuildingExperience* BuildingExperience();
    DataModels::KordlVersion KordlVersion();
    MiscDataSubmodel* MiscData();
    Enrichment::EnrichmentDataModel* EnrichmentData();

    VEXO::QUIBLib::BuildingInstruction* FirstBuildingInstruction();
    [[deprecated("use FirstBuildingInstruction or choose from the experience's instructions")]]
    VEXO::QUIBLib::BuildingInstruction* BuildingInstruction() { return FirstBuildingInstruction(); }

    // Reads the parsed enrichment only; never parses.
    bool IsEoahEnabled() const;
    std::string GetUniqueIdentifier() const { return VxId; }

    void DeserializeAllData();
    void HandleFullPortfolioEnrichments();
    // For a product read from the shipped streaming assets: the end-on-a-high video and, with it,
    // every story video's address and cover, then the assembly-path video and its cover, become
    // the shipped copies' paths (of the current product).
    void ChangeURLSToStreamingAssets();
    // Throws VEXO::QUIBLib::VersionException / FormatException for an unsupported or malformed
    // file; any other error is logged and leaves the experience none.
    void DeserializeBuildingExperience();

    void ClearBrickAnimationData();
    bool HasBricksAnimationsData() const;

    const BIPath* GetRecipePath(const std::string& pathName) const;
    // The same with the sub-build's name; none for a sub-build without one.
    const BIPath* GetRecipePath(const VEXO::QUIBLib::SubBuild* subBuild) const;

    // With an instruction graph (parsing the instruction file first when needed): the graph's
    // end-on-a-high instruction node, and that node's last step with its end-on-a-high view; none
    // (and a pair of nones) without a graph or an experience.
    VEXO::QUIBLib::BINode* GetEOAHBINode();
    std::pair<VEXO::QUIBLib::Step*, VEXO::QUIBLib::EndOnHighView*> GetEOAHViewAndStepInfo();

    // Cancelled by `Dispose` before the documents' models are freed: a load still reading the
    // instruction model (drafts holding its bricks) registers on it and stops its downloads there,
    // before any of them reads a freed brick.
    Engine::CancellationToken ReleasedToken() const { return _released.Token(); }

    virtual void Dispose();

private:
    void ReadMiscData();
    void ReadEnrichmentData();

    std::unique_ptr<VEXO::QUIBLib::BuildingExperience> _buildingExperience;
    DataModels::KordlVersion _kordlVersion;
    std::unique_ptr<MiscDataSubmodel> _miscData;
    std::unique_ptr<Enrichment::EnrichmentDataModel> _enrichmentData;
    Engine::CancellationTokenSource _released;
};

class SkuInfo
{
public:
    SkuInfo() = default;
    SkuInfo(std::string id, std::vector<std::shared_ptr<SubModelInfo>> subModels, bool isFourPlus, bool isModular);
    SkuInfo(const SkuInfo&) = delete;
    SkuInfo& operator=(const SkuInfo&) = delete;
    virtual ~SkuInfo() = default;

    std::string Id;
    std::vector<std::shared_ptr<SubModelInfo>> SubModels;
    bool IsFourPlus = false;
    int Suitability = 0;
    bool IsModular = false;
    std::shared_ptr<VEXO::ModelSDK::Assets::JsonAsset> DependencyGraphAsset;

    // Read from DependencyGraphAsset on first access; a missing graph is tried again on every read.
    ZORVPlatform::DependencyGraph* DependencyGraph();

    void DeserializeAllData();
    // Every sub-model's ChangeURLSToStreamingAssets, in order.
    void ChangeURLSToStreamingAssets();
    virtual void Dispose();

    // The sub-model with this VXID (exact comparison), or none: an unknown id never falls back
    // to another sub-model.
    std::shared_ptr<SubModelInfo> FindSubModel(const std::string& vxId) const;

private:
    std::unique_ptr<ZORVPlatform::DependencyGraph> _dependencyGraph;
};

}  // namespace ZORVPlatform
