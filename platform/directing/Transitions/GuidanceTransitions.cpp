/*
 * Plays the three guidance transitions as coroutines run through the transition's scope, each
 * driving the step visualizer from the shared transition context. Their steps are strictly
 * ordered: an animation is started, its completion callback sets a flag or completes a task, and
 * the coroutine waits for that before going on. Every such wait takes the cancellation token, so a
 * sequence can end halfway. The two Cleanup methods then bring the scene to a settled state: the
 * right-versus-wrong one consults the flags its callbacks set, the glow one resets the darkening
 * whatever stage was reached.
 */
#include "platform/directing/Transitions/GuidanceTransitions.h"

#include <unordered_set>

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents-framework/Utils/BrickStepUtils.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

using VEXO::ModelSDK::Model::SceneBrick;

// ---------------------------------------------------------------------------------------------
// Alignment validation

AlignmentValidationTransitionSequence::AlignmentValidationTransitionSequence(Base::ContextPtr context)
    : MoveSimpleCameraTransition(std::move(context))
{
}

// Waits for the inherited camera move before touching input or the alignment display, so both
// follow the camera's arrival.
Engine::Task<void> AlignmentValidationTransitionSequence::PlaySequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            // The qualified name calls the base version directly; a plain PlaySequence() would
            // dispatch back to this override and recurse.
            auto camera = MoveSimpleCameraTransition::PlaySequence();
            auto wait = Engine::Tasks::WithCancellation(camera, Token());
            co_await wait;
            if (_context && _context->StepNavigation)
            {
                _context->StepNavigation->EnableInput();
            }
            const auto toView = _context ? _context->ToView() : nullptr;
            // ToView gives null for a target that is not a brick step or has no current view; the
            // camera move and the input switch still happen then, just without the alignment
            // check.
            if (_context && _context->StepVisualizer && toView)
            {
                _context->StepVisualizer->ShowAlignmentValidation(toView, toView->ActiveBricks());
            }
        });
}

// ---------------------------------------------------------------------------------------------
// Right versus wrong

RightVsWrongTransitionSequence::RightVsWrongTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> rightVsWrongControl)
    : BaseTransitionSequence(std::move(context)), _rightVsWrongControl(std::move(rightVsWrongControl))
{
}

// Starts the ghost and brick fades together, waits for both, then shows the agent and waits for
// its callback. The two member flags are set inside the callbacks, so they mean finished rather
// than started, which is what Cleanup relies on.
Engine::Task<void> RightVsWrongTransitionSequence::PlaySequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            const auto to = _context ? _context->ToBiStep() : nullptr;
            if (!visualizer || !to)
            {
                co_return;
            }
            const Engine::CancellationToken token = Token();
            Engine::CompletionSource<void> ghostsDone;
            Engine::CompletionSource<void> hideDone;
            // The callbacks hold copies of the completion sources, so the code counts on a copy
            // completing the same task as the original. Without ghosted bricks or a current view
            // the source is completed by hand, otherwise the combined wait below would not end.
            if (Rendering::VisibilityManager::HasGhostedBricks() && to->CurrentView)
            {
                visualizer->HideGhostBricks(to->CurrentView->GhostableBricks(), 1.0f,
                                            [ghostsDone]() { ghostsDone.TrySetResult(); });
            }
            else
            {
                ghostsDone.TrySetResult();
            }
            // Builds the union of both steps' active bricks, target first, because a brick can be
            // active in both. With target bricks A, B and from bricks B, C the list becomes A, B,
            // C: the second insert of B reports false and is skipped.
            std::vector<SceneBrick*> bricks;
            std::unordered_set<SceneBrick*> seen;
            auto add = [&](const std::vector<SceneBrick*>& list)
            {
                for (auto* b : list)
                {
                    if (seen.insert(b).second)
                    {
                        bricks.push_back(b);
                    }
                }
            };
            if (to->CurrentView)
            {
                add(to->CurrentView->ActiveBricks());
            }
            // The cast gives null when there is no from step or it is not a brick step; only the
            // target's bricks are hidden then.
            auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep);
            if (from && from->CurrentView)
            {
                add(from->CurrentView->ActiveBricks());
            }
            visualizer->HideBricks(bricks, 1.0f, _scope.Bind([this, hideDone]()
                                                             {
                                                                 _hasHiddenBricks = true;
                                                                 hideDone.TrySetResult();
                                                             }));
            auto both = Engine::Tasks::WhenAll(ghostsDone.Task(), hideDone.Task());
            auto waitBoth = Engine::Tasks::WithCancellation(both, token);
            co_await waitBoth;
            // Without an agent the sequence ends here, with the bricks already hidden.
            if (!_rightVsWrongControl)
            {
                co_return;
            }
            Engine::CompletionSource<void> shown;
            _rightVsWrongControl->Show(to, false, _scope.Bind([this, shown]()
                                                              {
                                                                  _hasShownRighVsWrong = true;
                                                                  shown.TrySetResult();
                                                              }));
            auto waitShown = Engine::Tasks::WithCancellation(shown.Task(), token);
            co_await waitShown;
        });
}

// Finishes only what has not reported completion. Stopped during the fades, both flags are false,
// so the agent is shown and the bricks are hidden at once; stopped after the brick fade but before
// the agent reported, only Show runs; after a full run neither does.
void RightVsWrongTransitionSequence::Cleanup()
{
    const auto to = _context ? _context->ToBiStep() : nullptr;
    if (!_hasShownRighVsWrong && _rightVsWrongControl)
    {
        _rightVsWrongControl->Show(to, true, nullptr);
    }
    if (!_hasHiddenBricks && _context && _context->StepVisualizer)
    {
        _context->StepVisualizer->HideBricks(0.0f, nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Glow in the dark

GlowInTheDarkTransitionSequence::GlowInTheDarkTransitionSequence(Base::ContextPtr context)
    : BaseTransitionSequence(std::move(context))
{
}

// Prepares the view, collects the glowing bricks, then darkens, holds and lightens in turn. Each
// stage starts only when the one before has reported its end.
Engine::Task<void> GlowInTheDarkTransitionSequence::PlaySequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            if (!_context)
            {
                co_return;
            }
            // The step view's input switch: true switches its input ON.
            if (_context->RequestLockInput)
            {
                _context->RequestLockInput(true);
            }
            if (_context->RequestShowUI)
            {
                _context->RequestShowUI(false);
            }
            if (_context->ExplosionsManager)
            {
                _context->ExplosionsManager->RevertExplosions(DataModels::ExplosionMask::All);
            }
            // Only the from step's bricks are tested, since the moment belongs to the step being
            // left. Null entries are skipped, and the list stays empty when that step is not a
            // brick step.
            std::vector<SceneBrick*> glowing;
            if (auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep))
            {
                for (auto* brick : from->Bricks)
                {
                    if (brick && Utils::SceneBrickExtensions::IsGlowInTheDark(brick->Brick))
                    {
                        glowing.push_back(brick);
                    }
                }
            }
            auto* visualizer = _context->StepVisualizer.get();
            auto* camera = visualizer ? visualizer->GetStepCamera() : nullptr;
            if (!camera || !camera->gameObject() ||
                !camera->gameObject()->GetComponent<Rendering::PlatformMainCamera>())
            {
                co_return;
            }
            // The flags of this play; the callbacks may arrive after the transition has gone.
            auto darkenCompleted = std::make_shared<bool>(false);
            auto lightenCompleted = std::make_shared<bool>(false);
            const Engine::CancellationToken token = Token();
            visualizer->DoDarkenSceneAnimation(glowing, [darkenCompleted]() { *darkenCompleted = true; });
            // The wait watches the shared flag that the callback sets; the callback owns its own
            // reference to the flag, so it touches no member of this object.
            auto darkened = Engine::Tasks::WaitUntil([darkenCompleted]() { return *darkenCompleted; }, token);
            co_await darkened;
            // The 2000 ms count from the end of the darkening, so the fade itself does not shorten
            // the dark phase.
            auto dark = Engine::Tasks::Delay(2000, token);
            co_await dark;
            visualizer->DoLightenSceneAnimation([lightenCompleted]() { *lightenCompleted = true; }, 1.5f);
            auto lightened = Engine::Tasks::WaitUntil([lightenCompleted]() { return *lightenCompleted; }, token);
            co_await lightened;
            // The interface comes back only after the lightening has finished, not while the scene
            // is still dark.
            if (_context->RequestShowUI)
            {
                _context->RequestShowUI(true);
            }
        });
}

// Resets the darkening without checking how far the sequence got, so it covers a stop during the
// fade, the dark phase or the lightening.
void GlowInTheDarkTransitionSequence::Cleanup()
{
    if (_context && _context->StepVisualizer)
    {
        _context->StepVisualizer->ResetDarkenAnimation();
    }
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
