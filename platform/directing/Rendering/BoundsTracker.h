#pragma once

// The bounds of a list of scene bricks: all of them, the visible ones, their centres, and the
// lowest visible vertex a ground plane stands on.

#include <vector>

#include "engine/math/Geometry.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Rendering
{

class BoundsTracker
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    /// The height of a ground plane when no brick qualifies.
    static constexpr float NoShadowPlaneHeight = 10000.0f;

    explicit BoundsTracker(std::vector<SceneBrick*> bricks);

    /// A copy of the bounds grown by `boundsOverExtent` in size on every axis.
    Engine::Bounds GetBounds(float boundsOverExtent, bool recalculate);
    /// The box around the visible bricks (each recomputed); a zero box when none is visible.
    Engine::Bounds ComputeVisibleBricksBounds() const;
    /// Centres weighted by volume; not a number without visible volume.
    Engine::Vector3 ComputeCenterOfMass() const;
    Engine::Vector3 ComputeAverageCenter() const;
    /// The lowest world y of the active meshes of the visible, non-flex bricks, or
    /// `NoShadowPlaneHeight`.
    float RefineShadowPlaneHeight() const;
    static Engine::Bounds GetExtendedBoundsWithPoint(Engine::Bounds box, Engine::Vector3 point, float boundsOverExtent);

private:
    void ProcessBounds();
    Engine::Bounds _bounds;
    std::vector<SceneBrick*> _allBricks;
};

}  // namespace ZORVPlatform::Rendering
