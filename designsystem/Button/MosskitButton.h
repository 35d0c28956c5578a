#pragma once
// The design system's abstract button: pointer handling gated by its canvas group and its enabled
// flag, the click event, and the press and release that a concrete button turns into a look.

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Button
{

class MosskitButton : public Engine::Component,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IPointerClickHandler,
                      public Engine::IPointerExitHandler
{
public:
    /// The icon image shows the sprite tinted with the colour's red, green and blue (its own alpha
    /// kept).
    virtual void SetIcon(std::shared_ptr<Engine::Sprite> sprite, const Engine::Color& color);
    /// Turns the icon to `angle` degrees about the screen axis (world rotation).
    virtual void SetIconOrientation(float angle);
    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    virtual void SetEnabled(bool enabled) { _enabled = enabled; }
    void OnPointerExit(Engine::PointerEventData& /*eventData*/) override {}

    Engine::Event<> OnClick;

protected:
    MosskitButton() = default;
    /// A copy has no click handlers and finds its canvas group and icon again.
    MosskitButton(const MosskitButton& other)
        : Component(other), IPointerDownHandler(other), IPointerUpHandler(other), IPointerClickHandler(other),
          IPointerExitHandler(other), _enabled(other._enabled)
    {
    }

    virtual void Pressed() = 0;
    virtual void Released() = 0;
    /// The canvas group lets pointers through (none counts as interactable).
    bool Interactable() const { return _canvasGroup == nullptr || _canvasGroup->interactable; }

    Engine::CanvasGroup* _canvasGroup = nullptr;
    Engine::Image* _iconImage = nullptr;
    bool _enabled = true;
};

}  // namespace Mosskit::Button
