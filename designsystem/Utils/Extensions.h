#pragma once
// Small helpers the design system's drawing components and controls share: components made on
// demand, named children found or made, insets of a rectangle, the bounds of a rotated sprite and
// a colour's brightness.

#include <string>

#include "engine/math/Vector2.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Mosskit::Utils
{

struct ComponentExtensions
{
    /// The object's component of type T; a new T added to the object when it has none.
    template <class T>
    static T* GetOrCreateComponent(Engine::GameObject& gameObject)
    {
        if (T* existing = gameObject.GetComponent<T>())
            return existing;
        return gameObject.AddComponent<T>();
    }
};

struct RectTransformExtensions
{
    /// The direct child named `name`; else a new UI object of that name, not yet under `parent`
    /// (the caller parents it). Grandchildren of that name are not looked at.
    static Engine::GameObject* SearchOrCreateScenode(const Engine::RectTransform& parent, const std::string& name);
    /// Places the rectangle the given distances inside its anchors: lower-left offset
    /// (left, bottom), upper-right offset (−right, −top).
    static void SetRectTransformTopRightLeftBottom(Engine::RectTransform& rect, float top, float right, float left,
                                                   float bottom);
};

struct SpriteExtensions
{
    /// Width and height of the axis-aligned box around the sprite's pixel rectangle turned by
    /// `angleDegrees` about its centre.
    static Engine::Vector2 GetRotatedSpriteSize(const Engine::Sprite& sprite, float angleDegrees);
    /// The same for a width and height.
    static Engine::Vector2 GetRotatedSize(float width, float height, float angleDegrees);
};

namespace ColorExtensions
{
/// Red, green and blue times `factor`, each clamped to 0..1; alpha unchanged.
Engine::Color AdjustBrightness(const Engine::Color& color, float factor);
}  // namespace ColorExtensions

}  // namespace Mosskit::Utils
