#pragma once
// The popup view built from a template for each popup on screen, and its button.

#include <functional>
#include <string>

#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Effects/StylizedPanel.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents/PopupManager/PopupLayout.h"

namespace ZORVPlatform::Agents::PopupManager
{

/// The popup's button: a design-system button with a text, a colour style and an appearance.
class PopupButton : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "PopupButton"; }
    Mosskit::Button::ConfigurableButton* button = nullptr;
    void SetText(const std::string& buttonText) { if (button) button->SetText(buttonText); }
    void SetColorStyle(ColorStyle colorStyle) { if (button) button->SetColorStyle(colorStyle); }
    void SetAppearance(Appearance appearance) { if (button) button->SetAppearance(appearance); }
    void AddListener(std::function<void()> action) { if (button) button->OnClick.Add(std::move(action)); }
    Mosskit::Button::ConfigurableButton* GetButton() const { return button; }

protected:
    void OnCloned(const Engine::CloneMap& map) override { map.Remap(button); }
};

class Popup : public Engine::Component
{
public:
    static constexpr float DescriptionColorTolerance = 1e-10f;

    std::string GetTypeName() const override { return "Popup"; }

    // Set in the template.
    Engine::GameObject* popupButtonTemplet = nullptr;
    Mosskit::Effects::StylizedPanel* backgroundPanel = nullptr;
    Engine::Image* textBackgroundImage = nullptr;
    Engine::Transform* buttonParent = nullptr;
    Mosskit::Button::ConfigurableButton* closeButton = nullptr;
    Engine::Text* title = nullptr;
    Engine::Text* description = nullptr;
    Engine::Image* image = nullptr;
    Engine::GameObject* contentParent = nullptr;
    PopUpLayoutContentController* layoutController = nullptr;
    float enterTime = 0.5f;
    Engine::RectTransform* popupPanel = nullptr;
    /// The rectangle of the popup's size that holds `popupPanel`, and that size: a screen that
    /// cannot hold it (a phone's) draws it smaller, within the screen's safe area.
    Engine::RectTransform* frame = nullptr;
    Engine::Vector2 frameSize{};
    Engine::Toggle* clearMessageQueueToggle = nullptr;

    Engine::Event<> OnPrimaryActionClicked;
    Engine::Event<> OnSecondaryActionClicked;
    Engine::Event<> OnCloseButtonClicked;
    Engine::Event<bool> OnClearQueueToggleChanged;

    PopupButton* PrimaryButton() const { return _primaryButton; }
    PopupButton* SecondaryButton() const { return _secondaryButton; }
    Engine::Text* Title() const { return title; }
    Engine::Text* Description() const { return description; }
    Engine::CanvasGroup* Group() const { return _canvasGroup; }
    /// The custom visual content made from the data's template, or none.
    Engine::GameObject* ContentInstance() const { return _content; }

    void PopulatePopup(PopupData& popupData, const std::string& primaryButtonText,
                       const std::string& secondaryButtonText, const std::string& titleText,
                       const std::string& descriptionText);
    /// Shows once the layout has settled, sliding up by 20 over `enterTime` (0 when immediate).
    void Show(bool immediate);
    /// `onComplete`, then the view's object is destroyed.
    void Close(std::function<void()> onComplete, bool immediate);
    void SetClearQueueToggleValue(bool value);
    void ForceRebuildLayout();

protected:
    void Awake() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    Engine::Routine ShowRoutine(float duration);
    /// Keeps `frame` within the safe area of its parent: scaled down to fit (never up), moved no
    /// more than needed from its centre.
    void FitFrame();
    PopupButton* MakeButton(const std::string& text, ColorStyle style, Appearance appearance, Engine::Event<>& raised);

    PopupButton* _primaryButton = nullptr;
    PopupButton* _secondaryButton = nullptr;
    Engine::CanvasGroup* _canvasGroup = nullptr;
    Engine::GameObject* _content = nullptr;
};

}  // namespace ZORVPlatform::Agents::PopupManager
