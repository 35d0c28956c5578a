#pragma once

// Turning the loaded sub-builds of one sub-model into its timeline context: the sub-build tree,
// the ordered steps, one hidden scene brick per model brick (under a bricks root of the context's
// own), the per-step brick sets, the visibility ranges with the brick states of every main view,
// and the bags of every step. The stages run in a fixed order; a stage that fails or throws
// cleans up what the earlier ones made.

#include "engine/scene/GameObject.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector4.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/MiscData.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"

namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding
{

using DataModels::KordlStep;
using DataModels::SceneBrick;
using DataModels::SceneBrickSet;

struct TimelineBuilderConfiguration
{
    VEXO::QUIBLib::BuildingExperience* BuildingExperience = nullptr;
    std::vector<std::shared_ptr<SubBuildDraft>> SubBuildDrafts;
    std::vector<std::shared_ptr<SubBuildAssetsAccessor>> SubBuildAssetsAccessors;
    std::vector<VEXO::QUIBLib::Bag*> Bags;
    VEXO::QUIBLib::IdentityMap<VEXO::QUIBLib::Brick, VEXO::QUIBLib::Bag*> BagMapping;
    ZORVPlatform::MiscDataBuildingInstruction* MiscDataBuildingInstruction = nullptr;
    bool IsOldVersion = false;
    bool HasPreferredFitting = false;
    std::shared_ptr<ElementsData> AdditionalBrickData;
    Enrichment::EnrichmentDataModel* EnrichmentData = nullptr;
    bool IsFourPlus = false;
    Engine::Vector4 CameraProcessorPadding{};
    bool DisableBags = false;
    std::vector<VEXO::ModelSDK::Model::BrickInfo> LooseBricks;
};

// The built timeline of a sub-model.
class TimelineContext final : public DataModels::ITimelineContext
{
public:
    explicit TimelineContext(std::shared_ptr<DataModels::TimelineData> timelineData);
    ~TimelineContext() override;

    std::shared_ptr<DataModels::TimelineData> TimelineData;

    DataModels::TimelineData* GetTimelineData() const override { return TimelineData.get(); }
    // None while the context has no step camera processor.
    std::shared_ptr<Directing::Timeline::StepCameraData> ComputeCameraData(DataModels::BiStep& step,
                                                                          DataModels::ViewInfo& view,
                                                                          Engine::Vector4 padding, int viewportWidth,
                                                                          int viewportHeight) override;
    void CleanupCameraProcessor() override {}
    void Cleanup() override;
};

class TimelineDataUtils
{
public:
    // Per step in order: the steps of its child sub-builds (recursively), then the step.
    static std::vector<KordlStep*> GetAllSteps(const DataModels::ISubBuildInfo* subBuildInfo);
    // The steps of the step's child sub-builds, without the step itself.
    static std::vector<KordlStep*> GetAllSteps(const DataModels::BiStep& biStep);
    // Per step and child sub-build in order: the child, then its own sub-builds.
    static std::vector<DataModels::ISubBuildInfo*> GetAllSubBuilds(const DataModels::ISubBuildInfo* subBuildInfo);
    static std::vector<DataModels::ISubBuildInfo*> GetAllSubBuilds(const DataModels::BiStep& biStep);
    // A root sub-build, or one mounted directly in a step of a root.
    static bool SubBuildIsPath(const DataModels::ISubBuildInfo* subBuildInfo);
    // The steps, one a line ("Id" or "Name", with the parent sub-build's), logged and returned. With
    // writeToFile the text goes to the persistent-data folder as "steps_<timestamp>.txt": the
    // model's own name never becomes a file name.
    static std::string PrintAllSteps(const DataModels::ISubBuildInfo* subBuildInfo, bool printParent, bool printIds,
                                     bool writeToFile);
};

class TimelineDataBuilder
{
public:
    static constexpr const char* BRICKS_SCENE_ROOT_SCENODE_NAME = "ZorvSceneBricksRoot";

    explicit TimelineDataBuilder(TimelineBuilderConfiguration configuration);
    virtual ~TimelineDataBuilder() = default;

    const std::shared_ptr<DataModels::TimelineData>& TimelineData() const { return _timelineData; }

    virtual void SaveExternalData();
    virtual void CreateTree();
    virtual void CreateSteps();
    virtual bool CreateBricks();
    virtual void SetupStepsMiscDataForSteps();
    virtual void SetupSteps();
    virtual void ProcessVisibilityRanges();
    virtual void ComputeBricksVisibility();
    virtual void SetupStepsBags();
    virtual void Cleanup();

    // The scene brick of every model brick; a brick without one is an error (std::out_of_range).
    static SceneBrickSet GetSceneBricks(const std::vector<VEXO::QUIBLib::Brick*>& bricks,
                                        const DataModels::BricksMapType& bricksMap);
    SceneBrick* GetSceneBrickByPersistentId(const std::string& persistentId) const;
    static std::vector<int> GetBagsForStep(const std::vector<std::shared_ptr<KordlStep>>& steps, std::size_t stepIndex,
                                           const DataModels::TimelineData& timelineData);

    const std::vector<std::shared_ptr<DataModels::VisibilityRangeInfo>>& VisibilityRanges() const
    {
        return _visibilityRanges;
    }

private:
    struct BricksIntroducedBeforeAndAfter
    {
        SceneBrickSet BricksAlreadyIntroducedInSubBuild;
        SceneBrickSet BricksIntroducedLaterInSubBuild;
    };
    struct BricksVisibilityComputeData
    {
        std::vector<KordlStep*> Steps;
        std::vector<DataModels::VisibilityRangeInfo*> VisibilityRanges;
    };

    DataModels::ISubBuildInfo* FindSubBuild(const SubBuildAssetsAccessor& accessor) const;
    void ComputeBricksVisibility(const BricksVisibilityComputeData& data);
    void ComputeBrickVisibility(KordlStep& biStep, int minStepIndex, int maxStepIndex,
                                const std::map<DataModels::VisibilityRangeInfo*, SceneBrickSet>& vrToSceneBricks,
                                const std::vector<KordlStep*>& relevantSteps);

    TimelineBuilderConfiguration _configuration;
    std::shared_ptr<DataModels::TimelineData> _timelineData;
    std::unordered_map<std::string, SceneBrickSet> _designIdToSceneBricks;
    std::vector<std::shared_ptr<DataModels::VisibilityRangeInfo>> _visibilityRanges;
    std::unordered_map<const KordlStep*, BricksIntroducedBeforeAndAfter> _stepsToBeforeAndAfterBricks;
};

// Runs the stages in their order.
class TimelineDataBuilderDirector
{
public:
    explicit TimelineDataBuilderDirector(TimelineDataBuilder& timelineDataBuilder) : _timelineDataBuilder(timelineDataBuilder) {}
    // None when a stage reports failure (after the clean-up); a stage that throws is cleaned up
    // after too, and its error passed on.
    std::shared_ptr<TimelineContext> CreateTimelineContext();

private:
    TimelineDataBuilder& _timelineDataBuilder;
};

}  // namespace ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding

namespace ZORVPlatform::Directing::Timeline
{

class TimelineFactory
{
public:
    using Accessor = Loaders::SubBuildLoader::SubBuildAssetsAccessor;
    // std::invalid_argument for an empty list.
    static std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> CreateTimelineContext(
        const std::vector<std::shared_ptr<Accessor>>& subBuildAccessors, std::shared_ptr<ElementsData> additionalBrickData,
        MiscDataBuildingInstruction* miscDataForBuildingInstruction,
        VEXO::QUIBLib::BuildingExperience* buildingExperience, Engine::Vector4 cameraProcessorPadding,
        Enrichment::EnrichmentDataModel* enrichmentData, std::vector<VEXO::ModelSDK::Model::BrickInfo> looseBrickInfos,
        bool isFourPlus);
};

}  // namespace ZORVPlatform::Directing::Timeline
