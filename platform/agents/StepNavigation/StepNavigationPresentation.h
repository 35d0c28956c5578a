#pragma once
// The platform's view of the step navigation: the previous button, the next button and its
// complete look, and one progress display (none, the step slider between the buttons, or two
// progress bars that flash the new progress with a sparkle burst). It also computes the bottom
// camera padding the 3D step leaves free for the bar, kept for the whole process.

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"
#include "engine/scene/tween/Ease.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/StepNavigation/IStepNavigationPresentation.h"

namespace Engine
{
class AudioClip;
class CanvasGroup;
class GameObject;
class Sequence;
class Transform;
class Tween;
}  // namespace Engine

namespace Mosskit
{
class ProgressBar;
}
namespace Mosskit::Button
{
class ConfigurableButton;
}

namespace ZORVPlatform
{

class SliderControl;

/// Timings of the progress bars' flash.
struct ProgressBarAnimationSettings
{
    float fadeInDuration = 0.2f;
    Engine::Ease fadeInEase = Engine::Ease::InOutQuad;
    float visibleDuration = 0.6f;
    float fadeOutDuration = 0.3f;
    Engine::Ease fadeOutEase = Engine::Ease::InOutQuad;
    float progressUpdateDuration = 0.4f;
    Engine::Ease progressUpdateEase = Engine::Ease::OutCubic;
    float sparkleSpawnRadius = 24.0f;
    float sparkleExplosionDuration = 0.5f;
    Engine::Ease sparkleExplosionEase = Engine::Ease::OutQuad;
    float fallSpawnRadius = 16.0f;
    float sparkleFallDuration = 0.6f;
    float sparkleFallDistance = 30.0f;
    Engine::Ease sparkleFallEase = Engine::Ease::InQuad;
};

enum class SparkleType
{
    Explosion = 0,
    Fall = 1,
};

/// The sparkle burst of one progress bar: the children of its particle container.
class SparkleAnimationController : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "SparkleAnimationController"; }
    SparkleType AnimationType = SparkleType::Explosion;
    Engine::Transform* _particleContainer = nullptr;

    std::shared_ptr<Engine::Sequence> CreateSparkleAnimation(const ProgressBarAnimationSettings& animationSettings,
                                                             Engine::Vector2 origin);

protected:
    void OnCloned(const Engine::CloneMap& map) override { map.Remap(_particleContainer); }

private:
    std::shared_ptr<Engine::Sequence> Implosion(const ProgressBarAnimationSettings& settings);
    std::shared_ptr<Engine::Sequence> Fall(const ProgressBarAnimationSettings& settings);
};

class StepNavigationPresentation : public PAC::Presentation,
                                   public virtual Agents::StepNavigation::IStepNavigationPresentation
{
public:
    using ProgressVisuals = Agents::StepNavigation::ProgressVisuals;
    static constexpr const char* TemplatePath = "Presentations/NaturalScale/StepNavigationPresentation";
    static constexpr const char* SafeZoneSettingsResource = "Configs/NaturalScaleSafeZoneSettings";

    /// Flashes one progress bar.
    class ProgressBarAnimationController
    {
    public:
        explicit ProgressBarAnimationController(Mosskit::ProgressBar* progressBar);
        /// Stops the flash and the progress tween where they are (they refer to this controller).
        ~ProgressBarAnimationController();
        ProgressBarAnimationController(const ProgressBarAnimationController&) = delete;
        ProgressBarAnimationController& operator=(const ProgressBarAnimationController&) = delete;
        void Play(const ProgressBarAnimationSettings& settings, float progress);
        void Stop();
        /// Sets the bar's progress at once, ending a progress tween of an earlier flash where it is.
        void SetProgress(float progress);
        bool IsPlaying() const;

    private:
        Mosskit::ProgressBar* _progressBar = nullptr;
        SparkleAnimationController* _sparkleAnimationController = nullptr;
        Engine::CanvasGroup* _canvasGroup = nullptr;
        std::shared_ptr<Engine::Sequence> _currentSequence;
        std::shared_ptr<Engine::Tween> _progressTween;
    };

    StepNavigationPresentation();
    StepNavigationPresentation(const StepNavigationPresentation& other);
    ~StepNavigationPresentation() override;
    std::string GetTypeName() const override { return "StepNavigationPresentation"; }

    // Set in the template.
    Mosskit::Button::ConfigurableButton* _nextButton = nullptr;
    Mosskit::Button::ConfigurableButton* _completedButton = nullptr;
    Mosskit::Button::ConfigurableButton* _previousButton = nullptr;
    SliderControl* _sliderControl = nullptr;
    Mosskit::ProgressBar* _progressBarNext = nullptr;
    Mosskit::ProgressBar* _progressBarPrevious = nullptr;
    ProgressBarAnimationSettings _progressBarAnimationSettings;
    std::shared_ptr<Engine::AudioClip> nextButtonSound;
    std::shared_ptr<Engine::AudioClip> backButtonSound;
    std::shared_ptr<Engine::AudioClip> timelineSound;

    // IPresentation
    void Show(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate() override;
    bool IsShowing() override;

    // IStepNavigationPresentation
    Engine::EventHandle AddNextButtonClicked(Action h) override { return NextButtonClicked.Add(std::move(h)); }
    void RemoveNextButtonClicked(Engine::EventHandle h) override { NextButtonClicked.Remove(h); }
    Engine::EventHandle AddPreviousButtonClicked(Action h) override { return PreviousButtonClicked.Add(std::move(h)); }
    void RemovePreviousButtonClicked(Engine::EventHandle h) override { PreviousButtonClicked.Remove(h); }
    Engine::EventHandle AddNextButtonRepeat(Action h) override { return NextButtonRepeat.Add(std::move(h)); }
    void RemoveNextButtonRepeat(Engine::EventHandle h) override { NextButtonRepeat.Remove(h); }
    Engine::EventHandle AddNextButtonRepeatStopped(Action h) override
    {
        return NextButtonRepeatStopped.Add(std::move(h));
    }
    void RemoveNextButtonRepeatStopped(Engine::EventHandle h) override { NextButtonRepeatStopped.Remove(h); }
    Engine::EventHandle AddPreviousButtonRepeat(Action h) override { return PreviousButtonRepeat.Add(std::move(h)); }
    void RemovePreviousButtonRepeat(Engine::EventHandle h) override { PreviousButtonRepeat.Remove(h); }
    Engine::EventHandle AddPreviousButtonRepeatStopped(Action h) override
    {
        return PreviousButtonRepeatStopped.Add(std::move(h));
    }
    void RemovePreviousButtonRepeatStopped(Engine::EventHandle h) override { PreviousButtonRepeatStopped.Remove(h); }
    Engine::EventHandle AddSliderDraggedValueChanged(IndexAction h) override
    {
        return SliderDraggedValueChanged.Add(std::move(h));
    }
    void RemoveSliderDraggedValueChanged(Engine::EventHandle h) override { SliderDraggedValueChanged.Remove(h); }
    Engine::EventHandle AddSliderStartedDragging(IndexAction h) override
    {
        return SliderStartedDragging.Add(std::move(h));
    }
    void RemoveSliderStartedDragging(Engine::EventHandle h) override { SliderStartedDragging.Remove(h); }
    Engine::EventHandle AddSliderDraggingReleased(Action h) override { return SliderDraggingReleased.Add(std::move(h)); }
    void RemoveSliderDraggingReleased(Engine::EventHandle h) override { SliderDraggingReleased.Remove(h); }

    void SetStepRange(int max) override;
    void SetSliderIndex(int index) override;
    void SetNextButtonVisibility(bool isVisible) override;
    void SetSliderVisibility(bool isVisible) override;
    void SetPreviousButtonVisibility(bool isVisible) override;
    void SetPreviousButtonEnabled(bool enabled) override;
    void SetNextButtonEnabled(bool enabled) override;
    void PlayNextButtonWaiting() override;
    void SetNextButtonClassic() override;
    void SetNextButtonComplete() override;
    void StopNextButtonWaiting() override;
    Engine::RectTransform* GetNextButtonRectTransform() override;
    Engine::RectTransform* GetPreviousButtonRectTransform() override;
    float ComputeBottomOffset() override { return GetCameraPadding(_progressVisuals); }
    std::shared_ptr<Engine::AudioClip> GetBackButtonSound() override { return backButtonSound; }
    std::shared_ptr<Engine::AudioClip> GetNextButtonSound() override { return nextButtonSound; }
    std::shared_ptr<Engine::AudioClip> GetTimeLineSound() override { return timelineSound; }
    bool IsButtonCompleteAnimationPlaying() override { return false; }
    void SetNextButtonText(const std::string& text) override;
    void SetOccluded(const Agents::StepNavigation::StepNavigationOcclusionSettings&) override {}
    void SetSliderDragStart(int dragStartIndex) override;
    void SetProgressVisuals(ProgressVisuals visuals) override;
    void SetNextButtonLocked(bool locked) override;
    void SetPreviousButtonLocked(bool locked) override;
    void ToggleCompleteCheckmarkAtEnd(bool enabled) override;

    /// The bottom margin below the bar, in points: the larger of the settings' and the device's.
    static float ComputeMarginOffset();
    /// The bottom offset the bar occupies, in points.
    static float ComputeSliderOffset(ProgressVisuals progressVisuals);
    /// The bottom camera padding in pixels. The first positive value is kept for the whole process,
    /// whatever the visuals of later calls.
    static float GetCameraPadding(ProgressVisuals progressVisuals);
    /// Forgets the kept padding; for tests only.
    static void ResetCameraPaddingForTests();

    Mosskit::Button::ConfigurableButton* ActiveNextButton() const { return _activeNextButton; }
    ProgressVisuals GetProgressVisuals() const { return _progressVisuals; }
    int LastSliderIndex() const { return _lastSliderIndex; }

    Engine::Event<> NextButtonClicked;
    Engine::Event<> PreviousButtonClicked;
    Engine::Event<> NextButtonRepeat;
    Engine::Event<> NextButtonRepeatStopped;
    Engine::Event<> PreviousButtonRepeat;
    Engine::Event<> PreviousButtonRepeatStopped;
    Engine::Event<int> SliderDraggedValueChanged;
    Engine::Event<int> SliderStartedDragging;
    Engine::Event<> SliderDraggingReleased;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const Engine::CloneMap& map) override;
    /// A developer's press of the next or previous button, or drag of the slider to a step and its
    /// release (`DebugRequestStepViewInput`), raised as the user's input raises it. A drag without
    /// the slider display is not answered.
    PAC::DebugResponsePtr OnHandleDebugRequest(PAC::DebugRequest& request) override;

private:
    struct Wiring
    {
        Engine::EventHandle nextClick = 0, completeClick = 0, previousClick = 0;
        Engine::EventHandle nextRepeat = 0, nextRepeatStopped = 0, completeRepeat = 0, completeRepeatStopped = 0;
        Engine::EventHandle previousRepeat = 0, previousRepeatStopped = 0;
        Engine::EventHandle sliderProgress = 0;
        bool attached = false;
    };

    /// The start of the view's own state (the classic next button in use, the complete one off,
    /// the bars' flash controllers): done once, when the view wakes, or before that by the first
    /// operation that needs it (a view made under a switched-off parent is set up before it wakes).
    void Wake();
    void AttachHandlers();
    void DetachHandlers();
    static void SetElementVisibility(Engine::GameObject* object, bool isVisible, bool immediate);
    /// The state last asked for: the element's show/hide tween, or whether it is switched on.
    static bool IsElementVisible(Engine::GameObject* object);
    static void ApplyAccessibility(Engine::GameObject* object);
    bool IsButtonAnimating(Mosskit::Button::ConfigurableButton* button) const;
    void RaiseIfIdle(Mosskit::Button::ConfigurableButton* button, Engine::Event<>& event);
    /// Clears `repeating` and raises `stopped`, whatever the button's fade.
    void StopRepeat(bool& repeating, Engine::Event<>& stopped);

    bool _woken = false;
    Mosskit::Button::ConfigurableButton* _activeNextButton = nullptr;
    ProgressVisuals _progressVisuals = ProgressVisuals::None;
    int _sliderRange = 0;
    int _lastSliderIndex = 0;
    bool _shouldShowSlider = false;
    std::unique_ptr<ProgressBarAnimationController> _previousProgressBarAnimationController;
    std::unique_ptr<ProgressBarAnimationController> _nextProgressBarAnimationController;
    bool _showing = true;
    // A held button between its first repeat and its repeat-stopped.
    bool _nextRepeating = false;
    bool _previousRepeating = false;
    // A slider drag between its start and its end.
    bool _sliderDragging = false;
    Wiring _wiring;

    static float _cameraPadding;
};

/// Builds the view's template (registered under `StepNavigationPresentation::TemplatePath`).
void BuildStepNavigationPresentation(Engine::GameObject& root);

}  // namespace ZORVPlatform
