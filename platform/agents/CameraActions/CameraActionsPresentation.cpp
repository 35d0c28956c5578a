/*
 * Fades the reset and callout buttons in and out and passes their clicks on as events. The show
 * and hide calls all end in FadeOne, which works on one button and keeps its direction, tween and
 * waiting callback in a FadeState. It also reads the other button's state, so that opposite fades
 * run one after the other. A caller that names several buttons hears back once, through the
 * counter made by AfterAll. Destroy stops the tweens before the component goes, because their
 * callbacks hold raw pointers.
 */
#include "platform/agents/CameraActions/CameraActionsPresentation.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/UITweens.h"

namespace ZORVPlatform::Agents::CameraActions
{

// Copies only the configured references, colours and sound. Click handles, fade states and event
// subscribers are left out, so a copy starts with no running fade and no listeners of the source.
CameraActionsPresentation::CameraActionsPresentation(const CameraActionsPresentation& other)
    : Presentation(other), buttonSound(other.buttonSound), _resetButton(other._resetButton),
      _calloutButton(other._calloutButton), _resetButtonCanvasGroup(other._resetButtonCanvasGroup),
      _calloutButtonCanvasGroup(other._calloutButtonCanvasGroup), _calloutButtonSprite(other._calloutButtonSprite),
      _calloutUnslectedIconColor(other._calloutUnslectedIconColor),
      _calloutSelectedIconColor(other._calloutSelectedIconColor),
      _calloutButtonBackgroundOverlay(other._calloutButtonBackgroundOverlay)
{
}

// After the copy these pointers still refer to the source's objects; remapping turns them to the
// clone's own. Without it a clone would fade and listen to the buttons of its template. The
// sprite, colours and sound stay as copied.
void CameraActionsPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(_resetButton);
    map.Remap(_calloutButton);
    map.Remap(_resetButtonCanvasGroup);
    map.Remap(_calloutButtonCanvasGroup);
    map.Remap(_calloutButtonBackgroundOverlay);
}

namespace
{
/// A callback that runs `onComplete` once, after it was called `count` times.
PAC::Callback AfterAll(int count, PAC::Callback onComplete)
{
    // An empty callback stays empty, so the null checks in FadeOne still work.
    if (!onComplete)
        return nullptr;
    // The counter is shared because each copy of the callback must count down the same number. For
    // 2 buttons the first call leaves 1 and does nothing, the second reaches 0 and runs
    // onComplete; later calls go below 0 and do nothing.
    auto left = std::make_shared<int>(count);
    return [left, onComplete]
    {
        if (--*left == 0)
            onComplete();
    };
}
}  // namespace

const std::vector<CameraActionButton>& CameraActionsPresentation::allButtons()
{
    static const std::vector<CameraActionButton> all{CameraActionButton::ResetCamera, CameraActionButton::Callout};
    return all;
}

// The click handles are kept so that OnDisable can remove exactly these handlers; without that,
// each disable and enable would add another event per tap.
void CameraActionsPresentation::OnEnable()
{
    Presentation::OnEnable();
    if (_resetButton != nullptr)
        _resetClick = _resetButton->OnClick.Add([this] { ResetButtonClicked.Invoke(); });
    if (_calloutButton != nullptr)
        _calloutClick = _calloutButton->OnClick.Add([this] { CalloutButtonClicked.Invoke(); });
}

void CameraActionsPresentation::OnDisable()
{
    if (_resetButton != nullptr)
        _resetButton->OnClick.Remove(_resetClick);
    if (_calloutButton != nullptr)
        _calloutButton->OnClick.Remove(_calloutClick);
}

// Expects a single button, not a mask: whatever is not exactly ResetCamera gets the callout group.
Engine::CanvasGroup* CameraActionsPresentation::Group(CameraActionButton button) const
{
    return button == CameraActionButton::ResetCamera ? _resetButtonCanvasGroup : _calloutButtonCanvasGroup;
}

// Zero when no fade is running. A tween of 1 s with 0.4 s elapsed gives 0.6; the clamp keeps an
// overrun from becoming a negative delay.
float CameraActionsPresentation::TimeLeft(const FadeState& state)
{
    if (state.tween == nullptr || !state.tween->IsActive() || state.tween->IsComplete())
        return 0.0f;
    return std::max(0.0f, state.tween->Duration() - state.tween->Elapsed());
}

std::shared_ptr<Engine::Tween> CameraActionsPresentation::RunningFade(CameraActionButton button) const
{
    const FadeState& state = button == CameraActionButton::ResetCamera ? _reset : _callout;
    return state.tween != nullptr && state.tween->IsActive() && !state.tween->IsComplete() ? state.tween : nullptr;
}

void CameraActionsPresentation::FadeOne(bool fadeIn, bool instant, CameraActionButton button, PAC::Callback onComplete)
{
    FadeState& state = State(button);
    const FadeState& other = State(button == CameraActionButton::ResetCamera ? CameraActionButton::Callout
                                                                              : CameraActionButton::ResetCamera);
    state.fadeIn = fadeIn;
    // A fade waits for the other button only when that one runs the opposite way: with 0.1 s left
    // of the callout's fade-out, the reset button starts to appear after 0.1 s. Fades in the same
    // direction overlap.
    const float delay = other.fadeIn != fadeIn ? TimeLeft(other) : 0.0f;

    // The fade this one replaces ends here; its callback still runs, once, after the new fade is
    // set up.
    PAC::Callback replaced = std::move(state.pending);
    // Emptied before the tween is killed, so the old callback is now held only by the local
    // variable and cannot run a second time through the state.
    state.pending = nullptr;
    if (state.tween != nullptr)
    {
        state.tween->Kill(false);
        state.tween.reset();
    }
    const auto tellReplaced = [&replaced]
    {
        if (replaced)
            replaced();
    };

    Engine::CanvasGroup* group = Group(button);
    // With nothing to fade, both callbacks still run; otherwise the counter from AfterAll would
    // never reach zero and the caller would wait for ever.
    if (group == nullptr)
    {
        tellReplaced();
        if (onComplete)
            onComplete();
        return;
    }
    Engine::GameObject* object = group->gameObject();
    // Runs when the tween completes. The button becomes interactable only once it is fully shown,
    // and its object is switched off only after it has faded out.
    auto finish = [this, button, fadeIn, group, object]
    {
        FadeState& s = State(button);
        group->interactable = fadeIn;
        if (!fadeIn)
            object->SetActive(false);
        // The callback is taken out and the state cleared before it runs, because it may start a
        // new fade on this button; clearing afterwards would wipe that fade's tween and callback.
        PAC::Callback callback = std::move(s.pending);
        s.pending = nullptr;
        s.tween.reset();
        if (callback)
            callback();
    };
    // An instant change that has to wait for the other button does not end here: it goes on below
    // as a tween of length 0 after the delay.
    if (instant && delay <= 0.0f)
    {
        // Over at once: the end state is set before the replaced fade's caller hears, so a fade
        // that caller starts is left to run and keeps its own callback.
        if (fadeIn)
            object->SetActive(true);
        group->alpha = fadeIn ? 1.0f : 0.0f;
        group->interactable = fadeIn;
        if (!fadeIn)
            object->SetActive(false);
        tellReplaced();
        if (onComplete)
            onComplete();
        return;
    }
    // Kept in the state rather than captured by the tween, so that a later fade replacing this one
    // can find the callback and still run it.
    state.pending = std::move(onComplete);
    auto tween = Engine::DOFade(group, fadeIn ? 1.0f : 0.0f, instant ? 0.0f : FADE_DURATION);
    tween->SetDelay(delay);
    tween->SetEase(Engine::Ease::InOutQuad);
    // The object is switched on when the tween starts, not now, so a delayed button stays inactive
    // while the other one fades out.
    tween->OnStart([fadeIn, object] {
        if (fadeIn)
            object->SetActive(true);
    });
    tween->OnComplete(finish);
    state.tween = tween;
    // Last, once the state describes the new fade: if the old caller starts another fade from its
    // callback, that one finds this tween and replaces it properly.
    tellReplaced();
}

void CameraActionsPresentation::Fade(bool fadeIn, bool instant, CameraActionButton buttons, PAC::Callback onComplete)
{
    // The reset button first, then the callout button; the caller hears once, after the last.
    int count = 0;
    // Counted in full before any fade starts, since an instant fade calls back inside FadeOne.
    // Counting along the way would reach zero after the first button.
    for (CameraActionButton button : allButtons())
        count += Has(buttons, button) ? 1 : 0;
    if (count == 0)
    {
        if (onComplete)
            onComplete();
        return;
    }
    PAC::Callback each = AfterAll(count, std::move(onComplete));
    for (CameraActionButton button : allButtons())
    {
        if (Has(buttons, button))
            FadeOne(fadeIn, instant, button, each);
    }
}

void CameraActionsPresentation::ShowButton(CameraActionButton buttonToShow, PAC::Callback onComplete)
{
    Fade(true, false, buttonToShow, std::move(onComplete));
}

void CameraActionsPresentation::HideButton(CameraActionButton buttonToHide, PAC::Callback onComplete)
{
    Fade(false, false, buttonToHide, std::move(onComplete));
}

void CameraActionsPresentation::ShowImmediate(CameraActionButton buttonToShow)
{
    Fade(true, true, buttonToShow, nullptr);
}


void CameraActionsPresentation::Show(PAC::Callback onComplete)
{
    // Goes through both buttons whatever was shown before, so the counter starts at 2 and
    // onComplete runs after the slower of the two.
    PAC::Callback each = AfterAll(static_cast<int>(allButtons().size()), std::move(onComplete));
    for (CameraActionButton button : allButtons())
        FadeOne(true, false, button, each);
}

void CameraActionsPresentation::Hide(PAC::Callback onComplete)
{
    PAC::Callback each = AfterAll(static_cast<int>(allButtons().size()), std::move(onComplete));
    for (CameraActionButton button : allButtons())
        FadeOne(false, false, button, each);
}

void CameraActionsPresentation::ShowImmediate()
{
    for (CameraActionButton button : allButtons())
        FadeOne(true, true, button, nullptr);
}

void CameraActionsPresentation::HideImmediate()
{
    for (CameraActionButton button : allButtons())
        FadeOne(false, true, button, nullptr);
}

void CameraActionsPresentation::SetCalloutButtonState(bool isCalloutSelected)
{
    if (_calloutButton != nullptr)
        _calloutButton->SetIcon(_calloutButtonSprite,
                                isCalloutSelected ? _calloutSelectedIconColor : _calloutUnslectedIconColor);
    if (_calloutButtonBackgroundOverlay != nullptr)
        _calloutButtonBackgroundOverlay->SetActive(isCalloutSelected);
}

void CameraActionsPresentation::SetLocked(CameraActionButton button, bool locked)
{
    // The argument is a mask here, unlike in FadeOne, so one call may lock or unlock both buttons.
    if (Has(button, CameraActionButton::ResetCamera) && _resetButton != nullptr)
        _resetButton->SetLocked(locked);
    if (Has(button, CameraActionButton::Callout) && _calloutButton != nullptr)
        _calloutButton->SetLocked(locked);
}

// Waiting callbacks are dropped here without being run, unlike those of a replaced fade. The
// tweens are killed before the base class destroys the view, so that none completes later on a
// destroyed component.
void CameraActionsPresentation::Destroy()
{
    for (FadeState* state : {&_reset, &_callout})
    {
        if (state->tween != nullptr)
            state->tween->Kill(false);
        state->tween.reset();
        state->pending = nullptr;
    }
    Presentation::Destroy();
}

}  // namespace ZORVPlatform::Agents::CameraActions
