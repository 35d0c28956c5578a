/*
 * Implements the shared helpers for named children, rectangle insets, rotated bounds and
 * brightness; they keep no state between calls.
 */
#include "designsystem/Utils/Extensions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace Mosskit::Utils
{

Engine::GameObject* RectTransformExtensions::SearchOrCreateScenode(const Engine::RectTransform& parent,
                                                                   const std::string& name)
{
    const Engine::GameObject* owner = parent.gameObject();
    for (int i = 0; i < owner->childCount(); ++i)
    {
        Engine::GameObject* child = owner->GetChild(i);
        // With several children of the same name, the first in child order wins.
        if (child->name == name)
            return child;
    }
    // Callers can tell a new object from a found one by its parent, as ProgressBar does for its
    // knob.
    return Engine::GameObject::CreateUI(name);
}

void RectTransformExtensions::SetRectTransformTopRightLeftBottom(Engine::RectTransform& rect, float top, float right,
                                                                 float left, float bottom)
{
    rect.SetOffsetMin({left, bottom});
    // The upper-right offset points outward, so insets from the top and right are negated: a right
    // inset of 4 gives x = -4.
    rect.SetOffsetMax({-right, -top});
}

// Turns the four corners about the centre and measures their extent. A 100 by 50 rectangle gives
// about 50 by 100 at 90 degrees and about 106 by 106 at 45. The sign of the angle does not change
// the size.
Engine::Vector2 SpriteExtensions::GetRotatedSize(float width, float height, float angleDegrees)
{
    const double a = static_cast<double>(angleDegrees) * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    const std::array<std::array<double, 2>, 4> corners{{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}};
    // Starting from the infinities lets the first corner set all four bounds.
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const auto& [x, y] : corners)
    {
        const double rx = x * c - y * s;
        const double ry = x * s + y * c;
        minX = std::min(minX, rx);
        maxX = std::max(maxX, rx);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    }
    return {static_cast<float>(maxX - minX), static_cast<float>(maxY - minY)};
}

Engine::Vector2 SpriteExtensions::GetRotatedSpriteSize(const Engine::Sprite& sprite, float angleDegrees)
{
    const Engine::Rect r = sprite.rect();
    return GetRotatedSize(r.width, r.height, angleDegrees);
}

namespace ColorExtensions
{
Engine::Color AdjustBrightness(const Engine::Color& color, float factor)
{
    // The clamp caps bright channels separately, so a large factor can shift the hue: 0.8 and 0.4
    // times 2 become 1.0 and 0.8.
    auto channel = [factor](float v) { return std::clamp(v * factor, 0.0f, 1.0f); };
    return {channel(color.r), channel(color.g), channel(color.b), color.a};
}
}  // namespace ColorExtensions

}  // namespace Mosskit::Utils
