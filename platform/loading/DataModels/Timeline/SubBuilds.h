#pragma once

// The instruction tree wrapped for playing: every sub-build of the instruction model becomes a
// `SubBuildInfo`, every step a `KordlStep`, and every copy of a multi-build its own `SubBuildInfo`
// with its own steps, told apart by a multi-build index and by the suffix "_M<index>" (outermost
// copy first) in their ids and names. The constructors build the whole tree below a root.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::DataModels
{

class KordlStep;
class MultiBuildInfo;

using MultiBuildInfoList = std::vector<std::shared_ptr<MultiBuildInfo>>;
using KordlStepList = std::vector<std::shared_ptr<KordlStep>>;

class ISubBuildInfo
{
public:
    virtual ~ISubBuildInfo() = default;

    /// Persistent id plus the multi-build suffix.
    virtual const std::string& Id() const = 0;
    virtual void SetId(std::string value) = 0;
    /// Name plus the multi-build suffix.
    virtual const std::string& Name() const = 0;
    virtual void SetName(std::string value) = 0;
    virtual const std::string& KordlId() const = 0;
    virtual void SetKordlId(std::string value) = 0;
    /// The step that mounts the sub-build; none for a root.
    virtual KordlStep* ParentStep() const = 0;
    virtual void SetParentStep(KordlStep* value) = 0;
    virtual const KordlStepList& Steps() const = 0;
    virtual void SetSteps(KordlStepList value) = 0;
    virtual const std::vector<std::shared_ptr<BiViewInfo>>& StartImageViewInfos() const = 0;
    virtual void SetStartImageViewInfos(std::vector<std::shared_ptr<BiViewInfo>> value) = 0;
    virtual KordlStep* FirstBiStep() const = 0;
    virtual KordlStep* LastBiStep() const = 0;
    virtual int Multiplier() const = 0;
    virtual bool IsMultiBuild() const = 0;
    virtual int MultibuildIndex() const = 0;
    virtual bool IsRootSubBuild() const = 0;
    virtual std::vector<VEXO::QUIBLib::Part*> Parts() const = 0;
    virtual const std::shared_ptr<Directing::Timeline::Fitting>& SubBuildFitting() const = 0;
    virtual void SetSubBuildFitting(std::shared_ptr<Directing::Timeline::Fitting> value) = 0;
    virtual std::string RootSubBuildName() const = 0;
    virtual VEXO::QUIBLib::SubBuild* SubBuild() const = 0;
    virtual std::vector<std::string> GetBricksDesignIds() const = 0;
    virtual const SceneBrickSet& GetSceneBricks() = 0;
    virtual SceneBrickSet GetSceneBricksToBeIntroducedFromNowOn(const BiStep* biStep,
                                                                const SceneBrickSet& bricksAlreadyIntroducedInSubBuild) = 0;
    virtual SceneBrickSet GetSceneBricksAlreadyIntroduced(
        const BiStep& biStep, const SceneBrickSet* bricksAlreadyIntroducedInPreviousStepOfSubBuild) const = 0;
    virtual std::vector<KordlStep*> GetPreviousSteps(const BiStep* biStep) const = 0;
    virtual std::vector<KordlStep*> GetNextSteps(const BiStep* biStep) const = 0;
    virtual void ComputeStartImageVisibility(const BricksMapType& timelineDataBricksMap) = 0;
    virtual void ResetSceneBricks() = 0;
    virtual bool MatchesKordlSubBuild(const VEXO::QUIBLib::SubBuild* subBuild) const = 0;
};

class SubBuildInfo final : public ISubBuildInfo
{
public:
    /// Most steps a root's tree may hold with all its multi-build copies.
    static constexpr std::size_t MaxSteps = 100000;

    /// Builds the sub-build's steps (and through them their sub-builds). A step that mounts a
    /// multi-build with fewer copies in its multi-build list than the multiplier needs is refused
    /// (std::invalid_argument), and so is a root whose tree would hold more than MaxSteps steps
    /// (copies inside copies multiply).
    SubBuildInfo(KordlStep* parent, VEXO::QUIBLib::SubBuild* subBuild, int multiBuildIndex,
                 const MultiBuildInfoList& parentMultiBuilds = {});

    const std::string& Id() const override { return _id; }
    void SetId(std::string value) override { _id = std::move(value); }
    const std::string& Name() const override { return _name; }
    void SetName(std::string value) override { _name = std::move(value); }
    const std::string& KordlId() const override { return _kordlId; }
    void SetKordlId(std::string value) override { _kordlId = std::move(value); }
    KordlStep* ParentStep() const override { return _parentStep; }
    void SetParentStep(KordlStep* value) override { _parentStep = value; }
    const KordlStepList& Steps() const override { return _steps; }
    void SetSteps(KordlStepList value) override { _steps = std::move(value); }
    const std::vector<std::shared_ptr<BiViewInfo>>& StartImageViewInfos() const override { return _startImageViewInfos; }
    void SetStartImageViewInfos(std::vector<std::shared_ptr<BiViewInfo>> value) override
    {
        _startImageViewInfos = std::move(value);
    }
    KordlStep* FirstBiStep() const override { return _steps.empty() ? nullptr : _steps.front().get(); }
    KordlStep* LastBiStep() const override { return _steps.empty() ? nullptr : _steps.back().get(); }
    int Multiplier() const override { return _multiplier; }
    bool IsMultiBuild() const override { return _multiplier > 1; }
    int MultibuildIndex() const override { return _multibuildIndex; }
    bool IsRootSubBuild() const override { return _parentStep == nullptr; }
    std::vector<VEXO::QUIBLib::Part*> Parts() const override;
    const std::shared_ptr<Directing::Timeline::Fitting>& SubBuildFitting() const override { return _subBuildFitting; }
    void SetSubBuildFitting(std::shared_ptr<Directing::Timeline::Fitting> value) override
    {
        _subBuildFitting = std::move(value);
    }
    /// The name of the root step under which the sub-build hangs; for a root (or an empty name)
    /// the name of the first step, and empty for a sub-build without steps.
    std::string RootSubBuildName() const override;
    VEXO::QUIBLib::SubBuild* SubBuild() const override { return _subBuild; }
    std::vector<std::string> GetBricksDesignIds() const override;
    const SceneBrickSet& GetSceneBricks() override;
    SceneBrickSet GetSceneBricksToBeIntroducedFromNowOn(const BiStep* biStep,
                                                        const SceneBrickSet& bricksAlreadyIntroducedInSubBuild) override;
    SceneBrickSet GetSceneBricksAlreadyIntroduced(
        const BiStep& biStep, const SceneBrickSet* bricksAlreadyIntroducedInPreviousStepOfSubBuild) const override;
    std::vector<KordlStep*> GetPreviousSteps(const BiStep* biStep) const override;
    std::vector<KordlStep*> GetNextSteps(const BiStep* biStep) const override;
    /// Start images show the sub-build as its last step leaves it; nothing for a sub-build
    /// without steps.
    void ComputeStartImageVisibility(const BricksMapType& timelineDataBricksMap) override;
    void ResetSceneBricks() override;
    bool MatchesKordlSubBuild(const VEXO::QUIBLib::SubBuild* subBuild) const override
    {
        return subBuild != nullptr && subBuild == _subBuild;
    }

private:
    SceneBrickSet MakeSceneBricks() const;

    std::string _id;
    std::string _name;
    std::string _kordlId;
    KordlStep* _parentStep = nullptr;
    KordlStepList _steps;
    std::vector<std::shared_ptr<BiViewInfo>> _startImageViewInfos;
    int _multiplier = 1;
    int _multibuildIndex = 0;
    std::shared_ptr<Directing::Timeline::Fitting> _subBuildFitting;
    VEXO::QUIBLib::SubBuild* _subBuild = nullptr;
    std::optional<SceneBrickSet> _sceneBricks;
};

/// One copy of a multi-build as the steps inside it see it.
class MultiBuildInfo
{
public:
    using BrickMap = std::vector<std::pair<VEXO::QUIBLib::Brick*, VEXO::QUIBLib::Brick*>>;

    /// Copy 0: every brick maps to itself (a repeated brick is kept once).
    MultiBuildInfo(std::vector<VEXO::QUIBLib::Brick*> bricks, int multiBuildIndex, int multiBuildCount);
    /// A later copy: the multi-build's bricks and its map onto the first copy.
    MultiBuildInfo(VEXO::QUIBLib::MultiBuild* multiBuild, int multiBuildIndex, int multiBuildCount);

    ISubBuildInfo* Master = nullptr;
    int MultiBuildIndex() const { return _multiBuildIndex; }
    int MultiBuildCount() const { return _multiBuildCount; }
    /// From a brick of this copy to the brick of the first copy it repeats, in map order.
    const BrickMap& GetBrickMap() const { return _brickMap; }

private:
    VEXO::QUIBLib::MultiBuild* _multiBuild = nullptr;
    std::vector<VEXO::QUIBLib::Brick*> _bricks;
    BrickMap _brickMap;
    int _multiBuildIndex;
    int _multiBuildCount;
};

class KordlStep final : public DataModels::BiStep
{
public:
    /// An empty step (nothing uses it).
    KordlStep() = default;
    KordlStep(ISubBuildInfo* parentSubBuild, VEXO::QUIBLib::Step* biStep,
              const MultiBuildInfoList& parentMultiBuilds = {});

    /// The innermost enclosing copy's sub-build, or none.
    ISubBuildInfo* FindParentMultiBuild() const override;
    /// On first read the step's bricks followed by its extra bricks, kept from then on.
    std::shared_ptr<std::vector<SceneBrick*>> EopBricks() const override;
    bool HasEopContent() const override;

    /// Empties the list handed out so far and keeps the override instead.
    void OverrideEopBricks(std::vector<SceneBrick*> eopBricksOverride);
    /// The `MultibuildIndex` of the innermost copy, or -1 outside multi-builds.
    int GetFirstAncestorMultiBuildIndex() const;
    bool ArePartsExploded(const std::vector<VEXO::QUIBLib::Part*>& parts) const;
    std::vector<VEXO::QUIBLib::Brick*> GetInBricks() const;
    std::vector<VEXO::QUIBLib::Brick*> GetSubBuildsBricks() const;
    std::vector<VEXO::QUIBLib::Brick*> GetMultiBuildsBricks() const;
    /// The step's bricks resolved through the enclosing copies' brick maps to the copy they belong
    /// to. Maps that lead in a circle end the resolution where it would come back.
    std::vector<VEXO::QUIBLib::Brick*> GetMultiBuildActualBricks() const;

    const MultiBuildInfoList& ParentMultiBuilds() const { return _parentMultiBuilds; }
    const std::vector<std::shared_ptr<BiViewInfo>>& AllMainViews() const { return _allMainViews; }

    /// The instruction-model step this step was made from.
    VEXO::QUIBLib::Step* BiStep = nullptr;
    SceneBrickSet ActualBricksInMultiBuilds;

private:
    MultiBuildInfoList _parentMultiBuilds;
    std::vector<std::shared_ptr<BiViewInfo>> _allMainViews;
    mutable bool _eopMade = false;
};

/// A visibility range of the instruction model placed on the steps of a timeline.
class VisibilityRangeInfo
{
public:
    VisibilityRangeInfo(VEXO::QUIBLib::VisibilityRange* visibilityRange, const std::vector<KordlStep*>& relevantSteps,
                        InsertionOrderedSet<VEXO::QUIBLib::Brick*> pathBricks);

    VEXO::QUIBLib::VisibilityRange* VisibilityRange() const { return _visibilityRange; }
    InsertionOrderedSet<VEXO::QUIBLib::Brick*> Bricks;
    KordlStep* StartBiStepInCurrentTimeline = nullptr;
    KordlStep* EndBiStepInCurrentTimeline = nullptr;

    std::optional<std::string> Name() const { return _visibilityRange->Name; }
    VEXO::QUIBLib::VisibilityRange::VisibilityState State() const { return _visibilityRange->State; }
    VEXO::QUIBLib::Step* StartStep() const { return _visibilityRange->StartStep; }
    VEXO::QUIBLib::Step* EndStep() const { return _visibilityRange->EndStep; }

private:
    VEXO::QUIBLib::VisibilityRange* _visibilityRange;
};

/// The multi-build suffix of a list of enclosing copies (innermost first): "_M<index>" per copy,
/// outermost first.
std::string MultiBuildSuffix(const MultiBuildInfoList& parentMultiBuilds);

}  // namespace ZORVPlatform::DataModels
