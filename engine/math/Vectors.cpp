#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace Engine
{

namespace
{

constexpr float kNormalizeEpsilon = 1e-5f;
// Below this product of squared lengths an angle is taken as 0.
constexpr float kEpsilonNormalSqrt = 1e-15f;

// The length of components whose squares overflow a float (beyond about 1.8e19), worked out in
// double, where they still fit; infinite only when a component is infinite.
double LengthInDouble(std::initializer_list<float> components)
{
    double sum = 0.0;
    for (const float c : components)
    {
        sum += double(c) * c;
    }
    return std::sqrt(sum);
}

// The angle in degrees between two vectors whose squared lengths multiply past the float range,
// worked out in double, where they still fit.
float AngleInDouble(std::initializer_list<float> from, std::initializer_list<float> to)
{
    double dot = 0.0;
    for (auto a = from.begin(), b = to.begin(); a != from.end(); ++a, ++b)
    {
        dot += double(*a) * *b;
    }
    const double denominator = LengthInDouble(from) * LengthInDouble(to);
    if (!(denominator >= kEpsilonNormalSqrt))
    {
        return 0.0f;
    }
    return float(std::acos(std::clamp(dot / denominator, -1.0, 1.0)) * (180.0 / 3.14159265358979323846));
}

std::string Format(const char* format, double a, double b, double c = 0.0, double d = 0.0)
{
    // Room for four components of 39 digits before the point (the float range) with their marks.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

}  // namespace

// ---- Vector2 ------------------------------------------------------------------------------------

Vector2 Vector2::normalized() const
{
    const float mag = magnitude();
    if (std::isinf(mag))
    {
        if (const double length = LengthInDouble({x, y}); std::isfinite(length))
        {
            return {float(x / length), float(y / length)};
        }
    }
    return mag > kNormalizeEpsilon ? *this / mag : zero;
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta)
{
    const Vector2 delta = target - current;
    const float sqr = delta.sqrMagnitude();
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
    {
        return target;
    }
    // A squared distance that overflows still has its direction.
    return current + (std::isinf(sqr) ? delta.normalized() : delta / std::sqrt(sqr)) * maxDistanceDelta;
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength)
{
    const float sqr = v.sqrMagnitude();
    if (sqr > maxLength * maxLength)
    {
        return (std::isinf(sqr) ? v.normalized() : v / std::sqrt(sqr)) * maxLength;
    }
    return v;
}

float Vector2::Angle(Vector2 from, Vector2 to)
{
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (std::isinf(denominator))
    {
        return AngleInDouble({from.x, from.y}, {to.x, to.y});
    }
    if (denominator < kEpsilonNormalSqrt)
    {
        return 0.0f;
    }
    const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to)
{
    float cross = from.x * to.y - from.y * to.x;
    if (std::isnan(cross))
    {
        // Both products past the float range.
        cross = float(double(from.x) * to.y - double(from.y) * to.x);
    }
    return Angle(from, to) * Mathf::Sign(cross);
}

std::string Vector2::ToString() const { return Format("(%.2f, %.2f)", x, y); }

// ---- Vector3 ------------------------------------------------------------------------------------

Vector3 Vector3::Normalize(Vector3 v)
{
    const float mag = v.magnitude();
    // A huge vector still has a direction: its squares overflow, not its length.
    if (std::isinf(mag))
    {
        if (const double length = LengthInDouble({v.x, v.y, v.z}); std::isfinite(length))
        {
            return {float(v.x / length), float(v.y / length), float(v.z / length)};
        }
    }
    return mag > kNormalizeEpsilon ? v / mag : zero;
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::SlerpUnclamped(Vector3 a, Vector3 b, float t)
{
    // Lengths whose squares pass the float range are taken in double.
    const float magnitudeA = a.magnitude();
    const float magnitudeB = b.magnitude();
    const double lenA = std::isinf(magnitudeA) ? LengthInDouble({a.x, a.y, a.z}) : magnitudeA;
    const double lenB = std::isinf(magnitudeB) ? LengthInDouble({b.x, b.y, b.z}) : magnitudeB;
    if (lenA < 1e-6 || lenB < 1e-6)
    {
        return LerpUnclamped(a, b, t);
    }
    const double ax = a.x / lenA, ay = a.y / lenA, az = a.z / lenA;
    const double bx = b.x / lenB, by = b.y / lenB, bz = b.z / lenB;
    const double dot = std::clamp(ax * bx + ay * by + az * bz, -1.0, 1.0);
    const double angle = std::acos(dot);
    const double length = lenA + (lenB - lenA) * t;
    double dx, dy, dz;
    if (angle < 1e-6)
    {
        dx = ax;
        dy = ay;
        dz = az;
    }
    else if (angle > 3.14159265358979 - 1e-6)
    {
        // Opposite directions: turn about any axis perpendicular to a.
        Vector3 axis = Cross(Vector3(float(ax), float(ay), float(az)), right);
        if (axis.sqrMagnitude() < 1e-6f)
        {
            axis = Cross(Vector3(float(ax), float(ay), float(az)), up);
        }
        axis = axis.normalized();
        const double phi = angle * t;
        const double c = std::cos(phi), s = std::sin(phi);
        // Rodrigues' rotation of a about the axis (a is perpendicular to it).
        const double kx = axis.x, ky = axis.y, kz = axis.z;
        dx = ax * c + (ky * az - kz * ay) * s;
        dy = ay * c + (kz * ax - kx * az) * s;
        dz = az * c + (kx * ay - ky * ax) * s;
    }
    else
    {
        const double sinAngle = std::sin(angle);
        const double wa = std::sin((1.0 - t) * angle) / sinAngle;
        const double wb = std::sin(t * angle) / sinAngle;
        dx = ax * wa + bx * wb;
        dy = ay * wa + by * wb;
        dz = az * wa + bz * wb;
    }
    return {float(dx * length), float(dy * length), float(dz * length)};
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta)
{
    const Vector3 delta = target - current;
    const float sqr = delta.sqrMagnitude();
    if (sqr == 0.0f || (maxDistanceDelta >= 0.0f && sqr <= maxDistanceDelta * maxDistanceDelta))
    {
        return target;
    }
    // A squared distance that overflows still has its direction.
    return current + (std::isinf(sqr) ? delta.normalized() : delta / std::sqrt(sqr)) * maxDistanceDelta;
}

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength)
{
    const float sqr = v.sqrMagnitude();
    if (sqr > maxLength * maxLength)
    {
        return (std::isinf(sqr) ? v.normalized() : v / std::sqrt(sqr)) * maxLength;
    }
    return v;
}

namespace
{

// v's part along `normal`, for a normal whose squared length passes the float range.
Vector3 HugeNormalPart(Vector3 v, Vector3 normal)
{
    const double length = LengthInDouble({normal.x, normal.y, normal.z});
    const double nx = normal.x / length, ny = normal.y / length, nz = normal.z / length;
    const double along = v.x * nx + v.y * ny + v.z * nz;
    return {float(nx * along), float(ny * along), float(nz * along)};
}

}  // namespace

Vector3 Vector3::Project(Vector3 v, Vector3 onNormal)
{
    const float sqr = Dot(onNormal, onNormal);
    if (std::isinf(sqr))
    {
        return HugeNormalPart(v, onNormal);
    }
    if (sqr < Mathf::Epsilon)
    {
        return zero;
    }
    return onNormal * (Dot(v, onNormal) / sqr);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal)
{
    const float sqr = Dot(planeNormal, planeNormal);
    if (sqr < Mathf::Epsilon)
    {
        return v;
    }
    if (std::isinf(sqr))
    {
        return v - HugeNormalPart(v, planeNormal);
    }
    return v - planeNormal * (Dot(v, planeNormal) / sqr);
}

Vector3 Vector3::Reflect(Vector3 direction, Vector3 normal)
{
    return direction - normal * (2.0f * Dot(normal, direction));
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    const float denominator = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (std::isinf(denominator))
    {
        return AngleInDouble({from.x, from.y, from.z}, {to.x, to.y, to.z});
    }
    if (denominator < kEpsilonNormalSqrt)
    {
        return 0.0f;
    }
    const float dot = Mathf::Clamp(Dot(from, to) / denominator, -1.0f, 1.0f);
    return std::acos(dot) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    float side = Dot(axis, Cross(from, to));
    if (std::isnan(side))
    {
        // The cross product went past the float range (an infinite component times a zero one
        // of the axis, or two infinite terms of opposite sign).
        const double cx = double(from.y) * to.z - double(from.z) * to.y;
        const double cy = double(from.z) * to.x - double(from.x) * to.z;
        const double cz = double(from.x) * to.y - double(from.y) * to.x;
        side = float(axis.x * cx + axis.y * cy + axis.z * cz);
    }
    return Angle(from, to) * Mathf::Sign(side);
}

std::string Vector3::ToString() const { return Format("(%.2f, %.2f, %.2f)", x, y, z); }

// ---- Vector4 ------------------------------------------------------------------------------------

Vector4 Vector4::normalized() const
{
    const float mag = magnitude();
    if (std::isinf(mag))
    {
        if (const double length = LengthInDouble({x, y, z, w}); std::isfinite(length))
        {
            return {float(x / length), float(y / length), float(z / length), float(w / length)};
        }
    }
    return mag > kNormalizeEpsilon ? *this / mag : zero;
}

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) { return a + (b - a) * t; }

std::string Vector4::ToString() const { return Format("(%.2f, %.2f, %.2f, %.2f)", x, y, z, w); }

}  // namespace Engine
