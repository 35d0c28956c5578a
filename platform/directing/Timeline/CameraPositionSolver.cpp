#include "platform/directing/Timeline/CameraPositionSolver.h"

#include <algorithm>
#include <cmath>

#include "instructions/Model/Model.h"
#include "platform/directing/Timeline/StepPadding.h"

namespace ZORVPlatform::Directing::Timeline
{

namespace
{
constexpr float kParallel = 1e-6f;

// One axis of the solve: `low` and `high` are the paddings at its two ends, `half` half the
// viewport along it, `px` the far corner's coordinate on it. Gives (depth, centre).
Engine::Vector2 SolveAxis(float f, float half, float low, float high, float pz, float px)
{
    const Engine::Vector2 dLow{f, low - half};
    const Engine::Vector2 dHigh{f, half - high};
    return px > 0.0f ? CameraPositionSolver::Solve2D(dLow, dHigh, pz, px)
                     : CameraPositionSolver::Solve2D(dHigh, dLow, pz, px);
}

// Moves the centre c so that both margins of the axis are equal at depth z (the axis alone would
// allow a nearer camera at zAxis > z), and takes the axis to that depth. Where the shift cannot be
// computed (a viewport of no height has no focal length) the centre stays, but the axis still
// stands at z: the camera keeps its minimum distance and a fixed depth.
void BalanceAxis(float& c, float& zAxis, float z, float f, float half, float low, float high, float pz, float px)
{
    if (!(zAxis > z))
        return;
    zAxis = z;
    const float dz = pz - z;
    const float denominator = f * (dz - z);
    if (z == 0.0f || dz == 0.0f || std::fabs(denominator) < kParallel)
        return;
    float s = 0.0f;
    float t = 0.0f;
    if (px > 0.0f)
    {
        s = -((half - low) + f * c / z);
        t = (half - high) + f * (c - px) / dz;
    }
    else
    {
        s = (half - high) - f * c / z;
        t = -((half - low) - f * (c - px) / dz);
    }
    c += dz * z * (s + t) / denominator;
}
}  // namespace

float CameraPositionSolver::GetFoV(float horizontalFieldOfView, float viewportAspectRatio, bool hasPreferredFitting)
{
    // A field of view that no camera can have (a model camera without one, or one of 180 degrees or
    // more, or no camera at all) would give a camera of no field of view, through which nothing
    // shows: such a view is seen through the standard camera's field of view.
    if (!(horizontalFieldOfView > 0.0f) || !(horizontalFieldOfView < 180.0f))
        horizontalFieldOfView = VEXO::QUIBLib::CameraInfo::StandardHorizontalFieldOfView;
    float aspect = viewportAspectRatio;
    if (!hasPreferredFitting)
        aspect = aspect < 1.5f ? aspect - 0.01f : 1.5f;
    return VEXO::QUIBLib::CameraInfo::GetVerticalFieldOfView(horizontalFieldOfView, aspect);
}

Engine::Vector2 CameraPositionSolver::Solve2D(Engine::Vector2 d, Engine::Vector2 e, float px, float py)
{
    const float denominator = d.x * e.y - d.y * e.x;
    if (std::fabs(denominator) < kParallel)
        return {0.0f, 0.0f};
    const float t = (e.y * px - e.x * py) / denominator;
    return {t * d.x, t * d.y};
}

Engine::Vector3 CameraPositionSolver::ComputeCameraPosition(Engine::Vector3 p, float verticalFov, const Padding& padding,
                                                            float minZ, std::optional<float> fixedZ, float& referenceZ,
                                                            float viewportWidth, float viewportHeight)
{
    const Padding pad = StepPadding::ClampToViewport(padding, viewportWidth, viewportHeight);
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    const float tanHalf = std::tan(verticalFov * kDegToRad * 0.5f);
    const float f = tanHalf > 0.0f ? viewportHeight / (2.0f * tanHalf) : viewportHeight;
    const float hh = std::trunc(viewportHeight / 2.0f);
    const float hw = std::trunc(viewportWidth / 2.0f);

    const Engine::Vector2 vertical = SolveAxis(f, hh, pad.Bottom, pad.Top, p.z, p.y);
    const Engine::Vector2 horizontal = SolveAxis(f, hw, pad.Left, pad.Right, p.z, p.x);
    float zY = vertical.x;
    float cy = vertical.y;
    float zX = horizontal.x;
    float cx = horizontal.y;

    float z = std::min({zX, zY, std::min(p.z, 0.0f) - minZ});
    if (fixedZ)
        z = *fixedZ;
    BalanceAxis(cx, zX, z, f, hw, pad.Left, pad.Right, p.z, p.x);
    BalanceAxis(cy, zY, z, f, hh, pad.Bottom, pad.Top, p.z, p.y);
    referenceZ = z;
    return {cx, cy, std::min(zX, zY)};
}

float CameraPositionSolver::StepBackToShowAll(const std::vector<Engine::Vector3>& points, float verticalFov,
                                              float viewportWidth, float viewportHeight)
{
    constexpr float kDegToRad = 3.14159265358979f / 180.0f;
    // Points less than half a pixel past an edge count as on screen: a diagonal end the solve put
    // on the edge stays where it is.
    constexpr float kTolerance = 0.5f;
    const float tanHalf = std::tan(verticalFov * kDegToRad * 0.5f);
    if (!(tanHalf > 0.0f) || !(viewportWidth > 0.0f) || !(viewportHeight > 0.0f))
        return 0.0f;
    const float f = viewportHeight / (2.0f * tanHalf);
    const float hw = viewportWidth / 2.0f;
    const float hh = viewportHeight / 2.0f;
    bool outside = false;
    float back = 0.0f;
    for (const Engine::Vector3& q : points)
    {
        const float x = f * std::fabs(q.x);
        const float y = f * std::fabs(q.y);
        // The depth from which the point lies on the screen's edge (the binding one of the two).
        const float onEdge = std::max(x / hw, y / hh);
        back = std::max(back, onEdge - q.z);
        if (!(q.z > 0.0f) || x > (hw + kTolerance) * q.z || y > (hh + kTolerance) * q.z)
            outside = true;
    }
    return outside && std::isfinite(back) ? back : 0.0f;
}

}  // namespace ZORVPlatform::Directing::Timeline
