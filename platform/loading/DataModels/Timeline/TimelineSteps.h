#pragma once

// The entries of a timeline. A brick step (`BiStep`) shows bricks: it holds the scene bricks it
// brings in, its views and the flags the transitions, parts panels and guidance read. A step
// without bricks (`NonBiStep`) presents a story item or a multi-build as a whole. The step made
// from a step of the instruction model is the `KordlStep` (SubBuilds.h).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modelsdk/Model/BrickInfo.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/Enrichment.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/DataModels/MiscData.h"
#include "platform/loading/DataModels/Timeline/SceneBrickSet.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"

namespace ZORVPlatform::DataModels
{

class ISubBuildInfo;

/// The multi-build context of a step.
class MultiBuildStepData
{
public:
    ISubBuildInfo* MultiBuildParent = nullptr;
    /// How many copies are built.
    int Multiplier = 0;
    /// Which copy, from 0.
    int MultiBuildIndex = 0;
};

/// Per-step data an experience attaches (the co-build experience's step data).
class IExperienceData
{
public:
    virtual ~IExperienceData() = default;
    virtual ISubBuildInfo* FindParentMultiBuild() const = 0;
    virtual std::shared_ptr<MultiBuildStepData> GetMultiBuildData() const = 0;
};

class TimelineStep
{
public:
    virtual ~TimelineStep() = default;
    TimelineStep(const TimelineStep&) = delete;
    TimelineStep& operator=(const TimelineStep&) = delete;

    /// The experience data's answer, else none.
    virtual ISubBuildInfo* FindParentMultiBuild() const;
    virtual std::shared_ptr<MultiBuildStepData> GetMultiBuildData() const;

    std::string Id;
    std::string KordlId;
    std::string Name;
    std::string KordlName;
    int IndexInCurrentTimeline = 0;
    bool IsLastInCurrentTimeline = false;
    /// The theme the step view switches to while the step is shown; none: the default theme.
    std::shared_ptr<FranchiseData> StyledThemeOverride;
    std::shared_ptr<IExperienceData> ExperienceData;

protected:
    TimelineStep() = default;
};

/// Two bricks that click together in a step.
class ClickConnection
{
public:
    ClickConnection(SceneBrick* firstBrick, SceneBrick* secondBrick) : FirstBrick(firstBrick), SecondBrick(secondBrick)
    {
    }
    SceneBrick* const FirstBrick;
    SceneBrick* const SecondBrick;
};

/// A brick's move-in animation in a step.
class SceneBrickAnimationData
{
public:
    SceneBrick* Brick = nullptr;
    ZORVPlatform::AnimationDirection AnimationDirection = ZORVPlatform::AnimationDirection::None;
    float Distance = 0.0f;
};

class BiStep : public TimelineStep
{
public:
    /// With experience data its answer, whatever it is; else the parent multi-build's copy.
    std::shared_ptr<MultiBuildStepData> GetMultiBuildData() const override;
    /// The step's end-of-page list. The list object is shared: a caller may add to it, and an
    /// override of the list empties the one handed out before.
    virtual std::shared_ptr<std::vector<SceneBrick*>> EopBricks() const { return _eopBricks; }
    virtual bool HasEopContent() const { return false; }

    /// Customization, alignment validation, advanced callouts or right-versus-wrong.
    bool HasFmp() const;
    /// The misc data's advanced callouts, or none.
    const AdvCalloutsStep* AdvancedCallouts() const;
    /// Stores the callouts in the misc data (made empty first when there is none).
    void SetAdvancedCallouts(std::optional<AdvCalloutsStep> value);
    bool HasAdvCalloutsData() const { return AdvancedCallouts() != nullptr; }

    bool DontShowEop() const { return _dontShowEop; }
    bool HasCustomization() const { return _hasCustomization; }
    bool HasDontShootInEye() const { return _hasDontShootInEye; }
    bool SkipCameraTransition() const { return _skipCameraTransition; }
    bool SkipSubBuildTransition() const { return _skipSubBuildTransition; }
    bool SkipAllTransition() const { return _skipAllTransition; }

    int ChronologicalIndex = 0;
    ISubBuildInfo* ParentSubBuild = nullptr;
    /// The sub-builds the step mounts (one entry per multi-build copy).
    std::vector<std::shared_ptr<ISubBuildInfo>> SubBuilds;
    SceneBrickSet Bricks;
    SceneBrickSet BricksInMultiBuilds;
    SceneBrickSet BricksInSubBuilds;
    SceneBrickSet DisabledBricks;
    SceneBrickSet ExtraBricks;
    std::optional<std::vector<DataModels::SceneBrickAnimationData>> SceneBrickAnimationData;
    std::optional<std::vector<int>> Bags;
    std::shared_ptr<ViewInfo> CurrentView;
    std::shared_ptr<ViewInfo> MainView;
    std::vector<std::shared_ptr<ViewInfo>> EndOnHighViews;
    std::vector<std::shared_ptr<ViewInfo>> RealSizeViews;
    std::vector<std::shared_ptr<ViewInfo>> ExtraViews;
    /// Look-alike bricks by scene-brick id.
    std::map<std::string, std::vector<VEXO::ModelSDK::Model::BrickInfo>> BrickConflicts;
    std::vector<AlignmentBrick> AlignmentConflicts;
    std::map<std::string, SpecialElementModel> SpecialElements;
    bool HasSpecialEop = false;
    bool IsMiniBuild = false;
    bool HasAlignmentValidation = false;
    bool HasRightVsWrong = false;
    bool HasSticker = false;
    bool HasCallout = false;
    bool HasClickIcon = false;
    std::vector<ClickConnection> ClickConnections;
    std::shared_ptr<MiscDataStep> MiscData;
    bool IsAssemblyStep = false;

protected:
    BiStep() : _eopBricks(std::make_shared<std::vector<SceneBrick*>>()) {}

    mutable std::shared_ptr<std::vector<SceneBrick*>> _eopBricks;
    bool _dontShowEop = false;
    bool _hasCustomization = false;
    bool _hasDontShootInEye = false;
    bool _skipCameraTransition = false;
    bool _skipSubBuildTransition = false;
    bool _skipAllTransition = false;
};

/// A brick step the platform makes from a single view (a clean final view, for example).
class CustomBiStep final : public BiStep
{
public:
    explicit CustomBiStep(std::shared_ptr<ViewInfo> view)
    {
        MainView = view;
        CurrentView = std::move(view);
    }
};

class NonBiStep : public TimelineStep
{
protected:
    NonBiStep() = default;
};

/// Presents one story item of the enrichment.
class MediaStep final : public NonBiStep
{
public:
    MediaStep(std::string name, std::shared_ptr<Enrichment::StoryItemData> storyItemData)
        : StoryItem(std::move(storyItemData))
    {
        Name = std::move(name);
    }
    const std::shared_ptr<Enrichment::StoryItemData> StoryItem;
};

/// Presents a multi-build as a whole.
class MultiBuildOverviewStep final : public NonBiStep
{
public:
    explicit MultiBuildOverviewStep(ISubBuildInfo* multiBuild) : MultiBuild(multiBuild) {}
    std::shared_ptr<MultiBuildStepData> GetMultiBuildData() const override;
    ISubBuildInfo* const MultiBuild;
};

}  // namespace ZORVPlatform::DataModels
