#pragma once

// Loading one sub-build of a sub-model before it is shown in 3D: its sticker sheets, the geometry
// of every brick it brings in (and of the mounting step's multi-builds), the exploded variants, the
// contents of every numbered bag and, when switched on, the look-alike bricks of the other
// instructions. The result is a `SubBuildAssetsAccessor`, which timeline building reads.

// The scene headers come before the instruction model (its math declares a function Transform).
#include "engine/scene/GameObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "instructions/Model/Model.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Model/BrickDraft.h"
#include "modelsdk/Model/BrickInfo.h"
#include "platform/loading/Product/ProductInfo.h"
#include "platform/loading/Product/SkuAssetAccessor.h"

namespace ZORVPlatform::Loaders::SubBuildLoader
{

// The exploded part variants of every view of a sub-build's steps (and of its mounting step).
// Stops at the first failed download.
class ExplosionsDraft : public VEXO::ModelSDK::CompoundEntity
{
public:
    ExplosionsDraft(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider, VEXO::QUIBLib::SubBuild* pathBI);

    VEXO::QUIBLib::SubBuild* PathBI = nullptr;
    const std::vector<VEXO::QUIBLib::Identifier>& Variants() const { return _variants; }

    float Progress() override;
    std::string TypeName() const override { return "ZORVPlatform.Loaders.SubBuildLoader.ExplosionsDraft"; }

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;

private:
    std::vector<VEXO::QUIBLib::Identifier> _variants;
};

// The download of one sub-build. A failed download does not stop the others.
class SubBuildDraft : public VEXO::ModelSDK::CompoundEntity
{
public:
    static constexpr std::size_t MAX_BRICK_COUNT = 100;

    SubBuildDraft(std::shared_ptr<VEXO::ModelSDK::AssetProvider> provider, VEXO::QUIBLib::SubBuild* subBuild,
                  std::string skuId, std::string vxId, std::string modelRevision);

    VEXO::QUIBLib::SubBuild* SubBuild = nullptr;
    // Every brick to load (bag bricks are not in it) to its draft.
    std::unordered_map<const VEXO::QUIBLib::Brick*, std::shared_ptr<VEXO::ModelSDK::Model::BrickDraft>> BricksMap;
    // Per numbered bag, at most its first MAX_BRICK_COUNT bricks with their drafts.
    std::map<std::uint32_t, std::vector<VEXO::ModelSDK::Model::BrickInfo>> BagBricksMap;
    std::shared_ptr<ExplosionsDraft> ExplosionDraft;

    // The bag's first MAX_BRICK_COUNT bricks are loaded too (and listed in BagBricksMap).
    void AddBag(const VEXO::QUIBLib::Bag& bag);
    void AddConflictingBricks(const std::vector<VEXO::QUIBLib::Brick*>& conflictingBricks);
    // The sub-build's bricks, the mounting step's multi-build bricks, then the look-alike bricks.
    const std::vector<VEXO::QUIBLib::Brick*>& Bricks() const { return _bricks; }
    // The sheet asset id of a sticker brick: product id, "_", VXID, "_", the sheet's id.
    std::pair<std::string, std::string> StickerSheetId(const VEXO::QUIBLib::Brick& brick) const;

    float Progress() override;
    std::string TypeName() const override { return "ZORVPlatform.Loaders.SubBuildLoader.SubBuildDraft"; }

protected:
    void PopulateBaseEntities() override;
    void ReadRecipe() override;
    void PopulateDataEntities() override;
    void OnComplete() override;

private:
    std::shared_ptr<VEXO::ModelSDK::Model::BrickDraft> ProcessBrick(VEXO::QUIBLib::Brick* brick);

    std::vector<VEXO::QUIBLib::Brick*> _bricks;
    std::map<std::uint32_t, std::vector<VEXO::QUIBLib::Brick*>> _bagBricks;
    std::string _skuId;
    std::string _vxId;
    std::string _modelRevision;
};

// One loaded sub-build as timeline building sees it.
class SubBuildAssetsAccessor : public IAssetAccessor
{
public:
    SubBuildAssetsAccessor(std::shared_ptr<SubBuildDraft> subBuildDraft,
                           VEXO::QUIBLib::IdentityMap<VEXO::QUIBLib::Brick, VEXO::QUIBLib::Bag*> brickBagMapping);

    DataModels::KordlVersion BiKordLVersion;
    std::vector<VEXO::QUIBLib::VisibilityRange*> VisibilityRanges;
    std::shared_ptr<SubBuildDraft> Draft;
    // Every brick of the draft's BricksMap to the first numbered bag that holds it (or none).
    VEXO::QUIBLib::IdentityMap<VEXO::QUIBLib::Brick, VEXO::QUIBLib::Bag*> BagMapping;
    std::optional<Enrichment::StoryChoices> Choices;
    bool DisableBags = false;

    // Formats before 6.0.
    bool IsOldVersion() const { return IsOldKordlVersion(BiKordLVersion); }
    // Formats above 6.0.
    bool HasPreferredFitting() const
    {
        return BiKordLVersion.Major > 6 || (BiKordLVersion.Major == 6 && BiKordLVersion.Minor > 0);
    }
    static bool IsOldKordlVersion(const DataModels::KordlVersion& version)
    {
        return std::pair(version.Major, version.Minor) < std::pair(6, 0);
    }

    int GetStepCount() const { return GetStepCount(Draft ? Draft->SubBuild : nullptr); }
    // The sub-build's steps plus, per mounted sub-build, its count times its multiplier.
    static int GetStepCount(const VEXO::QUIBLib::SubBuild* subBuild);
};

class SubBuildLoader : public ISubBuildLoader
{
public:
    static constexpr int SUBBUILD_PROGRESS_POLLING_RATE_MILLISECONDS = 100;
    static constexpr const char* MODULAR_PATH_NAME = "modularPath";

    explicit SubBuildLoader(SubBuildLoaderArgs args);

    Engine::Task<std::shared_ptr<IAssetAccessor>> LoadSubBuild(
        std::string subBuildName, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
        Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress) override;
    // LoadSubBuild of the sub-build, through the interface.
    Engine::Task<std::shared_ptr<IAssetAccessor>> LoadSubBuildAccessor(
        VEXO::QUIBLib::SubBuild* subBuild, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
        Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress) override;

    // The root sub-build of the first instruction with that instruction's ranges.
    Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> Load(Engine::CancellationToken cancellationToken,
                                                               Engine::IProgress<float>* progress);
    Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> LoadRootSubBuild(Engine::CancellationToken cancellationToken,
                                                                           Engine::IProgress<float>* progress);
    // Fails with "SkuFailedPopup" without a sub-build.
    Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> LoadSubBuild(
        VEXO::QUIBLib::SubBuild* subBuildToLoad, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
        Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress);

    // The sub-build a name stands for (none for an unknown name); `ranges` receives the ranges of
    // "modularPath"'s instruction.
    VEXO::QUIBLib::SubBuild* FindSubBuild(const std::string& subBuildName,
                                          std::vector<VEXO::QUIBLib::VisibilityRange*>& ranges);

    bool DisableBags(const Enrichment::EnrichmentDataModel* enrichment) const;
    // The look-alike configuration the loader and the timeline read: "default" when the data have
    // it, else the first; none without configurations.
    static const ConflictingElementsConfiguration* LookAlikeConfiguration(const ElementsData* elements);
    // The look-alike bricks of the other instructions that a path brick can be confused with, each
    // from the same bag as the path brick.
    std::vector<VEXO::QUIBLib::Brick*> GetConflictingBricksForPath(VEXO::QUIBLib::SubBuild* pathSubBuild) const;
    // The same over given element data and experience. The "default" configuration is read
    // (else the first); an id that is not a decimal design id is skipped with a warning.
    static std::vector<VEXO::QUIBLib::Brick*> GetConflictingBricksForPath(const ElementsData* elements,
                                                                          const VEXO::QUIBLib::BuildingExperience& experience,
                                                                          VEXO::QUIBLib::SubBuild* pathSubBuild);

private:
    Engine::Task<std::shared_ptr<SubBuildAssetsAccessor>> LoadSubBuildDraft(
        VEXO::QUIBLib::SubBuild* subBuild, std::vector<VEXO::QUIBLib::VisibilityRange*> visibilityRanges,
        Engine::CancellationToken cancellationToken, Engine::IProgress<float>* progress);

    SubBuildLoaderArgs _args;
    std::shared_ptr<VEXO::ModelSDK::AssetProvider> _provider;
    std::shared_ptr<ElementsData> _elements;
};

}  // namespace ZORVPlatform::Loaders::SubBuildLoader
