/*
 * Keeps a box as two given points plus five derived corners, so that it can be moved between
 * spaces and still be compared, widened or turned into a rotation. Both constructors derive the
 * corners, and the space changes then transform the points one by one without sorting them again.
 * Combine rebuilds the corners from min and max, which drops a rotation held in them.
 */
#include "platform/loading/DataModels/Timeline/Fitting.h"

#include <cmath>

#include "instructions/Queries/BrickQueries.h"

namespace ZORVPlatform::Directing::Timeline
{

using Engine::Vector3;

Vector3 Fitting::ToEngine(const VEXO::QUIBLib::Position3D& position)
{
    return VEXO::QUIBLib::QUIBExtensions::ToPluvoVector3(position.PluvoValue());
}

Fitting::Fitting(const VEXO::QUIBLib::Box& box) : min(ToEngine(box.Min)), max(ToEngine(box.Max))
{
    ComputeCorners();
}

Fitting::Fitting(Vector3 p1, Vector3 p2) : min(p1), max(p2)
{
    ComputeCorners();
}

void Fitting::ComputeCorners()
{
    const Vector3 lo = Vector3::Min(min, max);
    const Vector3 hi = Vector3::Max(min, max);
    corners = {lo, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, hi};
    size = hi - lo;
}

std::array<Vector3, 8> Fitting::BoxCorners() const
{
    // A fitting with too few corners is answered by a temporary one, whose constructor fills five,
    // so the call recurses just once.
    if (corners.size() < 4)
    {
        return Fitting(min, max).BoxCorners();
    }
    const Vector3 base = corners[0];
    const Vector3 ex = corners[1] - base, ey = corners[2] - base, ez = corners[3] - base;
    std::array<Vector3, 8> all;
    for (int k = 0; k < 8; ++k)
    {
        // Index 5 is 4 + 1 and gives base + ex + ez; index 0 is the base and 7 the opposite
        // corner.
        all[k] = base + ((k & 4) ? ex : Vector3::zero) + ((k & 2) ? ey : Vector3::zero) +
                 ((k & 1) ? ez : Vector3::zero);
    }
    return all;
}

void Fitting::WorldToLocal(const Engine::Transform& transform)
{
    min = transform.InverseTransformPoint(min);
    max = transform.InverseTransformPoint(max);
    for (Vector3& corner : corners)
    {
        corner = transform.InverseTransformPoint(corner);
    }
}

void Fitting::LocalToWorld(const Engine::Transform& transform)
{
    min = transform.TransformPoint(min);
    max = transform.TransformPoint(max);
    for (Vector3& corner : corners)
    {
        corner = transform.TransformPoint(corner);
    }
}

Engine::Quaternion Fitting::GetRotation() const
{
    if (corners.size() < 4)
    {
        return Engine::Quaternion::identity;
    }
    auto axis = [this](int index) {
        const Vector3 d = corners[static_cast<size_t>(index)] - corners[0];
        // An edge shorter than 1e-5 has no usable direction, so a flat box passes a zero axis for
        // it.
        return d.magnitude() < 1e-5f ? Vector3::zero : Vector3::Normalize(d);
    };
    return Engine::Quaternion::FromAxes(axis(1), axis(2), axis(3));
}

bool Fitting::TestThreshold(Vector3 p1, Vector3 p2, float threshold) const
{
    const float d = Vector3::Distance(min, max);
    const Vector3 mid = (p1 + p2) / 2.0f;
    if (d <= 0.0f)
    {
        return Vector3::Distance(p1, p2) == 0.0f && Vector3::Distance(mid, Center()) == 0.0f;
    }
    // Both tests are relative to this fitting's diagonal: with a diagonal of 10 and a threshold of
    // 0.1, the points may lie 9 to 11 apart and their midpoint up to 1 from the centre.
    if (std::abs(Vector3::Distance(p1, p2) - d) / d > threshold)
    {
        return false;
    }
    return Vector3::Distance(mid, Center()) / d <= threshold;
}

void Fitting::Combine(const VEXO::QUIBLib::Box& other)
{
    const Vector3 otherMin = ToEngine(other.Min);
    const Vector3 otherMax = ToEngine(other.Max);
    if (Vector3::Distance(otherMin, otherMax) > err)
    {
        if (IsValid())
        {
            // The corners are not sorted (a model box turned into engine coordinates has its
            // larger x in `min`): the box around both is taken from the sorted extents.
            const Vector3 lo = Vector3::Min(Vector3::Min(min, max), Vector3::Min(otherMin, otherMax));
            const Vector3 hi = Vector3::Max(Vector3::Max(min, max), Vector3::Max(otherMin, otherMax));
            min = lo;
            max = hi;
        }
        else
        {
            min = otherMin;
            max = otherMax;
        }
    }
    ComputeCorners();
}

}  // namespace ZORVPlatform::Directing::Timeline
