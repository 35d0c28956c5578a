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
    for (const Engine::Vector3& corner : GeometryUtils::GetBoundsCorners(bounds))
    {
        const Engine::Vector3 screen = camera.WorldToScreenPoint(corner);
        const float x = screen.x / static_cast<float>(camera.pixelWidth);
        const float y = screen.y / static_cast<float>(camera.pixelHeight);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return Engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace VEXO::ModelSDK
