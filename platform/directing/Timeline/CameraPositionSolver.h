#pragma once

// The arithmetic of framing one box with a perspective step camera: the vertical field of view a
// view's camera gets for the viewport, the camera position from which the box's diagonal lies
// inside the padded part of the viewport, and how far the camera steps back from there so that
// the whole box is on screen.

#include "engine/scene/GameObject.h"

#include <optional>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"

namespace ZORVPlatform::Directing::Timeline
{

class CameraPositionSolver
{
public:
    // The vertical field of view for a horizontal one. Without preferred fittings the aspect is
    // read a little narrower (0.01 less below 1.5, else 1.5), as older content was authored. A
    // horizontal field of view outside (0, 180) degrees counts as the standard camera's.
    static float GetFoV(float horizontalFieldOfView, float viewportAspectRatio, bool hasPreferredFitting);

    // The point t·d on the line through the origin along d that lies on the line through p along
    // e; the origin for parallel lines.
    static Engine::Vector2 Solve2D(Engine::Vector2 d, Engine::Vector2 e, float px, float py);

    // The camera position in the local space of a camera standing at the box's near corner (x
    // right, y up, z forward; depths negative), for the far corner p. The padding (pixels) is
    // clamped so that at least a third of the viewport stays free on each axis. minZ keeps the
    // camera that far from the nearer corner along the view direction; a fixed depth replaces the
    // solved one, except where an axis needs to stand farther back.
    static Engine::Vector3 ComputeCameraPosition(Engine::Vector3 p, float verticalFov, const Padding& padding, float minZ,
                                                 std::optional<float> fixedZ, float& referenceZ, float viewportWidth,
                                                 float viewportHeight);

    // How far a perspective camera must step back along its view axis so that every one of
    // `points` (in its local space: x right, y up, z forward) is inside the viewport; 0 when
    // they all are already (to within half a pixel).
    static float StepBackToShowAll(const std::vector<Engine::Vector3>& points, float verticalFov,
                                   float viewportWidth, float viewportHeight);
};

}  // namespace ZORVPlatform::Directing::Timeline
