#pragma once

#include <string>

namespace Engine
{

// Math of the instruction model, in the row-vector convention: a point is a row vector v
// multiplied on the left of a matrix (v * M), the translation sits in the fourth row
// (M41, M42, M43), and the product A * B applies A first, then B. Quaternions are (X, Y, Z, W)
// and act like the rotation matrix CreateFromQuaternion gives: TransformBy(v, q) equals
// TransformBy(v, float4x4::CreateFromQuaternion(q)). Rotations turn counter-clockwise about their
// axis when the axis points at the viewer (right-hand rule).

struct float2
{
    float X = 0.0f;
    float Y = 0.0f;

    constexpr float2() = default;
    constexpr float2(float x, float y) : X(x), Y(y) {}

    float Length() const;
    float LengthSquared() const { return X * X + Y * Y; }
    static float Dot(float2 a, float2 b) { return a.X * b.X + a.Y * b.Y; }

    friend constexpr float2 operator+(float2 a, float2 b) { return {a.X + b.X, a.Y + b.Y}; }
    friend constexpr float2 operator-(float2 a, float2 b) { return {a.X - b.X, a.Y - b.Y}; }
    friend constexpr float2 operator-(float2 a) { return {-a.X, -a.Y}; }
    friend constexpr float2 operator*(float2 a, float s) { return {a.X * s, a.Y * s}; }
    friend constexpr float2 operator*(float s, float2 a) { return {a.X * s, a.Y * s}; }
    friend constexpr float2 operator/(float2 a, float s) { return {a.X / s, a.Y / s}; }
    /// Exact component equality.
    friend constexpr bool operator==(float2 a, float2 b) = default;

    /// "<X, Y>" with the shortest round-trip form of each float.
    std::string ToString() const;
};

struct float3
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    constexpr float3() = default;
    constexpr float3(float x, float y, float z) : X(x), Y(y), Z(z) {}

    static constexpr float3 Zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr float3 One() { return {1.0f, 1.0f, 1.0f}; }

    float Length() const;
    float LengthSquared() const { return X * X + Y * Y + Z * Z; }
    static float Dot(float3 a, float3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
    static float3 Cross(float3 a, float3 b)
    {
        return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    }
    /// v / |v| (not finite for the zero vector, as plain division gives).
    static float3 Normalize(float3 v);
    static float Distance(float3 a, float3 b) { return (a - b).Length(); }
    static float3 Lerp(float3 a, float3 b, float t) { return a + (b - a) * t; }
    static float3 Min(float3 a, float3 b);
    static float3 Max(float3 a, float3 b);

    friend constexpr float3 operator+(float3 a, float3 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
    friend constexpr float3 operator-(float3 a, float3 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
    friend constexpr float3 operator-(float3 a) { return {-a.X, -a.Y, -a.Z}; }
    friend constexpr float3 operator*(float3 a, float3 b) { return {a.X * b.X, a.Y * b.Y, a.Z * b.Z}; }
    friend constexpr float3 operator*(float3 a, float s) { return {a.X * s, a.Y * s, a.Z * s}; }
    friend constexpr float3 operator*(float s, float3 a) { return {a.X * s, a.Y * s, a.Z * s}; }
    friend constexpr float3 operator/(float3 a, float s) { return {a.X / s, a.Y / s, a.Z / s}; }
    float3& operator+=(float3 b) { return *this = *this + b; }
    float3& operator-=(float3 b) { return *this = *this - b; }
    /// Exact component equality.
    friend constexpr bool operator==(float3 a, float3 b) = default;

    /// "<X, Y, Z>" with the shortest round-trip form of each float.
    std::string ToString() const;
};

struct float4
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 0.0f;

    constexpr float4() = default;
    constexpr float4(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}
    constexpr float4(float3 v, float w) : X(v.X), Y(v.Y), Z(v.Z), W(w) {}

    static float Dot(float4 a, float4 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W; }

    friend constexpr float4 operator+(float4 a, float4 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W}; }
    friend constexpr float4 operator-(float4 a, float4 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W}; }
    friend constexpr float4 operator*(float4 a, float s) { return {a.X * s, a.Y * s, a.Z * s, a.W * s}; }
    friend constexpr bool operator==(float4 a, float4 b) = default;

    std::string ToString() const;
};

struct float4x4;

struct quaternion
{
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;
    float W = 1.0f;

    constexpr quaternion() = default;
    constexpr quaternion(float x, float y, float z, float w) : X(x), Y(y), Z(z), W(w) {}
    constexpr quaternion(float3 v, float w) : X(v.X), Y(v.Y), Z(v.Z), W(w) {}

    static constexpr quaternion Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    bool IsIdentity() const { return X == 0.0f && Y == 0.0f && Z == 0.0f && W == 1.0f; }

    float Length() const;
    float LengthSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    static float Dot(quaternion a, quaternion b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z + a.W * b.W; }
    static quaternion Normalize(quaternion q);
    static quaternion Conjugate(quaternion q) { return {-q.X, -q.Y, -q.Z, q.W}; }
    /// Conjugate divided by the squared length.
    static quaternion Inverse(quaternion q);
    /// Rotation by `angle` radians about the unit vector `axis`.
    static quaternion CreateFromAxisAngle(float3 axis, float angle);
    /// The rotation of the upper 3x3 part of `m` by the trace method: by the trace when it is
    /// positive, otherwise by the largest diagonal element. The part should be a rotation; for
    /// other matrices the result is whatever the formulas give (the all-zero matrix gives
    /// (0.5, 0, 0, 0)).
    static quaternion CreateFromRotationMatrix(const float4x4& m);
    /// Spherical interpolation along the shorter way (t not clamped).
    static quaternion Slerp(quaternion a, quaternion b, float t);
    /// Rotation a followed by rotation b: the product b * a.
    static quaternion Concatenate(quaternion a, quaternion b);

    /// The Hamilton product a * b. As a rotation it applies b first, then a (the opposite of
    /// the matrix product); `Concatenate(a, b)` applies a first.
    friend quaternion operator*(quaternion a, quaternion b)
    {
        return {a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y + a.Y * b.W + a.Z * b.X - a.X * b.Z,
                a.W * b.Z + a.Z * b.W + a.X * b.Y - a.Y * b.X, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
    }
    friend constexpr quaternion operator-(quaternion q) { return {-q.X, -q.Y, -q.Z, -q.W}; }
    /// Exact component equality.
    friend constexpr bool operator==(quaternion a, quaternion b) = default;

    /// "{X:x Y:y Z:z W:w}" with the shortest round-trip form of each float.
    std::string ToString() const;
};

/// 4x4 matrix in the row-vector convention (see the top of this file). Mrc is row r, column c.
struct float4x4
{
    float M11 = 0, M12 = 0, M13 = 0, M14 = 0;
    float M21 = 0, M22 = 0, M23 = 0, M24 = 0;
    float M31 = 0, M32 = 0, M33 = 0, M34 = 0;
    float M41 = 0, M42 = 0, M43 = 0, M44 = 0;

    constexpr float4x4() = default;
    constexpr float4x4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : M11(m11), M12(m12), M13(m13), M14(m14), M21(m21), M22(m22), M23(m23), M24(m24), M31(m31), M32(m32),
          M33(m33), M34(m34), M41(m41), M42(m42), M43(m43), M44(m44)
    {
    }

    static constexpr float4x4 Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    static constexpr float4x4 Zero() { return {}; }
    bool IsIdentity() const { return *this == Identity(); }

    /// Element at row, column (0..3 each).
    float operator()(int row, int column) const { return (&M11)[row * 4 + column]; }
    float& operator()(int row, int column) { return (&M11)[row * 4 + column]; }

    /// The translation row.
    float3 Translation() const { return {M41, M42, M43}; }
    void SetTranslation(float3 t)
    {
        M41 = t.X;
        M42 = t.Y;
        M43 = t.Z;
    }

    /// A rigid placement read as twelve floats: the three rows of the rotation part
    /// (M11 M12 M13, M21 M22 M23, M31 M32 M33), then the translation row (M41 M42 M43); the
    /// fourth column is (0, 0, 0, 1).
    static float4x4 FromRows3x4(const float values[12]);
    static float4x4 CreateTranslation(float3 t);
    static float4x4 CreateScale(float3 s);
    static float4x4 CreateScale(float s) { return CreateScale(float3{s, s, s}); }
    /// Rotation about X by `radians`: rows (1, 0, 0), (0, cos, sin), (0, -sin, cos).
    static float4x4 CreateRotationX(float radians);
    /// Rotation about Y: rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
    static float4x4 CreateRotationY(float radians);
    /// Rotation about Z: rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1).
    static float4x4 CreateRotationZ(float radians);
    /// The rotation matrix of a unit quaternion.
    static float4x4 CreateFromQuaternion(quaternion q);
    /// The rotation of `rotation` with `position` as translation row.
    static float4x4 CreateRigid(float3 position, quaternion rotation);

    static float4x4 Transpose(const float4x4& m);
    float Determinant() const;
    /// General inverse; false (and `result` all NaN) when the matrix is singular.
    static bool Invert(const float4x4& m, float4x4& result);
    /// Inverse of a rigid placement (orthonormal rotation part R, translation t): R transposed
    /// with the translation row -t * R^T. Cannot fail.
    static float4x4 RigidInverse(const float4x4& m);

    /// Exact element equality.
    friend constexpr bool operator==(const float4x4& a, const float4x4& b) = default;
    /// Matrix product: A * B applies A first.
    friend float4x4 operator*(const float4x4& a, const float4x4& b);
    friend float4x4 operator*(const float4x4& a, float s);
    friend float4x4 operator+(const float4x4& a, const float4x4& b);
    friend float4x4 operator-(const float4x4& a, const float4x4& b);

    std::string ToString() const;
};

/// The point v * M (with the translation row).
float3 TransformBy(float3 v, const float4x4& m);
/// The direction v * M (rotation and scale part only).
float3 TransformNormal(float3 v, const float4x4& m);
/// The homogeneous row vector v * M.
float4 TransformBy(float4 v, const float4x4& m);
/// v rotated by the unit quaternion q.
float3 TransformBy(float3 v, quaternion q);

}  // namespace Engine
