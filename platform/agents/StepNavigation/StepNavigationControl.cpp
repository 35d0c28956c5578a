/*
 * Sits between the navigation view and the rest of the agent: calls from outside are passed to the
 * view, and the view's clicks, repeats and drags come back as notifications. Setup has to run
 * first, since it sets the index limits and subscribes to the view. A drag then runs from started
 * through value changes to released, sharing _isDragging, _dragSliderIndex and _dragState. While a
 * drag is under way, requests to hide are turned down. The view may be absent, so it is tested
 * before each use.
 */
#include "platform/agents/StepNavigation/StepNavigationControl.h"

#include <algorithm>

#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/StepNavigation/StepNavigationEventArguments.h"

namespace ZORVPlatform::Agents::StepNavigation
{

using namespace EventArguments;

StepNavigationControl::StepNavigationControl(IStepNavigationPresentation* presentation,
                                             std::unique_ptr<IStepNavigationAbstraction> abstraction,
                                             PAC::IMediator* parent,
                                             std::shared_ptr<Audio::IAudioManager> audioManager,
                                             bool canSlideForward)
    : ControlBase(presentation, std::move(abstraction), parent),
      _canSlideForward(canSlideForward),
      _dragStartIndex(-1),
      _dragSliderIndex(-1),
      _audioManager(std::move(audioManager))
{
    // Read through Abstraction(), because the constructor parameter was moved into the base and is
    // empty by now.
    _progressVisuals = Abstraction()->ProgressVisuals();
    if (auto* view = Presentation())
    {
        view->SetProgressVisuals(_progressVisuals);
    }
}

// The view's handlers capture this control, so they have to come off before it goes away.
void StepNavigationControl::OnDispose() { UnsubscribeFromEvents(); }

// May be called again for a new range: it drops the old subscriptions, resets the limits and
// subscribes afresh. Without a view it only stores the limits.
void StepNavigationControl::Setup(int currentSliderIndex, int maxSliderIndex, int /*currentBookmarkIndex*/,
                                  bool shouldBackButtonBeInteractableInFirstStep)
{
    _shouldBackButtonBeInteractableInFirstStep = shouldBackButtonBeInteractableInFirstStep;
    // Stays unsubscribed until the view is set up, so nothing the view raises during these calls
    // is taken for user input.
    UnsubscribeFromEvents();
    // A drag under way ends here without a release notification or a tracking event; a late
    // release finds the flag cleared and returns.
    _isDragging = false;
    // The furthest step the handle may be dragged to. With current 3 and maximum 8 it is 8 if
    // sliding forward is allowed, otherwise 3.
    _maxHandleValue = _canSlideForward ? maxSliderIndex : currentSliderIndex;
    // Must be set before SetSliderIndex below, which checks the index against it.
    _maxSliderIndex = maxSliderIndex;
    auto* view = Presentation();
    if (view == nullptr)
    {
        return;
    }
    view->SetStepRange(maxSliderIndex);
    SetSliderIndex(currentSliderIndex);
    view->SetSliderVisibility(_progressVisuals == ProgressVisuals::ProgressSlider);
    SubscribeToEvents();
    Show(nullptr);
}

// An index outside 0 to _maxSliderIndex is ignored: neither the view nor the previous button
// changes.
void StepNavigationControl::SetSliderIndex(int index)
{
    if (!IsIndexWithinSliderLimits(index))
    {
        return;
    }
    // Reaching a step makes it draggable, and going back does not take that away: from a limit of
    // 3, index 5 raises it to 5 and a following index 2 leaves it at 5. Only Setup can lower it.
    _maxHandleValue = std::max(_maxHandleValue, index);
    HandlePreviousButtonInteractibility(index);
    if (auto* view = Presentation())
    {
        view->SetSliderIndex(index);
    }
}

void StepNavigationControl::SetNextButtonLook(NextButtonLook look)
{
    auto* view = Presentation();
    if (view == nullptr)
    {
        return;
    }
    switch (look)
    {
        // The complete look also enables the button; the classic look leaves the enabled state as
        // it was.
        case NextButtonLook::Complete:
            view->SetNextButtonComplete();
            SetNextButtonEnabled(true);
            break;
        case NextButtonLook::Classic:
            view->SetNextButtonClassic();
            break;
    }
}

void StepNavigationControl::SetNextButtonText(const std::string& text)
{
    if (auto* view = Presentation())
    {
        view->SetNextButtonText(text);
    }
}

Engine::RectTransform* StepNavigationControl::GetNextButtonRectTransform()
{
    auto* view = Presentation();
    return view != nullptr ? view->GetNextButtonRectTransform() : nullptr;
}

Engine::RectTransform* StepNavigationControl::GetPreviousButtonRectTransform()
{
    auto* view = Presentation();
    return view != nullptr ? view->GetPreviousButtonRectTransform() : nullptr;
}

// Waiting disables the next button for as long as the waiting display plays.
void StepNavigationControl::SetWaitOnNextButton(bool enableWait)
{
    auto* view = Presentation();
    if (view == nullptr)
    {
        return;
    }
    if (enableWait)
    {
        SetNextButtonEnabled(false);
        view->PlayNextButtonWaiting();
    }
    else
    {
        // The end of the wait does not enable the button if the complete animation is still
        // playing.
        SetNextButtonEnabled(!view->IsButtonCompleteAnimationPlaying());
        view->StopNextButtonWaiting();
    }
}

float StepNavigationControl::ComputeBottomOffset()
{
    auto* view = Presentation();
    return view != nullptr ? view->ComputeBottomOffset() : 0.0f;
}

void StepNavigationControl::SetNextButtonVisibility(bool isVisible)
{
    if (auto* view = Presentation())
    {
        view->SetNextButtonVisibility(isVisible);
    }
}

void StepNavigationControl::SetPreviousButtonVisibility(bool isVisible)
{
    if (auto* view = Presentation())
    {
        view->SetPreviousButtonVisibility(isVisible);
    }
}

// During a drag the requested value is dropped, not kept for later, and the view is shown again
// instead.
void StepNavigationControl::SetSliderVisibility(bool isVisible)
{
    if (_isDragging)
    {
        HandleTryToHideWhileSliderIsBeingDragged();
        return;
    }
    if (auto* view = Presentation())
    {
        // A request to show takes effect only with the ProgressSlider display; with another
        // display the slider is hidden.
        view->SetSliderVisibility(isVisible && _progressVisuals == ProgressVisuals::ProgressSlider);
    }
}

void StepNavigationControl::SetPreviousButtonEnabled(bool enabled)
{
    if (auto* view = Presentation())
    {
        view->SetPreviousButtonEnabled(enabled);
    }
}

void StepNavigationControl::SetNextButtonEnabled(bool enabled)
{
    if (auto* view = Presentation())
    {
        view->SetNextButtonEnabled(enabled);
    }
}

// Changes this control's copy, which later visibility decisions use; the abstraction keeps the
// display it was created with.
void StepNavigationControl::SetProgressVisuals(ProgressVisuals progressVisuals)
{
    _progressVisuals = progressVisuals;
    if (auto* view = Presentation())
    {
        view->SetProgressVisuals(progressVisuals);
    }
}

void StepNavigationControl::SetOccluded(const StepNavigationOcclusionSettings& occluded)
{
    if (auto* view = Presentation())
    {
        view->SetOccluded(occluded);
    }
}

void StepNavigationControl::SetNextButtonLocked(bool locked)
{
    if (auto* view = Presentation())
    {
        view->SetNextButtonLocked(locked);
    }
}

void StepNavigationControl::SetPreviousButtonLocked(bool locked)
{
    if (auto* view = Presentation())
    {
        view->SetPreviousButtonLocked(locked);
    }
}

void StepNavigationControl::ToggleCompleteCheckmarkAtEnd(bool enabled)
{
    if (auto* view = Presentation())
    {
        view->ToggleCompleteCheckmarkAtEnd(enabled);
    }
}

void StepNavigationControl::EnableInput()
{
    if (auto* view = Presentation())
    {
        view->EnableInput();
    }
}

void StepNavigationControl::DisableInput()
{
    if (auto* view = Presentation())
    {
        view->DisableInput();
    }
}

// Without a view there is nothing to wait for, so the callback runs at once and the caller is not
// left hanging.
void StepNavigationControl::Show(PAC::Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->Show(std::move(onComplete));
    }
    else if (onComplete)
    {
        onComplete();
    }
}

void StepNavigationControl::ShowImmediate(PAC::Callback onComplete) { Show(std::move(onComplete)); }

void StepNavigationControl::Hide(PAC::Callback onComplete)
{
    auto* view = Presentation();
    // A held next or previous button blocks hiding as a drag does, but in that case the helper
    // below returns without touching the view.
    if (_isDragging || _nextOrPreviousButtonRepeatStarted || view == nullptr)
    {
        // The bar stays under the user's finger; whoever asked still hears back, once.
        HandleTryToHideWhileSliderIsBeingDragged();
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    view->Hide(std::move(onComplete));
}

// Unlike Hide, this is held back only by a drag, not by a button repeat. The callback runs in
// either case, also without a view.
void StepNavigationControl::HideImmediate(PAC::Callback onComplete)
{
    if (_isDragging)
    {
        HandleTryToHideWhileSliderIsBeingDragged();
    }
    else if (auto* view = Presentation())
    {
        view->HideImmediate();
    }
    if (onComplete)
    {
        onComplete();
    }
}

// Brings the bar back in case a hide was already under way, and restores the slider if the current
// display has one.
void StepNavigationControl::HandleTryToHideWhileSliderIsBeingDragged()
{
    if (!_isDragging)
    {
        return;
    }
    if (auto* view = Presentation())
    {
        view->ShowImmediate();
        view->SetSliderVisibility(_progressVisuals == ProgressVisuals::ProgressSlider);
    }
}

void StepNavigationControl::HandlePreviousButtonInteractibility(int index)
{
    // Step 0 has nothing before it, so the button is disabled there unless Setup was told to keep
    // it usable.
    SetPreviousButtonEnabled(index != 0 || _shouldBackButtonBeInteractableInFirstStep);
}

bool StepNavigationControl::IsIndexWithinSliderLimits(int index) const
{
    // Both ends count: a maximum of 8 allows the nine positions 0 to 8.
    return index >= 0 && index <= _maxSliderIndex;
}

void StepNavigationControl::OnSliderDraggingStarted(int indexOfHandleWhenDraggingStarted)
{
    // A second start before the release would overwrite the start index and the recorded visits,
    // so it is ignored.
    if (_isDragging)
    {
        return;
    }
    _isDragging = true;
    // Keeps the start within reach: with a limit of 3, a start at 5 becomes 3 and a start at -2
    // becomes 0.
    const int index = indexOfHandleWhenDraggingStarted < 0 ? 0
                                                           : std::min(indexOfHandleWhenDraggingStarted, _maxHandleValue);
    _dragStartIndex = index;
    _dragSliderIndex = index;
    if (auto* view = Presentation())
    {
        view->SetSliderDragStart(index);
    }
    _dragState.Reset();
    // Written after Reset, so that the reset cannot wipe the new start.
    _dragState.StartIndex = index;
}

// Limits the dragged index to the reachable steps, then hands the limited value to the drag state,
// the view and the listeners alike.
void StepNavigationControl::OnSliderDraggedValueChanged(int sliderIndex)
{
    auto* view = Presentation();
    // Tests the raw index, before it is limited, so pulling past the reachable end makes no sound.
    if (sliderIndex <= _maxHandleValue && _audioManager != nullptr && view != nullptr)
    {
        _audioManager->PlaySfx(view->GetTimeLineSound(), 0.0f, true);
    }
    // With a negative reachable maximum the range is empty: the drag stays at 0.
    _dragSliderIndex = std::clamp(sliderIndex, 0, std::max(0, _maxHandleValue));
    _dragState.UpdateDragState(_dragSliderIndex);
    if (view != nullptr)
    {
        // Puts the handle back at the limit: with 3 reachable, a drag to 5 sends 3 to the view,
        // and the notification below carries 3 too.
        view->SetSliderIndex(_dragSliderIndex);
    }
    auto drag = std::make_shared<SliderDragEventArgument>();
    drag->SliderIndex = _dragSliderIndex;
    Notify(drag);
}

void StepNavigationControl::OnSliderDraggingReleased()
{
    if (!_isDragging)
    {
        return;
    }
    // Cleared before the notifications, so a listener that hides the bar in answer to the release
    // is not turned down.
    _isDragging = false;
    // Tracking is optional; the notifications after this block go out with or without a service.
    if (const auto& tracking = Abstraction()->TrackingService())
    {
        auto drag = std::make_shared<Tracking::SliderDrag>();
        drag->FromIndex = _dragState.StartIndex;
        // The released index: where the drag started when the handle never moved (the state's end
        // is still -1 then).
        drag->ToIndex = _dragSliderIndex;
        drag->PositiveVisits = _dragState.PositiveVisits;
        drag->NegativeVisits = _dragState.NegativeVisits;
        tracking->TrackEvent(drag);
    }
    Notify(std::make_shared<SliderReleaseEventArgument>());
    // This event travels through Notify, not through the tracking service used above.
    Notify(Tracking::TrackingEventFactory::SliderUsedEvent());
    // Back to -1, the value the constructor uses for no drag.
    _dragStartIndex = -1;
    _dragSliderIndex = -1;
}

void StepNavigationControl::OnNextButtonClicked()
{
    auto* view = Presentation();
    if (_audioManager != nullptr && view != nullptr)
    {
        _audioManager->PlaySfx(view->GetNextButtonSound(), 0.0f, false);
    }
    // An override takes the place of the notification, not of the sound, which has already been
    // requested. The call goes through a local copy, so an override that changes the member while
    // running does not affect this call.
    if (const auto callback = _nextButtonOverride)
    {
        (*callback)();
        return;
    }
    Notify(std::make_shared<NextButtonClickedEventArgument>());
}

void StepNavigationControl::OnBackButtonClicked()
{
    auto* view = Presentation();
    if (_audioManager != nullptr && view != nullptr)
    {
        _audioManager->PlaySfx(view->GetBackButtonSound(), 0.0f, false);
    }
    // Same rule as for the next button: with an override set, no BackButtonClickedEventArgument is
    // sent.
    if (const auto callback = _backButtonOverride)
    {
        (*callback)();
        return;
    }
    Notify(std::make_shared<BackButtonClickedEventArgument>());
}

void StepNavigationControl::OnNextButtonRepeat()
{
    // Makes Hide leave the bar in place until the repeat stops. Both buttons share this one flag,
    // so a stop from either clears it.
    _nextOrPreviousButtonRepeatStarted = true;
    Notify(std::make_shared<NextButtonRepeatEventArgument>());
}

void StepNavigationControl::OnBackButtonRepeat()
{
    _nextOrPreviousButtonRepeatStarted = true;
    Notify(std::make_shared<BackButtonRepeatEventArgument>());
}

void StepNavigationControl::OnNextButtonRepeatStopped() { _nextOrPreviousButtonRepeatStarted = false; }

void StepNavigationControl::OnBackButtonRepeatStopped() { _nextOrPreviousButtonRepeatStarted = false; }

void StepNavigationControl::UnsubscribeFromEvents()
{
    if (!_subscriptions.active)
    {
        return;
    }
    // Cleared even when the view is gone, so a later Setup can subscribe to a new one.
    _subscriptions.active = false;
    auto* view = Presentation();
    if (view == nullptr)
    {
        return;
    }
    view->RemoveNextButtonClicked(_subscriptions.nextClicked);
    view->RemovePreviousButtonClicked(_subscriptions.previousClicked);
    view->RemoveNextButtonRepeat(_subscriptions.nextRepeat);
    view->RemoveNextButtonRepeatStopped(_subscriptions.nextRepeatStopped);
    view->RemovePreviousButtonRepeat(_subscriptions.previousRepeat);
    view->RemovePreviousButtonRepeatStopped(_subscriptions.previousRepeatStopped);
    view->RemoveSliderDraggedValueChanged(_subscriptions.sliderValueChanged);
    view->RemoveSliderDraggingReleased(_subscriptions.sliderReleased);
    view->RemoveSliderStartedDragging(_subscriptions.sliderStarted);
}

void StepNavigationControl::SubscribeToEvents()
{
    auto* view = Presentation();
    // Subscribing twice would overwrite the stored handles, and the first set of handlers could no
    // longer be removed.
    if (view == nullptr || _subscriptions.active)
    {
        return;
    }
    _subscriptions.active = true;
    // Each handler added here needs its matching removal in UnsubscribeFromEvents, or it would
    // outlive the control and call into a destroyed object.
    _subscriptions.nextClicked = view->AddNextButtonClicked([this] { OnNextButtonClicked(); });
    _subscriptions.previousClicked = view->AddPreviousButtonClicked([this] { OnBackButtonClicked(); });
    _subscriptions.nextRepeat = view->AddNextButtonRepeat([this] { OnNextButtonRepeat(); });
    _subscriptions.nextRepeatStopped = view->AddNextButtonRepeatStopped([this] { OnNextButtonRepeatStopped(); });
    _subscriptions.previousRepeat = view->AddPreviousButtonRepeat([this] { OnBackButtonRepeat(); });
    _subscriptions.previousRepeatStopped =
        view->AddPreviousButtonRepeatStopped([this] { OnBackButtonRepeatStopped(); });
    _subscriptions.sliderValueChanged =
        view->AddSliderDraggedValueChanged([this](int index) { OnSliderDraggedValueChanged(index); });
    _subscriptions.sliderReleased = view->AddSliderDraggingReleased([this] { OnSliderDraggingReleased(); });
    _subscriptions.sliderStarted =
        view->AddSliderStartedDragging([this](int index) { OnSliderDraggingStarted(index); });
}

}  // namespace ZORVPlatform::Agents::StepNavigation
