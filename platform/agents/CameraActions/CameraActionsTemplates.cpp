// The camera actions' template: two round design-system buttons at the right edge, each with its
// own canvas group, the reset button's rotate icon, the callout icon and its selected-state overlay.
#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Foundation/Tokens.h"
#include "designsystem/Layout/SafeZones.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"
#include "platform/agents/CameraActions/CameraActionsPresentation.h"

namespace ZORVPlatform::Agents::CameraActions
{

namespace
{
Mosskit::Button::ConfigurableButton* RoundButton(Engine::GameObject& root, const std::string& name, float y,
                                                 Mosskit::Foundation::Types::Icon icon)
{
    auto options = std::make_shared<Mosskit::Button::ButtonOptions>();
    options->icon = icon;
    Engine::GameObject* go = Mosskit::Button::ConfigurableButton::GenerateButton(
        options, name, root.GetComponent<Engine::RectTransform>(), nullptr);
    go->GetComponent<Engine::RectTransform>()->SetRaw({1, 0.5f}, {1, 0.5f}, {-80, y}, {96, 96}, {0.5f, 0.5f});
    go->AddComponent<Engine::CanvasGroup>();
    return go->GetComponent<Mosskit::Button::ConfigurableButton>();
}

void Build(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<CameraActionsPresentation>();
    // The buttons stay clear of a notch or a rounded corner at the screen's sides (the device's left
    // and right safe-area insets), as the step view's top and bottom bars do; without insets they
    // keep their place.
    Engine::GameObject* safeZone = Engine::GameObject::CreateUI("SafeZone", root.transform());
    safeZone->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    auto* zones = safeZone->AddComponent<Mosskit::SafeZonesSimpleComponent>();
    zones->ApplyTop = false;
    zones->ApplyBottom = false;
    // The reset button shows the rotate icon (without one it is a blank square); the callout button
    // gets its icon at run time.
    view->_resetButton =
        RoundButton(*safeZone, "ResetCameraButton", 60, Mosskit::Foundation::Types::Icon::ArrowsRotate);
    view->_calloutButton =
        RoundButton(*safeZone, "CalloutButton", -60, Mosskit::Foundation::Types::Icon::None);
    view->_resetButtonCanvasGroup = view->_resetButton->GetComponent<Engine::CanvasGroup>();
    view->_calloutButtonCanvasGroup = view->_calloutButton->GetComponent<Engine::CanvasGroup>();
    Engine::GameObject* overlay = Engine::GameObject::CreateUI("SelectedOverlay", view->_calloutButton->transform());
    overlay->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    overlay->AddComponent<Engine::Image>()->color = Engine::Color(0.1f, 0.4f, 0.9f, 0.5f);
    overlay->SetActive(false);
    view->_calloutButtonBackgroundOverlay = overlay;
    auto texture = std::make_shared<Engine::Texture2D>(8, 8);
    texture->SetPixels(std::vector<Engine::Color>(64, Engine::Color(1, 1, 1, 1)));
    texture->Apply();
    view->_calloutButtonSprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 8, 8), {0.5f, 0.5f});
    view->_calloutButtonSprite->name = "Callout";
    view->buttonSound = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/BackClick");
}
}  // namespace

void RegisterCameraActionsTemplates()
{
    Engine::Resources::RegisterTemplate(CameraActionsPresentation::TemplatePath, &Build);
}

}  // namespace ZORVPlatform::Agents::CameraActions
