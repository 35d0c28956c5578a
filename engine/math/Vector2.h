/*
 * Supplies small value types for 2D float maths and integer pairs. Simple arithmetic sits in the
 * class body, while normalising, interpolation, angles and text output are declared here and
 * defined in Vectors.cpp. Normalize and the compound assignments compute a new vector with the
 * const version and assign it back, so a change to that version reaches both. Lengths are float
 * sums of squares, which normalized and Angle work out again in double when they overflow.
 */
#pragma once

#include <cmath>
#include <string>

#include "engine/math/Mathf.h"

namespace Engine
{

/// Two-component engine vector (x right, y up).
struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static const Vector2 zero;
    static const Vector2 one;
    static const Vector2 up;
    static const Vector2 down;
    static const Vector2 left;
    static const Vector2 right;

    // Index 0 is x and any other value gives y, so callers must keep to 0 and 1.
    float operator[](int index) const { return index == 0 ? x : y; }
    float& operator[](int index) { return index == 0 ? x : y; }

    // Becomes infinite once a component passes about 1.8e19; MoveTowards and ClampMagnitude test
    // for that and take the direction from normalized instead.
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    /// This vector with length 1, or zero when its length is 1e-5 or less.
    Vector2 normalized() const;
    void Normalize() { *this = normalized(); }
    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}.magnitude(); }
    static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
    static Vector2 Min(Vector2 a, Vector2 b) { return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y)}; }
    static Vector2 Max(Vector2 a, Vector2 b) { return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y)}; }
    // Returns target itself once it is within reach, so repeated positive steps end exactly there.
    // From (0, 0) to (3, 4) with a step of 2, the distance is 5 and the result (1.2, 1.6). A
    // negative step moves away from target.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);
    /// Unsigned angle between the two vectors in degrees; 0 when either is (nearly) zero.
    static float Angle(Vector2 from, Vector2 to);
    /// Angle from `from` to `to` in degrees, positive counter-clockwise.
    static float SignedAngle(Vector2 from, Vector2 to);
    /// The vector turned 90 degrees counter-clockwise.
    static Vector2 Perpendicular(Vector2 v) { return {-v.y, v.x}; }

    std::string ToString() const;

    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator*(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    friend constexpr Vector2 operator/(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float d) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator*(float d, Vector2 a) { return {a.x * d, a.y * d}; }
    friend constexpr Vector2 operator/(Vector2 a, float d) { return {a.x / d, a.y / d}; }
    Vector2& operator+=(Vector2 b) { return *this = *this + b; }
    Vector2& operator-=(Vector2 b) { return *this = *this - b; }
    Vector2& operator*=(float d) { return *this = *this * d; }
    Vector2& operator/=(float d) { return *this = *this / d; }

    /// Equal when the squared length of the difference is below 9.99999944e-11.
    friend bool operator==(Vector2 a, Vector2 b)
    {
        // The limit is a distance of about 1e-5. A NaN component makes the comparison false, so
        // such a vector differs even from itself.
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        return dx * dx + dy * dy < 9.99999944e-11f;
    }
    friend bool operator!=(Vector2 a, Vector2 b) { return !(a == b); }
};

// Defined after the struct because its type is still incomplete inside its own body; inline lets
// several source files include the header.
inline const Vector2 Vector2::zero{0.0f, 0.0f};
inline const Vector2 Vector2::one{1.0f, 1.0f};
inline const Vector2 Vector2::up{0.0f, 1.0f};
inline const Vector2 Vector2::down{0.0f, -1.0f};
inline const Vector2 Vector2::left{-1.0f, 0.0f};
inline const Vector2 Vector2::right{1.0f, 0.0f};

/// Integer two-component vector (pixel sizes, grid cells).
struct Vector2Int
{
    int x = 0;
    int y = 0;

    constexpr Vector2Int() = default;
    constexpr Vector2Int(int x_, int y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(Vector2Int a, Vector2Int b) = default;
    friend constexpr Vector2Int operator+(Vector2Int a, Vector2Int b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2Int operator-(Vector2Int a, Vector2Int b) { return {a.x - b.x, a.y - b.y}; }
    // The cast must be written out. Float holds every integer only up to 16777216, so 16777217
    // becomes 16777216.
    explicit operator Vector2() const { return {static_cast<float>(x), static_cast<float>(y)}; }
};

}  // namespace Engine
