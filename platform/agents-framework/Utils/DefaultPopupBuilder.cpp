/*
 * Builds a simple popup from code, without a template. CreatePopupPanel makes the canvas and the
 * titled panel, CreateButton adds buttons under a given parent, and CleanupPopup takes the whole
 * thing down. Each element gets its size and place through ConfigureRectTransform, so all
 * positions are offsets from the centre of the parent.
 */
#include "platform/agents-framework/Utils/DefaultPopupBuilder.h"

#include "engine/scene/ui/EventSystem.h"

namespace ZORVPlatform::Utils
{

void DefaultPopupBuilder::ConfigureRectTransform(Engine::RectTransform* rectangle, Engine::Vector2 size,
                                                 Engine::Vector2 position)
{
    // Callers pass the result of a dynamic_cast, which is null when the transform is not a
    // RectTransform; such an element keeps its layout.
    if (rectangle == nullptr)
    {
        return;
    }
    rectangle->SetSizeDelta(size);
    // Equal minimum and maximum anchors make the size delta the actual size, and the centred pivot
    // makes the position that of the element's middle. The title, 50 high at y 50, thus spans y 25
    // to 75 from the panel's centre.
    rectangle->SetAnchorMin({0.5f, 0.5f});
    rectangle->SetAnchorMax({0.5f, 0.5f});
    rectangle->SetPivot({0.5f, 0.5f});
    rectangle->SetAnchoredPosition(position);
}

void DefaultPopupBuilder::ConfigureText(Engine::Text* text, const std::string& value, Engine::Vector2 size,
                                        Engine::Vector2 position)
{
    text->SetText(value);
    text->fontSize = 16;
    text->alignment = Engine::TextAlignment::Center;
    text->color = Engine::Color(0, 0, 0, 1);
    ConfigureRectTransform(dynamic_cast<Engine::RectTransform*>(text->gameObject()->transform()), size,
                           position);
}

Engine::GameObject* DefaultPopupBuilder::CreateCanvas(const std::string& name)
{
    Engine::GameObject* root = Engine::GameObject::CreateUI(name);
    auto* canvas = root->AddComponent<Engine::Canvas>();
    canvas->renderMode = Engine::RenderMode::ScreenSpaceOverlay;
    auto* scaler = root->AddComponent<Engine::CanvasScaler>();
    scaler->uiScaleMode = Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {800.0f, 600.0f};
    scaler->matchWidthOrHeight = 0.0f;
    root->AddComponent<Engine::GraphicRaycaster>();
    return root;
}

Engine::GameObject* DefaultPopupBuilder::CreatePanel(Engine::Transform* parent, Engine::Vector2 size,
                                                     const std::string& titleText)
{
    Engine::GameObject* panel = Engine::GameObject::CreateUI("Panel", parent);
    auto* image = panel->AddComponent<Engine::Image>();
    image->color = Engine::Color(0, 0, 0, 0.8f);
    ConfigureRectTransform(dynamic_cast<Engine::RectTransform*>(panel->transform()), size, {0, 0});

    Engine::GameObject* title = Engine::GameObject::CreateUI("Title", panel->transform());
    // The title's size and offset are fixed and do not follow the panel's size.
    ConfigureText(title->AddComponent<Engine::Text>(), titleText, {380, 50}, {0, 50});
    return panel;
}

Engine::GameObject* DefaultPopupBuilder::CreatePopupPanel(const std::string& title,
                                                          Engine::GameObject*& panel)
{
    Engine::GameObject* root = CreateCanvas(title + "Popup");
    // CreateCanvas leaves the sorting order alone, so it is set here, on the canvas component that
    // CreateCanvas has just added.
    root->GetComponent<Engine::Canvas>()->sortingOrder = SortingOrder;
    // The panel is as large as the canvas's reference resolution, 800 by 600. It goes out through
    // the reference parameter as a parent for buttons, while the returned root is the object to
    // hand to CleanupPopup.
    panel = CreatePanel(root->transform(), {800, 600}, title);
    return root;
}

Engine::Button* DefaultPopupBuilder::CreateButton(Engine::GameObject* parent, const std::string& text,
                                                  Engine::Vector2 position)
{
    Engine::GameObject* object =
        Engine::GameObject::CreateUI(text + "Button", parent ? parent->transform() : nullptr);
    auto* button = object->AddComponent<Engine::Button>();
    auto* image = object->AddComponent<Engine::Image>();
    image->color = Engine::Color(0.5f, 0.5f, 0.5f, 1);
    ConfigureRectTransform(dynamic_cast<Engine::RectTransform*>(object->transform()), {150, 50}, position);

    Engine::GameObject* label = Engine::GameObject::CreateUI(text + "Text", object->transform());
    // The label has the button's own size and sits at its centre, so the text is centred on the
    // button.
    ConfigureText(label->AddComponent<Engine::Text>(), text, {150, 50}, {0, 0});
    return button;
}

void DefaultPopupBuilder::CleanupPopup(Engine::GameObject* popup, const std::vector<Engine::Button*>& buttons)
{
    // Listeners go before the popup is destroyed, so a click can no longer reach their callbacks.
    // The pointers are tested only for null, so the buttons must still exist at this call.
    for (auto* button : buttons)
    {
        if (button != nullptr)
        {
            button->onClick.RemoveAllListeners();
        }
    }
    if (popup != nullptr)
    {
        Engine::Destroy(popup);
    }
}

}  // namespace ZORVPlatform::Utils
