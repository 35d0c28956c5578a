/*
 * Provides two interchangeable views of the settings panel and the animated toggle button used by
 * the classic one. The classic view drives an animator and waits for its end event to switch the
 * content off after a normal hide; the newer one turns its container on and off at once and swaps
 * icon sprites. In both, a toggle does not flip itself: a click reports the present value through
 * OnFeatureClicked, and the new look arrives through SetFeatureState.
 */
#include "platform/agents/SettingsPanel/SettingsPanelPresentation.h"

#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Resources/MossKitResources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Layout.h"

namespace ZORVPlatform::Agents::SettingsPanel
{

// ---- toggle button ----

void SettingsPanelToggleButton::Awake()
{
    _toggleButtonAnimator = GetComponent<Engine::Animator>();
    // The click carries the present state and leaves it untouched; _state changes when SetState is
    // called in answer, so a click that nobody handles changes nothing.
    if (auto* button = GetComponent<Mosskit::Button::ConfigurableButton>())
        button->OnClick.Add([this] { OnToggleClick.Invoke(_state); });
}

void SettingsPanelToggleButton::SetState(bool state)
{
    // Stored before the animators are tried, so the next click reports the right value even if
    // nothing can be animated now.
    _state = state;
    UpdateAnimators();
}

void SettingsPanelToggleButton::UpdateAnimators()
{
    // An inactive button, or one without an enabled animator, gets no triggers; the flag records
    // that the animators still lag behind _state.
    if (!gameObject()->activeInHierarchy() || _toggleButtonAnimator == nullptr || !_toggleButtonAnimator->enabled())
    {
        _requiresToggleFeatureUpdate = true;
        return;
    }
    _requiresToggleFeatureUpdate = false;
    _toggleButtonAnimator->StopPlayback();
    const char* trigger = _state ? "ButtonOn" : "ButtonOff";
    for (Engine::Animator* a : {_toggleButtonAnimator, previewPanelAnimator})
    {
        // The button's own animator is known to exist here; the check is for previewPanelAnimator,
        // which may be unset.
        if (a == nullptr)
            continue;
        // Both triggers are cleared first because a trigger can stay set until a transition uses
        // it. After a quick on and off, ButtonOn could otherwise still be waiting beside ButtonOff
        // and bring back the wrong look.
        a->ResetTrigger("ButtonOn");
        a->ResetTrigger("ButtonOff");
        a->SetTrigger(trigger);
    }
    _shownTrigger = trigger;
}

// ---- classic view ----

void SettingsPanelPresentation::Awake()
{
    Presentation::Awake();
    if (crossButton != nullptr)
        crossButton->OnClick.Add([this] { OnCloseClicked.Invoke(); });
}

void SettingsPanelPresentation::OnCloned(const Engine::CloneMap& map)
{
    // A new reference field needs its own Remap line here, or a clone would keep the pointer it
    // was copied with.
    Presentation::OnCloned(map);
    map.Remap(animator);
    map.Remap(content);
    map.Remap(soundButton);
    map.Remap(musicButton);
    map.Remap(crossButton);
}

void SettingsPanelPresentation::Trigger(const char* name)
{
    if (animator != nullptr)
        animator->SetTrigger(name);
    // Recorded even without an animator, so the list tells what was asked for, not what was
    // played.
    Triggers.emplace_back(name);
}

void SettingsPanelPresentation::HoldRefresh()
{
    // One request at a time: a show or hide whose animation never ends (an inactive panel) must
    // not pile up requests that keep the frame rate high for good.
    if (_refreshHeld)
        return;
    // Show followed by Hide before an animation ends gives one Begin, as the second call returns
    // early. The first end event sends the matching End and clears the flag; a second event finds
    // nothing to end.
    _refreshHeld = true;
    BeginHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
}

void SettingsPanelPresentation::OnAnimationEvent(const std::string& functionName,
                                                 const Engine::AnimationEvent&)
{
    // The name is matched as text and must equal the one in the animation. Without a match the
    // refresh request would stay open and a hidden panel's content would stay active.
    if (functionName == "OnHideOrShowAnimationEnded")
        OnHideOrShowAnimationEnded();
}

void SettingsPanelPresentation::OnHideOrShowAnimationEnded()
{
    // A hide's animation has played on the visible panel: now it goes.
    if (!_shown && content != nullptr)
        content->SetActive(false);
    // The immediate forms hold no request, so an end event that follows one of them must not send
    // an End without a Begin.
    if (!_refreshHeld)
        return;
    _refreshHeld = false;
    EndHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
}

void SettingsPanelPresentation::ShowContent()
{
    _shown = true;
    if (content != nullptr)
        content->SetActive(true);
}

void SettingsPanelPresentation::Show(PAC::Callback onComplete)
{
    // The content is made active before the trigger, so that the animation has an active panel to
    // play on. onComplete runs straight after the trigger, not when the animation ends.
    ShowContent();
    HoldRefresh();
    Trigger("ShowSettings");
    if (onComplete)
        onComplete();
}

void SettingsPanelPresentation::ShowImmediate()
{
    // An immediate form has no animation to end its request: it is closed at once.
    ShowContent();
    TriggerHighRefreshRate(HighRefreshRateType::TwoDimensional);
    Trigger("ShowSettingsImmediate");
}

void SettingsPanelPresentation::Hide(PAC::Callback onComplete)
{
    _shown = false;  // the panel goes when the hide animation ends
    HoldRefresh();
    Trigger("HideSettings");
    // As in Show, completion means that the animation was asked for; OnHideOrShowAnimationEnded
    // switches the content off later.
    if (onComplete)
        onComplete();
}

void SettingsPanelPresentation::HideImmediate()
{
    _shown = false;
    if (content != nullptr)
        content->SetActive(false);
    TriggerHighRefreshRate(HighRefreshRateType::TwoDimensional);
    Trigger("HideSettings");
}

// Brick preview has no button in this view and yields null, which the callers take as nothing to
// do.
SettingsPanelToggleButton* SettingsPanelPresentation::ButtonOf(Feature feature) const
{
    return feature == Feature::Sfx ? soundButton : feature == Feature::Music ? musicButton : nullptr;
}

void SettingsPanelPresentation::SetFeatureEventsEnabled(Feature feature, bool on)
{
    SettingsPanelToggleButton* button = ButtonOf(feature);
    if (button == nullptr)
        return;
    // ButtonOf has returned a button, so the feature is Sfx or Music and the second branch means
    // Music. The reference lets the lines below update the matching field.
    Engine::EventHandle& handle = feature == Feature::Sfx ? _soundHandle : _musicHandle;
    // Dropping the old handler first keeps one subscription per button; two calls with true would
    // otherwise report one click twice.
    if (handle != 0)
        button->OnToggleClick.Remove(handle);
    handle = 0;
    if (on)
        handle = button->OnToggleClick.Add([this, feature](bool value) { OnFeatureClicked.Invoke(feature, value); });
}

void SettingsPanelPresentation::SetFeaturePanelActive(Feature feature, bool on)
{
    // Acts on the button's parent, so whatever else sits in that row appears and disappears with
    // it.
    if (SettingsPanelToggleButton* button = ButtonOf(feature))
        if (auto* row = button->transform()->parent())
            row->gameObject()->SetActive(on);
}

void SettingsPanelPresentation::SetFeatureState(Feature feature, bool state)
{
    if (SettingsPanelToggleButton* button = ButtonOf(feature))
        button->SetState(state);
}

// ---- newer view ----

void SettingsPanelNewPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(container);
    map.Remap(closeButton);
    map.Remap(soundsToggle);
    map.Remap(musicToggle);
    map.Remap(buttonsContainer);
}

void SettingsPanelNewPresentation::Start()
{
    Presentation::Start();
    // The flag keeps a repeated Start from adding a second close handler.
    if (closeButton != nullptr && !_closeSubscribed)
    {
        _closeSubscribed = true;
        closeButton->OnClick.Add([this] { OnCloseClicked.Invoke(); });
    }
    if (buttonsContainer == nullptr)
        return;
    const Engine::Vector2 size = Mosskit::DisplayUtility::IsTablet() ? ButtonsContainerSizeTablet : ButtonsContainerSizePhone;
    buttonsContainer->SetSizeDelta(size);
    if (auto* layout = buttonsContainer->GetComponent<Engine::HorizontalLayoutGroup>())
        layout->spacing = ButtonsSpacing;
    if (soundsToggle == nullptr || musicToggle == nullptr)
        return;
    auto* soundRect = soundsToggle->GetComponent<Engine::RectTransform>();
    const float height = soundRect != nullptr ? soundRect->rect().height : 0.0f;
    // Guards the division below; a missing rect also arrives here as 0.
    if (height <= 0.0f)
        return;
    // Fits the toggles to the container's height: a container 90 high and a toggle 60 high give
    // 1.5. The sound toggle is the measure for both, so toggles of equal height stay equal.
    const float scale = size.y / height;
    for (auto* toggle : {soundsToggle, musicToggle})
        toggle->transform()->SetLocalScale({scale, scale, 1.0f});
}

void SettingsPanelNewPresentation::Show(PAC::Callback onComplete)
{
    // This view plays no animation, so the container has already been switched on when onComplete
    // runs.
    ShowImmediate();
    if (onComplete)
        onComplete();
}
void SettingsPanelNewPresentation::ShowImmediate()
{
    if (container != nullptr)
        container->SetActive(true);
}
void SettingsPanelNewPresentation::Hide(PAC::Callback onComplete)
{
    HideImmediate();
    if (onComplete)
        onComplete();
}
void SettingsPanelNewPresentation::HideImmediate()
{
    if (container != nullptr)
        container->SetActive(false);
}

void SettingsPanelNewPresentation::SetFeatureEventsEnabled(Feature feature, bool on)
{
    Mosskit::Button::ConfigurableButton* toggle = feature == Feature::Sfx     ? soundsToggle
                                                  : feature == Feature::Music ? musicToggle
                                                                              : nullptr;
    if (toggle == nullptr)
        return;
    Engine::EventHandle& handle = feature == Feature::Sfx ? _sfxHandle : _musicHandle;
    if (handle != 0)
        toggle->OnClick.Remove(handle);
    handle = 0;
    // The click event of this button carries no state, so the handler reads _sfxOn or _musicOn at
    // the time of the click, not when it is added.
    if (on)
        handle = toggle->OnClick.Add(
            [this, feature] { OnFeatureClicked.Invoke(feature, feature == Feature::Sfx ? _sfxOn : _musicOn); });
}

std::vector<Engine::Image*> SettingsPanelNewPresentation::Icons(Feature feature)
{
    if (!_iconsLookedUp)
    {
        // Set before the search, so that it is made once even when no icon is found. The toggles
        // must be assigned before the first call, since a null one is skipped and not tried again.
        _iconsLookedUp = true;
        auto collect = [](Mosskit::Button::ConfigurableButton* toggle, std::vector<Engine::Image*>& into)
        {
            if (toggle == nullptr)
                return;
            for (Engine::Transform* t : toggle->GetComponentsInChildren<Engine::Transform>(true))
                if (t->gameObject()->name == "Icon")
                    if (auto* image = t->GetComponentInChildren<Engine::Image>(true))
                        into.push_back(image);
        };
        collect(soundsToggle, _sfxIcons);
        collect(musicToggle, _musicIcons);
    }
    return feature == Feature::Sfx ? _sfxIcons : feature == Feature::Music ? _musicIcons : std::vector<Engine::Image*>{};
}

void SettingsPanelNewPresentation::SetFeatureState(Feature feature, bool state)
{
    // Other features must stop here: the two-way choices below would treat them as music.
    if (feature != Feature::Sfx && feature != Feature::Music)
        return;
    const bool sfx = feature == Feature::Sfx;
    (sfx ? _sfxOn : _musicOn) = state;
    // For example, Sfx with state false gives sfxOffSprite, and Music with true gives
    // musicOnSprite.
    std::shared_ptr<Engine::Sprite> sprite = sfx ? (state ? sfxOnSprite : sfxOffSprite) : (state ? musicOnSprite : musicOffSprite);
    for (Engine::Image* icon : Icons(feature))
        icon->sprite = sprite;
    Mosskit::Button::ConfigurableButton* toggle = sfx ? soundsToggle : musicToggle;
    if (toggle != nullptr && toggle->GetOptions())
    {
        // Works on a copy, so that the options object the button now holds is not altered in
        // place. The sprite goes in here as well as on the images, so that the button's options
        // name the same icon.
        auto options = std::make_shared<Mosskit::Button::ButtonOptions>(*toggle->GetOptions());
        auto data = std::make_shared<Mosskit::MossKitResources::SpriteData>();
        data->Sprite = sprite;
        options->overwriteIconSpriteData = data;
        toggle->SetOptions(options);
    }
}

}  // namespace ZORVPlatform::Agents::SettingsPanel
