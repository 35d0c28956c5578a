#include "modelsdk/Bundles/CameraTricks.h"

#include <algorithm>
#include <limits>

namespace VEXO::ModelSDK
{

Engine::Rect CameraTricks::BoundsToViewPortBounds(const Engine::Bounds& bounds, const CameraView& camera)
{
    float minX = std::numeric_limits<float>::infinity();
    float minY = std::numeric_limits<float>::infinity();
    float maxX = -std::numeric_limits<float>::infinity();
    float maxY = -std::numeric_limits<float>::infinity();
    // Viewport coordinates come from the projection alone: going through pixels would divide by
    // zero for a camera whose target has no pixels yet.
    const Engine::Matrix4x4 worldToProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
    for (const Engine::Vector3& corner : GeometryUtils::GetBoundsCorners(bounds))
    {
        const Engine::Vector3 ndc = worldToProjection.MultiplyPoint(corner);
        const float x = (ndc.x + 1.0f) * 0.5f;
        const float y = (ndc.y + 1.0f) * 0.5f;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return Engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace VEXO::ModelSDK
