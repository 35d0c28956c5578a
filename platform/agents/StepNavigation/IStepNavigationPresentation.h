/*
 * Separates the control from the concrete view: input travels up through subscriptions, and state
 * travels down through setters. Each subscription returns a handle that the matching remove method
 * takes back, so a subscriber has to keep its handles. Dragging is reported as a start, a series
 * of values and a release, while a held button reports repeats and then a stop. Setters for
 * visibility, enabled state and locking are separate commands.
 */
#pragma once
// The contract of the step navigation's view: nine input events and the commands the control
// gives it.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents/StepNavigation/CreateStepNavigationOptions.h"

namespace Engine
{
// Declarations are enough here, since these types appear only behind pointers and shared pointers.
class AudioClip;
class RectTransform;
}  // namespace Engine

namespace ZORVPlatform::Agents::StepNavigation
{

// Both bases are inherited virtually, so a view that reaches one of them by several paths still
// holds a single copy of it.
class IStepNavigationPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    using Action = std::function<void()>;
    using IndexAction = std::function<void(int)>;

    ~IStepNavigationPresentation() override = default;

    // Keep the returned handle: removal goes by handle, because two `std::function` handlers can't
    // be compared with each other.
    virtual Engine::EventHandle AddNextButtonClicked(Action handler) = 0;
    virtual void RemoveNextButtonClicked(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddPreviousButtonClicked(Action handler) = 0;
    virtual void RemovePreviousButtonClicked(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddNextButtonRepeat(Action handler) = 0;
    virtual void RemoveNextButtonRepeat(Engine::EventHandle handle) = 0;
    // Repeat and stop are separate events, so a subscriber that begins something on a repeat needs
    // this one to end it.
    virtual Engine::EventHandle AddNextButtonRepeatStopped(Action handler) = 0;
    virtual void RemoveNextButtonRepeatStopped(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddPreviousButtonRepeat(Action handler) = 0;
    virtual void RemovePreviousButtonRepeat(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddPreviousButtonRepeatStopped(Action handler) = 0;
    virtual void RemovePreviousButtonRepeatStopped(Engine::EventHandle handle) = 0;
    /// The dragged step index.
    virtual Engine::EventHandle AddSliderDraggedValueChanged(IndexAction handler) = 0;
    virtual void RemoveSliderDraggedValueChanged(Engine::EventHandle handle) = 0;
    /// The index where the drag started.
    virtual Engine::EventHandle AddSliderStartedDragging(IndexAction handler) = 0;
    virtual void RemoveSliderStartedDragging(Engine::EventHandle handle) = 0;
    // Carries no index, unlike the two drag events above; a subscriber that needs the final step
    // has to remember the last dragged value.
    virtual Engine::EventHandle AddSliderDraggingReleased(Action handler) = 0;
    virtual void RemoveSliderDraggingReleased(Engine::EventHandle handle) = 0;

    virtual void SetStepRange(int max) = 0;
    /// Moves the progress display without raising any event.
    virtual void SetSliderIndex(int index) = 0;
    virtual void SetNextButtonVisibility(bool isVisible) = 0;
    virtual void SetSliderVisibility(bool isVisible) = 0;
    virtual void SetPreviousButtonVisibility(bool isVisible) = 0;
    virtual void SetPreviousButtonEnabled(bool enabled) = 0;
    virtual void SetNextButtonEnabled(bool enabled) = 0;
    // Started and stopped by separate calls; `StopNextButtonWaiting` is the counterpart.
    virtual void PlayNextButtonWaiting() = 0;
    // This and `SetNextButtonComplete` correspond to the two values of `NextButtonLook`.
    virtual void SetNextButtonClassic() = 0;
    virtual void SetNextButtonComplete() = 0;
    virtual void StopNextButtonWaiting() = 0;
    // A plain pointer into the view's own objects, which passes no ownership, whereas the sounds
    // below come as shared pointers that keep a clip alive for their holder.
    virtual Engine::RectTransform* GetNextButtonRectTransform() = 0;
    virtual Engine::RectTransform* GetPreviousButtonRectTransform() = 0;
    virtual float ComputeBottomOffset() = 0;
    virtual std::shared_ptr<Engine::AudioClip> GetBackButtonSound() = 0;
    virtual std::shared_ptr<Engine::AudioClip> GetNextButtonSound() = 0;
    virtual std::shared_ptr<Engine::AudioClip> GetTimeLineSound() = 0;
    virtual bool IsButtonCompleteAnimationPlaying() = 0;
    virtual void SetNextButtonText(const std::string& text) = 0;
    virtual void SetOccluded(const StepNavigationOcclusionSettings& occluded) = 0;
    /// Moves the slider to the index and notifies (a changed value comes back as a drag value).
    virtual void SetSliderDragStart(int dragStartIndex) = 0;
    virtual void SetProgressVisuals(ProgressVisuals visuals) = 0;
    virtual void SetNextButtonLocked(bool locked) = 0;
    virtual void SetPreviousButtonLocked(bool locked) = 0;
    virtual void ToggleCompleteCheckmarkAtEnd(bool enabled) = 0;
};

}  // namespace ZORVPlatform::Agents::StepNavigation
