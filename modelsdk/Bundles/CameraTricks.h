#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Component.h"
#include "modelsdk/Bundles/GeometryUtils.h"

namespace VEXO::ModelSDK
{

/// Camera helpers. The camera is a `CameraView` (pose, lens and pixel size), as in the geometry
/// helpers.
class CameraTricks : public Engine::Component
{
public:
    /// The rectangle in viewport coordinates (0–1 across the camera's pixels) covering the eight
    /// projected corners of the box: x, y the smallest projected x, y; width, height the spread.
    /// Depth is ignored; a corner behind the camera counts as the projection places it.
    static Engine::Rect BoundsToViewPortBounds(const Engine::Bounds& bounds, const CameraView& camera);
};

}  // namespace VEXO::ModelSDK
