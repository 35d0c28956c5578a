/*
 * Carries out three kinds of step change: a timed camera move, filling the parts panel, and
 * opening the advanced-callout window. The two camera transitions put their work into the phases
 * the base class runs in order, while the panel transition plays one coroutine that waits for a
 * callback from the panel. Controls are reached through the shared context or handed in at
 * construction; a missing one shortens the work instead of failing. The panel transition also
 * listens to its own `Completed` event, so that an early `Complete` can still hand the step to the
 * panel. `_stepInfoSet` links the two paths: it tells the final handler whether the step has
 * already been delivered.
 */
#include "platform/directing/Transitions/CameraTransitions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Debug.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

using Agents::ElementOverview::ElementOverviewState;

// ---------------------------------------------------------------------------------------------
// Simple camera move

MoveSimpleCameraTransition::MoveSimpleCameraTransition(Base::ContextPtr context)
    : CameraTransitionSequence(std::move(context))
{
    // Without a context the skip flag keeps its default of false, and `CameraSequence` then ends
    // early for want of a visualizer.
    if (!_context)
    {
        return;
    }
    const auto to = _context->ToBiStep();
    const auto& helper = _context->TransitionHelper;
    // Any one of these reasons is enough to skip. A missing target step or helper merely leaves
    // its own reasons out.
    const bool skip = (to && to->SkipCameraTransition()) || _context->IsInstant ||
                      (helper && (helper->SubBuildIsHiddenInMountingStep() ||
                                  helper->HasCompletelyDifferentActiveBricksInTheNextStep() || helper->IsSameStep()));
    const bool callout = helper && helper->IsGoingToOrFromCallout();
    // A move into or out of a callout overrides every skip reason, even `IsInstant`, so the camera
    // still travels with a timed duration there.
    _shouldSkipCameraTransition = skip && !callout;
}

float MoveSimpleCameraTransition::DurationForDistance(float distance) const
{
    if (_shouldSkipCameraTransition)
    {
        return 0.0f;
    }
    // With the default values a distance of 10 gives 0.5 s and is kept, 5 gives 0.25 s and is
    // raised to 0.375 s, and 20 gives 1.0 s and is cut to 0.8 s.
    const float duration = distance * CameraAnimationDurationPerUnit;
    // A distance that is not a number (a camera data with a broken position) takes the shortest
    // time: clamping would pass the NaN on to the camera and to the timer that ends the move.
    if (std::isnan(duration))
    {
        return std::min(MinCameraAnimationDuration, MaxCameraAnimationDuration);
    }
    // The upper bound is applied last, so it wins if the two public limits are ever set with the
    // minimum above the maximum. The NaN branch takes the smaller of the two for the same result.
    return std::min(std::max(duration, MinCameraAnimationDuration), MaxCameraAnimationDuration);
}

Engine::Task<void> MoveSimpleCameraTransition::PreCameraSequence()
{
    return Engine::Tasks::CompletedTask();
}

Engine::Task<void> MoveSimpleCameraTransition::CameraSequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            auto target = _context && _context->TransitionHelper ? _context->TransitionHelper->GetToStepActiveCameraData()
                                                                 : nullptr;
            // A null context leaves both pointers null, so this single test also covers that case.
            if (!visualizer || !target)
            {
                co_return;
            }
            // A skipped move still goes through `MoveCamera`, with a duration of 0, so the camera
            // is sent to the target view either way.
            const float duration = DurationForDistance(visualizer->GetCameraDistance(*target));
            const Engine::CancellationToken token = Token();
            Engine::CompletionSource<void> moved;
            // The callback holds its own copy of the completion source, so a camera that reports
            // after the timer has already ended the wait touches no dead local. `TrySetResult`
            // rather than a strict set lets a repeated report pass.
            visualizer->MoveCamera(target, duration, [moved]() { moved.TrySetResult(); });
            // The timer ends the move too: a camera that never reports back cannot hold it.
            auto delay = Engine::Tasks::Delay(static_cast<int>(duration * 1000.0f + 0.5f), token);
            // Whichever comes first ends the phase. The delay is in whole milliseconds, and the
            // added 0.5 makes the truncating cast round to the nearest one: 0.375 s becomes 375.
            auto either = Engine::Tasks::WhenAny(moved.Task(), delay);
            auto wait = Engine::Tasks::WithCancellation(either, token);
            co_await wait;
        });
}

Engine::Task<void> MoveSimpleCameraTransition::PostCameraSequence()
{
    return Engine::Tasks::CompletedTask();
}

// ---------------------------------------------------------------------------------------------
// Element overview

ElementOverviewTransitionSequence::ElementOverviewTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
    std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> alignmentElementsControl, bool instant)
    : BaseTransitionSequence(std::move(context)),
      _elementOverviewControl(std::move(elementOverviewControl)),
      _alignmentElementsControl(std::move(alignmentElementsControl)),
      _seamless(instant)
{
    // The handler captures `this`, so the handle is kept for the destructor to remove it again.
    _finalizeHandle = Completed.Add([this](bool wasKilled) { Finalize(wasKilled); });
}

ElementOverviewTransitionSequence::~ElementOverviewTransitionSequence()
{
    // `Completed` belongs to the base class and outlives this part of the object; a handler left
    // in it could run `Finalize` on members already destroyed.
    Completed.Remove(_finalizeHandle);
}

std::shared_ptr<DataModels::BiStep> ElementOverviewTransitionSequence::_to() const
{
    return _context ? _context->ToBiStep() : nullptr;
}

std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> ElementOverviewTransitionSequence::_stepNavigation() const
{
    return _context ? _context->StepNavigation : nullptr;
}

Engine::Task<void> ElementOverviewTransitionSequence::PlaySequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            Engine::CompletionSource<void> done;
            // One frame without the token: after Complete or Kill the panel still gets the step.
            co_await Engine::Tasks::Yield();
            const bool seamless = (_context && _context->IsInstant) || _seamless;
            // The target step is read after the yield, so it is the one the context holds at that
            // moment. The coroutine then stays suspended until the action passed here is called,
            // which is why every path through `HandleEop` has to lead to that call.
            HandleEop(_to(), seamless, [done]() { done.TrySetResult(); });
            auto wait = done.Task();
            co_await wait;
        });
}

void ElementOverviewTransitionSequence::HandleEop(std::shared_ptr<DataModels::BiStep> biStep, bool seamless,
                                                  std::function<void()> onFullscreenClosed)
{
    // A previous step that is not a `BiStep` casts to null, and its animations are then left
    // alone.
    auto from = _context ? std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep) : nullptr;
    auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
    if (from && visualizer)
    {
        visualizer->ToggleStickerAnimations(from->Bricks.items(), false, 0.0f, 0.0f);
        visualizer->StopBrickAnimations();
    }
    // Reset on each run, so the alignment panel can appear again when the same transition is
    // executed a second time.
    _haveShownAlignmentElements = false;
    // With no panel nobody else would call the action, so it is called here to release the waiting
    // `PlaySequence`.
    if (!_elementOverviewControl)
    {
        if (onFullscreenClosed)
        {
            onFullscreenClosed();
        }
        return;
    }
    const auto preferred = _elementOverviewControl->PreferredState();
    // An instant change shows the panel in its preferred state directly and waits for no preview.
    // A collapsed panel does not qualify and takes the ordinary path below.
    if (_context && _context->IsInstant && preferred != ElementOverviewState::Collapsed)
    {
        _elementOverviewControl->ShowImmediate(preferred);
        _stepInfoSet = _elementOverviewControl->SetStepInfo(biStep, seamless);
        if (onFullscreenClosed)
        {
            onFullscreenClosed();
        }
        return;
    }
    // The action is called at most once, then forgotten.
    auto once = std::make_shared<std::function<void()>>(std::move(onFullscreenClosed));
    auto callOnce = [once]()
    {
        // The action is taken out and the shared slot emptied before the call, so a call that
        // re-enters finds nothing to run. The explicit null is needed because a moved-from
        // `std::function` has an unspecified content. All copies of `callOnce` share the one slot.
        auto action = std::move(*once);
        *once = nullptr;
        if (action)
        {
            action();
        }
    };
    if (!seamless && preferred == ElementOverviewState::Fullscreen)
    {
        // The panel keeps the action after a kill; it does nothing once the transition is gone.
        _elementOverviewControl->SetOnElementPreviewComplete(_scope.Bind(
            [this, biStep, callOnce]()
            {
                // Closing the full-screen preview ends the transition only if there is no
                // alignment panel to show; otherwise the same action is handed on and runs when
                // that panel closes.
                if (ShouldShowAlignmentElements(biStep))
                {
                    ShowAlignmentElements(biStep, callOnce);
                }
                else
                {
                    callOnce();
                }
            }));
    }
    else
    {
        _elementOverviewControl->SetOnElementPreviewComplete(callOnce);
    }
    // The action is registered before this call, so a preview that completes during it is not
    // missed. The result is kept for `Finalize`, which tries again only when it is false.
    _stepInfoSet = _elementOverviewControl->SetStepInfo(biStep, seamless);
}

bool ElementOverviewTransitionSequence::ShouldShowAlignmentElements(const std::shared_ptr<DataModels::BiStep>& biStep) const
{
    return _alignmentElementsControl && !_haveShownAlignmentElements && biStep && !biStep->AlignmentConflicts.empty();
}

void ElementOverviewTransitionSequence::ShowAlignmentElements(std::shared_ptr<DataModels::BiStep> biStep,
                                                              std::function<void()> onClosed)
{
    // Set before the lookup, so the step counts as shown even when no brick matches.
    _haveShownAlignmentElements = true;
    Agents::AlignmentElements::AlignmentElementMap map;
    if (biStep)
    {
        for (const auto& element : biStep->AlignmentConflicts)
        {
            const auto& bricks = biStep->Bricks.items();
            // Pairs each conflict with the first brick of the step that has its design id and
            // drops conflicts without one. For conflicts 7 and 9 in a step holding only brick 9,
            // the map gets a single entry.
            auto it = std::find_if(bricks.begin(), bricks.end(),
                                   [&](auto* brick) { return brick && brick->Id() == element.DesignId; });
            if (it != bricks.end())
            {
                map.emplace_back(element, *it);
            }
        }
    }
    // Nothing to show means no panel that could close, so the action is called directly to keep
    // the transition from waiting.
    if (map.empty() || !_alignmentElementsControl)
    {
        if (onClosed)
        {
            onClosed();
        }
        return;
    }
    auto navigation = _stepNavigation();
    if (navigation)
    {
        navigation->HideImmediate(nullptr);
    }
    // The map is known to hold an entry here, so `front()` is valid. The callback captures the
    // navigation and the action but not `this`, so the step buttons come back even if the
    // transition is gone when the panel closes.
    _alignmentElementsControl->ShowAlignmentElements(map.front().first, map,
                                                     [navigation, onClosed]()
                                                     {
                                                         if (navigation)
                                                         {
                                                             navigation->ShowImmediate(nullptr);
                                                         }
                                                         if (onClosed)
                                                         {
                                                             onClosed();
                                                         }
                                                     },
                                                     true);
}

void ElementOverviewTransitionSequence::Proceed()
{
    // A press during a panel animation only brings that animation to its end; the transition goes
    // on, and a later press with the panel at rest kills it.
    if (_elementOverviewControl && _elementOverviewControl->InStateTransition())
    {
        // The cast selects the show overload that takes a callback instead of the panel's own one
        // that takes a state.
        static_cast<PAC::IShowHideControl&>(*_elementOverviewControl).ShowImmediate(nullptr);
        return;
    }
    Kill();
}

void ElementOverviewTransitionSequence::Finalize(bool wasKilled)
{
    // Delivers the step when the transition ended without a kill before `HandleEop` had done so,
    // for example when `Complete` arrives during the first yielded frame.
    if (wasKilled || _stepInfoSet || !_elementOverviewControl)
    {
        return;
    }
    _stepInfoSet = _elementOverviewControl->SetStepInfo(_to(), _seamless);
    if (_stepInfoSet)
    {
        auto state = _elementOverviewControl->PreferredState();
        // A seamless change opens the panel normally in place of full screen, since no preview is
        // awaited at this point.
        if (_seamless && state == ElementOverviewState::Fullscreen)
        {
            state = ElementOverviewState::Open;
        }
        _elementOverviewControl->Show(state, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Advanced callouts

AdvancedCalloutTransitionSequence::AdvancedCalloutTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> advancedCalloutsControl)
    : CameraTransitionSequence(std::move(context)), _advancedCalloutsControl(std::move(advancedCalloutsControl))
{
}

Engine::Task<void> AdvancedCalloutTransitionSequence::PreCameraSequence()
{
    // The focus areas are built twice: in widget mode before the window opens and in main mode
    // after it. Each phase clears the earlier set first, and a missing target passes null
    // callouts.
    const auto to = _context ? _context->ToBiStep() : nullptr;
    if (_advancedCalloutsControl)
    {
        _advancedCalloutsControl->ClearFocusAreas();
        _advancedCalloutsControl->CreateFocusAreas(to ? to->AdvancedCallouts() : nullptr,
                                                   Agents::AdvancedCallouts::FocusAreaMode::Widget);
    }
    return Engine::Tasks::CompletedTask();
}

Engine::Task<void> AdvancedCalloutTransitionSequence::CameraSequence()
{
    const auto to = _context ? _context->ToBiStep() : nullptr;
    auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
    if (!to || !visualizer || !_advancedCalloutsControl)
    {
        return Engine::Tasks::CompletedTask();
    }
    const auto* callouts = to->AdvancedCallouts();
    const auto overrides = _advancedCalloutsControl->ExtractVisibilityOverrides(to, callouts);
    // A step outside any sub-build gives an empty list, so `apply` hides nothing and only shows
    // and ghosts.
    const std::vector<VEXO::ModelSDK::Model::SceneBrick*> subBuildBricks =
        to->ParentSubBuild ? to->ParentSubBuild->GetSceneBricks().items() : std::vector<VEXO::ModelSDK::Model::SceneBrick*>();
    // Order matters: the whole sub-build is hidden first, then the active bricks are shown and the
    // ghosted ones set, so later calls refine the earlier ones. A null list in the override counts
    // as empty. The zero durations request the change without a fade.
    auto apply = [&](const Agents::AdvancedCallouts::AdvancedCalloutsVisibilityOverride& o)
    {
        static const std::vector<VEXO::ModelSDK::Model::SceneBrick*> none;
        visualizer->HideBricks(subBuildBricks, 0.0f, nullptr);
        visualizer->ShowBricks(o.ActiveBricks ? *o.ActiveBricks : none, 0.0f, nullptr);
        visualizer->GhostBricks(o.GhostableBricks ? *o.GhostableBricks : none, 0.0f, nullptr);
    };
    // The second override is in force while the window is set up and opened; the first replaces it
    // afterwards and is the state the step is left in.
    apply(overrides.second);
    _advancedCalloutsControl->Setup(visualizer->GetStepCamera(), callouts);
    _advancedCalloutsControl->Open();
    apply(overrides.first);
    return Engine::Tasks::CompletedTask();
}

Engine::Task<void> AdvancedCalloutTransitionSequence::PostCameraSequence()
{
    const auto to = _context ? _context->ToBiStep() : nullptr;
    if (_advancedCalloutsControl)
    {
        _advancedCalloutsControl->ClearFocusAreas();
        _advancedCalloutsControl->CreateFocusAreas(to ? to->AdvancedCallouts() : nullptr,
                                                   Agents::AdvancedCallouts::FocusAreaMode::Main);
    }
    return Engine::Tasks::CompletedTask();
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
