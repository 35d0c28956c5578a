#include "engine/scene/ui/RectTransformUtility.h"

#include <cmath>

namespace Engine
{

std::function<bool(const Object*, Vector2, Ray&)>& RectTransformUtility::screenPointToRay()
{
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
    if (std::fabs(denominator) < 1e-8f)
    {
        return false;
    }
    const float distance = Vector3::Dot(origin - ray.origin, normal) / denominator;
    worldPoint = ray.origin + ray.direction * distance;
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
    Vector3 local = rect->InverseTransformPoint(world);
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
    return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace Engine
