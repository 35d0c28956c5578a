/*
 * Carries a screen point to a point on a rectangle's plane, then into the rectangle's own
 * coordinates, then to an inside-or-outside answer, each step built on the one before. A failed
 * step returns false up the chain and leaves the caller's output unwritten. The ray hook is the
 * only shared state and must be set before a call that passes a camera.
 */
#include "engine/scene/ui/RectTransformUtility.h"

#include <cmath>

namespace Engine
{

std::function<bool(const Object*, Vector2, Ray&)>& RectTransformUtility::screenPointToRay()
{
    // Built on the first call, so it can be set during static initialization in whatever order;
    // empty until then.
    static std::function<bool(const Object*, Vector2, Ray&)> hook;
    return hook;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Object* camera, Vector3& worldPoint)
{
    if (rect == nullptr)
    {
        return false;
    }
    Ray ray;
    ray.origin = Vector3(screenPoint.x, screenPoint.y, -1000.0f);
    ray.direction = Vector3::forward;
    if (camera != nullptr)
    {
        auto& hook = screenPointToRay();
        if (!hook || !hook(camera, screenPoint, ray))
        {
            return false;
        }
    }
    const Vector3 normal = rect->rotation() * Vector3::back;
    const Vector3 origin = rect->position();
    const float denominator = Vector3::Dot(ray.direction, normal);
    // The ray runs along the plane, as with a rectangle seen edge-on, and the division below would
    // blow up.
    if (std::fabs(denominator) < 1e-8f)
    {
        return false;
    }
    // With no camera and an unrotated rectangle at z 0: -1000 / -1 gives 1000, which ends on z 0.
    // A negative distance is accepted too.
    const float distance = Vector3::Dot(origin - ray.origin, normal) / denominator;
    const Vector3 point = ray.origin + ray.direction * distance;
    // A rectangle or ray with a part that is not a number meets no plane.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
    {
        return false;
    }
    worldPoint = point;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Object* camera, Vector2& localPoint)
{
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
    {
        return false;
    }
    // Scaled to nothing on the rectangle's own axes there is no inverse: every point of the
    // collapsed axis would come back as 0 and seem to lie on the pivot.
    const Vector3 scale = rect->lossyScale();
    if (scale.x == 0.0f || scale.y == 0.0f)
    {
        return false;
    }
    Vector3 local = rect->InverseTransformPoint(world);
    if (!std::isfinite(local.x) || !std::isfinite(local.y))
    {
        return false;
    }
    localPoint = Vector2(local.x, local.y);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Object* camera)
{
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local))
    {
        return false;
    }
    const Rect r = rect->rect();
    // Edges count as inside, so a point on a border shared by two rectangles is in both.
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace Engine
