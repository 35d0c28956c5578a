/*
 * Places a camera so that a sphere around the bounds fits the view, reading its projection mode,
 * aspect and field of view, which therefore have to be set beforehand.
 */
#include "modelsdk/Rendering/Pipeline/CameraFit.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"

namespace VEXO::ModelSDK
{

void CameraFit::ZoomFit(Engine::Camera& camera, const Engine::Bounds& bounds, float paddingRatio)
{
    Engine::Transform* transform = camera.transform();
    const float radius = std::max(bounds.extents.magnitude(), 1e-4f) * (1.0f + std::max(paddingRatio, 0.0f));
    const float aspect = std::max(camera.aspect(), 1e-4f);
    if (camera.orthographic)
    {
        // The size is half the view's height: at aspect 0.5 and radius 2 it becomes 4, and the
        // half width 4 * 0.5 is again 2.
        camera.orthographicSize = aspect >= 1.0f ? radius : radius / aspect;
        transform->SetPosition(bounds.center - transform->forward() * (radius * 4.0f));
    }
    else
    {
        const float halfVertical = camera.fieldOfView * 0.5f * 0.017453292f;
        const float halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
        const float half = std::min(halfVertical, halfHorizontal);
        // The sine makes the view's edge touch the sphere: a half angle of 30 degrees and radius 1
        // give distance 2, near 0.5 and far 4.
        const float distance = radius / std::sin(std::max(half, 1e-3f));
        transform->SetPosition(bounds.center - transform->forward() * distance);
        camera.nearClipPlane = std::max(0.01f, (distance - radius) * 0.5f);
        camera.farClipPlane = distance + radius * 2.0f;
        return;
    }
    camera.nearClipPlane = std::max(0.01f, radius);
    camera.farClipPlane = radius * 8.0f;
}

}  // namespace VEXO::ModelSDK
