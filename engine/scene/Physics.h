#pragma once
// Ray queries against the scene's box colliders (there is no simulation): the nearest hit or every
// hit along a ray, within a distance and a layer mask.

#include <limits>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector3.h"

namespace Engine
{

class BoxCollider;
class Collider;

struct RaycastHit
{
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
};

class Physics
{
public:
    /// Every layer but "Ignore Raycast" (layer 2).
    static constexpr int DefaultRaycastLayers = ~(1 << 2);

    /// The nearest enabled, active box collider the ray enters (or starts inside) within
    /// `maxDistance`, on a layer of the mask; false when there is none.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = DefaultRaycastLayers);
    /// Every such hit, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = DefaultRaycastLayers);
    /// The distance along the ray to one box collider, or false when the ray misses it.
    static bool IntersectBox(const Ray& ray, const BoxCollider& box, RaycastHit& hit);
};

}  // namespace Engine
