#pragma once

// Zoom-to-fit of a camera onto world bounds, for snapshots and the render command.

#include "engine/math/Geometry.h"

namespace Engine
{
class Camera;
}

namespace VEXO::ModelSDK
{

struct CameraFit
{
    /// Keeps the camera's direction and moves it back along its forward axis until the bounds'
    /// bounding sphere, grown by `paddingRatio`, fills the narrower field of view (orthographic:
    /// sets the size instead). Clip planes follow the distance.
    static void ZoomFit(Engine::Camera& camera, const Engine::Bounds& bounds, float paddingRatio);
};

}  // namespace VEXO::ModelSDK
