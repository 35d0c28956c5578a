#pragma once

// The placement maths of a model environment: the ground plane's tilt against the model's own
// tilt, and its height under the model.

#include "engine/math/Quaternion.h"
#include "platform/directing/Rendering/BoundsTracker.h"

namespace ZORVPlatform::Rendering
{

class ModelEnvironmentPlacement
{
public:
    static constexpr float RightAngleDegrees = 90.0f;
    static constexpr float AngleErrorMargin = 0.01f;

    /// The plane's angle for one model angle in [0, 360): 0 for about 0, 90 or 270, else its negation.
    static float GroundTilt(float modelAngle);
    /// Euler(tilt of x, 0, tilt of z) of the model rotation.
    static Engine::Quaternion GroundPlaneRotation(Engine::Quaternion modelRotation);
    /// The lowest visible vertex; when no brick qualifies (all hidden or flex) the bottom of the
    /// tracked bounds, so the plane stays under the model rather than far above it.
    static float GroundPlaneHeight(BoundsTracker& tracker);
};

}  // namespace ZORVPlatform::Rendering
