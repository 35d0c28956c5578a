/*
 * Down, up and click each test the enabled flag and the canvas group afresh, so Released is not
 * called for a press whose button was disabled before the pointer came up.
 */
#include "designsystem/Button/MosskitButton.h"

#include "engine/math/Quaternion.h"

namespace Mosskit::Button
{

void MosskitButton::SetIcon(std::shared_ptr<Engine::Sprite> sprite, const Engine::Color& color)
{
    // Without an icon image the sprite and colour are dropped, not kept for later.
    if (_iconImage == nullptr)
        return;
    _iconImage->sprite = std::move(sprite);
    _iconImage->color = {color.r, color.g, color.b, _iconImage->color.a};
}

void MosskitButton::SetIconOrientation(float angle)
{
    if (_iconImage != nullptr)
        _iconImage->transform()->SetRotation(Engine::Quaternion::Euler({0.0f, 0.0f, angle}));
}

void MosskitButton::OnPointerDown(Engine::PointerEventData& /*eventData*/)
{
    if (_enabled && Interactable())
        Pressed();
}

void MosskitButton::OnPointerUp(Engine::PointerEventData& /*eventData*/)
{
    if (_enabled && Interactable())
        Released();
}

void MosskitButton::OnPointerClick(Engine::PointerEventData& /*eventData*/)
{
    if (_enabled && Interactable())
        OnClick.Invoke();
}

}  // namespace Mosskit::Button
