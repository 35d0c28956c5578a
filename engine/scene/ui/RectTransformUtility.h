#pragma once

#include <functional>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Object.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{

/// Screen points and UI rectangles. Without a camera (overlay canvases) a screen point is a world
/// point on the canvas plane; with one, the renderer's camera code supplies the ray through the
/// point (`screenPointToRay`), which is met with the rectangle's plane.
struct RectTransformUtility
{
    /// Set by the camera code: the world ray of `camera` through `screenPoint`; false when none.
    static std::function<bool(const Object* camera, Vector2 screenPoint, Ray& ray)>& screenPointToRay();

    static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Object* camera, Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Object* camera, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                             const Object* camera = nullptr);
};

}  // namespace Engine
