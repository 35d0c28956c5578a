#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Engine
{

namespace
{

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;
constexpr double kRad2Deg = 180.0 / 3.14159265358979323846;

// The engine's normalisation of one Euler angle in degrees.
float MakePositive(double degrees)
{
    constexpr double negativeFlip = -0.0057296;
    constexpr double positiveFlip = 359.99426;
    if (degrees < negativeFlip)
    {
        degrees += 360.0;
    }
    else if (degrees > positiveFlip)
    {
        degrees -= 360.0;
    }
    return static_cast<float>(degrees);
}

struct Quat
{
    double x, y, z, w;
};

Quat Multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Rotation matrix (column-vector use) of three orthonormal columns to a quaternion, by the trace.
Quaternion FromMatrix(double m00, double m01, double m02, double m10, double m11, double m12, double m20,
                      double m21, double m22)
{
    double x, y, z, w;
    const double trace = m00 + m11 + m22;
    if (trace > 0.0)
    {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    }
    else if (m00 > m11 && m00 > m22)
    {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    }
    else if (m11 > m22)
    {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    }
    else
    {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    const double n = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(n > 0.0))
    {
        return Quaternion::identity;
    }
    return {float(x / n), float(y / n), float(z / n), float(w / n)};
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z)
{
    const double hx = x * kDeg2Rad * 0.5;
    const double hy = y * kDeg2Rad * 0.5;
    const double hz = z * kDeg2Rad * 0.5;
    const Quat qx{std::sin(hx), 0.0, 0.0, std::cos(hx)};
    const Quat qy{0.0, std::sin(hy), 0.0, std::cos(hy)};
    const Quat qz{0.0, 0.0, std::sin(hz), std::cos(hz)};
    // About Z first, then X, then Y.
    const Quat q = Multiply(Multiply(qy, qx), qz);
    return {float(q.x), float(q.y), float(q.z), float(q.w)};
}

Vector3 Quaternion::eulerAngles() const
{
    double qx = x, qy = y, qz = z, qw = w;
    const double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    if (!(n > 0.0))
    {
        return Vector3::zero;
    }
    qx /= n;
    qy /= n;
    qz /= n;
    qw /= n;
    // Elements of the rotation matrix R = Ry * Rx * Rz that the angles are read from.
    const double m00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    const double m01 = 2.0 * (qx * qy - qz * qw);
    const double m02 = 2.0 * (qx * qz + qy * qw);
    const double m10 = 2.0 * (qx * qy + qz * qw);
    const double m11 = 1.0 - 2.0 * (qx * qx + qz * qz);
    const double m12 = 2.0 * (qy * qz - qx * qw);
    const double m22 = 1.0 - 2.0 * (qx * qx + qy * qy);

    const double sinX = std::clamp(-m12, -1.0, 1.0);
    double ex, ey, ez;
    if (std::fabs(sinX) < 0.999999)
    {
        ex = std::asin(sinX);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    }
    else
    {
        // Looking straight up or down: Y and Z turn about the same axis; put it all in Y.
        ex = std::asin(sinX);
        ez = 0.0;
        ey = std::atan2(sinX > 0.0 ? m01 : -m01, m00);
    }
    return {MakePositive(ex * kRad2Deg), MakePositive(ey * kRad2Deg), MakePositive(ez * kRad2Deg)};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    const double len = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    if (len < 1e-12)
    {
        return identity;
    }
    const double half = angle * kDeg2Rad * 0.5;
    const double s = std::sin(half) / len;
    return {float(axis.x * s), float(axis.y * s), float(axis.z * s), float(std::cos(half))};
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const
{
    const Quaternion q = Normalize(*this);
    const double cw = std::clamp(double(q.w), -1.0, 1.0);
    angle = float(2.0 * std::acos(cw) * kRad2Deg);
    const double s = std::sqrt(1.0 - cw * cw);
    if (s < 1e-6)
    {
        axis = Vector3::right;
    }
    else
    {
        axis = {float(q.x / s), float(q.y / s), float(q.z / s)};
    }
}

Quaternion Quaternion::FromAxes(Vector3 xAxis, Vector3 yAxis, Vector3 zAxis)
{
    return FromMatrix(xAxis.x, yAxis.x, zAxis.x, xAxis.y, yAxis.y, zAxis.y, xAxis.z, yAxis.z, zAxis.z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to)
{
    if (from.normalized() == Vector3::zero || to.normalized() == Vector3::zero)
    {
        return identity;
    }
    // In double precision, by the unit vector h half-way between the directions: the rotation is
    // (a x h, a . h). Unlike a cut-off on a . b, this keeps the smallest turns and those just
    // short of a half turn; only directions opposite to within 1e-9 radians leave h undefined.
    auto unit = [](Vector3 v, double out[3])
    {
        const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        out[0] = v.x / len;
        out[1] = v.y / len;
        out[2] = v.z / len;
    };
    double a[3], b[3];
    unit(from, a);
    unit(to, b);
    double h[3] = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    const double hLength = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (hLength < 1e-9)
    {
        const Vector3 af{float(a[0]), float(a[1]), float(a[2])};
        Vector3 axis = Vector3::Cross(af, Vector3::right);
        if (axis.sqrMagnitude() < 1e-6f)
        {
            axis = Vector3::Cross(af, Vector3::up);
        }
        return AngleAxis(180.0f, axis);
    }
    for (double& component : h)
    {
        component /= hLength;
    }
    return Normalize(Quaternion(float(a[1] * h[2] - a[2] * h[1]), float(a[2] * h[0] - a[0] * h[2]),
                                float(a[0] * h[1] - a[1] * h[0]),
                                float(a[0] * h[0] + a[1] * h[1] + a[2] * h[2])));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    const Vector3 z = forward.normalized();
    if (z == Vector3::zero)
    {
        return identity;
    }
    Vector3 x = Vector3::Cross(upwards, z);
    const float xSqr = x.sqrMagnitude();
    if (xSqr < 1e-12f)
    {
        return FromToRotation(Vector3::forward, z);
    }
    // Divided by its own length: normalized() gives zero for lengths up to 1e-5, which a forward
    // within that many radians of `upwards` produces, and would leave the x and y axes zero.
    // An up vector huge enough that the square overflows gives the same axis as its direction.
    x = std::isinf(xSqr) ? x.normalized() : x / std::sqrt(xSqr);
    const Vector3 y = Vector3::Cross(z, x);
    return FromAxes(x, y, z);
}

Quaternion Quaternion::Inverse(Quaternion q)
{
    // The squared length in float where it fits the float range (the common case, unchanged);
    // past it (components beyond about 1e19 square to infinity, below about 1e-23 to zero) in
    // double, where the inverse itself still fits.
    const float f = Dot(q, q);
    if (std::isfinite(f) && f >= std::numeric_limits<float>::min())
    {
        return {-q.x / f, -q.y / f, -q.z / f, q.w / f};
    }
    const double n = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    if (n <= 0.0)
    {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {float(-q.x / n), float(-q.y / n), float(-q.z / n), float(q.w / n)};
}

Quaternion Quaternion::Normalize(Quaternion q)
{
    const float mag = std::sqrt(Dot(q, q));
    // Components beyond about 1e19 square past the float range; the rotation is still defined.
    if (std::isinf(mag))
    {
        const double length =
            std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        if (std::isfinite(length))
        {
            return {float(q.x / length), float(q.y / length), float(q.z / length), float(q.w / length)};
        }
    }
    if (mag < Mathf::Epsilon)
    {
        return identity;
    }
    return {q.x / mag, q.y / mag, q.z / mag, q.w / mag};
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float dot = Dot(a, b);
    if (dot > 0.999999f)
    {
        return 0.0f;
    }
    return std::acos(std::min(std::fabs(dot), 1.0f)) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t)
{
    if (Dot(a, b) < 0.0f)
    {
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    double sign = 1.0;
    if (dot < 0.0)
    {
        dot = -dot;
        sign = -1.0;
    }
    double wa, wb;
    if (dot > 0.9999995)
    {
        wa = 1.0 - t;
        wb = t * sign;
    }
    else
    {
        const double angle = std::acos(std::min(dot, 1.0));
        const double s = std::sin(angle);
        wa = std::sin((1.0 - t) * angle) / s;
        wb = std::sin(t * angle) / s * sign;
    }
    return Normalize({float(a.x * wa + b.x * wb), float(a.y * wa + b.y * wb), float(a.z * wa + b.z * wb),
                      float(a.w * wa + b.w * wb)});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta)
{
    const float angle = Angle(from, to);
    if (angle == 0.0f)
    {
        return to;
    }
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Vector3 operator*(Quaternion q, Vector3 v)
{
    // v + w * t + cross(q.xyz, t), t = 2 * cross(q.xyz, v).
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

std::string Quaternion::ToString() const
{
    // Room for four components of 39 digits before the point (the float range) with their marks.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "(%.5f, %.5f, %.5f, %.5f)", x, y, z, w);
    return buffer;
}

}  // namespace Engine
