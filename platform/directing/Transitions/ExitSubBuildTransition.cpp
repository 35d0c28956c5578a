/*
 * Takes the 3D view from the bricks of one step to those of the next as a chain of awaited fades
 * and camera moves. CameraSequence picks the path for a mounting or a small sub-build through the
 * helper and binds it to the transition's token. The paths share two building blocks: Stage turns
 * a fade with a callback into an awaitable task, and Without sorts out which bricks a fade should
 * leave alone. Cancellation is checked again between the waits, and CompleteInternal puts the
 * camera on its target.
 */
#include "platform/directing/Transitions/ExitSubBuildTransition.h"

#include <unordered_set>

#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

namespace
{
using VEXO::ModelSDK::Model::SceneBrick;
using Bricks = std::vector<SceneBrick*>;

/// `from` minus every brick of `minus`, each brick once, in the order of `from`.
Bricks Without(const Bricks& from, const std::vector<const Bricks*>& minus)
{
    // Bricks are compared by pointer. From {A, B, A, C} minus {B} the result is {A, C}: B is in
    // `drop`, and the second A fails to insert into `seen`. The list pointers in `minus` are
    // dereferenced and must not be null.
    std::unordered_set<SceneBrick*> drop;
    for (const auto* list : minus)
    {
        drop.insert(list->begin(), list->end());
    }
    Bricks out;
    std::unordered_set<SceneBrick*> seen;
    for (auto* brick : from)
    {
        if (drop.count(brick) == 0 && seen.insert(brick).second)
        {
            out.push_back(brick);
        }
    }
    return out;
}
}  // namespace

ExitSubBuildTransition::ExitSubBuildTransition(Base::ContextPtr context, std::shared_ptr<InstructionsTransitionHelper> helper)
    : CameraTransitionSequence(std::move(context)), _helper(std::move(helper))
{
}

namespace
{
// A missing context or panel counts as not fullscreen, which selects the shorter times. The state
// is read on each call, so a caller that needs the same time twice has to keep it, as the camera
// moves do with `moveTime`.
bool PanelPreferredFullscreen(const Base::ContextPtr& context)
{
    return context && context->ElementOverviewControl &&
           context->ElementOverviewControl->PreferredState() == Agents::ElementOverview::ElementOverviewState::Fullscreen;
}
}  // namespace

float ExitSubBuildTransition::FadeDuration() const
{
    return PanelPreferredFullscreen(_context) ? 0.6f : 0.3f;
}

float ExitSubBuildTransition::MoveCameraTime() const
{
    return PanelPreferredFullscreen(_context) ? 0.8f : 0.5f;
}

Engine::Task<void> ExitSubBuildTransition::PreCameraSequence()
{
    if (_context && _context->StepVisualizer)
    {
        _context->StepVisualizer->ResetOutline();
    }
    return Engine::Tasks::CompletedTask();
}

Engine::Task<void> ExitSubBuildTransition::CameraSequence()
{
    return Engine::Tasks::WithCancellation(GetCameraSequenceForType(), Token());
}

Engine::Task<void> ExitSubBuildTransition::PostCameraSequence()
{
    return Engine::Tasks::CompletedTask();
}

// Completing may cut the camera sequence off halfway, so the camera is first put on its final
// place with a move of 0 s, before the base class finishes the transition.
void ExitSubBuildTransition::CompleteInternal()
{
    if (_context && _context->StepVisualizer && _context->TransitionHelper)
    {
        _context->StepVisualizer->MoveCamera(_context->TransitionHelper->GetToStepActiveCameraData(), 0.0f, nullptr);
    }
    CameraTransitionSequence::CompleteInternal();
}

// A missing helper counts as a small sub-build. `_helper` just decides the path; the camera target
// comes from the context's TransitionHelper.
Engine::Task<void> ExitSubBuildTransition::GetCameraSequenceForType()
{
    if (_helper && _helper->IsMountingSubBuild())
    {
        return ExecuteMountingSubBuildCameraSequence();
    }
    return ExecuteSmallSubBuildCameraSequence();
}

namespace
{
/// The 3D view's fades and moves as waits under a token.
struct Stage
{
    // Not owned and not tested for null: the paths check the visualizer before they build a Stage.
    ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl* visualizer;
    Engine::CancellationToken token;

    // Starts the operation at once and returns a task that ends when its callback fires. The
    // member pointer lets one function serve showing and hiding. Cancelling the token ends the
    // wait, not the fade itself; a callback that comes later merely completes a source nobody
    // awaits any more.
    Engine::Task<void> Fade(void (ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl::*op)(const Bricks&, float, std::function<void()>),
                            const Bricks& bricks, float duration) const
    {
        Engine::CompletionSource<void> done;
        (visualizer->*op)(bricks, duration, [done]() { done.TrySetResult(); });
        return Engine::Tasks::WithCancellation(done.Task(), token);
    }
};
}  // namespace

// Hides first and moves the camera last: ghosts fade, arrows go, the from step's active bricks
// fade, and then the camera jumps in 0 s, when those bricks are no longer there to show the cut.
Engine::Task<void> ExitSubBuildTransition::ExecuteSmallSubBuildCameraSequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            using Visualizer = ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl;
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            if (IsCancelled() || !visualizer)
            {
                co_return;
            }
            const Stage stage{visualizer, Token()};
            auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep);
            // Gives the two references below something to bind to when there is no from step or no
            // current view; the fade then gets an empty list.
            const Bricks none;
            const Bricks& fromGhostable = from && from->CurrentView ? from->CurrentView->GhostableBricks() : none;
            const Bricks& fromActive = from && from->CurrentView ? from->CurrentView->ActiveBricks() : none;
            if (Rendering::VisibilityManager::HasGhostedBricks())
            {
                auto ghosts = stage.Fade(&Visualizer::HideGhostBricks, fromGhostable, FadeDuration());
                co_await ghosts;
            }
            if (IsCancelled())
            {
                co_return;
            }
            if (_context->ExplosionsManager)
            {
                _context->ExplosionsManager->RevertExplosions(DataModels::ExplosionMask::Arrows);
                _context->ExplosionsManager->RefreshArrows();
            }
            auto frame = Engine::Tasks::YieldFrames(1, Token());
            co_await frame;
            auto fade = stage.Fade(static_cast<void (Visualizer::*)(const Bricks&, float, std::function<void()>)>(
                                       &Visualizer::HideBricks),
                                   fromActive, FadeDuration());
            co_await fade;
            if (!IsCancelled() && _context->TransitionHelper)
            {
                visualizer->MoveCamera(_context->TransitionHelper->GetToStepActiveCameraData(), 0.0f, nullptr);
            }
        });
}

// Keeps the finished sub-build in view and brings the rest in around it: explosions, camera, the
// target's other sub-build bricks, and last the target view's remaining bricks. Unlike the small
// path it needs a target step and ends at once without one.
Engine::Task<void> ExitSubBuildTransition::ExecuteMountingSubBuildCameraSequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            using Visualizer = ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl;
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            const auto to = _context ? _context->ToBiStep() : nullptr;
            const auto toView = _context ? _context->ToView() : nullptr;
            if (IsCancelled() || !visualizer || !to)
            {
                co_return;
            }
            const Stage stage{visualizer, Token()};
            auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep);
            const Bricks none;
            const Bricks& fromActive = from && from->CurrentView ? from->CurrentView->ActiveBricks() : none;
            auto target = _context->TransitionHelper ? _context->TransitionHelper->GetToStepActiveCameraData() : nullptr;

            if (!fromActive.empty())
            {
                // Shown in 0 s so that they are there while the camera moves; the first fade below
                // leaves them out for that reason.
                visualizer->ShowBricks(fromActive, 0.0f, nullptr);
            }
            if (_context->ExplosionsManager && toView)
            {
                _context->ExplosionsManager->SetExplosions(*toView);
                _context->ExplosionsManager->ApplyExplosions(DataModels::ExplosionMask::All);
            }
            if (IsCancelled())
            {
                co_return;
            }

            auto* fromKordl = dynamic_cast<DataModels::KordlStep*>(from.get());
            auto* toKordl = dynamic_cast<DataModels::KordlStep*>(to.get());
            // True when the target step has the parts of the sub-build just left exploded. Both
            // steps must be a KordlStep; a null from step passes through the cast as null and
            // gives false.
            const bool explodesFinishedSubBuild = fromKordl && toKordl && fromKordl->ParentSubBuild &&
                                                  toKordl->ArePartsExploded(fromKordl->ParentSubBuild->Parts());
            Engine::Task<void> cameraWait;
            if (explodesFinishedSubBuild)
            {
                visualizer->MoveCamera(target, 0.0f, nullptr);
                cameraWait = Engine::Tasks::Delay(500, Token());
            }
            else
            {
                if (IsCancelled())
                {
                    co_return;
                }
                // Read once, so that move and timer get the same length. The timer takes
                // milliseconds, with 0.5 added so that the cast rounds instead of cutting off: 0.8
                // s gives 800.5 and so 800.
                const float moveTime = MoveCameraTime();
                visualizer->MoveCamera(target, moveTime, nullptr);
                // The timer, not the camera, ends the move.
                cameraWait = Engine::Tasks::Delay(static_cast<int>(moveTime * 1000.0f + 0.5f), Token());
            }
            co_await cameraWait;
            if (IsCancelled())
            {
                co_return;
            }

            // Copied, because the multi-build bricks are appended and the step's own list must
            // stay as it is.
            Bricks targetSubBuildBricks = to->BricksInSubBuilds.items();
            targetSubBuildBricks.insert(targetSubBuildBricks.end(), to->BricksInMultiBuilds.begin(),
                                        to->BricksInMultiBuilds.end());
            const Bricks& disabled = to->DisabledBricks.items();
            // Sub-build bricks {A, B, C, D} with A already in view and D disabled leave {B, C} to
            // fade in.
            const Bricks otherBricks = Without(targetSubBuildBricks, {&fromActive, &disabled});
            if (!otherBricks.empty())
            {
                auto fade = stage.Fade(&Visualizer::ShowBricks, otherBricks, FadeDuration());
                co_await fade;
            }
            if (IsCancelled())
            {
                co_return;
            }
            // Takes out the whole sub-build list, not just `otherBricks`, so a disabled brick such
            // as D does not come in through this second fade.
            const Bricks fadeIn = toView ? Without(toView->ActiveBricks(), {&targetSubBuildBricks}) : Bricks();
            if (!fadeIn.empty())
            {
                auto fade = stage.Fade(&Visualizer::ShowBricks, fadeIn, FadeDuration());
                co_await fade;
            }
        });
}

// Hides the from step's bricks, sets the camera to the rotated result's from view, fades the
// target view in there and then moves to the target camera. What the first fade held back follows
// after the moves.
Engine::Task<void> ExitSubBuildTransition::ExecuteRotatedMountingSubBuildCameraSequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            using Visualizer = ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl;
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            const auto to = _context ? _context->ToBiStep() : nullptr;
            const auto toView = _context ? _context->ToView() : nullptr;
            if (IsCancelled() || !visualizer || !to)
            {
                co_return;
            }
            const Stage stage{visualizer, Token()};
            auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep);
            const Bricks none;
            const Bricks& fromActive = from && from->CurrentView ? from->CurrentView->ActiveBricks() : none;
            auto target = _context->TransitionHelper ? _context->TransitionHelper->GetToStepActiveCameraData() : nullptr;
            auto frame = Engine::Tasks::YieldFrames(1, Token());
            co_await frame;
            if (!fromActive.empty())
            {
                if (_context->ExplosionsManager)
                {
                    _context->ExplosionsManager->SetArrowsVisibility(false);
                }
                auto fade = stage.Fade(static_cast<void (Visualizer::*)(const Bricks&, float, std::function<void()>)>(
                                           &Visualizer::HideBricks),
                                       fromActive, FadeDuration());
                co_await fade;
            }
            if (IsCancelled())
            {
                co_return;
            }
            if (_context->IsRotatedResult.FromView)
            {
                // Jumps after the old bricks have been hidden, so the cut does not show on them.
                // Without a from view the camera stays where it is and the later move starts from
                // there.
                visualizer->MoveCamera(_context->IsRotatedResult.FromView->CameraData, 0.0f, nullptr);
            }
            // Target bricks that the from step also showed are held back for the last fade: active
            // {A, B, C} with B shown before gives {A, C} now and {B} in `rest`.
            const Bricks initial = toView ? Without(toView->ActiveBricks(), {&fromActive}) : Bricks();
            if (_context->ExplosionsManager && toView)
            {
                _context->ExplosionsManager->SetExplosions(*toView);
                // Leaves the arrows out, which would otherwise appear before the bricks are in and
                // the camera has arrived.
                _context->ExplosionsManager->ApplyExplosions(DataModels::ExplosionMask::NoArrows);
            }
            if (toView && !toView->ActiveBricks().empty())
            {
                auto fade = stage.Fade(&Visualizer::ShowBricks, initial, FadeDuration());
                co_await fade;
            }
            if (IsCancelled())
            {
                co_return;
            }
            const float moveTime = MoveCameraTime();
            visualizer->MoveCamera(target, moveTime, nullptr);
            auto move = Engine::Tasks::Delay(static_cast<int>(moveTime * 1000.0f + 0.5f), Token());
            co_await move;
            if (IsCancelled())
            {
                co_return;
            }
            auto* fromKordl = dynamic_cast<DataModels::KordlStep*>(from.get());
            auto* toKordl = dynamic_cast<DataModels::KordlStep*>(to.get());
            const bool exploded = fromKordl && toKordl && fromKordl->ParentSubBuild &&
                                  toKordl->ArePartsExploded(fromKordl->ParentSubBuild->Parts());
            Engine::Task<void> second;
            if (exploded)
            {
                visualizer->MoveCamera(target, 0.0f, nullptr);
                second = Engine::Tasks::Delay(500, Token());
            }
            else
            {
                visualizer->MoveCamera(target, moveTime, nullptr);
                second = Engine::Tasks::Delay(static_cast<int>(moveTime * 1000.0f + 0.5f), Token());
            }
            co_await second;
            if (IsCancelled())
            {
                co_return;
            }
            Bricks targetSubBuildBricks = to->BricksInSubBuilds.items();
            targetSubBuildBricks.insert(targetSubBuildBricks.end(), to->BricksInMultiBuilds.begin(),
                                        to->BricksInMultiBuilds.end());
            const Bricks& disabled = to->DisabledBricks.items();
            // Bricks of the from step are left out here although they were hidden above: those in
            // the target view come back with `rest`.
            const Bricks otherBricks = Without(targetSubBuildBricks, {&fromActive, &disabled});
            if (!otherBricks.empty())
            {
                auto fade = stage.Fade(&Visualizer::ShowBricks, otherBricks, FadeDuration());
                co_await fade;
            }
            if (IsCancelled())
            {
                co_return;
            }
            const Bricks rest = toView ? Without(toView->ActiveBricks(), {&initial}) : Bricks();
            if (!rest.empty())
            {
                auto fade = stage.Fade(&Visualizer::ShowBricks, rest, FadeDuration());
                co_await fade;
            }
            if (_context->ExplosionsManager)
            {
                // Completes the NoArrows call above; the arrows come last, once the fades are
                // through.
                _context->ExplosionsManager->ApplyExplosions(DataModels::ExplosionMask::Arrows);
            }
        });
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
