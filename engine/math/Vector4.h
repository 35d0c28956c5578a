/*
 * Supplies a four-float value type that converts implicitly to and from the two- and
 * three-component vectors. Widening fills the new components with 0 and narrowing drops the extra
 * ones, so a trip through Vector3 and back loses w. Length, dot product, distance and equality
 * treat w like the other three components. Normalising, interpolation and text output are defined
 * in Vectors.cpp.
 */
#pragma once

#include <cmath>
#include <string>

#include "engine/math/Vector3.h"

namespace Engine
{

/// Four-component engine vector (homogeneous points, matrix columns, colours as numbers).
struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(0.0f) {}
    // Makes a direction in homogeneous terms; a point that a matrix should translate needs w = 1,
    // given through the four-argument constructor.
    constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z), w(0.0f) {}  // NOLINT: implicit, w = 0
    constexpr Vector4(Vector2 v) : x(v.x), y(v.y), z(0.0f), w(0.0f) {}  // NOLINT
    // Drops w without dividing by it: (2, 4, 6, 2) becomes (2, 4, 6), not (1, 2, 3).
    constexpr operator Vector3() const { return {x, y, z}; }          // NOLINT
    // Needed beside the Vector3 conversion because C++ does not chain two user-defined conversions
    // implicitly.
    constexpr operator Vector2() const { return {x, y}; }             // NOLINT

    static const Vector4 zero;
    static const Vector4 one;

    float operator[](int index) const
    {
        return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w));
    }
    float& operator[](int index) { return index == 0 ? x : (index == 1 ? y : (index == 2 ? z : w)); }

    float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    /// This vector with length 1, or zero when its length is 1e-5 or less.
    Vector4 normalized() const;
    void Normalize() { *this = normalized(); }

    static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // The difference includes w, so two values with the same x, y and z but w of 1 and 0 are 1
    // apart.
    static float Distance(Vector4 a, Vector4 b) { return (a - b).magnitude(); }
    static Vector4 Scale(Vector4 a, Vector4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
    static Vector4 Lerp(Vector4 a, Vector4 b, float t);
    // t is not limited here: from zero to (2, 4, 6, 8), 1.5 gives (3, 6, 9, 12), where Lerp stops
    // at (2, 4, 6, 8).
    static Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
    static Vector4 Min(Vector4 a, Vector4 b)
    {
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z), Mathf::Min(a.w, b.w)};
    }
    static Vector4 Max(Vector4 a, Vector4 b)
    {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z), Mathf::Max(a.w, b.w)};
    }

    std::string ToString() const;

    friend constexpr Vector4 operator+(Vector4 a, Vector4 b)
    {
        return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a, Vector4 b)
    {
        return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
    }
    friend constexpr Vector4 operator-(Vector4 a) { return {-a.x, -a.y, -a.z, -a.w}; }
    friend constexpr Vector4 operator*(Vector4 a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    friend constexpr Vector4 operator*(float d, Vector4 a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
    // A zero d is not caught here; normalized checks the length before it divides.
    friend constexpr Vector4 operator/(Vector4 a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
    Vector4& operator+=(Vector4 b) { return *this = *this + b; }
    Vector4& operator-=(Vector4 b) { return *this = *this - b; }
    Vector4& operator*=(float d) { return *this = *this * d; }
    Vector4& operator/=(float d) { return *this = *this / d; }

    /// Equal when the squared length of the difference is below 9.99999944e-11.
    friend bool operator==(Vector4 a, Vector4 b) { return (a - b).sqrMagnitude() < 9.99999944e-11f; }
    friend bool operator!=(Vector4 a, Vector4 b) { return !(a == b); }
};

inline const Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline const Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace Engine
