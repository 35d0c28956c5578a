#pragma once

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Selectable.h"

namespace ZORVPlatform::Utils
{

/// A plain popup made of engine UI objects in code, for moments without any popup manager: an
/// overlay canvas "<title>Popup" (sorting order 3000) with a dimmed "Panel" and its "Title".
class DefaultPopupBuilder
{
public:
    static constexpr int SortingOrder = 3000;

    /// Builds the canvas, panel and title; returns the canvas's root object.
    static Engine::GameObject* CreatePopupPanel(const std::string& title, Engine::GameObject*& panel);
    static Engine::GameObject* CreateCanvas(const std::string& name);
    static Engine::GameObject* CreatePanel(Engine::Transform* parent, Engine::Vector2 size,
                                           const std::string& titleText);
    /// A button "<text>Button" with its label "<text>Text"; the caller adds the click listener.
    static Engine::Button* CreateButton(Engine::GameObject* parent, const std::string& text,
                                        Engine::Vector2 position);
    static void ConfigureRectTransform(Engine::RectTransform* rectangle, Engine::Vector2 size,
                                       Engine::Vector2 position);
    static void ConfigureText(Engine::Text* text, const std::string& value, Engine::Vector2 size,
                              Engine::Vector2 position);
    /// Removes every click listener of the buttons, then destroys the popup with its children.
    static void CleanupPopup(Engine::GameObject* popup, const std::vector<Engine::Button*>& buttons);
};

}  // namespace ZORVPlatform::Utils
