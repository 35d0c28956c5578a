#pragma once

// The questions the selector and the transitions ask about one step change: forward or back,
// same step or sub-build, entering, mounting or a sibling sub-build, a multi-build, a callout
// target, which explosions to apply and which of the target view's cameras is active. Made once
// per change, read-only afterwards.

#include <memory>
#include <span>
#include <vector>

#include "platform/loading/DataModels/Timeline/TimelineContext.h"

namespace VEXO::QUIBLib
{
class Explode;
class Part;
}  // namespace VEXO::QUIBLib

namespace ZORVPlatform::DataModels
{
class BiStep;
class ViewInfo;
}  // namespace ZORVPlatform::DataModels

namespace ZORVPlatform::Directing::Timeline
{
class StepCameraData;
}

namespace ZORVPlatform::Directing::Agents::ElementOverview
{
class IElementOverviewControl;
}

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

class InstructionsTransitionHelper
{
public:
    using BiStepPtr = std::shared_ptr<DataModels::BiStep>;
    using ViewPtr = std::shared_ptr<DataModels::ViewInfo>;
    using CameraDataPtr = std::shared_ptr<Timeline::StepCameraData>;

    /// `toView` none: the target's current view.
    InstructionsTransitionHelper(BiStepPtr fromBiStep, BiStepPtr toBiStep, ViewPtr toView,
                                 std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl);
    virtual ~InstructionsTransitionHelper() = default;

    const ViewPtr& ToView() const { return _toView; }
    const BiStepPtr& FromBiStep() const { return _fromBiStep; }
    const BiStepPtr& ToBiStep() const { return _toBiStep; }
    bool SubBuildIsHiddenInMountingStep() const { return _subBuildIsHiddenInMountingStep; }

    bool IsForward() const;
    bool IsSameStep() const;
    bool IsSameSubBuild() const;
    bool IsMountingSubBuild() const;
    bool IsEnteringSubBuild() const;
    bool IsEnteringAnySubBuild() const;
    bool IsEnteringSiblingSubBuild() const;
    bool IsEnteringMultibuild() const;
    bool IsGoingToOrFromCallout() const;
    bool HasSubBuildAnimation() const;
    bool HasSmallSubBuildAnimation() const;
    bool HasStepWithAdvCallouts() const;
    bool HasCompletelyDifferentActiveBricksInTheNextStep() const;
    bool HasSubBuildTransition() const;
    bool AreAllPartsExplodedInFromStep() const;

    bool HasBrickAnimations() const;
    virtual DataModels::ExplosionMask SelectExplosionMask() const;
    /// The distinct parts the explodes move (nested explodes included), first occurrences kept.
    static std::vector<VEXO::QUIBLib::Part*> GetExplodedPartsList(
        std::span<VEXO::QUIBLib::Explode* const> explodes);
    /// None without a view; the enlarged camera while the parts panel is collapsed or hidden.
    CameraDataPtr GetActiveCameraData(const ViewPtr& view) const;
    CameraDataPtr GetToStepActiveCameraData() const { return GetActiveCameraData(_toView); }

private:
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> _elementOverviewControl;
    ViewPtr _toView;
    BiStepPtr _fromBiStep;
    BiStepPtr _toBiStep;
    bool _subBuildIsHiddenInMountingStep = false;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
