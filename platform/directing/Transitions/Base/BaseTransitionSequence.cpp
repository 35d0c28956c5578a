/*
 * Runs a transition script under a cancellation source and reports its end at most once per run.
 * Execute awaits the script, catches cancellation and failure, and calls Cleanup after either of
 * them as well as after success. Complete and Kill cut a run short by cancelling that wait; they
 * differ in how the tweens end and in the flag given to Completed. The camera variant splits the
 * script into three phases with an event after each. CompleteInternal sets its final scene, called
 * by the script or, if the script did not get that far, by Cleanup.
 */
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"

#include <cstdint>
#include <cstdio>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/scene/tween/Tween.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced::Base
{

namespace
{
// Builds an id from the object's address, unique among living transitions: address 0x1a2b gives
// "transition-1a2b". The longest result, 11 characters plus 16 hex digits, fits the buffer.
std::string MakeTweenId(const void* self)
{
    char text[48];
    std::snprintf(text, sizeof(text), "transition-%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(self)));
    return text;
}
}  // namespace

BaseTransitionSequence::BaseTransitionSequence(ContextPtr context)
    : _context(std::move(context)), _tweenId(MakeTweenId(this))
{
}

BaseTransitionSequence::~BaseTransitionSequence()
{
    // Coroutines of the transition never resume from here on; its tweens stop where they are.
    _scope.Dispose();
    Engine::Tweens::Kill(_tweenId, false);
}

std::string BaseTransitionSequence::GetTypeName() const
{
    return "BaseTransitionSequence";
}

bool BaseTransitionSequence::IsPlaying() const
{
    return _cts.has_value() && !_cts->IsDisposed() && !_cts->IsCancellationRequested();
}

Engine::CancellationToken BaseTransitionSequence::Token() const
{
    // Before the first Execute there is no source, so a default token is returned instead of
    // reading an empty optional.
    return _cts ? _cts->Token() : Engine::CancellationToken();
}

bool BaseTransitionSequence::IsCancelled() const
{
    return _cts && _cts->IsCancellationRequested();
}

Engine::Task<void> BaseTransitionSequence::Execute()
{
    return ExecuteIn(_scope);
}

// One run of the transition. On success Completed is raised before Cleanup; after a cancellation
// Cleanup comes first. A failure is held back until Cleanup has run and is then rethrown.
Engine::Task<void> BaseTransitionSequence::ExecuteIn(Engine::InScope)
{
    if (_cts)
    {
        // A repeated Execute replaces the old source, since a cancelled one cannot be used again.
        _cts->Dispose();
    }
    _cts.emplace();
    _completedRaised = false;
    _endRequestKilled = false;
    const Engine::CancellationToken token = _cts->Token();

    bool cancelled = false;
    std::exception_ptr failure;
    try
    {
        auto play = PlaySequence();
        // Waiting through the token lets a cancellation end the wait even if the script itself
        // does not watch the token.
        auto wait = Engine::Tasks::WithCancellation(play, token);
        co_await wait;
    }
    catch (const Engine::OperationCanceledException&)
    {
        cancelled = true;
    }
    catch (...)
    {
        failure = std::current_exception();
    }

    if (cancelled)
    {
        Engine::Debug::Log("transition of type " + GetTypeName() + " canceled");
    }
    else if (!failure)
    {
        // A handler that throws does not keep the transition from its final state: the failure
        // is passed on after Cleanup.
        try
        {
            RaiseCompleted(false);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    }
    try
    {
        Cleanup();
    }
    catch (...)
    {
        // The first failure wins; one thrown by Cleanup is kept only if nothing failed before it.
        if (!failure)
        {
            failure = std::current_exception();
        }
    }
    if (failure)
    {
        std::rethrow_exception(failure);
    }
    // Cancelled: the end that Complete or Kill asked for, raised once for this execute.
    RaiseCompleted(_endRequestKilled);
}

void BaseTransitionSequence::Complete()
{
    Engine::Debug::Log("Completing transition of type " + GetTypeName());
    End(false);
}

void BaseTransitionSequence::Kill()
{
    Engine::Debug::Log("Killing transition of type " + GetTypeName());
    End(true);
}

// Shared end for Complete and Kill. Complete lets the tweens finish, while Kill stops them where
// they are.
void BaseTransitionSequence::End(bool killed)
{
    Engine::Tweens::Kill(_tweenId, !killed);
    // Has to be set before Cancel, because the wait resumes inside that call and Execute then
    // reads the flag.
    _endRequestKilled = killed;
    if (_cts && !_cts->IsDisposed() && !_cts->IsCancellationRequested())
    {
        // The wait of Execute ends here and now: it logs, cleans up and raises Completed.
        _cts->Cancel();
        _cts->Dispose();
    }
    // Has no effect if Execute already raised the event during Cancel or after a normal end.
    RaiseCompleted(killed);
}

void BaseTransitionSequence::RaiseCompleted(bool wasKilled)
{
    if (_completedRaised)
    {
        return;
    }
    // Set before the handlers run, so a handler that throws or calls Kill cannot cause a second
    // event.
    _completedRaised = true;
    Completed.Invoke(wasKilled);
}

// ---------------------------------------------------------------------------------------------

CameraTransitionSequence::CameraTransitionSequence(ContextPtr context) : BaseTransitionSequence(std::move(context)) {}

Engine::EventHandle CameraTransitionSequence::AddPreCameraSequenceCompleted(Handler handler)
{
    return PreCameraSequenceCompleted.Add(std::move(handler));
}
void CameraTransitionSequence::RemovePreCameraSequenceCompleted(Engine::EventHandle handle)
{
    PreCameraSequenceCompleted.Remove(handle);
}
Engine::EventHandle CameraTransitionSequence::AddCameraSequenceCompleted(Handler handler)
{
    return CameraSequenceCompleted.Add(std::move(handler));
}
void CameraTransitionSequence::RemoveCameraSequenceCompleted(Engine::EventHandle handle)
{
    CameraSequenceCompleted.Remove(handle);
}
Engine::EventHandle CameraTransitionSequence::AddPostCameraSequenceCompleted(Handler handler)
{
    return PostCameraSequenceCompleted.Add(std::move(handler));
}
void CameraTransitionSequence::RemovePostCameraSequenceCompleted(Engine::EventHandle handle)
{
    PostCameraSequenceCompleted.Remove(handle);
}

Engine::Task<void> CameraTransitionSequence::PlaySequence()
{
    return PlayPhases(_scope);
}

// Plays the phases strictly one after another. A cancelled or failed phase throws out of its
// await, which skips its own event and everything after it, and leaves the final scene to Cleanup.
Engine::Task<void> CameraTransitionSequence::PlayPhases(Engine::InScope)
{
    _isCompleted = false;
    // Runs before the first phase starts, so that the phase finds the old step on screen.
    Initialize();
    const Engine::CancellationToken token = Token();
    {
        auto phase = PreCameraSequence();
        auto wait = Engine::Tasks::WithCancellation(phase, token);
        co_await wait;
    }
    PreCameraSequenceCompleted.Invoke();
    {
        auto phase = CameraSequence();
        auto wait = Engine::Tasks::WithCancellation(phase, token);
        co_await wait;
    }
    CameraSequenceCompleted.Invoke();
    {
        auto phase = PostCameraSequence();
        auto wait = Engine::Tasks::WithCancellation(phase, token);
        co_await wait;
    }
    PostCameraSequenceCompleted.Invoke();
    ToggleStickersAnimations();
    CompleteInternal();
    // Set only after CompleteInternal has returned; Cleanup relies on it to avoid settling the
    // scene twice.
    _isCompleted = true;
}

void CameraTransitionSequence::Cleanup()
{
    if (!_isCompleted)
    {
        CompleteInternal();
    }
}

// Resets the scene to the old step: sticker animations off, everything hidden, then only the old
// view's active bricks shown. Without a visualizer only the OnTransitionInit hook is called.
void CameraTransitionSequence::Initialize()
{
    if (!_context)
    {
        return;
    }
    const auto toBiStep = _context->ToBiStep();
    if (_context->OnTransitionInit)
    {
        // The second argument is null when the target is not a BiStep.
        _context->OnTransitionInit(_context->FromStep, toBiStep);
    }
    auto* visualizer = _context->StepVisualizer.get();
    if (!visualizer)
    {
        return;
    }
    auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep);
    if (from)
    {
        visualizer->ToggleStickerAnimations(from->Bricks.items(), false, _stickerAnimationDelay, _stickerAnimationDuration);
    }
    visualizer->HideBricks(0.0f, nullptr);
    if (from && from->CurrentView)
    {
        visualizer->ShowBricks(from->CurrentView->ActiveBricks(), 0.0f, nullptr);
    }
}

void CameraTransitionSequence::ToggleStickersAnimations()
{
    if (!_context || !_context->StepVisualizer)
    {
        return;
    }
    const auto to = _context->ToBiStep();
    if (!to)
    {
        return;
    }
    // Any single condition switches the animation off: an ordinary step animates its stickers, but
    // the same step reached with IsInstant set does not.
    const bool animate = !to->IsMiniBuild && !to->DontShowEop() && !to->IsAssemblyStep && !_context->IsInstant;
    _context->StepVisualizer->ToggleStickerAnimations(to->Bricks.items(), animate, _stickerAnimationDelay,
                                                      _stickerAnimationDuration);
}

// Puts the scene into the target step's state without animation, whatever the phases had reached.
// After a kill halfway through the camera flight, this alone brings bricks, camera and explosions
// to the target.
void CameraTransitionSequence::CompleteInternal()
{
    if (!_context)
    {
        return;
    }
    auto* visualizer = _context->StepVisualizer.get();
    const auto to = _context->ToBiStep();
    const auto toView = _context->ToView();
    auto from = std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep);
    if (visualizer)
    {
        // The old ghosts are spared this hide only if ghosted bricks exist and the target has
        // AdvCallouts data.
        const bool keepGhosts = Rendering::VisibilityManager::HasGhostedBricks() && to && to->HasAdvCalloutsData();
        if (!keepGhosts && from && from->CurrentView)
        {
            visualizer->HideBricks(from->CurrentView->GhostableBricks(), 0.0f, nullptr);
        }
        // Running brick animations and camera panning stop first, so they cannot go on changing
        // what is placed below.
        visualizer->StopBrickAnimations();
        visualizer->StopPanningCamera();
        visualizer->HideBricks(0.0f, nullptr);
        if (toView)
        {
            visualizer->ShowBricks(toView->ActiveBricks(), 0.0f, nullptr);
        }
        if (_context->TransitionHelper)
        {
            auto camera = _context->TransitionHelper->GetToStepActiveCameraData();
            if (camera)
            {
                visualizer->MoveCamera(camera, 0.0f, nullptr);
                // Gestures get the same camera as their reference, so they start from the view
                // that was just set.
                visualizer->SetGesturesReferenceCameraData(camera);
            }
        }
    }
    if (_context->StepNavigation)
    {
        _context->StepNavigation->SetSliderVisibility(true);
    }
    HandleExplosions();
    HandleBrickAnimations();
}

void CameraTransitionSequence::HandleExplosions()
{
    const auto toView = _context ? _context->ToView() : nullptr;
    if (!_context || !_context->ExplosionsManager || !toView)
    {
        return;
    }
    // The helper picks the mask for the step; without a helper all explosions are applied.
    const auto mask =
        _context->TransitionHelper ? _context->TransitionHelper->SelectExplosionMask() : DataModels::ExplosionMask::All;
    // The view's explosions have to be set before they are applied, and the arrows are refreshed
    // last so that they match the result.
    _context->ExplosionsManager->SetExplosions(*toView);
    _context->ExplosionsManager->ApplyExplosions(mask);
    _context->ExplosionsManager->SetArrowsVisibility(true);
    _context->ExplosionsManager->RefreshArrows();
}

void CameraTransitionSequence::HandleBrickAnimations()
{
    const auto to = _context ? _context->ToBiStep() : nullptr;
    if (!to || !_context->StepVisualizer)
    {
        return;
    }
    // The data is replaced in either direction, so the old step's animations do not linger;
    // playing them is reserved for a forward move to a step that has some.
    _context->StepVisualizer->SetBrickAnimations(to->SceneBrickAnimationData);
    if (_context->TransitionHelper && _context->TransitionHelper->HasBrickAnimations() &&
        _context->TransitionHelper->IsForward())
    {
        _context->StepVisualizer->PlayBrickAnimations();
    }
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced::Base
