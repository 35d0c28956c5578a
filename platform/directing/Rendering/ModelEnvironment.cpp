/*
 * Works out how a ground plane is tilted and how high it sits under a model, from the model's
 * rotation and the tracked brick bounds.
 */
#include "platform/directing/Rendering/ModelEnvironment.h"

#include "engine/math/Mathf.h"

namespace ZORVPlatform::Rendering
{

float ModelEnvironmentPlacement::GroundTilt(float a)
{
    // Angles wrap at 360, so nearness to zero is tested at both ends: 359.995 gives 0, while 30
    // gives -30.
    if (a <= AngleErrorMargin || a >= 360.0f - AngleErrorMargin || Engine::Mathf::Approximately(a, RightAngleDegrees) ||
        Engine::Mathf::Approximately(a, 3.0f * RightAngleDegrees))
        return 0.0f;
    return -a;
}

Engine::Quaternion ModelEnvironmentPlacement::GroundPlaneRotation(Engine::Quaternion modelRotation)
{
    const Engine::Vector3 euler = modelRotation.eulerAngles();
    return Engine::Quaternion::Euler(GroundTilt(euler.x), 0.0f, GroundTilt(euler.z));
}

float ModelEnvironmentPlacement::GroundPlaneHeight(BoundsTracker& tracker)
{
    const float height = tracker.RefineShadowPlaneHeight();
    if (height != BoundsTracker::NoShadowPlaneHeight)
        return height;
    return tracker.GetBounds(0.0f, false).min().y;
}

}  // namespace ZORVPlatform::Rendering
