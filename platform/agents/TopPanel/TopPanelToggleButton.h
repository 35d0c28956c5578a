#pragma once
// The base of the bar's toggles and its design-system variant. These stand in for the shared
// screens' toggle components until those land: a state, the user's switch raising `OnToggle`, and
// `SetState(state, notify)`.

#include <memory>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"

namespace ZORVPlatform::Agents::TopPanel
{

class TopPanelToggleButton : public Engine::Component, public Engine::IPointerClickHandler
{
public:
    std::string GetTypeName() const override { return "TopPanelToggleButton"; }
    bool State() const { return _state; }
    /// Shows `state`; raises `OnToggle` only with `notify`.
    virtual void SetState(bool state, bool notify);
    /// A tap switches the state and tells the listeners.
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    Engine::Event<bool> OnToggle;

protected:
    virtual void ShowState() {}
    bool _state = false;
};

/// A toggle on a design-system button face that shows its on or off sprite.
class TopPanelMosskitToggleButton : public TopPanelToggleButton
{
public:
    std::string GetTypeName() const override { return "TopPanelMosskitToggleButton"; }
    Engine::Image* icon = nullptr;
    std::shared_ptr<Engine::Sprite> onSprite;
    std::shared_ptr<Engine::Sprite> offSprite;

protected:
    void ShowState() override;
    void OnCloned(const Engine::CloneMap& map) override;
};

}  // namespace ZORVPlatform::Agents::TopPanel
