#pragma once
// The popup manager's layer: a full-screen dimming background, the popup view on screen (one at a
// time, made from the template for the screen's shape), the texts resolved from terms, and the
// layer's fade in and out.

#include <functional>
#include <optional>

#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/PopupManager/IPopupManagerPresentation.h"
#include "platform/agents/PopupManager/Popup.h"

namespace ZORVPlatform::Agents::PopupManager
{

class PopupManagerPresentation : public PAC::Presentation, public virtual IPopupManagerPresentation
{
public:
    static constexpr float EnterTime = 0.4f;
    static constexpr float ExitTime = 0.3f;
    static constexpr const char* TemplatePath = "Presentations/NaturalScale/PopupManagerPresentation";

    std::string GetTypeName() const override { return "PopupManagerPresentation"; }

    // Set in the template.
    Engine::Color startColor{0.0f, 0.0f, 0.0f, 0.0f};
    Engine::Color endColor{0.0f, 0.0f, 0.0f, 0.6f};
    Engine::Image* backgroundImage = nullptr;
    PopupTemplets naturalScalingPopups;
    Engine::CanvasGroup* canvasGroup = nullptr;
    Engine::RectTransform* popupParent = nullptr;

    // IPopupManagerPresentation
    void ShowPopup(const PopupData& popupData, bool immediate) override;
    void HideCurrentPopup(std::function<void()> onComplete, bool immediate) override;
    void CloseCurrentPopup(std::function<void()> onComplete, bool immediate) override;
    void SetClearQueueToggleValue(bool value) override;
    void SetDefaultPopupManagerTemplet(const PopupTemplets& templets) override { overridePopupTemplets = templets; }
    void Show(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;

    /// The template for the current screen: a data template wins; a tablet takes the tablet
    /// portrait one, a wide screen the landscape one, else portrait.
    Engine::GameObject* GetCurrentTemplet(const PopupData& data) const;
    /// None for an empty term or "NONE", the custom text for "CUSTOM", else the localized text.
    std::string GetText(const std::string& term, const std::string& customText) const;
    Popup* CurrentPopup() const { return _currentPopup.Get(); }
    bool IsFading() const { return _fade.running; }

    std::optional<PopupTemplets> overridePopupTemplets;

protected:
    void UpdateLayout() override;
    void InternalOnDestroy() override;
    void Update() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    struct Fade
    {
        bool running = false;
        bool show = false;
        float elapsed = 0.0f;
        std::function<void()> onComplete;
        std::function<void()> onKill;
    };
    /// Starts a fade in place of the running one, which is killed (its kill completion runs).
    void ReplaceFade(bool show, std::function<void()> onComplete, std::function<void()> onKill);
    void ShowAnimation(std::function<void()> onComplete);
    void HideAnimation(std::function<void()> onComplete);

    Engine::Ref<Popup> _currentPopup;
    std::optional<PopupData> _currentPopupData;
    Fade _fade;
    Engine::ScreenOrientation _popupOrientation = Engine::ScreenOrientation::Unknown;
    bool _clearQueueToggleValue = false;  // the manager's flag, shown again after a rebuild
};

/// The layer template, the three popup templates and the button template.
void RegisterPopupTemplates();

}  // namespace ZORVPlatform::Agents::PopupManager
