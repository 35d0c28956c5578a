/*
 * Puts the camera, bricks and explosions of the target step in place with zero durations and no
 * callbacks, so nothing is waited for. PlaySequence and Cleanup share one routine and differ only
 * in the order of its camera and brick calls.
 */
#include "platform/directing/Transitions/InstantTransitionSequence.h"

#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

InstantTransitionSequence::InstantTransitionSequence(Base::ContextPtr context) : BaseTransitionSequence(std::move(context))
{
}

// All work is done before the return, so the caller receives an already completed task.
Engine::Task<void> InstantTransitionSequence::PlaySequence()
{
    ApplyTargetState(false);
    return Engine::Tasks::CompletedTask();
}

void InstantTransitionSequence::Cleanup()
{
    ApplyTargetState(true);
}

// Missing parts are skipped one by one: without a helper there is no target camera to move to, and
// without a current view the bricks are hidden but none are shown.
void InstantTransitionSequence::ApplyTargetState(bool cleanupOrder)
{
    if (!_context)
    {
        return;
    }
    auto* visualizer = _context->StepVisualizer.get();
    const auto to = _context->ToBiStep();
    const auto camera = _context->TransitionHelper ? _context->TransitionHelper->GetToStepActiveCameraData() : nullptr;
    auto moveCamera = [&]
    {
        if (visualizer && camera)
        {
            visualizer->MoveCamera(camera, 0.0f, nullptr);
        }
    };
    auto resetCamera = [&]
    {
        if (visualizer)
        {
            visualizer->ResetCameraPosition(0.0f, nullptr);
        }
    };
    auto showBricks = [&]
    {
        if (!visualizer)
        {
            return;
        }
        // Hiding comes first, so that only the target's active bricks remain visible; the other
        // way round the hide would take them away again.
        visualizer->HideBricks(0.0f, nullptr);
        if (to && to->CurrentView)
        {
            visualizer->ShowBricks(to->CurrentView->ActiveBricks(), 0.0f, nullptr);
        }
    };
    // The order decides which camera call comes last: the move to the target camera in the cleanup
    // order, the reset in the play order.
    if (cleanupOrder)
    {
        if (visualizer)
        {
            visualizer->HideBricks(0.0f, nullptr);
        }
        resetCamera();
        moveCamera();
        if (visualizer && to && to->CurrentView)
        {
            visualizer->ShowBricks(to->CurrentView->ActiveBricks(), 0.0f, nullptr);
        }
    }
    else
    {
        moveCamera();
        resetCamera();
        showBricks();
    }
    // The view's explosions have to be set before they are applied, since the apply call names
    // only the mask and not the view.
    if (_context->ExplosionsManager && to && to->CurrentView)
    {
        _context->ExplosionsManager->SetExplosions(*to->CurrentView);
        _context->ExplosionsManager->ApplyExplosions(DataModels::ExplosionMask::All);
    }
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
