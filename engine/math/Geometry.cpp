/*
 * Implements boxes held as center and half size, rectangles held as a corner and a size that may
 * be negative, and planes held as a normal and a distance, with points p on the plane satisfying
 * Dot(normal, p) + distance = 0. Box edges count as inside, while a rectangle leaves out its upper
 * edges. For culling, CalculateFrustumPlanes turns a projection matrix into six planes facing
 * inward, and TestPlanesAABB tests a box against them.
 */
#include "engine/math/Geometry.h"

#include <cstdio>

namespace Engine
{

// ---- Bounds -------------------------------------------------------------------------------------

void Bounds::SetMinMax(Vector3 min, Vector3 max)
{
    // Half the size first, since center is measured from min with it: 2 to 6 gives extents 2 and
    // center 4.
    extents = (max - min) * 0.5f;
    center = min + extents;
}

// Both old corners are read as arguments before SetMinMax overwrites the fields they derive from.
void Bounds::Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other)
{
    // Two opposite corners are enough, because both boxes are aligned to the axes.
    Encapsulate(other.center - other.extents);
    Encapsulate(other.center + other.extents);
}

void Bounds::Expand(float amount)
{
    // amount is added to the full size, so half of it goes to each side: 2 moves every face out by
    // 1.
    amount *= 0.5f;
    extents += Vector3(amount, amount, amount);
}

void Bounds::Expand(Vector3 amount) { extents += amount * 0.5f; }

bool Bounds::Contains(Vector3 point) const
{
    const Vector3 lo = min();
    const Vector3 hi = max();
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
           point.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const
{
    const Vector3 a0 = min(), a1 = max(), b0 = other.min(), b1 = other.max();
    // Boxes that merely touch count as intersecting.
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Vector3 Bounds::ClosestPoint(Vector3 point) const
{
    const Vector3 lo = min();
    const Vector3 hi = max();
    return {Mathf::Clamp(point.x, lo.x, hi.x), Mathf::Clamp(point.y, lo.y, hi.y), Mathf::Clamp(point.z, lo.z, hi.z)};
}

// Zero for a point inside, which ClosestPoint returns unchanged.
float Bounds::SqrDistance(Vector3 point) const { return (ClosestPoint(point) - point).sqrMagnitude(); }

std::array<Vector3, 8> Bounds::GetCorners() const
{
    const Vector3 lo = min();
    const Vector3 hi = max();
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the upper side for x, y and z: i = 5 gives (hi.x, lo.y, hi.z).
        corners[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    }
    return corners;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const
{
    Bounds result;
    result.center = m.MultiplyPoint3x4(center);
    // The absolute values give the farthest reach along each axis, whatever the signs of the
    // rotation. A quarter turn about z makes extents (1, 2, 3) into (2, 1, 3). At other angles the
    // new box is larger than the turned one, so repeated transforms make it grow.
    result.extents = {std::fabs(m.m00) * extents.x + std::fabs(m.m01) * extents.y + std::fabs(m.m02) * extents.z,
                      std::fabs(m.m10) * extents.x + std::fabs(m.m11) * extents.y + std::fabs(m.m12) * extents.z,
                      std::fabs(m.m20) * extents.x + std::fabs(m.m21) * extents.y + std::fabs(m.m22) * extents.z};
    return result;
}

std::string Bounds::ToString() const
{
    return "Center: " + center.ToString() + ", Extents: " + extents.ToString();
}

// ---- Rect ---------------------------------------------------------------------------------------

void Rect::SetXMin(float value)
{
    // Read before x changes, because the right edge derives from x and must stay put: x 1, width 4
    // and a new minimum of 3 leave width 2.
    const float oldMax = xMax();
    x = value;
    width = oldMax - x;
}

void Rect::SetYMin(float value)
{
    const float oldMax = yMax();
    y = value;
    height = oldMax - y;
}

bool Rect::Contains(Vector2 point) const
{
    // Leaving out the upper edges assigns a point on the border of two adjoining rectangles to one
    // of them only.
    return point.x >= xMin() && point.x < xMax() && point.y >= yMin() && point.y < yMax();
}

namespace
{

// Works on a copy and moves the corner so that the area stays the same: x 5 with width -3 becomes
// x 2 with width 3.
Rect OrderedRect(Rect r)
{
    if (r.width < 0.0f)
    {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

}  // namespace

bool Rect::Contains(Vector2 point, bool allowInverse) const
{
    return allowInverse ? OrderedRect(*this).Contains(point) : Contains(point);
}

bool Rect::Overlaps(const Rect& other) const
{
    // Strict comparisons, so rectangles that only share an edge do not overlap.
    return other.xMax() > xMin() && other.xMin() < xMax() && other.yMax() > yMin() && other.yMin() < yMax();
}

bool Rect::Overlaps(const Rect& other, bool allowInverse) const
{
    if (!allowInverse)
    {
        return Overlaps(other);
    }
    return OrderedRect(*this).Overlaps(OrderedRect(other));
}

Vector2 Rect::NormalizedToPoint(Vector2 normalized) const
{
    return {Mathf::Lerp(x, xMax(), normalized.x), Mathf::Lerp(y, yMax(), normalized.y)};
}

Vector2 Rect::PointToNormalized(Vector2 point) const
{
    return {Mathf::InverseLerp(x, xMax(), point.x), Mathf::InverseLerp(y, yMax(), point.y)};
}

std::string Rect::ToString() const
{
    // Room for four values of 39 digits before the point (the float range) with their labels.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", x, y, width, height);
    return buffer;
}

// ---- Plane --------------------------------------------------------------------------------------

Plane::Plane(Vector3 inNormal, Vector3 point) : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, point))
{
}

// d must belong to the unit normal, as it is not rescaled: (0, 2, 0) with 4 becomes the plane y =
// -4.
Plane::Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}

// The order of the points decides the facing: swapping b and c turns the normal round. distance
// reads the finished normal, so normal has to be declared first in the class.
Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
    : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a))
{
}

void Plane::Flip()
{
    normal = -normal;
    distance = -distance;
}

bool Plane::SameSide(Vector3 a, Vector3 b) const
{
    const float da = GetDistanceToPoint(a);
    const float db = GetDistanceToPoint(b);
    // A point exactly on the plane counts with the negative side.
    return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

Vector3 Plane::ClosestPointOnPlane(Vector3 point) const { return point - normal * GetDistanceToPoint(point); }

bool Plane::Raycast(const Ray& ray, float& enter) const
{
    const float along = Vector3::Dot(ray.direction, normal);
    // Negated signed distance of the origin. From y = 5 straight down onto y = 0, toPlane is -5
    // and along is -1, so enter is 5.
    const float toPlane = -Vector3::Dot(ray.origin, normal) - distance;
    if (Mathf::Approximately(along, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = toPlane / along;
    // A plane behind the ray gives false but still leaves the negative value in enter; an origin
    // on the plane also gives false.
    return enter > 0.0f;
}

// ---- GeometryUtility ----------------------------------------------------------------------------

std::array<Plane, 6> GeometryUtility::CalculateFrustumPlanes(const Matrix4x4& m)
{
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is inside when -w <= x <= w, and likewise for y and z, so each sum or difference of
    // rows is positive inside. The order is left, right, bottom, top, near, far.
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::array<Plane, 6> planes;
    for (int i = 0; i < 6; ++i)
    {
        const Vector3 n{raw[i].x, raw[i].y, raw[i].z};
        const float length = n.magnitude();
        // Normal and w are divided by the same length, which the normalizing constructor would not
        // do for w. A zero normal is left undivided.
        planes[i] = length > 0.0f ? Plane::Raw(n / length, raw[i].w / length) : Plane::Raw(n, raw[i].w);
    }
    return planes;
}

bool GeometryUtility::TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds)
{
    for (const Plane& p : planes)
    {
        // Half the box's width as seen along the normal. At distance -3 with reach 2 the nearest
        // corner is still 1 outside, so the box is rejected. True is not proof of visibility: a
        // box near a frustum corner can pass every plane and still be outside.
        const float reach = std::fabs(p.normal.x) * bounds.extents.x + std::fabs(p.normal.y) * bounds.extents.y +
                            std::fabs(p.normal.z) * bounds.extents.z;
        if (p.GetDistanceToPoint(bounds.center) + reach < 0.0f)
        {
            return false;
        }
    }
    return true;
}

}  // namespace Engine
