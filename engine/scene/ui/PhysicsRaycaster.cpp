#include "engine/scene/ui/PhysicsRaycaster.h"

#include "engine/scene/Colliders.h"
#include "engine/scene/GameObject.h"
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
    const Ray ray = camera->ScreenPointToRay(Vector3{eventData.position.x, eventData.position.y, 0.0f});
    const int mask = eventMask & static_cast<int>(camera->cullingMask);
    for (const RaycastHit& hit : Physics::RaycastAll(ray, std::numeric_limits<float>::infinity(), mask))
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
