/*
 * Classifies the change from one step to another by comparing the two steps' timeline indices, the
 * sub-builds they belong to, and the bricks, explosions and cameras of their views. The
 * constructor fixes the inputs and works out one flag; the other answers are computed afresh on
 * each call. HasSubBuildTransition puts its own exclusions in front of HasSubBuildAnimation, which
 * in turn combines the entering, mounting and sibling checks. The list of exploded parts feeds
 * both the all-parts-exploded check and the choice of explosion mask.
 */
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"

#include <algorithm>
#include <unordered_set>

#include "instructions/Model/Views.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

namespace
{
// Both limits are exclusive and both must hold: 9 bricks in 4 steps counts as small, while 10
// bricks or 5 steps does not.
constexpr int BrickCountForLongInTransition = 10;
constexpr int StepCountForLongInTransition = 5;

bool IsOrthographic(const std::shared_ptr<DataModels::ViewInfo>& view)
{
    return view && view->CameraData && view->CameraData->orthographic;
}

bool ExplodeHasArrows(const VEXO::QUIBLib::Explode* explode)
{
    if (!explode)
    {
        return false;
    }
    for (const auto* part : explode->ExplodedParts)
    {
        if (part && !part->Arrows.empty())
        {
            return true;
        }
    }
    // The function is its own predicate here, so the search goes to any depth; a null nested entry
    // ends at the guard above as false.
    return std::any_of(explode->Explosions.begin(), explode->Explosions.end(), ExplodeHasArrows);
}

// Walks depth first, an explode's own parts before those of its nested explodes. The caller passes
// the same seen set through the whole walk, which keeps the order of first occurrence while
// dropping repeats.
void CollectParts(const VEXO::QUIBLib::Explode* explode, std::vector<VEXO::QUIBLib::Part*>& out,
                  std::unordered_set<VEXO::QUIBLib::Part*>& seen)
{
    if (!explode)
    {
        return;
    }
    for (const auto* exploded : explode->ExplodedParts)
    {
        if (exploded && exploded->Part && seen.insert(exploded->Part).second)
        {
            out.push_back(exploded->Part);
        }
    }
    for (const auto* nested : explode->Explosions)
    {
        CollectParts(nested, out, seen);
    }
}

DataModels::ISubBuildInfo* SubBuildOf(const std::shared_ptr<DataModels::BiStep>& step)
{
    return step ? step->ParentSubBuild : nullptr;
}

DataModels::KordlStep* ParentStepOf(DataModels::ISubBuildInfo* subBuild)
{
    return subBuild ? subBuild->ParentStep() : nullptr;
}
}  // namespace

// The view is initialised before the steps, following the member order in the class. Its fallback
// reads the toBiStep parameter, so moving _toBiStep above _toView there would leave that parameter
// already emptied and lose the target's current view.
InstructionsTransitionHelper::InstructionsTransitionHelper(
    BiStepPtr fromBiStep, BiStepPtr toBiStep, ViewPtr toView,
    std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl)
    : _elementOverviewControl(std::move(elementOverviewControl)),
      _toView(toView ? std::move(toView) : (toBiStep ? toBiStep->CurrentView : nullptr)),
      _fromBiStep(std::move(fromBiStep)),
      _toBiStep(std::move(toBiStep))
{
    if (IsMountingSubBuild() && IsForward() && _fromBiStep && _toBiStep && _fromBiStep->CurrentView)
    {
        const auto& bricks = _fromBiStep->CurrentView->ActiveBricks();
        // With source bricks A and B, the flag is set when the target disables A, B and C, but not
        // when it disables only A. A source view without active bricks also sets it, since all_of
        // is true for an empty range.
        _subBuildIsHiddenInMountingStep = std::all_of(bricks.begin(), bricks.end(), [this](auto* brick)
                                                      { return _toBiStep->DisabledBricks.contains(brick); });
    }
}

// Strictly smaller index: equal indices or a missing step give false.
bool InstructionsTransitionHelper::IsForward() const
{
    return _fromBiStep && _toBiStep && _fromBiStep->IndexInCurrentTimeline < _toBiStep->IndexInCurrentTimeline;
}

bool InstructionsTransitionHelper::IsSameStep() const
{
    return _fromBiStep == _toBiStep;
}

// Two steps outside any sub-build both yield null and so count as the same one.
bool InstructionsTransitionHelper::IsSameSubBuild() const
{
    return SubBuildOf(_fromBiStep) == SubBuildOf(_toBiStep);
}

// True when the target is the very step that owns the source's sub-build. Without a source
// sub-build the answer is true only if there is no target either.
bool InstructionsTransitionHelper::IsMountingSubBuild() const
{
    auto* subBuild = SubBuildOf(_fromBiStep);
    if (!_fromBiStep || !subBuild)
    {
        return _toBiStep == nullptr;
    }
    return _toBiStep && subBuild->ParentStep() == _toBiStep.get();
}

// Holds for one level down: the source must lie in the sub-build that contains the target
// sub-build's parent step. For a sub-build hanging off the main timeline that container is null,
// which matches a source outside any sub-build. Direction is not checked here.
bool InstructionsTransitionHelper::IsEnteringSubBuild() const
{
    auto* toSubBuild = SubBuildOf(_toBiStep);
    if (!toSubBuild)
    {
        return false;
    }
    auto* parentStep = toSubBuild->ParentStep();
    DataModels::ISubBuildInfo* parentSubBuild = parentStep ? parentStep->ParentSubBuild : nullptr;
    return SubBuildOf(_fromBiStep) == parentSubBuild;
}

// Covers jumps across several levels too, and leaving a sub-build for a step other than its
// parent.
bool InstructionsTransitionHelper::IsEnteringAnySubBuild() const
{
    return SubBuildOf(_fromBiStep) != SubBuildOf(_toBiStep) && !IsMountingSubBuild();
}

bool InstructionsTransitionHelper::IsEnteringSiblingSubBuild() const
{
    auto* from = SubBuildOf(_fromBiStep);
    auto* to = SubBuildOf(_toBiStep);
    return from != to && ParentStepOf(from) == ParentStepOf(to);
}

bool InstructionsTransitionHelper::IsEnteringMultibuild() const
{
    auto* to = SubBuildOf(_toBiStep);
    // A change from a step to itself counts as well, so showing a multi-build step again gives the
    // same answer as arriving from elsewhere.
    return (IsEnteringAnySubBuild() || _fromBiStep == _toBiStep) && to && to->IsMultiBuild();
}

bool InstructionsTransitionHelper::IsGoingToOrFromCallout() const
{
    // The cast gives null for a missing target as well as for another kind of step, so the next
    // test handles both.
    auto* kordl = dynamic_cast<DataModels::KordlStep*>(_toBiStep.get());
    if (!kordl || !kordl->HasCallout)
    {
        return false;
    }
    auto matches = [kordl](const std::shared_ptr<DataModels::ViewInfo>& view)
    { return view && view->PersistentId() && *view->PersistentId() == kordl->Id; };
    return matches(kordl->MainView) || std::any_of(kordl->ExtraViews.begin(), kordl->ExtraViews.end(), matches);
}

bool InstructionsTransitionHelper::HasSubBuildAnimation() const
{
    // IsForward is true only with both steps present; the unchecked uses of _toBiStep below depend
    // on this test coming first.
    if (!IsForward() || !_fromBiStep)
    {
        return false;
    }
    if (IsOrthographic(_toView) || IsOrthographic(_fromBiStep->CurrentView))
    {
        return false;
    }
    if (_fromBiStep->HasRightVsWrong || _toBiStep->HasRightVsWrong || _fromBiStep->HasCustomization() ||
        _toBiStep->HasCustomization())
    {
        return false;
    }
    return IsEnteringSubBuild() || IsMountingSubBuild() || IsEnteringSiblingSubBuild();
}

// Judges the size of the target sub-build only; direction, cameras and customization are left to
// HasSubBuildAnimation.
bool InstructionsTransitionHelper::HasSmallSubBuildAnimation() const
{
    if (!(IsEnteringSubBuild() || IsEnteringSiblingSubBuild()))
    {
        return false;
    }
    auto* to = SubBuildOf(_toBiStep);
    if (!to)
    {
        return false;
    }
    return static_cast<int>(to->GetSceneBricks().size()) < BrickCountForLongInTransition &&
           static_cast<int>(to->Steps().size()) < StepCountForLongInTransition;
}

bool InstructionsTransitionHelper::HasStepWithAdvCallouts() const
{
    return (_toBiStep && _toBiStep->HasAdvCalloutsData()) || (_fromBiStep && _fromBiStep->HasAdvCalloutsData());
}

// Compares bricks by pointer: going from A, B to B, C is false, to C, D true. Having nothing to
// compare, such as no source step or an empty target view, counts as completely different.
bool InstructionsTransitionHelper::HasCompletelyDifferentActiveBricksInTheNextStep() const
{
    if (!_fromBiStep || !_toView || _toView->ActiveBricks().empty())
    {
        return true;
    }
    if (!_fromBiStep->CurrentView)
    {
        return true;
    }
    const auto& fromBricks = _fromBiStep->CurrentView->ActiveBricks();
    const std::unordered_set<VEXO::ModelSDK::Model::SceneBrick*> from(fromBricks.begin(), fromBricks.end());
    const auto& to = _toView->ActiveBricks();
    return std::none_of(to.begin(), to.end(), [&](auto* brick) { return from.count(brick) != 0; });
}

bool InstructionsTransitionHelper::HasSubBuildTransition() const
{
    if ((_toBiStep && _toBiStep->HasAdvCalloutsData()) || (_fromBiStep && _fromBiStep->HasAdvCalloutsData()))
    {
        return false;
    }
    if (_toBiStep && _toBiStep->SkipSubBuildTransition())
    {
        return false;
    }
    // Applies to going one level down only; a change between sibling sub-builds is not held back
    // by exploded parts.
    if (IsEnteringSubBuild() && AreAllPartsExplodedInFromStep())
    {
        return false;
    }
    if (_subBuildIsHiddenInMountingStep)
    {
        return false;
    }
    return HasSubBuildAnimation();
}

bool InstructionsTransitionHelper::AreAllPartsExplodedInFromStep() const
{
    if (!_fromBiStep || !_fromBiStep->CurrentView)
    {
        return false;
    }
    const auto& view = *_fromBiStep->CurrentView;
    // Leaves early with false, because the loop below would otherwise report true for a view
    // without bricks.
    if (!view.Explosions || view.Explosions->empty() || view.ActiveBricks().empty())
    {
        return false;
    }
    const auto exploded = GetExplodedPartsList(*view.Explosions);
    const std::unordered_set<VEXO::QUIBLib::Part*> set(exploded.begin(), exploded.end());
    for (auto* brick : view.ActiveBricks())
    {
        if (!brick)
        {
            continue;
        }
        for (auto* part : brick->Parts)
        {
            // One part outside the explosions settles the answer. A null part counts as not
            // exploded, whereas a null brick is passed over.
            if (!part || set.count(part->PartRef) == 0)
            {
                return false;
            }
        }
    }
    return true;
}

bool InstructionsTransitionHelper::HasBrickAnimations() const
{
    if (!_toBiStep || _toBiStep->HasFmp() || IsOrthographic(_toView))
    {
        return false;
    }
    return _toBiStep->SceneBrickAnimationData && !_toBiStep->SceneBrickAnimationData->empty();
}

// Returns NoArrows only when some brick animation has a direction and the explodes with arrows can
// be separated from the rest. With no explosions at all both groups stay empty and the result is
// still NoArrows.
DataModels::ExplosionMask InstructionsTransitionHelper::SelectExplosionMask() const
{
    using DataModels::ExplosionMask;
    if (!_toBiStep || _toBiStep->HasFmp() || IsOrthographic(_toView))
    {
        return ExplosionMask::All;
    }
    const auto& animations = _toBiStep->SceneBrickAnimationData;
    if (!animations || animations->empty() ||
        std::all_of(animations->begin(), animations->end(),
                    [](const auto& a) { return a.AnimationDirection == ZORVPlatform::AnimationDirection::None; }))
    {
        return ExplosionMask::All;
    }
    std::vector<VEXO::QUIBLib::Explode*> withArrows;
    std::vector<VEXO::QUIBLib::Explode*> without;
    if (_toView && _toView->Explosions)
    {
        for (auto* explode : *_toView->Explosions)
        {
            (ExplodeHasArrows(explode) ? withArrows : without).push_back(explode);
        }
    }
    const auto a = GetExplodedPartsList(withArrows);
    const auto n = GetExplodedPartsList(without);
    const std::unordered_set<VEXO::QUIBLib::Part*> nSet(n.begin(), n.end());
    // If part 1 has arrows in one explode and also moves in an explode without arrows, the groups
    // overlap and the mask stays All. With part 1 only in the first and part 2 only in the second,
    // the check passes.
    if (std::any_of(a.begin(), a.end(), [&](auto* part) { return nSet.count(part) != 0; }))
    {
        return ExplosionMask::All;
    }
    // An explode is sorted as a whole, so one with nested explodes may mix parts with and without
    // arrows; it falls back to All.
    if (std::any_of(withArrows.begin(), withArrows.end(), [](auto* e) { return e && !e->Explosions.empty(); }))
    {
        return ExplosionMask::All;
    }
    return ExplosionMask::NoArrows;
}

std::vector<VEXO::QUIBLib::Part*> InstructionsTransitionHelper::GetExplodedPartsList(
    std::span<VEXO::QUIBLib::Explode* const> explodes)
{
    std::vector<VEXO::QUIBLib::Part*> out;
    // Shared by all the explodes, so lists of parts 1, 2 and 2, 3 come out as 1, 2, 3.
    std::unordered_set<VEXO::QUIBLib::Part*> seen;
    for (const auto* explode : explodes)
    {
        CollectParts(explode, out, seen);
    }
    return out;
}

InstructionsTransitionHelper::CameraDataPtr InstructionsTransitionHelper::GetActiveCameraData(const ViewPtr& view) const
{
    if (!view)
    {
        return nullptr;
    }
    if (!_elementOverviewControl || !view->EnlargedCameraData)
    {
        return view->CameraData;
    }
    using Agents::ElementOverview::ElementOverviewState;
    // The panel state is read on each call, so the answer for the same view can change while a
    // transition runs.
    const auto state = _elementOverviewControl->State();
    if (state == ElementOverviewState::Collapsed || state == ElementOverviewState::Hidden)
    {
        return view->EnlargedCameraData;
    }
    return view->CameraData;
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
