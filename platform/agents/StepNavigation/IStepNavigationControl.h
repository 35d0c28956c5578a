#pragma once
// The step navigation as its parent drives it: the bar at the bottom of a step view with the
// previous and next buttons and a progress display. It turns the user's input into events
// (`StepNavigationEventArguments.h`) and never changes the step itself.

#include <functional>
#include <string>

#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents/StepNavigation/CreateStepNavigationOptions.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"

namespace Engine
{
class RectTransform;
}

namespace ZORVPlatform::Agents::StepNavigation
{

/// The full agent; what transitions drive of it is the directing layer's surface it extends.
class IStepNavigationControl : public virtual PAC::IControl,
                               public virtual Directing::Agents::StepNavigation::IStepNavigationControl
{
public:
    using Action = std::function<void()>;

    ~IStepNavigationControl() override = default;

    /// Starts over for a timeline: the current index, the last index, a bookmark (unused; callers
    /// pass -1) and whether the previous button stays enabled on the first step. Shows the bar.
    virtual void Setup(int currentSliderIndex, int maxSliderIndex, int currentBookmarkIndex,
                       bool shouldBackButtonBeInteractableInFirstStep) = 0;
    /// Moves the display to a step index; an index outside 0 .. the last index is ignored.
    virtual void SetSliderIndex(int index) = 0;
    virtual void SetNextButtonLook(NextButtonLook look) = 0;
    virtual void SetNextButtonText(const std::string& text) = 0;
    virtual void SetWaitOnNextButton(bool enableWait) = 0;
    /// When set, a next click runs the callback instead of raising the next event (null clears).
    virtual void SetNextButtonOverride(Action callback) = 0;
    virtual void SetBackButtonOverride(Action callback) = 0;
    virtual void SetProgressVisuals(ProgressVisuals progressVisuals) = 0;
    virtual ProgressVisuals GetProgressVisuals() const = 0;
    virtual Engine::RectTransform* GetNextButtonRectTransform() = 0;
    virtual Engine::RectTransform* GetPreviousButtonRectTransform() = 0;
    /// The bottom camera padding in pixels the 3D step leaves free for the bar.
    virtual float ComputeBottomOffset() = 0;
    virtual void SetOccluded(const StepNavigationOcclusionSettings& occluded) = 0;
    virtual void SetNextButtonEnabled(bool enabled) = 0;
    virtual void SetNextButtonLocked(bool locked) = 0;
    virtual void SetPreviousButtonLocked(bool locked) = 0;
    virtual void ToggleCompleteCheckmarkAtEnd(bool enabled) = 0;
};

}  // namespace ZORVPlatform::Agents::StepNavigation
