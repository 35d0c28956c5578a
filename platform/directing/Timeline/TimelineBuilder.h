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
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math/Vector4.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Timeline/StepCameraProcessor.h"
#include "platform/directing/Timeline/StepEnhancers.h"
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

// The built timeline of a sub-model with its step enhancer managers and step camera processor.
class TimelineContext final : public DataModels::ITimelineContext
{
public:
    explicit TimelineContext(std::shared_ptr<DataModels::TimelineData> timelineData);
    TimelineContext(std::shared_ptr<DataModels::TimelineData> timelineData,
                    std::shared_ptr<Directing::Timeline::IExplosionsManager> explosionsManager,
                    std::shared_ptr<Directing::Timeline::IAlignmentLinesManager> alignmentLinesManager,
                    std::shared_ptr<Directing::Timeline::IFunctionArrowsManager> functionArrowsManager,
                    std::shared_ptr<Directing::Timeline::IStepCameraProcessor> stepCameraProcessor);
    ~TimelineContext() override;

    std::shared_ptr<DataModels::TimelineData> TimelineData;
    std::shared_ptr<Directing::Timeline::IExplosionsManager> ExplosionsManager;
    std::shared_ptr<Directing::Timeline::IAlignmentLinesManager> AlignmentLinesManager;
    std::shared_ptr<Directing::Timeline::IFunctionArrowsManager> FunctionArrowsManager;
    std::shared_ptr<Directing::Timeline::IStepCameraProcessor> StepCameraProcessor;

    // The camera data of every view again, for a new viewport size; nothing once cleaned up.
    void RecalculateCameraData(int viewportWidth, int viewportHeight);

    DataModels::TimelineData* GetTimelineData() const override { return TimelineData.get(); }
    // None while the context has no step camera processor, and once it is cleaned up.
    std::shared_ptr<Directing::Timeline::StepCameraData> ComputeCameraData(DataModels::BiStep& step,
                                                                          DataModels::ViewInfo& view,
                                                                          Engine::Vector4 padding, int viewportWidth,
                                                                          int viewportHeight) override;
    void CleanupCameraProcessor() override;
    // The timeline data, then the explosions, alignment-lines and function-arrows managers and the
    // step camera processor; absent ones are skipped.
    void Cleanup() override;

private:
    // The scene bricks are gone (the steps and views still name them): no camera is measured from
    // them any more.
    bool _cleanedUp = false;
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

    static constexpr const char* MODULAR_PATH_NAME = "modularPath";

    const std::shared_ptr<DataModels::TimelineData>& TimelineData() const { return _timelineData; }
    const std::shared_ptr<Directing::Timeline::IExplosionsManager>& ExplosionsManager() const { return _explosionsManager; }
    const std::shared_ptr<Directing::Timeline::IAlignmentLinesManager>& AlignmentLinesManager() const
    {
        return _alignmentLinesManager;
    }
    const std::shared_ptr<Directing::Timeline::IFunctionArrowsManager>& FunctionArrowsManager() const
    {
        return _functionArrowsManager;
    }
    const std::shared_ptr<Directing::Timeline::IStepCameraProcessor>& StepCameraProcessor() const
    {
        return _stepCameraProcessor;
    }

    virtual void SaveExternalData();
    // Look-alike bricks per step (stage 7).
    virtual void SetupBrickConflicts();
    // Alignment elements with confusable partners later on (stage 8).
    virtual void SetupAlignmentConflicts();
    // Special elements per step (stage 9).
    virtual void SetupSpecialElements();
    virtual void CreateTree();
    virtual void CreateSteps();
    virtual bool CreateBricks();
    virtual void SetupSteps();
    virtual void SetupStepsBags();
    virtual void SetupStepsMiscDataForSteps();
    // Explosion roots and the variant geometry of exploded parts (stage 10).
    virtual bool CreateExplosionRoots();
    // The explosions, function-arrows and alignment-lines managers and the step camera processor
    // (stage 11).
    virtual void InitializeStepEnhancerManagers();
    virtual void ProcessVisibilityRanges();
    virtual void ComputeBricksVisibility();
    // The camera data of every view for the base screen size (stage 16).
    virtual void ComputeCameraData();
    // The timeline data, the managers and the measuring camera: nothing the build made stays.
    virtual void Cleanup();
    // Click connections of the click steps (stage 15).
    virtual void AddClickIconData();
    virtual void ComputeClickIconSteps();
    virtual void AddClickIconDataBasedOnBehaviors();
    virtual void TryAddClickElements(KordlStep& step);
    std::vector<SceneBrick*> GetClickElements(const std::vector<SceneBrick*>* bricks) const;

    // Stage 16's work, also for a new viewport size (0 by 0: the base screen size).
    static void ComputeCameraData(DataModels::TimelineData& timelineData,
                                  Directing::Timeline::IStepCameraProcessor& processor, int viewportWidth,
                                  int viewportHeight);
    // Per step, its main and extra views' custom cameras by view persistent id; the first story
    // path that names a step wins.
    using CustomCameras = std::map<const KordlStep*, std::map<std::string, Enrichment::CustomCamera>>;
    static CustomCameras GetCustomCamerasCollections(const Enrichment::EnrichmentDataModel* enrichmentDataModel,
                                                     const std::vector<std::shared_ptr<KordlStep>>& steps);

    bool CreateExplosionRoots(DataModels::TimelineData& timelineData, Engine::Transform* parent,
                              std::span<VEXO::QUIBLib::Explode* const> explosions);
    bool CreateExplosionRoot(DataModels::TimelineData& timelineData, Engine::Transform* parent,
                             VEXO::QUIBLib::Explode* explosion);
    // The explosions draft of the first sub-build draft that holds the variant's geometry.
    std::shared_ptr<ExplosionsDraft> FindExplosionDraft(const std::string& variantId) const;
    // The top-level explodes with arrows of the main, extra, end-on-a-high and real-size views.
    std::vector<VEXO::QUIBLib::Explode*> GetAllArrowExplodes() const;
    const Directing::Timeline::ExplosionRoots& ExplosionRoots() const { return _explosionRoots; }

    bool IsMaleClickElement(const SceneBrick& brick) const;
    bool IsFemaleClickElement(const SceneBrick& brick) const;
    // The partners of the other kind among the elements; never the click element itself.
    std::vector<SceneBrick*> TryGetElementPair(const std::vector<SceneBrick*>& elements, const SceneBrick* clickElement) const;

    // The scene brick of every model brick; a brick without one is an error (std::out_of_range).
    static SceneBrickSet GetSceneBricks(const std::vector<VEXO::QUIBLib::Brick*>& bricks,
                                        const DataModels::BricksMapType& bricksMap);
    SceneBrick* GetSceneBrickByPersistentId(const std::string& persistentId) const;
    // The last step of the list whose bricks (or multi-build bricks) hold the brick, from an index
    // of the list made on the first question about it.
    KordlStep* GetStepInfoForSceneBrick(SceneBrick* sceneBrick, const std::vector<std::shared_ptr<KordlStep>>& steps);
    VEXO::ModelSDK::Model::BrickInfo CreateBrickInfo(VEXO::QUIBLib::Brick* brick) const;
    // std::runtime_error "Unable to find brick {design} - {persistent id} in Mapping" without one.
    std::shared_ptr<VEXO::ModelSDK::Model::BrickDraft> GetBrickDraft(VEXO::QUIBLib::Brick* brick) const;
    static std::vector<int> GetBagsForStep(const std::vector<std::shared_ptr<KordlStep>>& steps, std::size_t stepIndex,
                                           const DataModels::TimelineData& timelineData);

    const std::vector<std::shared_ptr<DataModels::VisibilityRangeInfo>>& VisibilityRanges() const
    {
        return _visibilityRanges;
    }

protected:
    // Indexes a scene brick of the timeline (by design id, and its parts) for the later stages;
    // `CreateBricks` calls it for every brick it makes, in brick order.
    void RegisterSceneBrick(SceneBrick& brick);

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
    void ComputeBrickVisibility(
        KordlStep& biStep, int minStepIndex, int maxStepIndex,
        const std::map<DataModels::VisibilityRangeInfo*, SceneBrickSet>& vrToSceneBricks,
        const std::vector<KordlStep*>& relevantSteps, const std::unordered_set<const KordlStep*>& relevant);

    TimelineBuilderConfiguration _configuration;
    std::shared_ptr<DataModels::TimelineData> _timelineData;
    std::shared_ptr<Directing::Timeline::IExplosionsManager> _explosionsManager;
    std::shared_ptr<Directing::Timeline::IFunctionArrowsManager> _functionArrowsManager;
    std::shared_ptr<Directing::Timeline::IAlignmentLinesManager> _alignmentLinesManager;
    std::shared_ptr<Directing::Timeline::IStepCameraProcessor> _stepCameraProcessor;
    std::optional<std::unordered_map<const VEXO::QUIBLib::Part*, VEXO::ModelSDK::Model::ScenePart*>> _partToScenePart;
    std::unordered_map<const VEXO::ModelSDK::Model::ScenePart*, SceneBrick*> _scenePartToBrick;
    Directing::Timeline::ExplosionRoots _explosionRoots;
    std::unordered_map<const SceneBrick*, KordlStep*> _conflictingBricksRepeatAccess;
    const std::vector<std::shared_ptr<KordlStep>>* _conflictingBricksIndexedSteps = nullptr;
    std::set<int> _femaleCLickElements;
    std::set<int> _maleClickElements;
    std::set<int> _clickElements;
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

class InstructionsTimeline;
class TimelineSelectionFlags;

class TimelineFactory
{
public:
    // The play list of a path, built by the flags' type; the steps of an assembly node get their
    // predecessor bricks as end-of-page bricks (platform/directing/PlayLists).
    static std::shared_ptr<InstructionsTimeline> CreateInstructionTimeline(
        DataModels::ISubBuildInfo* subBuildInfo, const TimelineSelectionFlags& timelineSelectionFlags,
        DataModels::TimelineData& timelineData, const DataModels::BuildingInstructionInfoMap* subModelToBuildingInstructionInfos,
        IStepCameraProcessor* stepCameraProcessor, bool createAssemblySteps, const std::string& secondaryVideoUrl,
        bool skipMedia);

    using Accessor = Loaders::SubBuildLoader::SubBuildAssetsAccessor;
    // std::invalid_argument for an empty list.
    static std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> CreateTimelineContext(
        const std::vector<std::shared_ptr<Accessor>>& subBuildAccessors, std::shared_ptr<ElementsData> additionalBrickData,
        MiscDataBuildingInstruction* miscDataForBuildingInstruction,
        VEXO::QUIBLib::BuildingExperience* buildingExperience, Engine::Vector4 cameraProcessorPadding,
        Enrichment::EnrichmentDataModel* enrichmentData, std::vector<VEXO::ModelSDK::Model::BrickInfo> looseBrickInfos,
        bool isFourPlus);
    // The same with one loaded sub-build.
    static std::shared_ptr<Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> CreateTimelineContext(
        const std::shared_ptr<Accessor>& subBuildAccessor, std::shared_ptr<ElementsData> additionalBrickData,
        MiscDataBuildingInstruction* miscDataForBuildingInstruction,
        VEXO::QUIBLib::BuildingExperience* buildingExperience, Engine::Vector4 cameraProcessorPadding,
        Enrichment::EnrichmentDataModel* enrichmentData, std::vector<VEXO::ModelSDK::Model::BrickInfo> looseBrickInfos,
        bool isFourPlus);
    // The product's timeline context factory: the request's accessors must be loaded sub-builds
    // (std::invalid_argument otherwise).
    static std::shared_ptr<DataModels::ITimelineContext> CreateFromRequest(const TimelineContextRequest& request);
};

}  // namespace ZORVPlatform::Directing::Timeline
