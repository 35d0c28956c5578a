/*
 * Turns presses on the next, previous and complete buttons and moves of the slider into events,
 * and shows the current step as a slider or as two flashing progress bars. Wake builds the
 * run-time state once, OnEnable attaches the input handlers, and OnDisable ends a running hold or
 * drag before it detaches them. `_progressVisuals` decides which indicator SetSliderIndex drives,
 * and `_activeNextButton` tells which of the two next buttons most calls act on. Visibility
 * changes go through SetElementVisibility, which leaves the fading to the element's own tween, and
 * RaiseIfIdle drops clicks and repeats while that tween runs. Each bar has a controller that plays
 * fade, fill and sparkles as one flash. The static functions at the end work out the camera
 * padding and cache it for the whole process.
 */
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"

#include <algorithm>
#include <limits>

#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Widgets/ProgressBar.h"
#include "engine/io/Random.h"
#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/UITweens.h"
#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"
#include "platform/agents-framework/Services/Accessibility/AccessibilityFacade.h"
#include "platform/agents/StepNavigation/ElementShowHideTween.h"
#include "platform/agents/StepNavigation/SliderControl.h"
#include "platform/agents/StepNavigation/SliderHandler.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"

namespace ZORVPlatform
{

using Agents::StepNavigation::ElementShowHideTween;
using Mosskit::Button::ConfigurableButton;

// Negative means not computed yet. Being static, the value is shared by every instance of the
// view.
float StepNavigationPresentation::_cameraPadding = -1.0f;

namespace
{
// Passes null on, so a button or slider that was not assigned can go straight to
// SetElementVisibility or IsElementVisible, which both accept a null object.
Engine::GameObject* ObjectOf(Engine::Component* component)
{
    return component != nullptr ? component->gameObject() : nullptr;
}
}  // namespace

// ---- Sparkles -----------------------------------------------------------------------------------

std::shared_ptr<Engine::Sequence> SparkleAnimationController::CreateSparkleAnimation(
    const ProgressBarAnimationSettings& animationSettings, Engine::Vector2 origin)
{
    // Builds one burst around `origin`, in the container's parent space. Without a container the
    // result is an empty sequence rather than null, so the caller can append it without a check.
    auto sequence = Engine::Tweens::NewSequence();
    if (_particleContainer == nullptr)
    {
        return sequence;
    }
    // The last burst left the particles moved and scaled. The reset has to come before Fall is
    // built, because Fall reads each particle's position while it builds its tweens.
    for (int i = 0; i < _particleContainer->childCount(); ++i)
    {
        Engine::Transform* particle = _particleContainer->GetChild(i);
        particle->SetLocalScale({1.0f, 1.0f, 1.0f});
        particle->SetLocalPosition({0.0f, 0.0f, 0.0f});
    }
    _particleContainer->gameObject()->SetActive(true);
    _particleContainer->SetLocalPosition({origin.x, origin.y, 0.0f});
    sequence->Append(AnimationType == SparkleType::Fall ? Fall(animationSettings) : Implosion(animationSettings));
    // The callback captures the container and not this controller, so it depends only on the
    // container still being there when the burst ends.
    Engine::Transform* container = _particleContainer;
    sequence->OnComplete([container] { container->gameObject()->SetActive(false); });
    return sequence;
}

std::shared_ptr<Engine::Sequence> SparkleAnimationController::Implosion(const ProgressBarAnimationSettings& s)
{
    // Particles appear at random points in a disc and rush to its centre. With a duration of 0.8
    // the move runs from 0 to 0.8, the growth from 0 to 0.4 and the shrinking from 0.4 to 0.8, so
    // a particle has vanished just as it arrives.
    auto all = Engine::Tweens::NewSequence();
    for (int i = 0; i < _particleContainer->childCount(); ++i)
    {
        Engine::Transform* particle = _particleContainer->GetChild(i);
        // A point in the unit circle times the radius gives the start: (0.5, -0.2) with a radius
        // of 40 starts at (20, -8).
        const auto p = Engine::Random::insideUnitCircle();
        const float scale = Engine::Random::Range(0.6f, 1.2f);
        particle->SetLocalScale({0.0f, 0.0f, 0.0f});
        particle->SetLocalPosition({p.x * s.sparkleSpawnRadius, p.y * s.sparkleSpawnRadius, 0.0f});
        // Each motion carries the ease itself: a sequence plays its timeline linearly.
        auto move = Engine::DOLocalMove(particle, {0.0f, 0.0f, 0.0f}, s.sparkleExplosionDuration);
        move->SetEase(s.sparkleExplosionEase);
        auto grow = Engine::DOScale(particle, scale, s.sparkleExplosionDuration * 0.5f);
        grow->SetEase(s.sparkleExplosionEase);
        auto shrink = Engine::DOScale(particle, 0.0f, s.sparkleExplosionDuration * 0.5f);
        shrink->SetEase(s.sparkleExplosionEase);
        auto one = Engine::Tweens::NewSequence();
        one->Append(move);
        one->Join(grow);
        one->Insert(s.sparkleExplosionDuration * 0.5f, shrink);
        // Every particle's sequence is inserted at time 0, so they all play together; Append would
        // play them one after another.
        all->Insert(0.0f, one);
    }
    return all;
}

std::shared_ptr<Engine::Sequence> SparkleAnimationController::Fall(const ProgressBarAnimationSettings& s)
{
    // Particles pop up around the origin and then drop. Unlike the implosion there is no shrinking
    // at the end: they keep their scale until the container is switched off on completion.
    auto all = Engine::Tweens::NewSequence();
    for (int i = 0; i < _particleContainer->childCount(); ++i)
    {
        Engine::Transform* particle = _particleContainer->GetChild(i);
        // Varies how far each particle drops: with a fall distance of 100 they end between 100 and
        // 150 below the origin, all after the same time, so they do not fall as one block.
        const float f = Engine::Random::Range(1.0f, 1.5f);
        const auto p = Engine::Random::insideUnitCircle();
        const Engine::Vector3 local = particle->localPosition();
        const float scale = Engine::Random::Range(0.6f, 1.2f);
        particle->SetLocalScale({0.0f, 0.0f, 0.0f});
        auto one = Engine::Tweens::NewSequence();
        one->Append(Engine::DOScale(particle, scale, 0.1f * s.sparkleFallDuration));
        // The spawn move takes a tenth of the explosion's duration, as the burst's does.
        one->Join(Engine::DOLocalMove(particle, {p.x * s.fallSpawnRadius, p.y * s.fallSpawnRadius, 0.0f},
                                      0.1f * s.sparkleExplosionDuration));
        // With a fall duration of 1.0 the pop-up takes 0.1 and the drop 0.9. The drop is appended,
        // so it starts once both the scaling and the spawn move are over.
        auto fall = Engine::DOLocalMove(particle, {local.x, -s.sparkleFallDistance * f, local.z},
                                        0.9f * s.sparkleFallDuration);
        fall->SetEase(s.sparkleFallEase);
        one->Append(fall);
        all->Insert(0.0f, one);
    }
    return all;
}

// ---- Progress bar flash -------------------------------------------------------------------------

StepNavigationPresentation::ProgressBarAnimationController::ProgressBarAnimationController(
    Mosskit::ProgressBar* progressBar)
    : _progressBar(progressBar)
{
    // A missing bar leaves the group and the sparkles null too. Play and SetProgress then do
    // nothing, so the view can create a controller for each bar without checking it.
    if (_progressBar != nullptr)
    {
        _canvasGroup = _progressBar->gameObject()->GetComponent<Engine::CanvasGroup>();
        _sparkleAnimationController = _progressBar->gameObject()->GetComponent<SparkleAnimationController>();
    }
}

StepNavigationPresentation::ProgressBarAnimationController::~ProgressBarAnimationController()
{
    // Both tweens hold raw pointers, the sequence's callback to this controller and the fill tween
    // to the bar, so they must not outlive it. They are killed without being completed, to leave
    // the bar as it stands.
    for (auto* tween : {static_cast<Engine::Tween*>(_currentSequence.get()), _progressTween.get()})
    {
        if (tween != nullptr && tween->IsActive())
        {
            tween->Kill(false);
        }
    }
}

bool StepNavigationPresentation::ProgressBarAnimationController::IsPlaying() const
{
    // Covers the flash sequence only. The fill tween runs on its own and may still be moving the
    // bar when this returns false.
    return _currentSequence != nullptr && _currentSequence->IsActive();
}

void StepNavigationPresentation::ProgressBarAnimationController::Stop()
{
    // The member is emptied before the kill, so code that runs during the kill already finds no
    // current sequence. The sequence is killed as completed, which takes the bar to the end of its
    // flash; the fill tween is not touched here.
    if (auto sequence = std::move(_currentSequence); sequence != nullptr && sequence->IsActive())
    {
        sequence->Kill(true);
    }
}

void StepNavigationPresentation::ProgressBarAnimationController::SetProgress(float progress)
{
    // A fill tween still running would overwrite the new value on its next update, so it goes
    // first.
    if (auto tween = std::move(_progressTween); tween != nullptr && tween->IsActive())
    {
        tween->Kill(false);
    }
    if (_progressBar != nullptr)
    {
        _progressBar->SetProgress(progress);
    }
}

void StepNavigationPresentation::ProgressBarAnimationController::Play(const ProgressBarAnimationSettings& settings,
                                                                      float progress)
{
    if (_progressBar == nullptr)
    {
        return;
    }
    // The bar's object may have been switched off, so it is activated before anything is played on
    // it.
    _progressBar->gameObject()->SetActive(true);
    // Ends the previous flash first, because two sequences fading the same group would fight over
    // its alpha.
    Stop();
    std::shared_ptr<Engine::Sequence> sparkle;
    if (_sparkleAnimationController != nullptr)
    {
        // Puts the sparkles at the tip of the new fill, measured from the bar's middle: a width of
        // 200 and a progress of 0.75 give 150 - 100 = 50, right of the middle. A progress of 0
        // gives -100, the left end.
        const float width = _progressBar->transform()->rectTransform()->rect().width;
        sparkle = _sparkleAnimationController->CreateSparkleAnimation(settings,
                                                                      {width * progress - width * 0.5f, 0.0f});
    }
    auto sequence = Engine::Tweens::NewSequence();
    if (_canvasGroup != nullptr)
    {
        auto fadeIn = Engine::DOFade(_canvasGroup, 1.0f, settings.fadeInDuration);
        fadeIn->SetEase(settings.fadeInEase);
        sequence->Append(fadeIn);
    }
    Mosskit::ProgressBar* bar = _progressBar;
    auto* self = this;
    // The fill is started from a callback and not appended, so the sequence does not wait for it
    // and the sparkles play while the bar fills. `settings` is captured by copy, since the
    // reference passed to Play may be gone by the time the fade-in ends.
    sequence->AppendCallback(
        [self, bar, progress, settings]
        {
            // Stop leaves the fill tween alone, so the one from an earlier flash may still be
            // running here and would pull the bar towards its old target.
            if (self->_progressTween != nullptr && self->_progressTween->IsActive())
            {
                self->_progressTween->Kill(false);
            }
            // The tween starts from what the bar shows at that moment: from 0.25 to 0.5 only the
            // new quarter is animated.
            auto tween = Engine::Tweens::To(
                std::function<float()>([bar] { return bar->GetProgress(); }),
                std::function<void(const float&)>([bar](const float& v) { bar->SetProgress(v); }), progress,
                settings.progressUpdateDuration);
            tween->SetEase(settings.progressUpdateEase);
            tween->SetTarget(bar);
            self->_progressTween = tween;
        });
    if (sparkle != nullptr)
    {
        sequence->Append(sparkle);
    }
    // The hold counts from the end of the sparkles, not of the fill. With sparkles of 0.8 and a
    // hold of 1.0 the fade-out begins 1.8 after the fade-in; without sparkles, 1.0 after it, even
    // if the fill takes longer.
    sequence->AppendInterval(settings.visibleDuration);
    if (_canvasGroup != nullptr)
    {
        auto fadeOut = Engine::DOFade(_canvasGroup, 0.0f, settings.fadeOutDuration);
        fadeOut->SetEase(settings.fadeOutEase);
        sequence->Append(fadeOut);
    }
    _currentSequence = sequence;
}

// ---- View ---------------------------------------------------------------------------------------

StepNavigationPresentation::StepNavigationPresentation() { _showing = true; }

// Copies only the references, settings and sounds. Handler handles, controllers and the hold and
// drag flags are left out, because they belong to the source's own buttons and would be wrong in
// the copy.
StepNavigationPresentation::StepNavigationPresentation(const StepNavigationPresentation& other)
    : PAC::Presentation(other),
      _nextButton(other._nextButton),
      _completedButton(other._completedButton),
      _previousButton(other._previousButton),
      _sliderControl(other._sliderControl),
      _progressBarNext(other._progressBarNext),
      _progressBarPrevious(other._progressBarPrevious),
      _progressBarAnimationSettings(other._progressBarAnimationSettings),
      nextButtonSound(other.nextButtonSound),
      backButtonSound(other.backButtonSound),
      timelineSound(other.timelineSound)
{
}

StepNavigationPresentation::~StepNavigationPresentation() = default;

void StepNavigationPresentation::OnCloned(const Engine::CloneMap& map)
{
    // The copied pointers still name the source's buttons, slider and bars. Each one is remapped
    // here, and a new pointer to a scene object needs a line here as well as in the copy
    // constructor.
    PAC::Presentation::OnCloned(map);
    map.Remap(_nextButton);
    map.Remap(_completedButton);
    map.Remap(_previousButton);
    map.Remap(_sliderControl);
    map.Remap(_progressBarNext);
    map.Remap(_progressBarPrevious);
}

void StepNavigationPresentation::Awake()
{
    Wake();
}

// Other objects may call the view before the engine has run Awake, so methods that need the active
// button or the controllers call this first. The flag makes it run once: a second run would drop
// the controllers and put the classic button back as the active one.
void StepNavigationPresentation::Wake()
{
    if (_woken)
    {
        return;
    }
    _woken = true;
    _activeNextButton = _nextButton;
    if (_completedButton != nullptr)
    {
        _completedButton->gameObject()->SetActive(false);
    }
    // Both controllers are created even when a bar is missing, which lets SetSliderIndex
    // dereference them without a check.
    _previousProgressBarAnimationController = std::make_unique<ProgressBarAnimationController>(_progressBarPrevious);
    _nextProgressBarAnimationController = std::make_unique<ProgressBarAnimationController>(_progressBarNext);
}

void StepNavigationPresentation::OnEnable()
{
    PAC::Presentation::OnEnable();
    AttachHandlers();
}

void StepNavigationPresentation::OnDisable()
{
    // The buttons end their press when they are switched off with the view, but the view may stop
    // listening first: a hold still under way ends here.
    if (_nextRepeating)
    {
        StopRepeat(_nextRepeating, NextButtonRepeatStopped);
    }
    if (_previousRepeating)
    {
        StopRepeat(_previousRepeating, PreviousButtonRepeatStopped);
    }
    // A drag too: its end would reach the slider only if the finger lifted after the view is back.
    if (_sliderDragging && _sliderControl != nullptr && _sliderControl->sliderHandler != nullptr)
    {
        _sliderControl->sliderHandler->OnEndDrag();
    }
    // Also covers a slider without a handler, where no drag end could be sent.
    _sliderDragging = false;
    // The controllers are null if the view is disabled before Wake has run.
    if (_previousProgressBarAnimationController != nullptr)
    {
        _previousProgressBarAnimationController->Stop();
    }
    if (_nextProgressBarAnimationController != nullptr)
    {
        _nextProgressBarAnimationController->Stop();
    }
    // Detaching comes last, so whatever ending the drag raises can still pass through the slider
    // handlers to the listeners.
    DetachHandlers();
}

// A button without a show/hide tween never counts as animating, so its input always goes through.
bool StepNavigationPresentation::IsButtonAnimating(ConfigurableButton* button) const
{
    if (button == nullptr)
    {
        return false;
    }
    auto* tween = button->gameObject()->GetComponent<ElementShowHideTween>();
    return tween != nullptr && tween->IsAnimating();
}

void StepNavigationPresentation::StopRepeat(bool& repeating, Engine::Event<>& stopped)
{
    // Cleared before the event is raised: if a listener switches the view off, OnDisable finds no
    // hold and does not report the same end twice.
    repeating = false;
    stopped.Invoke();
}

// Input on a button that is fading in or out is dropped, not queued for later.
void StepNavigationPresentation::RaiseIfIdle(ConfigurableButton* button, Engine::Event<>& event)
{
    if (!IsButtonAnimating(button))
    {
        event.Invoke();
    }
}

void StepNavigationPresentation::AttachHandlers()
{
    // Makes a second call harmless: without it each handler would be added twice and one click
    // would raise two events.
    DetachHandlers();
    _wiring.attached = true;
    if (_nextButton != nullptr)
    {
        // Both next buttons raise the same events, so listeners need not know which one is up.
        // `_activeNextButton` is read at the time of the click, not when the handler is attached.
        _wiring.nextClick = _nextButton->OnClick.Add([this] { RaiseIfIdle(_activeNextButton, NextButtonClicked); });
        _wiring.nextRepeat = _nextButton->OnRepeat.Add(
            [this]
            {
                // Set even when RaiseIfIdle drops the repeat, so listeners can get a stop without
                // having had a repeat before it.
                _nextRepeating = true;
                RaiseIfIdle(_activeNextButton, NextButtonRepeat);
            });
        // The end of a hold always goes through: dropped, it would leave the control holding.
        _wiring.nextRepeatStopped =
            _nextButton->OnRepeatStopped.Add([this] { StopRepeat(_nextRepeating, NextButtonRepeatStopped); });
    }
    if (_completedButton != nullptr)
    {
        _wiring.completeClick =
            _completedButton->OnClick.Add([this] { RaiseIfIdle(_activeNextButton, NextButtonClicked); });
        _wiring.completeRepeat = _completedButton->OnRepeat.Add(
            [this]
            {
                _nextRepeating = true;
                RaiseIfIdle(_activeNextButton, NextButtonRepeat);
            });
        _wiring.completeRepeatStopped = _completedButton->OnRepeatStopped.Add(
            [this] { StopRepeat(_nextRepeating, NextButtonRepeatStopped); });
    }
    if (_previousButton != nullptr)
    {
        _wiring.previousClick =
            _previousButton->OnClick.Add([this] { RaiseIfIdle(_previousButton, PreviousButtonClicked); });
        _wiring.previousRepeat = _previousButton->OnRepeat.Add(
            [this]
            {
                _previousRepeating = true;
                RaiseIfIdle(_previousButton, PreviousButtonRepeat);
            });
        _wiring.previousRepeatStopped = _previousButton->OnRepeatStopped.Add(
            [this] { StopRepeat(_previousRepeating, PreviousButtonRepeatStopped); });
    }
    if (_sliderControl != nullptr)
    {
        // DragStarted and DragEnded are single slots that are assigned, not events with a list:
        // assigning them replaces whatever was there.
        _sliderControl->DragStarted = [this](int index)
        {
            _sliderDragging = true;
            SliderStartedDragging.Invoke(index);
        };
        _sliderControl->DragEnded = [this]
        {
            _sliderDragging = false;
            SliderDraggingReleased.Invoke();
        };
        _wiring.sliderProgress =
            _sliderControl->OnProgressChanged.Add([this](int index) { SliderDraggedValueChanged.Invoke(index); });
    }
}

void StepNavigationPresentation::DetachHandlers()
{
    // The handles mean something only after AttachHandlers has stored them, so nothing is removed
    // before the first attach or after a detach.
    if (!_wiring.attached)
    {
        return;
    }
    _wiring.attached = false;
    if (_nextButton != nullptr)
    {
        _nextButton->OnClick.Remove(_wiring.nextClick);
        _nextButton->OnRepeat.Remove(_wiring.nextRepeat);
        _nextButton->OnRepeatStopped.Remove(_wiring.nextRepeatStopped);
    }
    if (_completedButton != nullptr)
    {
        _completedButton->OnClick.Remove(_wiring.completeClick);
        _completedButton->OnRepeat.Remove(_wiring.completeRepeat);
        _completedButton->OnRepeatStopped.Remove(_wiring.completeRepeatStopped);
    }
    if (_previousButton != nullptr)
    {
        _previousButton->OnClick.Remove(_wiring.previousClick);
        _previousButton->OnRepeat.Remove(_wiring.previousRepeat);
        _previousButton->OnRepeatStopped.Remove(_wiring.previousRepeatStopped);
    }
    if (_sliderControl != nullptr)
    {
        _sliderControl->DragStarted = nullptr;
        _sliderControl->DragEnded = nullptr;
        _sliderControl->OnProgressChanged.Remove(_wiring.sliderProgress);
    }
}

PAC::DebugResponsePtr StepNavigationPresentation::OnHandleDebugRequest(PAC::DebugRequest& request)
{
    using Input = Agents::AbstractTimelineView::DebugRequestStepViewInput;
    // Any other kind of request gets a null answer here and changes nothing.
    auto* input = dynamic_cast<Input*>(&request);
    if (input == nullptr)
    {
        return nullptr;
    }
    switch (input->What)
    {
        case Input::Input::Next:
            // Raised directly, so a request gets through even while the button is fading, when a
            // real click would be dropped.
            NextButtonClicked.Invoke();
            break;
        case Input::Input::Back:
            PreviousButtonClicked.Invoke();
            break;
        case Input::Input::Slider:
        {
            auto* handler = _sliderControl != nullptr ? _sliderControl->sliderHandler : nullptr;
            // The slider can only be driven while it is the chosen indicator. Otherwise the
            // request gets the same null answer as an unknown one.
            if (_progressVisuals != ProgressVisuals::ProgressSlider || handler == nullptr ||
                handler->slider == nullptr)
            {
                return nullptr;
            }
            // The handle's path under a finger: the slider keeps it within its ends.
            handler->OnBeginDrag();
            handler->slider->SetValue(static_cast<float>(input->SliderIndex));
            handler->OnDrag();
            handler->OnEndDrag();
            break;
        }
    }
    return std::make_shared<PAC::DebugRequestResponse<>>();
}

// Works one way: the component is switched off whether the element is being shown, hidden, enabled
// or disabled.
void StepNavigationPresentation::ApplyAccessibility(Engine::GameObject* object)
{
    if (object == nullptr)
    {
        return;
    }
    if (auto* accessibility = object->GetComponent<AccessibilityButton>())
    {
        accessibility->SetEnabled(false);
    }
}

bool StepNavigationPresentation::IsElementVisible(Engine::GameObject* object)
{
    if (object == nullptr)
    {
        return false;
    }
    auto* tween = object->GetComponent<ElementShowHideTween>();
    // With a tween its own record of the visibility counts, as the object's active flag need not
    // match it. Without one SetElementVisibility switches the object itself, so the flag is the
    // answer.
    return tween != nullptr ? tween->IsVisible() : object->activeSelf();
}

void StepNavigationPresentation::SetElementVisibility(Engine::GameObject* object, bool isVisible, bool immediate)
{
    if (object == nullptr)
    {
        return;
    }
    ApplyAccessibility(object);
    // Touches follow the new state at once: an element starting to fade out no longer catches
    // them. This comes before the early returns, so it also holds when the visibility does not
    // change.
    if (auto* group = object->GetComponent<Engine::CanvasGroup>())
    {
        group->blocksRaycasts = isVisible;
    }
    auto* tween = object->GetComponent<ElementShowHideTween>();
    if (tween == nullptr)
    {
        object->SetActive(isVisible);
        return;
    }
    // Asking for the state it already has must not start the fade again.
    if (tween->IsVisible() == isVisible)
    {
        return;
    }
    isVisible ? tween->Show(immediate) : tween->Hide(immediate);
}

void StepNavigationPresentation::Show(PAC::Callback onComplete)
{
    // Needed before `_activeNextButton` is read, which is null until Wake has run.
    Wake();
    _showing = true;
    SetElementVisibility(ObjectOf(_activeNextButton), true, false);
    SetElementVisibility(ObjectOf(_previousButton), true, false);
    if (_progressVisuals == ProgressVisuals::ProgressSlider)
    {
        // A slider hidden through SetSliderVisibility stays hidden after a Hide and Show, because
        // Hide leaves `_shouldShowSlider` as it is.
        SetElementVisibility(ObjectOf(_sliderControl), _shouldShowSlider, false);
    }
    PAC::Presentation::Show(std::move(onComplete));
}

void StepNavigationPresentation::Hide(PAC::Callback onComplete)
{
    Wake();
    _showing = false;
    SetElementVisibility(ObjectOf(_activeNextButton), false, false);
    SetElementVisibility(ObjectOf(_previousButton), false, false);
    SetElementVisibility(ObjectOf(_sliderControl), false, false);
    PAC::Presentation::Hide(std::move(onComplete));
}

void StepNavigationPresentation::HideImmediate()
{
    _showing = false;
    SetElementVisibility(ObjectOf(_previousButton), false, true);
    SetElementVisibility(ObjectOf(_nextButton), false, true);
    SetElementVisibility(ObjectOf(_sliderControl), false, true);
}

bool StepNavigationPresentation::IsShowing()
{
    // Both must hold: the last request was to show, and neither the object nor a parent is
    // switched off.
    return _showing && gameObject() != nullptr && gameObject()->activeInHierarchy();
}

void StepNavigationPresentation::SetStepRange(int max)
{
    // `max` is the index of the last step, so five steps give 4. It is kept here too because the
    // progress bars compute their fraction from it.
    _sliderRange = max;
    if (_sliderControl != nullptr)
    {
        _sliderControl->SetSliderMaxValue(max);
    }
}

void StepNavigationPresentation::SetSliderIndex(int index)
{
    Wake();
    switch (_progressVisuals)
    {
        case ProgressVisuals::ProgressSlider:
            if (_sliderControl != nullptr)
            {
                // Set without notifying, so a step change made by the program is not reported back
                // as a drag by the user.
                _sliderControl->SetProgressWithoutNotify(index);
            }
            break;
        case ProgressVisuals::ProgressBar:
        {
            // The same step again does not flash the bars.
            if (index == _lastSliderIndex)
            {
                return;
            }
            _previousProgressBarAnimationController->Stop();
            _nextProgressBarAnimationController->Stop();
            // A range of a single step (0) is complete at once instead of dividing by zero.
            const float progress = _sliderRange > 0 ? std::clamp(static_cast<float>(index) / static_cast<float>(_sliderRange), 0.0f, 1.0f)
                                                    : 1.0f;
            // The direction picks the bar. With a range of 4, going from index 1 to 2 gives 0.5:
            // the next bar flashes up to it and the previous bar takes the value silently. Going
            // back to 1 flashes the previous bar to 0.25.
            const bool forward = index > _lastSliderIndex;
            auto& playing = forward ? *_nextProgressBarAnimationController : *_previousProgressBarAnimationController;
            auto& other =
                forward ? *_previousProgressBarAnimationController : *_nextProgressBarAnimationController;
            playing.Play(_progressBarAnimationSettings, progress);
            // The other bar may still be moving from its own flash: it stops there and shows this step.
            other.SetProgress(progress);
            // Written in this mode only. After a time with the slider, the next direction is
            // judged against the last step the bars showed.
            _lastSliderIndex = index;
            break;
        }
        case ProgressVisuals::None:
            break;
    }
}

void StepNavigationPresentation::SetNextButtonVisibility(bool isVisible)
{
    Wake();
    SetElementVisibility(ObjectOf(_activeNextButton), isVisible, false);
}

void StepNavigationPresentation::SetPreviousButtonVisibility(bool isVisible)
{
    SetElementVisibility(ObjectOf(_previousButton), isVisible, false);
}

void StepNavigationPresentation::SetSliderVisibility(bool isVisible)
{
    // Outside the slider mode the request is dropped, not remembered for when the slider comes
    // back.
    if (_progressVisuals != ProgressVisuals::ProgressSlider)
    {
        return;
    }
    _shouldShowSlider = isVisible;
    SetElementVisibility(ObjectOf(_sliderControl), isVisible, false);
}

void StepNavigationPresentation::SetPreviousButtonEnabled(bool enabled)
{
    if (_previousButton != nullptr)
    {
        _previousButton->SetEnabled(enabled);
        ApplyAccessibility(_previousButton->gameObject());
    }
}

void StepNavigationPresentation::SetNextButtonEnabled(bool enabled)
{
    Wake();
    if (_activeNextButton != nullptr)
    {
        _activeNextButton->SetEnabled(enabled);
        ApplyAccessibility(_activeNextButton->gameObject());
    }
}

void StepNavigationPresentation::PlayNextButtonWaiting()
{
    Wake();
    if (_activeNextButton != nullptr)
    {
        _activeNextButton->SetWaiting(true);
    }
}

void StepNavigationPresentation::StopNextButtonWaiting()
{
    Wake();
    if (_activeNextButton != nullptr)
    {
        _activeNextButton->SetWaiting(false);
    }
}

void StepNavigationPresentation::SetNextButtonClassic()
{
    Wake();
    // Read before anything is switched, since the lines below change the active flag this answer
    // may depend on.
    const bool wasVisible = IsElementVisible(ObjectOf(_activeNextButton));
    if (_nextButton != nullptr)
    {
        _nextButton->gameObject()->SetActive(true);
        // Clears the label, so a custom text has to be set after this call, not before it.
        _nextButton->SetText("");
    }
    if (_completedButton != nullptr)
    {
        _completedButton->gameObject()->SetActive(false);
    }
    _activeNextButton = _nextButton;
    // The button taking over shows or hides as the one it replaces did (it kept the visibility of
    // the last time it was the active one).
    SetElementVisibility(ObjectOf(_activeNextButton), wasVisible, true);
}

void StepNavigationPresentation::SetNextButtonComplete()
{
    Wake();
    const bool wasVisible = IsElementVisible(ObjectOf(_activeNextButton));
    if (_nextButton != nullptr)
    {
        _nextButton->gameObject()->SetActive(false);
    }
    if (_completedButton != nullptr)
    {
        _completedButton->gameObject()->SetActive(true);
        // A waiting state left from the last time this button was active would otherwise show
        // again.
        _completedButton->SetWaiting(false);
    }
    // Without a complete button the active button becomes null, and the calls that act on it do
    // nothing until SetNextButtonClassic is called.
    _activeNextButton = _completedButton;
    SetElementVisibility(ObjectOf(_activeNextButton), wasVisible, true);
}

Engine::RectTransform* StepNavigationPresentation::GetNextButtonRectTransform()
{
    return _nextButton != nullptr ? _nextButton->transform()->rectTransform() : nullptr;
}

Engine::RectTransform* StepNavigationPresentation::GetPreviousButtonRectTransform()
{
    return _previousButton != nullptr ? _previousButton->transform()->rectTransform() : nullptr;
}

void StepNavigationPresentation::SetNextButtonText(const std::string& text)
{
    if (_nextButton != nullptr)
    {
        _nextButton->SetText(text);
    }
}

void StepNavigationPresentation::SetSliderDragStart(int dragStartIndex)
{
    if (_sliderControl != nullptr)
    {
        _sliderControl->SetProgressValue(dragStartIndex);
    }
}

void StepNavigationPresentation::SetProgressVisuals(ProgressVisuals visuals)
{
    // Switches the indicator in a fixed order: end the drag, toggle the slider, end the flashes,
    // then toggle the bars.
    _progressVisuals = visuals;
    // Choosing the slider mode also makes the slider wanted again, which overrides an earlier
    // SetSliderVisibility(false).
    _shouldShowSlider = visuals == ProgressVisuals::ProgressSlider;
    if (_sliderControl != nullptr)
    {
        // A drag under way ends here: switched off, the slider never hears the finger lift.
        if (!_shouldShowSlider && _sliderDragging && _sliderControl->sliderHandler != nullptr)
        {
            _sliderControl->sliderHandler->OnEndDrag();
        }
        // Cleared on leaving the slider mode even without a handler; a drag goes on if the slider
        // mode is merely chosen again.
        _sliderDragging = _sliderDragging && _shouldShowSlider;
        _sliderControl->gameObject()->SetActive(_shouldShowSlider);
    }
    const bool bars = visuals == ProgressVisuals::ProgressBar;
    // A flash still running ends with the bars (faded out): left to run, it would show them again
    // once the bars are back, with no step change to flash.
    if (!bars)
    {
        for (auto* controller :
             {_previousProgressBarAnimationController.get(), _nextProgressBarAnimationController.get()})
        {
            // This method does not call Wake, so the controllers may not exist yet.
            if (controller != nullptr)
            {
                controller->Stop();
            }
        }
    }
    for (Mosskit::ProgressBar* bar : {_progressBarNext, _progressBarPrevious})
    {
        if (bar == nullptr)
        {
            continue;
        }
        // The bars become active but transparent: they stay unseen until a step change plays a
        // flash that fades one in.
        bar->gameObject()->SetActive(bars);
        if (bars)
        {
            if (auto* group = bar->gameObject()->GetComponent<Engine::CanvasGroup>())
            {
                group->alpha = 0.0f;
            }
        }
    }
    if (_shouldShowSlider && _sliderControl != nullptr)
    {
        if (auto* fit = _sliderControl->gameObject()->GetComponent<Agents::StepNavigation::FitBetween>())
        {
            fit->Fit();
        }
    }
}

void StepNavigationPresentation::SetNextButtonLocked(bool locked)
{
    Wake();
    if (_activeNextButton != nullptr)
    {
        _activeNextButton->SetLocked(locked);
    }
}

void StepNavigationPresentation::SetPreviousButtonLocked(bool locked)
{
    if (_previousButton != nullptr)
    {
        _previousButton->SetLocked(locked);
    }
}

void StepNavigationPresentation::ToggleCompleteCheckmarkAtEnd(bool enabled)
{
    if (_sliderControl != nullptr)
    {
        _sliderControl->ToggleCompleteCheckmarkAtEnd(enabled);
    }
}

// ---- Camera padding -----------------------------------------------------------------------------

float StepNavigationPresentation::ComputeMarginOffset()
{
    float bottom = 0.0f;
    auto settings = Engine::Resources::LoadDataAsset<DesignSystem::SafeZoneSettings>(SafeZoneSettingsResource);
    if (settings != nullptr)
    {
        bottom = static_cast<float>(settings->ScreenBottomMinMargin);
    }
    else
    {
        // Without the settings only the device's safe area counts.
        Engine::Debug::LogError(std::string("Missing safe-zone settings \"") + SafeZoneSettingsResource + "\"");
    }
    const Mosskit::DisplayMargins safeArea = Mosskit::DisplayUtility::GetSafeAreasAsPoints();
    // The larger of the two counts, not their sum, because the margin may lie inside the safe
    // area: a margin of 24 and a safe area of 34 give 34.
    return std::max(bottom, safeArea.Bottom);
}

float StepNavigationPresentation::ComputeSliderOffset(ProgressVisuals progressVisuals)
{
    const float margin = ComputeMarginOffset();
    if (progressVisuals == ProgressVisuals::ProgressSlider)
    {
        // The slider's height, larger on tablets, and a gap of 16 go on top of the margin: with a
        // margin of 24 that is 76 on a phone and 88 on a tablet.
        return margin + (Mosskit::DisplayUtility::IsTablet() ? 48.0f : 36.0f) + 16.0f;
    }
    return margin;
}

float StepNavigationPresentation::GetCameraPadding(ProgressVisuals progressVisuals)
{
    // `min()` is the smallest positive normal float, not the most negative one, so both -1 and a
    // padding of 0 count as not computed. Once a positive value is stored, later calls return it
    // whatever mode they pass.
    if (_cameraPadding > std::numeric_limits<float>::min())
    {
        return _cameraPadding;
    }
    // The offset is in points and the scale factor converts it: 76 points at a factor of 2 give
    // 152.
    _cameraPadding = ComputeSliderOffset(progressVisuals) * Mosskit::DisplayUtility::GetDisplayScaleFactor();
    return _cameraPadding;
}

// Puts the marker back, so the next GetCameraPadding computes afresh with the mode it is given.
void StepNavigationPresentation::ResetCameraPaddingForTests() { _cameraPadding = -1.0f; }

}  // namespace ZORVPlatform
