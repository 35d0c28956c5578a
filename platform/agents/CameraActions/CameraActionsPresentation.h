#pragma once
// The camera actions' view: the reset-camera and callout buttons, each faded by its own canvas
// group. A button fading one way waits for the other button's fade the other way to finish.

#include <memory>
#include <vector>

#include "designsystem/Button/ConfigurableButton.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/CameraActions/ICameraActionsControl.h"

namespace ZORVPlatform::Agents::CameraActions
{

class CameraActionsPresentation : public PAC::Presentation, public virtual ICameraActionsPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/CameraActionsPresentation";
    static constexpr float FADE_DURATION = 0.25f;

    CameraActionsPresentation() = default;
    CameraActionsPresentation(const CameraActionsPresentation& other);
    std::string GetTypeName() const override { return "CameraActionsPresentation"; }

    // set in the template
    std::shared_ptr<Engine::AudioClip> buttonSound;
    Mosskit::Button::ConfigurableButton* _resetButton = nullptr;
    Mosskit::Button::ConfigurableButton* _calloutButton = nullptr;
    Engine::CanvasGroup* _resetButtonCanvasGroup = nullptr;
    Engine::CanvasGroup* _calloutButtonCanvasGroup = nullptr;
    std::shared_ptr<Engine::Sprite> _calloutButtonSprite;
    Engine::Color _calloutUnslectedIconColor = Engine::Color(0.2f, 0.2f, 0.2f, 1.0f);
    Engine::Color _calloutSelectedIconColor = Engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    Engine::GameObject* _calloutButtonBackgroundOverlay = nullptr;

    /// Every button value but `None`, in value order.
    static const std::vector<CameraActionButton>& allButtons();

    std::shared_ptr<Engine::AudioClip> GetButtonSound() override { return buttonSound; }
    void ShowButton(CameraActionButton buttonToShow, PAC::Callback onComplete) override;
    void HideButton(CameraActionButton buttonToHide, PAC::Callback onComplete) override;
    void ShowImmediate(CameraActionButton buttonToShow) override;
    void SetCalloutButtonState(bool isCalloutSelected) override;
    void SetLocked(CameraActionButton button, bool locked) override;

    /// Every button; the callback runs once, when the last of them has finished.
    void Show(PAC::Callback onComplete) override;
    void ShowImmediate() override;
    void Hide(PAC::Callback onComplete) override;
    void HideImmediate() override;
    void Destroy() override;

    /// The running fade of a button (null when none runs).
    std::shared_ptr<Engine::Tween> RunningFade(CameraActionButton button) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    struct FadeState
    {
        std::shared_ptr<Engine::Tween> tween;
        bool fadeIn = false;
        /// The callback of the running fade; it runs once, when the fade ends or is replaced.
        PAC::Callback pending;
    };
    FadeState& State(CameraActionButton button) { return button == CameraActionButton::ResetCamera ? _reset : _callout; }
    Engine::CanvasGroup* Group(CameraActionButton button) const;
    void Fade(bool fadeIn, bool instant, CameraActionButton buttons, PAC::Callback onComplete);
    void FadeOne(bool fadeIn, bool instant, CameraActionButton button, PAC::Callback onComplete);
    static float TimeLeft(const FadeState& state);

    FadeState _reset;
    FadeState _callout;
    Engine::EventHandle _resetClick = 0;
    Engine::EventHandle _calloutClick = 0;
};

void RegisterCameraActionsTemplates();

}  // namespace ZORVPlatform::Agents::CameraActions
