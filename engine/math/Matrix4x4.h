#pragma once

#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace Engine
{

/// Engine 4x4 matrix for column vectors: `MultiplyPoint(p)` computes M * p, the translation sits
/// in the fourth column (m03, m13, m23), and a * b applies b first, then a. Element mRC is in row
/// R, column C; storage is column by column.
struct Matrix4x4
{
    // Column 0, then columns 1, 2 and 3.
    float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
    float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
    float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
    float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

    constexpr Matrix4x4() = default;
    /// From four columns.
    constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
        : m00(c0.x), m10(c0.y), m20(c0.z), m30(c0.w), m01(c1.x), m11(c1.y), m21(c1.z), m31(c1.w),
          m02(c2.x), m12(c2.y), m22(c2.z), m32(c2.w), m03(c3.x), m13(c3.y), m23(c3.z), m33(c3.w)
    {
    }

    static const Matrix4x4 zero;
    static const Matrix4x4 identity;

    /// Element at row, column (0..3 each).
    float operator()(int row, int column) const { return (&m00)[row + column * 4]; }
    float& operator()(int row, int column) { return (&m00)[row + column * 4]; }
    /// Element at index row + column * 4.
    float operator[](int index) const { return (&m00)[index]; }
    float& operator[](int index) { return (&m00)[index]; }

    Vector4 GetColumn(int index) const;
    Vector4 GetRow(int index) const;
    void SetColumn(int index, Vector4 column);
    void SetRow(int index, Vector4 row);
    /// The translation column.
    Vector3 GetPosition() const { return {m03, m13, m23}; }

    /// translation * rotation * scale: scales first, then rotates, then moves.
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }
    static Matrix4x4 Translate(Vector3 v);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 v);
    /// OpenGL-style orthographic projection onto the clip cube [-1, 1]^3 (camera looks down -z).
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    /// OpenGL-style perspective projection; `fov` is the vertical field of view in degrees.
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    /// A camera-to-world style matrix at `from` whose z axis looks at `to`.
    static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);

    /// The general inverse; the zero matrix when this one is singular.
    Matrix4x4 inverse() const;
    static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
    Matrix4x4 transpose() const;
    static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
    float determinant() const;
    bool isIdentity() const;
    /// The rotation of the upper 3x3 part with the scale removed.
    Quaternion rotation() const;
    /// The length of each of the first three columns; x is negative when the 3x3 part mirrors.
    Vector3 lossyScale() const;

    /// M * (p, 1) divided by the resulting w (for projections).
    Vector3 MultiplyPoint(Vector3 p) const;
    /// M * (p, 1) for affine matrices: no division.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    /// The upper 3x3 part times v (directions: no translation).
    Vector3 MultiplyVector(Vector3 v) const;

    std::string ToString() const;

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& m, Vector4 v);
    /// Equal when each column is equal as a `Vector4` (squared difference below 9.99999944e-11).
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);
    friend bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }
};

inline const Matrix4x4 Matrix4x4::zero{};
inline const Matrix4x4 Matrix4x4::identity{Vector4{1, 0, 0, 0}, Vector4{0, 1, 0, 0}, Vector4{0, 0, 1, 0},
                                           Vector4{0, 0, 0, 1}};

/// Element-by-element interpolation of two matrices (t not clamped).
Matrix4x4 MatrixLerp(const Matrix4x4& a, const Matrix4x4& b, float t);
/// True when every element differs by at most `tolerance`.
bool ApproximatelyEqual(const Matrix4x4& a, const Matrix4x4& b, float tolerance);

}  // namespace Engine
