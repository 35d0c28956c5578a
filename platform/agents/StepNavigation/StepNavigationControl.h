#pragma once
// The step navigation's control: keeps the slider's limits and the drag in progress, turns the
// view's input into events for the parent (with the click and slider sounds and the drag's usage
// event), and refuses to hide the bar while the user's finger is on the slider or a held button.

#include <memory>

#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents/StepNavigation/IStepNavigationControl.h"
#include "platform/agents/StepNavigation/IStepNavigationPresentation.h"
#include "platform/agents/StepNavigation/StepNavigationAbstraction.h"

namespace ZORVPlatform::Audio
{
class IAudioManager;
}

namespace ZORVPlatform::Agents::StepNavigation
{

class StepNavigationControl : public PAC::Control<IStepNavigationPresentation, IStepNavigationAbstraction>,
                              public virtual IStepNavigationControl
{
public:
    StepNavigationControl(IStepNavigationPresentation* presentation,
                          std::unique_ptr<IStepNavigationAbstraction> abstraction, PAC::IMediator* parent,
                          std::shared_ptr<Audio::IAudioManager> audioManager, bool canSlideForward);
    ~StepNavigationControl() override = default;

    // IStepNavigationControl
    void Setup(int currentSliderIndex, int maxSliderIndex, int currentBookmarkIndex,
               bool shouldBackButtonBeInteractableInFirstStep) override;
    void SetSliderIndex(int index) override;
    void SetNextButtonLook(NextButtonLook look) override;
    void SetNextButtonText(const std::string& text) override;
    Engine::RectTransform* GetNextButtonRectTransform() override;
    Engine::RectTransform* GetPreviousButtonRectTransform() override;
    void SetWaitOnNextButton(bool enableWait) override;
    float ComputeBottomOffset() override;
    void SetNextButtonVisibility(bool isVisible) override;
    void SetPreviousButtonVisibility(bool isVisible) override;
    void SetSliderVisibility(bool isVisible) override;
    void SetPreviousButtonEnabled(bool enabled) override;
    void SetNextButtonEnabled(bool enabled) override;
    void SetNextButtonOverride(Action callback) override { _nextButtonOverride = Held(std::move(callback)); }
    void SetBackButtonOverride(Action callback) override { _backButtonOverride = Held(std::move(callback)); }
    void SetProgressVisuals(ProgressVisuals progressVisuals) override;
    ProgressVisuals GetProgressVisuals() const override { return _progressVisuals; }
    void SetOccluded(const StepNavigationOcclusionSettings& occluded) override;
    void SetNextButtonLocked(bool locked) override;
    void SetPreviousButtonLocked(bool locked) override;
    void ToggleCompleteCheckmarkAtEnd(bool enabled) override;

    // IInputLockable
    void EnableInput() override;
    void DisableInput() override;

    // IShowHideControl
    void Show(PAC::Callback onComplete) override;
    /// The same as `Show`, fade-ins included: there is no instant show.
    void ShowImmediate(PAC::Callback onComplete) override;
    /// Refused during a drag (the bar stays) and while a button repeats (the bar stays); the
    /// callback runs once in every case.
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate(PAC::Callback onComplete) override;

    /// The furthest index the handle may be dragged to (for tests and the debug panel).
    int MaxHandleValue() const { return _maxHandleValue; }
    bool IsDragging() const { return _isDragging; }

protected:
    virtual void HandleTryToHideWhileSliderIsBeingDragged();
    virtual void ApplyCustomization() {}
    virtual void HandlePreviousButtonInteractibility(int index);
    virtual void OnSliderDraggingStarted(int indexOfHandleWhenDraggingStarted);
    virtual void OnSliderDraggedValueChanged(int sliderIndex);
    virtual void OnSliderDraggingReleased();
    virtual void OnBackButtonClicked();
    virtual void OnNextButtonClicked();
    virtual void OnBackButtonRepeat();
    virtual void OnBackButtonRepeatStopped();
    virtual void OnNextButtonRepeat();
    virtual void OnNextButtonRepeatStopped();
    virtual bool IsIndexWithinSliderLimits(int index) const;
    virtual void UnsubscribeFromEvents();
    virtual void SubscribeToEvents();
    void OnDispose() override;

private:
    struct Subscriptions
    {
        Engine::EventHandle nextClicked, previousClicked, nextRepeat, nextRepeatStopped, previousRepeat,
            previousRepeatStopped, sliderValueChanged, sliderReleased, sliderStarted;
        bool active = false;
    };

    int _maxHandleValue = 0;
    int _maxSliderIndex = 0;
    bool _canSlideForward = false;
    bool _isDragging = false;
    int _dragStartIndex = -1;
    int _dragSliderIndex = -1;
    std::shared_ptr<Audio::IAudioManager> _audioManager;
    bool _shouldBackButtonBeInteractableInFirstStep = false;
    ProgressVisuals _progressVisuals = ProgressVisuals::None;
    Tracking::DragState _dragState;
    bool _nextOrPreviousButtonRepeatStarted = false;
    // Held shared: a click calls the override itself (what it keeps in its captures carries over)
    // through its own reference (one that clears or replaces itself runs to its end).
    static std::shared_ptr<const Action> Held(Action callback)
    {
        return callback ? std::make_shared<const Action>(std::move(callback)) : nullptr;
    }
    std::shared_ptr<const Action> _nextButtonOverride;
    std::shared_ptr<const Action> _backButtonOverride;
    Subscriptions _subscriptions;
};

}  // namespace ZORVPlatform::Agents::StepNavigation
