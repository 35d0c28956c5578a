#include "engine/scene/ui/PhysicsRaycaster.h"

#include "engine/scene/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"

namespace Engine
{

const Object* PhysicsRaycaster::eventCamera() const
{
    return gameObject()->GetComponent<Camera>();
}

void PhysicsRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results)
{
    auto* camera = gameObject()->GetComponent<Camera>();
    if (camera == nullptr)
    {
        return;
    }
    // The camera draws only inside its part of the screen, and nothing past its far plane: a
    // point elsewhere, or a collider further away, is not seen through it.
    if (!camera->pixelRect().Contains(eventData.position))
    {
        return;
    }
    const Ray ray = camera->ScreenPointToRay(Vector3{eventData.position.x, eventData.position.y, 0.0f});
    // The ray starts on the near plane; along it the far plane lies further off the axis.
    const float alongAxis = Vector3::Dot(ray.direction, camera->transform()->forward());
    if (!(alongAxis > 0.0f))
    {
        return;
    }
    const float maxDistance = (camera->farClipPlane - camera->nearClipPlane) / alongAxis;
    const int mask = eventMask & static_cast<int>(camera->cullingMask);
    for (const RaycastHit& hit : Physics::RaycastAll(ray, maxDistance, mask))
    {
        RaycastResult r;
        r.gameObject = hit.collider->gameObject();
        r.module = this;
        r.distance = hit.distance;
        r.screenPosition = eventData.position;
        results.push_back(r);
    }
}

}  // namespace Engine
