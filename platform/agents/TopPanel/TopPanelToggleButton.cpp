/*
 * Keeps a toggle's on/off state: a change is stored, shown through the virtual ShowState and then,
 * if asked, announced on OnToggle. A click takes the same path with the state inverted.
 */
#include "platform/agents/TopPanel/TopPanelToggleButton.h"

namespace ZORVPlatform::Agents::TopPanel
{

void TopPanelToggleButton::SetState(bool state, bool notify)
{
    _state = state;
    // Drawn before the listeners run, so a handler already finds the new picture.
    ShowState();
    if (notify)
    {
        OnToggle.Invoke(state);
    }
}

void TopPanelToggleButton::OnPointerClick(Engine::PointerEventData& /*eventData*/)
{
    SetState(!_state, true);
}

void TopPanelMosskitToggleButton::ShowState()
{
    if (icon != nullptr)
    {
        icon->sprite = _state ? onSprite : offSprite;
    }
}

void TopPanelMosskitToggleButton::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(icon);
}

}  // namespace ZORVPlatform::Agents::TopPanel
