#include "engine/scene/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Transform.h"

namespace Engine
{

bool Physics::IntersectBox(const Ray& ray, const BoxCollider& box, RaycastHit& hit)
{
    const Transform* t = box.transform();
    const Matrix4x4 toLocal = t->worldToLocalMatrix();
    const Vector3 origin = toLocal.MultiplyPoint3x4(ray.origin);
    const Vector3 direction = toLocal.MultiplyVector(ray.direction);
    if (direction.sqrMagnitude() == 0.0f)
    {
        return false;  // a transform scaled to nothing has no inverse (it comes back all zero)
    }
    // A ray with a NaN or infinite part passes every slab test below (comparisons with NaN are
    // false) and would hit at a point of NaNs.
    if (!std::isfinite(origin.sqrMagnitude()) || !std::isfinite(direction.sqrMagnitude()))
    {
        return false;
    }
    const Vector3 half = box.size * 0.5f;
    const Vector3 lo = box.center - Vector3{std::abs(half.x), std::abs(half.y), std::abs(half.z)};
    const Vector3 hi = box.center + Vector3{std::abs(half.x), std::abs(half.y), std::abs(half.z)};
    float tMin = 0.0f;
    float tMax = std::numeric_limits<float>::infinity();
    int axisHit = -1;
    float sign = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // A centre or size that is not a number (a box measured from a mesh with a NaN vertex)
        // fails every slab test below as well, and would be hit by every ray at its origin.
        if (!(lo[axis] <= hi[axis]))
        {
            return false;
        }
        const float o = origin[axis];
        const float d = direction[axis];
        if (std::abs(d) < 1e-12f)
        {
            if (o < lo[axis] || o > hi[axis])
            {
                return false;
            }
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
        float s = -1.0f;
        if (t0 > t1)
        {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tMin)
        {
            tMin = t0;
            axisHit = axis;
            sign = s;
        }
        tMax = std::min(tMax, t1);
        if (tMin > tMax)
        {
            return false;
        }
    }
    Vector3 localPoint = origin + direction * tMin;
    hit.point = t->TransformPoint(localPoint);
    hit.distance = Vector3::Distance(ray.origin, hit.point);
    Vector3 localNormal;
    if (axisHit >= 0)
    {
        localNormal[axisHit] = sign;
    }
    else
    {
        localNormal = -direction;
    }
    hit.normal = t->localToWorldMatrix().MultiplyVector(localNormal).normalized();
    hit.collider = const_cast<BoxCollider*>(&box);
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask)
{
    std::vector<RaycastHit> hits;
    for (BoxCollider* box : GameObject::FindObjectsOfType<BoxCollider>())
    {
        // A layer number outside 0 to 31 reads modulo 32, as the renderer reads it (a plain shift
        // by it is undefined).
        if (!box->isActiveAndEnabled() ||
            (static_cast<uint32_t>(layerMask) & LayerMask::MaskOf(box->gameObject()->layer)) == 0)
        {
            continue;
        }
        RaycastHit hit;
        if (IntersectBox(ray, *box, hit) && hit.distance <= maxDistance)
        {
            hits.push_back(hit);
        }
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask)
{
    std::vector<RaycastHit> hits = RaycastAll(ray, maxDistance, layerMask);
    if (hits.empty())
    {
        return false;
    }
    hit = hits.front();
    return true;
}

}  // namespace Engine
