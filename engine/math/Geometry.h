#pragma once

#include <array>
#include <string>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine
{

/// Axis-aligned box given by its centre and its half size.
struct Bounds
{
    Vector3 center;
    Vector3 extents;

    constexpr Bounds() = default;
    /// From the centre and the full size.
    Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    void SetSize(Vector3 size) { extents = size * 0.5f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMin(Vector3 value) { SetMinMax(value, max()); }
    void SetMax(Vector3 value) { SetMinMax(min(), value); }
    void SetMinMax(Vector3 min, Vector3 max);

    /// Grows the box to hold the point.
    void Encapsulate(Vector3 point);
    /// Grows the box to hold the other box.
    void Encapsulate(const Bounds& other);
    /// Grows the size by `amount` on every axis.
    void Expand(float amount);
    void Expand(Vector3 amount);
    /// Whether the point lies inside or on the box.
    bool Contains(Vector3 point) const;
    bool Intersects(const Bounds& other) const;
    Vector3 ClosestPoint(Vector3 point) const;
    float SqrDistance(Vector3 point) const;
    /// The eight corners: index bit 0 picks max x, bit 1 max y, bit 2 max z.
    std::array<Vector3, 8> GetCorners() const;
    /// The box that holds this one after the affine transform `m`.
    Bounds Transformed(const Matrix4x4& m) const;

    std::string ToString() const;

    friend bool operator==(const Bounds& a, const Bounds& b)
    {
        return a.center == b.center && a.extents == b.extents;
    }
    friend bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }
};

/// Two-dimensional rectangle from (x, y) with width and height (which may be negative).
struct Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_) : x(x_), y(y_), width(width_), height(height_)
    {
    }
    constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
    {
        return {xmin, ymin, xmax - xmin, ymax - ymin};
    }

    static const Rect zero;

    Vector2 position() const { return {x, y}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
    // The edges as given: xMin is x and xMax is x + width, so for a negative width xMin > xMax
    // (and such a rectangle contains and overlaps nothing unless inverse rectangles are allowed).
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {xMin(), yMin()}; }
    Vector2 max() const { return {xMax(), yMax()}; }
    void SetCenter(Vector2 c)
    {
        x = c.x - width / 2.0f;
        y = c.y - height / 2.0f;
    }
    /// Moves the left edge, keeping the right edge.
    void SetXMin(float value);
    void SetXMax(float value) { width = value - x; }
    /// Moves the bottom edge, keeping the top edge.
    void SetYMin(float value);
    void SetYMax(float value) { height = value - y; }

    /// Whether the point lies inside: min edges included, max edges excluded.
    bool Contains(Vector2 point) const;
    /// As `Contains`, with negative widths and heights first turned positive when allowed.
    bool Contains(Vector2 point, bool allowInverse) const;
    /// Whether the two rectangles share an area (edges that only touch do not count).
    bool Overlaps(const Rect& other) const;
    /// As `Overlaps`, with negative widths and heights first turned positive when allowed.
    bool Overlaps(const Rect& other, bool allowInverse) const;
    /// The point of the rectangle at the normalised coordinates (0..1 each).
    Vector2 NormalizedToPoint(Vector2 normalized) const;
    Vector2 PointToNormalized(Vector2 point) const;

    std::string ToString() const;

    friend constexpr bool operator==(const Rect& a, const Rect& b) = default;
};

inline const Rect Rect::zero{0.0f, 0.0f, 0.0f, 0.0f};

/// A half-line from `origin` along a unit `direction`.
struct Ray
{
    Vector3 origin;
    Vector3 direction{0.0f, 0.0f, 1.0f};

    Ray() = default;
    /// The direction is normalised.
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// The plane of the points p with Dot(normal, p) + distance = 0.
struct Plane
{
    Vector3 normal;
    float distance = 0.0f;

    Plane() = default;
    /// Through `point`; the normal is normalised.
    Plane(Vector3 inNormal, Vector3 point);
    /// With the normal normalised and the given distance.
    Plane(Vector3 inNormal, float d);
    /// Through three points, with the normal along Cross(b - a, c - a).
    Plane(Vector3 a, Vector3 b, Vector3 c);

    Plane flipped() const { return Raw(-normal, -distance); }
    void Flip();
    /// Signed distance: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(normal, point) + distance; }
    bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
    bool SameSide(Vector3 a, Vector3 b) const;
    Vector3 ClosestPointOnPlane(Vector3 point) const;
    /// Distance along the ray to the plane in `enter`; false when the ray is parallel (enter 0) or
    /// the plane is behind it (enter negative).
    bool Raycast(const Ray& ray, float& enter) const;

    /// A plane with the normal and distance taken as they are (no normalisation).
    static Plane Raw(Vector3 normal, float distance)
    {
        Plane p;
        p.normal = normal;
        p.distance = distance;
        return p;
    }
};

struct GeometryUtility
{
    /// The six planes of the frustum of a world-to-clip matrix (projection * view), normals facing
    /// inwards, in the order left, right, bottom, top, near, far.
    static std::array<Plane, 6> CalculateFrustumPlanes(const Matrix4x4& worldToProjection);
    /// Whether the box lies at least partly inside all planes.
    static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);
};

}  // namespace Engine
