#pragma once
// The settings panel's two views: the classic one (animated panel, toggle buttons in rows, a
// cross in its top bar) and the newer one of the natural-scale canvas (two design-system toggles
// with on and off icons and its own close button).

#include <memory>
#include <string>
#include <vector>

#include "designsystem/Button/ConfigurableButton.h"
#include "engine/core/Event.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/SettingsPanel/SettingsPanelControl.h"

namespace ZORVPlatform::Agents::SettingsPanel
{

/// A switch of the classic view: its own animator and a preview animator take "ButtonOn" or
/// "ButtonOff"; a state set while hidden shows when the button is enabled again.
class SettingsPanelToggleButton : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "SettingsPanelToggleButton"; }
    Engine::Animator* previewPanelAnimator = nullptr;
    Engine::Event<bool> OnToggleClick;
    void SetState(bool state);
    bool State() const { return _state; }
    bool RequiresUpdate() const { return _requiresToggleFeatureUpdate; }
    /// The trigger last set on the button's own animator.
    const std::string& ShownTrigger() const { return _shownTrigger; }

protected:
    void Awake() override;
    void OnEnable() override { UpdateAnimators(); }
    void OnCloned(const Engine::CloneMap& map) override { map.Remap(previewPanelAnimator); }

private:
    void UpdateAnimators();
    Engine::Animator* _toggleButtonAnimator = nullptr;
    bool _state = false;
    bool _requiresToggleFeatureUpdate = false;
    std::string _shownTrigger;
};

class SettingsPanelPresentation : public PAC::Presentation,
                                  public virtual ISettingsPanelPresentation,
                                  public Engine::IAnimationEventReceiver
{
public:
    static constexpr const char* TemplatePath = "Presentations/SettingsPanelPresentation";
    std::string GetTypeName() const override { return "SettingsPanelPresentation"; }

    Engine::Animator* animator = nullptr;
    /// The panel and its top bar: active from a show until a hide's animation has ended (at once
    /// for an immediate hide), so a hidden panel neither shows nor takes taps.
    Engine::GameObject* content = nullptr;
    SettingsPanelToggleButton* soundButton = nullptr;
    SettingsPanelToggleButton* musicButton = nullptr;
    std::shared_ptr<Engine::AudioClip> toggleOnSoundClip;
    std::shared_ptr<Engine::AudioClip> toggleOffSoundClip;
    /// The stand-in top bar's cross ("CrossButton").
    Mosskit::Button::ConfigurableButton* crossButton = nullptr;

    void Show(PAC::Callback onComplete) override;
    void ShowImmediate() override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate() override;
    /// The panel's show and hide animations call it when they end.
    void OnHideOrShowAnimationEnded();
    /// The clip event "OnHideOrShowAnimationEnded" of the panel's animations.
    void OnAnimationEvent(const std::string& functionName,
                          const Engine::AnimationEvent& animationEvent) override;
    /// For a template button that switches brick preview.
    void ToggleBrickPreview(bool state) { OnFeatureClicked.Invoke(Feature::BrickPreview, state); }

    void SetFeatureEventsEnabled(Feature feature, bool on) override;
    void SetFeaturePanelActive(Feature feature, bool on) override;
    void SetFeatureState(Feature feature, bool state) override;
    void InitFeaturePanel(Feature feature, bool on) override { SetFeatureState(feature, on); }
    std::shared_ptr<Engine::AudioClip> GetToggleSound(bool on) override { return on ? toggleOnSoundClip : toggleOffSoundClip; }

    bool HoldsRefreshRequest() const { return _refreshHeld; }
    std::vector<std::string> Triggers;

protected:
    void Awake() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    SettingsPanelToggleButton* ButtonOf(Feature feature) const;
    void Trigger(const char* name);
    void HoldRefresh();
    void ShowContent();
    bool _refreshHeld = false;
    bool _shown = false;
    Engine::EventHandle _soundHandle = 0;
    Engine::EventHandle _musicHandle = 0;
};

class SettingsPanelNewPresentation : public PAC::Presentation, public virtual ISettingsPanelPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/NaturalScale/SettingsPanelNewPresentation";
    static constexpr float ButtonsSpacing = 16.0f;
    static constexpr Engine::Vector2 ButtonsContainerSizePhone{796.0f, 250.0f};
    static constexpr Engine::Vector2 ButtonsContainerSizeTablet{1146.0f, 377.0f};
    std::string GetTypeName() const override { return "SettingsPanelNewPresentation"; }

    Engine::GameObject* container = nullptr;
    Mosskit::Button::ConfigurableButton* closeButton = nullptr;
    Mosskit::Button::ConfigurableButton* soundsToggle = nullptr;
    Mosskit::Button::ConfigurableButton* musicToggle = nullptr;
    Engine::RectTransform* buttonsContainer = nullptr;
    std::shared_ptr<Engine::Sprite> sfxOnSprite, sfxOffSprite, musicOnSprite, musicOffSprite;

    void Show(PAC::Callback onComplete) override;
    void ShowImmediate() override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate() override;
    void SetFeatureEventsEnabled(Feature feature, bool on) override;
    void SetFeaturePanelActive(Feature, bool) override {}
    void SetFeatureState(Feature feature, bool state) override;
    void InitFeaturePanel(Feature feature, bool on) override { SetFeatureState(feature, on); }
    std::shared_ptr<Engine::AudioClip> GetToggleSound(bool) override { return nullptr; }
    /// The icon images of a toggle (every image in a descendant named "Icon").
    std::vector<Engine::Image*> Icons(Feature feature);

protected:
    void Start() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    bool _sfxOn = true;
    bool _musicOn = true;
    bool _closeSubscribed = false;
    Engine::EventHandle _sfxHandle = 0;
    Engine::EventHandle _musicHandle = 0;
    std::vector<Engine::Image*> _sfxIcons, _musicIcons;
    bool _iconsLookedUp = false;
};

void RegisterSettingsPanelTemplates();

}  // namespace ZORVPlatform::Agents::SettingsPanel
