#pragma once
// Raycasts the scene's box colliders through a camera for the event system: every collider under
// the pointer, nearest first, behind every canvas.

#include <limits>

#include "engine/scene/Physics.h"
#include "engine/scene/ui/EventSystem.h"

namespace Engine
{

class Camera;

class PhysicsRaycaster : public BaseRaycaster
{
public:
    std::string GetTypeName() const override { return "PhysicsRaycaster"; }
    int eventMask = Physics::DefaultRaycastLayers;
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    /// Below every canvas's raycaster.
    int sortOrderPriority() const override { return std::numeric_limits<int>::min(); }
    const Object* eventCamera() const override;
};

}  // namespace Engine
