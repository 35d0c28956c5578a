#pragma once

// The built form of one building instruction of a sub-model, as the timeline builder leaves it:
// the scene bricks and their map from the model's bricks, the bags, the tree of root sub-builds
// with their steps, the flat list of steps, and lookups by id or name. It owns the scene object
// that holds the bricks and releases what it built.
//
// Multi-build index rule of the lookups: -1 accepts any copy, 0 or more only that copy, any other
// negative index nothing.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/loading/DataModels/Timeline/SubBuilds.h"

namespace Engine
{
class Mesh;
}

namespace ZORVPlatform::DataModels
{

class ISceneBrickAccess
{
public:
    virtual ~ISceneBrickAccess() = default;
    virtual const BricksMapType& SceneBrickMap() const = 0;
};

class TimelineData final : public ISceneBrickAccess
{
public:
    TimelineData();
    ~TimelineData() override;
    TimelineData(const TimelineData&) = delete;
    TimelineData& operator=(const TimelineData&) = delete;

    const BricksMapType& SceneBrickMap() const override { return BricksMap; }

    VEXO::QUIBLib::BuildingExperience* BuildingExperience = nullptr;
    Enrichment::EnrichmentDataModel* EnrichmentData = nullptr;
    bool IsFourPlus = false;
    bool DisableBags = false;
    std::optional<std::vector<VEXO::QUIBLib::Bag*>> Bags;
    std::optional<std::map<int, std::vector<VEXO::ModelSDK::Model::BrickInfo>>> BagBricksInfoMap;
    std::optional<std::vector<VEXO::ModelSDK::Model::BrickInfo>> LooseBricks;
    std::vector<std::shared_ptr<ISubBuildInfo>> RootSubBuilds;
    std::vector<std::shared_ptr<KordlStep>> Steps;
    /// A handle: a root destroyed elsewhere reads as none.
    Engine::Ref<Engine::GameObject> BricksRoot;
    BricksMapType BricksMap;
    std::vector<SceneBrick*> SceneBricksList;
    const std::set<VEXO::ModelSDK::Model::ScenePart*>& Parts() const { return _parts; }
    std::set<VEXO::ModelSDK::Model::ScenePart*>& MutableParts() { return _parts; }

    ISubBuildInfo* FirstRootSubBuild() const { return RootSubBuilds.empty() ? nullptr : RootSubBuilds.front().get(); }
    const std::vector<std::shared_ptr<KordlStep>>& GetAllSteps() const { return Steps; }
    /// Every root (when asked) followed by its sub-builds depth first.
    std::vector<ISubBuildInfo*> GetAllSubBuilds(bool includeRootSubBuilds) const;
    /// The first sub-build that wraps exactly this model sub-build (copy 0 of a multi-build).
    ISubBuildInfo* GetSubBuildInfo(const VEXO::QUIBLib::SubBuild* subBuild) const;

    ISubBuildInfo* GetSubBuildByIdFromRoot(const std::string& subBuildId, int multiBuildIndex) const;
    static ISubBuildInfo* GetSubBuildById(ISubBuildInfo* rootSubBuild, const std::string& subBuildId,
                                          int multiBuildIndex);
    ISubBuildInfo* GetSubBuildByNameFromRootDF(const std::string& subBuildName, int multiBuildIndex) const;
    static ISubBuildInfo* GetSubBuildByNameDF(ISubBuildInfo* rootSubBuild, const std::string& subBuildName,
                                              int multiBuildIndex);
    /// Prefers a nearer sub-build: the children of a sub-build are tested before any of them is
    /// searched.
    ISubBuildInfo* GetSubBuildByNameFromRootBF(const std::string& subBuildName, int multiBuildIndex) const;
    static ISubBuildInfo* GetSubBuildByNameFromRootBF(ISubBuildInfo* rootSubBuild, const std::string& subBuildName,
                                                      int multiBuildIndex);
    /// With an index of 0 or more the step's innermost copy index (-1 counting as 0) must equal it.
    KordlStep* GetStepById(const std::string& stepId, int multiBuildIndex) const;
    KordlStep* GetStepByName(const std::string& stepName, int multiBuildIndex) const;
    /// The step of the graph's end-on-a-high view, else the first step of the first root
    /// (std::logic_error when there is none).
    KordlStep* GetEoahStep() const;

    /// Restores the bricks' materials, forgets them, destroys the combined common-part meshes no
    /// other live timeline uses, destroys the bricks root with the compound-entity instances below
    /// it and asks the engine to release unused assets.
    void Cleanup();

    static bool PassesMultiBuildRule(int subBuildIndex, int multiBuildIndex);

private:
    /// The combined meshes of the material factory that the bricks under this data's root draw.
    std::set<const Engine::Mesh*> CombinedMeshesInUse() const;

    std::set<VEXO::ModelSDK::Model::ScenePart*> _parts;
    bool _cleanedUp = false;
};

}  // namespace ZORVPlatform::DataModels
