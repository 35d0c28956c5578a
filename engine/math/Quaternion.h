#pragma once

#include <string>

#include "engine/math/Vector3.h"

namespace Engine
{

/// Engine rotation (x, y, z, w), acting on column vectors: q * v rotates v by q, and a * b
/// rotates by b first, then by a. Euler angles are degrees, applied about Z, then X, then Y.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion identity;

    float operator[](int index) const
    {
        return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
    }
    float& operator[](int index) { return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w)); }

    /// The rotation about Z by `z`, then about X by `x`, then about Y by `y` (degrees).
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }
    /// Euler angles in degrees (order Z, X, Y). Each angle is normalised: below -0.0057296 it gets
    /// 360 added, above 359.99426 360 subtracted, so the values lie in [0, 360) up to that margin.
    Vector3 eulerAngles() const;
    void SetEulerAngles(Vector3 euler) { *this = Euler(euler); }

    /// Rotation of `angle` degrees about `axis` (normalised here; a zero axis gives the identity).
    static Quaternion AngleAxis(float angle, Vector3 axis);
    /// The angle (degrees) and unit axis of this rotation.
    void ToAngleAxis(float& angle, Vector3& axis) const;
    /// The rotation whose z axis points along `forward` and whose y axis lies in the plane of
    /// `forward` and `upwards`. A zero forward gives the identity; an `upwards` parallel to
    /// `forward` gives the shortest turn from the z axis onto `forward`.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up);
    /// The shortest rotation that turns `from` onto `to`.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    /// The rotation whose matrix has the given columns (the rotated x, y and z axes). The axes
    /// should be orthonormal; the result is normalised.
    static Quaternion FromAxes(Vector3 xAxis, Vector3 yAxis, Vector3 zAxis);

    /// Conjugate divided by the squared norm (the conjugate for a unit quaternion).
    static Quaternion Inverse(Quaternion q);
    static Quaternion Normalize(Quaternion q);
    Quaternion normalized() const { return Normalize(*this); }
    void Normalize() { *this = Normalize(*this); }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    /// The angle in degrees between two rotations; 0 when their dot exceeds 0.999999.
    static float Angle(Quaternion a, Quaternion b);

    /// Component-wise interpolation along the shorter way, normalised; t clamped to [0, 1].
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    /// Spherical interpolation along the shorter way; t clamped to [0, 1].
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    /// Turns `from` towards `to` by at most `maxDegreesDelta`.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    std::string ToString() const;

    /// Hamilton product: rotates by b first, then by a.
    friend Quaternion operator*(Quaternion a, Quaternion b)
    {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    Quaternion& operator*=(Quaternion b) { return *this = *this * b; }
    /// Rotates the point by the rotation.
    friend Vector3 operator*(Quaternion q, Vector3 v);

    /// Equal when the rotations are the same up to rounding: Dot(a, b) > 0.999999. (q and -q, the
    /// same rotation, do not compare equal.)
    friend bool operator==(Quaternion a, Quaternion b) { return Dot(a, b) > 0.999999f; }
    friend bool operator!=(Quaternion a, Quaternion b) { return !(a == b); }
};

inline const Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace Engine
