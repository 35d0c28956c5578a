/*
 * Plays three scripted changes between building steps as coroutines: presenting a numbered bag,
 * flying the camera from one copy of a multi-build to the next, and entering a multi-build
 * overview. The scripts take their steps, visualizer and panels from the shared transition
 * context. Callback-style calls to the 3D view or a widget become awaits through a completion
 * source under the transition's token, so cancelling ends such a wait. The base class starts the
 * scripts and runs Cleanup afterwards. The bag script restores the old step there, while the
 * camera script settles on the new one.
 */
#include "platform/directing/Transitions/BagAndMultiBuildTransitions.h"

#include <cmath>
#include <limits>

#include "engine/core/ScopeExit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

namespace
{
using VEXO::ModelSDK::Model::SceneBrick;

// True only for a media step whose StoryItem is BagOpeningData; a null step or another step type
// fails the first cast and gives false.
bool IsBagOpeningStory(const std::shared_ptr<DataModels::TimelineStep>& step)
{
    auto media = std::dynamic_pointer_cast<DataModels::MediaStep>(step);
    return media && std::dynamic_pointer_cast<Enrichment::BagOpeningData>(media->StoryItem) != nullptr;
}

/// Puts a camera data's orthographic flag back however the bag opening ends.
struct OrthographicRestore
{
    // Shared ownership keeps the camera data alive until the destructor has written the flag back.
    std::shared_ptr<Timeline::StepCameraData> data;
    bool value = false;
    ~OrthographicRestore()
    {
        // The pointer stays null when the step's view has no camera data, and then there is
        // nothing to put back.
        if (data)
        {
            data->orthographic = value;
        }
    }
};

/// Waits for a callback of the 3D view (or the widget) under the transition's token.
Engine::Task<void> WaitFor(const Engine::CompletionSource<void>& source, const Engine::CancellationToken& token)
{
    // The callback holds a copy of the same source, so setting the result there finishes this
    // task; a cancelled token ends it with an exception instead, which the base class catches.
    return Engine::Tasks::WithCancellation(source.Task(), token);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Bag opening

BagOpeningTransitionSequence::BagOpeningTransitionSequence(
    Base::ContextPtr context, int bagNumber, BagServiceAccess bagService,
    std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> bagVisualizer,
    std::shared_ptr<DataModels::IImageService> imageService)
    : BaseTransitionSequence(std::move(context)),
      _bagService(std::move(bagService)),
      _bagToOpen(bagNumber),
      _imageService(std::move(imageService)),
      _bagVisualizer(std::move(bagVisualizer))
{
}

// Clears the screen, places the camera, then shows the bag and waits until the widget reports it
// opened. The UI, the parts panel and the bricks go first, so that the bag does not appear over
// the old step.
Engine::Task<void> BagOpeningTransitionSequence::PlaySequence()
{
    // The body runs in the transition's scope, which the base destructor disposes, so a suspended
    // body does not resume on a destroyed transition.
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            const Engine::CancellationToken token = Token();
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            auto navigation = _context ? _context->StepNavigation : nullptr;
            const auto to = _context ? _context->ToBiStep() : nullptr;

            // Going back needs a target that is not the first step and a bag story on either side.
            // A target at index 0 gives false even if it is a bag story; at index 3 the result is
            // true if the step being left or the target is one.
            const bool canGoBack = _context && _context->ToStep && _context->ToStep->IndexInCurrentTimeline != 0 &&
                                   (IsBagOpeningStory(_context->FromStep) || IsBagOpeningStory(_context->ToStep));

            if (_context && _context->RequestShowUI)
            {
                _context->RequestShowUI(false);
            }
            if (_context && _context->ElementOverviewControl)
            {
                // The cast picks the plain show/hide surface, so the panel is hidden without
                // naming a panel state. Nothing waits for it.
                static_cast<PAC::IShowHideControl&>(*_context->ElementOverviewControl).Hide(nullptr);
            }
            if (navigation)
            {
                navigation->ShowImmediate(nullptr);
                navigation->SetSliderVisibility(false);
                navigation->SetPreviousButtonEnabled(canGoBack);
                navigation->SetPreviousButtonVisibility(canGoBack);
            }
            if (visualizer)
            {
                visualizer->HideBricks(0.0f, nullptr);
            }

            if (to && to->CurrentView && visualizer)
            {
                // The camera stands perspective while the bag is shown; the flag comes back however
                // the bag opening ends (completed, killed, or the transition dropped).
                OrthographicRestore restore;
                // The flag has to change before the move below uses the data. The guard lives
                // until the end of this block, so the flag returns once the move has been waited
                // for, or when a cancelled wait unwinds the coroutine.
                if (to->CurrentView->CameraData)
                {
                    restore.data = to->CurrentView->CameraData;
                    restore.value = restore.data->orthographic;
                    restore.data->orthographic = false;
                }
                Engine::CompletionSource<void> moved;
                auto target = _context->TransitionHelper ? _context->TransitionHelper->GetToStepActiveCameraData()
                                                         : to->CurrentView->CameraData;
                // Even a move of 0 seconds reports back through its callback, so the script waits
                // for it rather than assuming that the camera is in place.
                visualizer->MoveCamera(target, 0.0f, [moved]() { moved.TrySetResult(); });
                auto wait = WaitFor(moved, token);
                co_await wait;
            }

            std::vector<Agents::BagVisualizer::LooseElementViewInfo> looseElements;
            if (to && to->CurrentView)
            {
                // Done before the widget is shown, because its Show takes the finished pictures.
                // The list stays empty when the target is not a BiStep or has no view.
                looseElements = GetLooseElementViewInfos();
            }
            if (_context && _context->ExplosionsManager)
            {
                _context->ExplosionsManager->SetArrowsVisibility(false);
            }

            if (_bagVisualizer)
            {
                Engine::CompletionSource<void> opened;
                // Without a bag service the widget is still shown, only with an empty brick list.
                auto bricks = _bagService.GetBricksForBag ? _bagService.GetBricksForBag(_bagToOpen)
                                                          : std::vector<VEXO::ModelSDK::Model::BrickInfo>();
                // The callback gets copies of the number and the function instead of `this`, so it
                // stays valid even if it runs after the transition is gone.
                const int bag = _bagToOpen;
                auto markOpened = _bagService.MarkBagAsOpened;
                _bagVisualizer->Show(bag, true, bricks, looseElements,
                                     [opened, markOpened, bag]()
                                     {
                                         // The bag is marked before the wait is released, so the
                                         // code that resumes after it already finds the bag
                                         // opened.
                                         if (markOpened)
                                         {
                                             markOpened(bag);
                                         }
                                         opened.TrySetResult();
                                     });
                auto wait = WaitFor(opened, token);
                co_await wait;
            }

            if (navigation)
            {
                navigation->SetSliderVisibility(true);
                navigation->SetPreviousButtonVisibility(true);
            }
        });
}

void BagOpeningTransitionSequence::Proceed()
{
    // While a bag is showing, the input goes to the widget and the script keeps running until the
    // opened callback ends its wait. Otherwise there is no bag to tap, so Kill cancels the script
    // and Cleanup restores the scene.
    if (_bagVisualizer && _bagVisualizer->IsShowingBag())
    {
        _bagVisualizer->SignalContinueInput();
        return;
    }
    Kill();
}

// Runs after a normal end as well as after a cancelled or failed one, and puts the step being left
// back on screen. A transition that follows therefore starts from the old step's bricks and
// camera, not from the emptied scene. When the old step is not a BiStep, bricks and camera stay as
// they are.
void BagOpeningTransitionSequence::Cleanup()
{
    auto from = _context ? std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep) : nullptr;
    auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
    if (from && visualizer)
    {
        // Everything is hidden first, so that only the old view's active and ghosted bricks are
        // left afterwards. If the step has no current view, the scene stays empty.
        visualizer->HideBricks(0.0f, nullptr);
        if (from->CurrentView)
        {
            visualizer->ShowBricks(from->CurrentView->ActiveBricks(), 0.0f, nullptr);
            visualizer->GhostBricks(from->CurrentView->GhostableBricks(), 0.0f, nullptr);
            visualizer->MoveCamera(from->CurrentView->CameraData, 0.0f, nullptr);
        }
    }
    // A killed or skipped bag counts as opened too.
    if (_bagService.MarkBagAsOpened)
    {
        // After a normal run the opened callback has already marked the bag, so the service gets
        // the same number a second time.
        _bagService.MarkBagAsOpened(_bagToOpen);
    }
    if (_bagVisualizer)
    {
        // Also needed when the wait was cancelled while the bag was still on screen.
        _bagVisualizer->Hide();
    }
}

// Builds one scene brick for each distinct loose brick of the target step and pairs it with its
// count. Five loose bricks, three of one kind and two of another, give two entries with counts 3
// and 2. The pointers refer to live scene objects that the caller has to release and destroy.
std::vector<std::pair<SceneBrick*, int>> BagOpeningTransitionSequence::GetLooseSceneBricks()
{
    std::vector<std::pair<SceneBrick*, int>> result;
    const auto to = _context ? _context->ToBiStep() : nullptr;
    if (!to || !_bagService.GetLooseBricks)
    {
        return result;
    }
    const auto groups = SceneBrick::CountUniqueBricks(_bagService.GetLooseBricks(*to));
    for (const auto& [tag, entry] : groups)
    {
        const auto& [info, count] = entry;
        // Stickers and entries without brick data are left out, and their counts are dropped with
        // them.
        if (!info.brick || VEXO::ModelSDK::BrickExtensions::IsStickerBrick(*info.brick))
        {
            continue;
        }
        auto* brick = VEXO::ModelSDK::Model::SceneBrickFactory::CreateBrick(
            info.draft, info.brick, nullptr, std::to_string(info.brick->Design.Id), nullptr, true, false, false);
        if (!brick)
        {
            // A brick that could not be created is skipped, so the caller never receives a null
            // pointer.
            continue;
        }
        for (auto* part : brick->Parts)
        {
            if (part)
            {
                part->ToggleDefaultOrStandardGeometry(true);
            }
        }
        result.emplace_back(brick, count);
    }
    return result;
}

// Turns the loose bricks into the widget's view data, one entry per brick in list order. The scene
// bricks exist only for the length of this call.
std::vector<Agents::BagVisualizer::LooseElementViewInfo> BagOpeningTransitionSequence::GetLooseElementViewInfos()
{
    std::vector<Agents::BagVisualizer::LooseElementViewInfo> infos;
    // Each loose element's picture: the image service's single-brick snapshot (none without a
    // service, as in the headless player).
    const bool fourPlus = _context && _context->TimelineData && _context->TimelineData->IsFourPlus;
    // The bricks are built only for their pictures: each goes once pictured, giving back the
    // material references its parts took, and those left go too when a picture fails.
    const auto bricks = GetLooseSceneBricks();
    // Index of the first brick not yet released, shared by the loop and the exit guard. If the
    // snapshot of brick 2 out of 5 throws, bricks 0 and 1 are already gone and the guard releases
    // 2, 3 and 4. After a full pass it equals the size and the guard does nothing.
    size_t next = 0;
    auto release = [](SceneBrick* brick)
    {
        // The material references go back first, while the game object and its parts still exist.
        // After DestroyImmediate the brick pointer must not be used.
        VEXO::ModelSDK::Model::SceneBrickFactory::ReleaseMaterialReferences(*brick->gameObject());
        Engine::DestroyImmediate(brick->gameObject());
    };
    // Declared after `bricks` and `next`, so it runs before either of them is destroyed.
    const Engine::ScopeExit releaseLeft(
        [&]
        {
            for (; next < bricks.size(); ++next)
                release(bricks[next].first);
        });
    for (; next < bricks.size(); ++next)
    {
        const auto& [brick, count] = bricks[next];
        std::shared_ptr<Engine::RenderTexture> texture;
        if (_imageService)
        {
            texture = _imageService->GetBrickSnapshot(*brick, nullptr, std::nullopt);
        }
        // The picture is optional: without one the entry is still added, so the count is not lost.
        if (texture)
        {
            // Reads the name of the brick's game object, so it has to come before the brick is
            // released.
            texture->name =
                "LooseElement_BagIndex_" + std::to_string(_bagToOpen) + "_Brick_" + brick->gameObject()->name;
        }
        Agents::BagVisualizer::LooseElementViewInfo info;
        info.Texture = texture;
        // With IsFourPlus a count of 3 is passed as Amount 3 with no text; otherwise it becomes
        // the text "3x" with Amount 1. The count is carried by one of the two, not both.
        if (fourPlus)
        {
            info.Text = "";
            info.Amount = count;
        }
        else
        {
            info.Text = std::to_string(count) + "x";
            info.Amount = 1;
        }
        infos.push_back(std::move(info));
        release(brick);
    }
    return infos;
}

// ---------------------------------------------------------------------------------------------
// Multi-build

MultiBuildTransitionSequence::MultiBuildTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl)
    : CameraTransitionSequence(std::move(context)), _multiBuildPreviewControl(std::move(multiBuildPreviewControl))
{
}

// Clears away the old step: ghosts vanish at once, the active bricks fade, and the phase ends when
// the fade reports back. Without an old BiStep, its view or a visualizer there is nothing to fade
// and the phase ends immediately.
Engine::Task<void> MultiBuildTransitionSequence::PreCameraSequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            auto from = _context ? std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep) : nullptr;
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            if (!from || !from->CurrentView || !visualizer)
            {
                co_return;
            }
            if (Rendering::VisibilityManager::HasGhostedBricks())
            {
                visualizer->HideGhostBricks(from->CurrentView->GhostableBricks(), 0.0f, nullptr);
            }
            // The views are compared by identity. If both steps share one view, the bricks go in 0
            // seconds; otherwise they fade over FadeOutBricksTime, 0.7 by default.
            const float duration = from->CurrentView == _context->ToView() ? 0.0f : FadeOutBricksTime;
            Engine::CompletionSource<void> hidden;
            visualizer->HideBricks(from->CurrentView->ActiveBricks(), duration, [hidden]() { hidden.TrySetResult(); });
            if (_context->ElementOverviewControl)
            {
                // The panel hides alongside the fade; only the fade is waited for.
                static_cast<PAC::IShowHideControl&>(*_context->ElementOverviewControl).Hide(nullptr);
            }
            auto wait = WaitFor(hidden, Token());
            co_await wait;
        });
}

// Announces the copy in the preview widget, then flies the camera. The widget has to report back
// before the flight starts, and the explosions are applied only after the flight has ended.
Engine::Task<void> MultiBuildTransitionSequence::CameraSequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            const auto to = _context ? _context->ToBiStep() : nullptr;
            const auto toView = _context ? _context->ToView() : nullptr;
            if (!to)
            {
                co_return;
            }
            if (_context->ExplosionsManager && toView)
            {
                // Only hands over the target view's explosions; applying them waits until the
                // camera has arrived.
                _context->ExplosionsManager->SetExplosions(*toView);
            }
            if (_context->RequestShowUI)
            {
                _context->RequestShowUI(false);
            }
            const auto data = to->GetMultiBuildData();
            // Without a widget or multi-build data the announcement is skipped and the flight
            // starts right away.
            if (_multiBuildPreviewControl && data)
            {
                Engine::CompletionSource<void> shown;
                _multiBuildPreviewControl->ShowMultiBuild(data->MultiBuildParent, data->MultiBuildIndex, data->Multiplier,
                                                          to->Name, [shown]() { shown.TrySetResult(); }, false);
                auto wait = WaitFor(shown, Token());
                co_await wait;
            }
            auto animate = AnimateCameraFromLastStepToFirstStep();
            auto wait = Engine::Tasks::WithCancellation(animate, Token());
            co_await wait;
            if (_context->ExplosionsManager)
            {
                // Applies every explosion for now; CompleteInternal in the base class applies them
                // again with the mask chosen for the step.
                _context->ExplosionsManager->ApplyExplosions(DataModels::ExplosionMask::All);
                _context->ExplosionsManager->SetArrowsVisibility(true);
                _context->ExplosionsManager->RefreshArrows();
            }
        });
}

// Shows the whole parent sub-build, flies from the camera of its last step to the camera of the
// target step, then fades out the bricks the target does not show. The view thus leads from the
// finished copy to the state the next one starts from.
Engine::Task<void> MultiBuildTransitionSequence::AnimateCameraFromLastStepToFirstStep()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            const auto to = _context ? _context->ToBiStep() : nullptr;
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            if (!to || !visualizer)
            {
                co_return;
            }
            if (to->ParentSubBuild)
            {
                // The previous phase hid the old step's active bricks, so the complete sub-build
                // has to be put back before the camera moves.
                visualizer->ShowBricks(to->ParentSubBuild->GetSceneBricks().items(), 0.0f, nullptr);
            }
            const auto& helper = _context->TransitionHelper;
            auto* last = to->ParentSubBuild ? to->ParentSubBuild->LastBiStep() : nullptr;
            // Without a helper both cameras are null, and without a parent sub-build or a last
            // step the start camera is. The move is still requested, because the script waits for
            // its callback.
            auto fromCamera = helper && last ? helper->GetActiveCameraData(last->CurrentView) : nullptr;
            auto toCamera = helper ? helper->GetToStepActiveCameraData() : nullptr;
            Engine::CompletionSource<void> moved;
            visualizer->MoveCamera(fromCamera, toCamera, FadeOutBricksTime, [moved]() { moved.TrySetResult(); });
            auto waitMove = WaitFor(moved, Token());
            co_await waitMove;
            // Started only after the flight, so the finished model stays whole while the camera
            // travels.
            auto hide = HideInactiveSubBuildBricks();
            auto waitHide = Engine::Tasks::WithCancellation(hide, Token());
            co_await waitHide;
        });
}

// Not a coroutine itself: it starts the fade and returns the wait for it. The local completion
// source may go out of scope, since the callback's copy and the task keep its state alive. Without
// a view or visualizer the returned task is already finished, and the caller's await passes
// straight through.
Engine::Task<void> MultiBuildTransitionSequence::HideInactiveSubBuildBricks()
{
    const auto toView = _context ? _context->ToView() : nullptr;
    auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
    if (!toView || !visualizer)
    {
        return Engine::Tasks::CompletedTask();
    }
    Engine::CompletionSource<void> hidden;
    visualizer->HideBricks(toView->InactiveBricks(), FadeOutBricksTime, [hidden]() { hidden.TrySetResult(); });
    return WaitFor(hidden, Token());
}

// Brings back the UI and the parts panel that the two earlier phases hid. The returned task is
// already finished, so the transition does not wait for the panel to appear.
Engine::Task<void> MultiBuildTransitionSequence::PostCameraSequence()
{
    if (_context && _context->RequestShowUI)
    {
        _context->RequestShowUI(true);
    }
    if (_context && _context->ElementOverviewControl)
    {
        static_cast<PAC::IShowHideControl&>(*_context->ElementOverviewControl).Show(nullptr);
    }
    return Engine::Tasks::CompletedTask();
}

// ---------------------------------------------------------------------------------------------
// Multi-build overview

MultiBuildOverviewTransition::MultiBuildOverviewTransition(
    Base::ContextPtr context, std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl,
    float duration)
    : BaseTransitionSequence(std::move(context)), _multiBuildPreviewControl(std::move(multiBuildPreviewControl)), _duration(duration)
{
}

// Has three outcomes. A target that is not an overview only hides the widget; an overview without
// multi-build data clears the bricks and the parts panel first and then hides it; a complete one
// shows the widget, waits for it and starts the grid.
Engine::Task<void> MultiBuildOverviewTransition::PlaySequence()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            // Another target, or an overview without multi-build data: the widget goes (at once
            // first for a zero duration).
            auto hideWidget = [this]()
            {
                if (_multiBuildPreviewControl)
                {
                    // A tolerance replaces an exact comparison with zero. A duration of 0 gives
                    // HideImmediate followed by Hide, while 0.5 gives Hide alone.
                    if (std::fabs(_duration) <= std::numeric_limits<float>::epsilon())
                    {
                        _multiBuildPreviewControl->HideImmediate(nullptr);
                    }
                    _multiBuildPreviewControl->Hide(nullptr);
                }
            };
            auto overview =
                _context ? std::dynamic_pointer_cast<DataModels::MultiBuildOverviewStep>(_context->ToStep)
                         : nullptr;
            if (!overview)
            {
                hideWidget();
                co_return;
            }
            const auto data = overview->GetMultiBuildData();
            if (_context->StepVisualizer)
            {
                _context->StepVisualizer->HideBricks(0.0f, nullptr);
            }
            if (_context->ElementOverviewControl)
            {
                static_cast<PAC::IShowHideControl&>(*_context->ElementOverviewControl).Hide(nullptr);
            }
            // Tested only after the bricks and the panel are hidden, so an overview without data
            // still leaves the old step's view.
            if (!data)
            {
                hideWidget();
                co_return;
            }
            if (_multiBuildPreviewControl)
            {
                Engine::CompletionSource<void> shown;
                // The multiplier also fills the place of the copy index: a multiplier of 3 passes
                // 3 and 3, where the transition between copies passes the index of the current
                // copy.
                _multiBuildPreviewControl->ShowMultiBuild(data->MultiBuildParent, data->Multiplier, data->Multiplier,
                                                          overview->Name, [shown]() { shown.TrySetResult(); },
                                                          _context->IsInstant);
                auto wait = WaitFor(shown, Token());
                co_await wait;
            }
            auto grid = HandleOverviewStep();
            co_await grid;
        });
}

// Enlarges the padding and starts the grid. Only a forward move animates it: going from index 4 to
// 5 uses _duration, while 6 to 5, equal indices or a missing step use 0.
Engine::Task<void> MultiBuildOverviewTransition::HandleOverviewStep()
{
    if (!_multiBuildPreviewControl)
    {
        return Engine::Tasks::CompletedTask();
    }
    _multiBuildPreviewControl->UseEnlargedPadding(true);
    const bool forward = _context && _context->FromStep && _context->ToStep &&
                         _context->FromStep->IndexInCurrentTimeline < _context->ToStep->IndexInCurrentTimeline;
    // The grid animates on after the transition has ended.
    _multiBuildPreviewControl->ShowGrid(forward ? _duration : 0.0f, nullptr);
    return Engine::Tasks::CompletedTask();
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
