/*
 * Builds, combines, inverts and takes apart 4x4 transforms stored as sixteen floats, column by
 * column. TRS starts from Rotate and LookAt goes through TRS, while rotation works the other way
 * and divides the columns by what lossyScale reports. Code that indexes from m00 relies on the
 * declaration order of the fields. Inversion and determinants are computed in double and narrowed
 * to float at the end. Apart from SetColumn and SetRow, the functions leave their operands
 * untouched and return new values.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Engine
{

Vector4 Matrix4x4::GetColumn(int index) const
{
    // A column is four neighbouring floats, so column 2 starts at element 8. The index is not
    // checked and must be 0 to 3.
    const float* c = &m00 + index * 4;
    return {c[0], c[1], c[2], c[3]};
}

Vector4 Matrix4x4::GetRow(int index) const
{
    // Elements of one row lie four apart: row 1 is read from elements 1, 5, 9 and 13.
    const float* m = &m00;
    return {m[index], m[index + 4], m[index + 8], m[index + 12]};
}

void Matrix4x4::SetColumn(int index, Vector4 column)
{
    float* c = &m00 + index * 4;
    c[0] = column.x;
    c[1] = column.y;
    c[2] = column.z;
    c[3] = column.w;
}

void Matrix4x4::SetRow(int index, Vector4 row)
{
    float* m = &m00;
    m[index] = row.x;
    m[index + 4] = row.y;
    m[index + 8] = row.z;
    m[index + 12] = row.w;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q)
{
    // The doubled products give a pure rotation only for a unit quaternion; nothing here
    // normalises q. For 90 degrees about z, z and w are both about 0.7071, so zz and wz are about
    // 1. Column 0 then becomes (0, 1, 0), which turns the x axis onto y.
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Matrix4x4 m;
    m.m00 = 1.0f - (yy + zz);
    m.m10 = xy + wz;
    m.m20 = xz - wy;
    m.m01 = xy - wz;
    m.m11 = 1.0f - (xx + zz);
    m.m21 = yz + wx;
    m.m02 = xz + wy;
    m.m12 = yz - wx;
    m.m22 = 1.0f - (xx + yy);
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale)
{
    // Multiplying each rotation column by one scale component equals rotation * scale, and writing
    // the fourth column afterwards equals translating last. This gives the full product without
    // two matrix multiplications.
    Matrix4x4 m = Rotate(rotation);
    m.m00 *= scale.x;
    m.m10 *= scale.x;
    m.m20 *= scale.x;
    m.m01 *= scale.y;
    m.m11 *= scale.y;
    m.m21 *= scale.y;
    m.m02 *= scale.z;
    m.m12 *= scale.z;
    m.m22 *= scale.z;
    m.m03 = position.x;
    m.m13 = position.y;
    m.m23 = position.z;
    return m;
}

Matrix4x4 Matrix4x4::Translate(Vector3 v)
{
    Matrix4x4 m = identity;
    m.m03 = v.x;
    m.m13 = v.y;
    m.m23 = v.z;
    return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 v)
{
    Matrix4x4 m;
    m.m00 = v.x;
    m.m11 = v.y;
    m.m22 = v.z;
    m.m33 = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Each axis is scaled to a length of 2 and then shifted to centre on zero. The z scale is
    // negative because the camera looks down -z: z = -zNear lands on -1 and z = -zFar on 1.
    // Opposite planes must differ, or the divisions have a zero divisor.
    Matrix4x4 m = identity;
    m.m00 = 2.0f / (right - left);
    m.m11 = 2.0f / (top - bottom);
    m.m22 = -2.0f / (zFar - zNear);
    m.m03 = -(right + left) / (right - left);
    m.m13 = -(top + bottom) / (top - bottom);
    m.m23 = -(zFar + zNear) / (zFar - zNear);
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar)
{
    // The cotangent of half the vertical angle scales y, and dividing by aspect (width over
    // height) narrows x to match.
    const float cotangent = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
    const float deltaZ = zNear - zFar;
    Matrix4x4 m;
    m.m00 = cotangent / aspect;
    m.m11 = cotangent;
    // With zNear 1 and zFar 3 these two terms are -2 and -3. A point at z = -1 gives -1 with w =
    // 1, and one at z = -3 gives 3 with w = 3, so after the division they land on -1 and 1.
    m.m22 = (zFar + zNear) / deltaZ;
    m.m23 = 2.0f * zNear * zFar / deltaZ;
    // This puts -z into w, which makes the later division shrink distant points. Since m33 stays
    // 0, a point in the camera's own plane has w = 0.
    m.m32 = -1.0f;
    return m;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up)
{
    // The result places an object at from with its +z axis towards the target. Perspective looks
    // along -z instead, so a view matrix made from this needs a z flip as well as the inverse.
    return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

Matrix4x4 Matrix4x4::inverse() const
{
    // Cofactor expansion in double precision.
    double a[16];
    for (int i = 0; i < 16; ++i)
    {
        a[i] = (&m00)[i];
    }
    // The formulas give the inverse in the same layout as the input (the inverse of the
    // transpose is the transpose of the inverse), so column-major storage needs no care.
    double inv[16];
    // Each entry is a signed 3x3 cofactor, already in transposed position, so only the division by
    // the determinant remains. Entries 0, 4, 8 and 12 are also the ones the determinant below is
    // built from.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first four stored elements, reusing their cofactors instead of computing
    // the determinant separately.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero counts as singular, so a nearly singular matrix still yields very large
    // elements. The finite test also sends input with NaN or overflowing products to the zero
    // matrix.
    if (det == 0.0 || !std::isfinite(det))
    {
        return zero;
    }
    Matrix4x4 result;
    for (int i = 0; i < 16; ++i)
    {
        (&result.m00)[i] = static_cast<float>(inv[i] / det);
    }
    return result;
}

Matrix4x4 Matrix4x4::transpose() const
{
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            t(r, c) = (*this)(c, r);
        }
    }
    return t;
}

float Matrix4x4::determinant() const
{
    const auto& m = *this;
    // Determinant of the 3x3 block picked by three rows and three columns. The expansion below
    // runs along row 0, leaving out one column each time with alternating signs.
    auto det3 = [&](int r0, int r1, int r2, int c0, int c1, int c2)
    {
        return double(m(r0, c0)) * (double(m(r1, c1)) * m(r2, c2) - double(m(r1, c2)) * m(r2, c1)) -
               double(m(r0, c1)) * (double(m(r1, c0)) * m(r2, c2) - double(m(r1, c2)) * m(r2, c0)) +
               double(m(r0, c2)) * (double(m(r1, c0)) * m(r2, c1) - double(m(r1, c1)) * m(r2, c0));
    };
    const double d = double(m00) * det3(1, 2, 3, 1, 2, 3) - double(m01) * det3(1, 2, 3, 0, 2, 3) +
                     double(m02) * det3(1, 2, 3, 0, 1, 3) - double(m03) * det3(1, 2, 3, 0, 1, 2);
    return static_cast<float>(d);
}

bool Matrix4x4::isIdentity() const
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The comparison is exact, unlike operator==, so a matrix with slight rounding error
            // is not reported as identity.
            if ((*this)(r, c) != (r == c ? 1.0f : 0.0f))
            {
                return false;
            }
        }
    }
    return true;
}

namespace
{

// Determinant of the upper 3x3 part, ignoring translation and the bottom row. lossyScale needs
// only its sign, which is negative when the axes are mirrored.
double Det3(const Matrix4x4& m)
{
    return double(m.m00) * (double(m.m11) * m.m22 - double(m.m12) * m.m21) -
           double(m.m01) * (double(m.m10) * m.m22 - double(m.m12) * m.m20) +
           double(m.m02) * (double(m.m10) * m.m21 - double(m.m11) * m.m20);
}

}  // namespace

Vector3 Matrix4x4::lossyScale() const
{
    // Each column's length as the vector's magnitude where its square fits the float range (the
    // common case, unchanged), in double past it: squared in float it overflows for scales beyond
    // about 1e19 and falls to zero below about 1e-23, where the length itself still fits.
    auto length = [](float x, float y, float z)
    {
        const float squared = x * x + y * y + z * z;
        if (std::isfinite(squared) && squared >= std::numeric_limits<float>::min())
        {
            return std::sqrt(squared);
        }
        // A zero column also takes this path and gives exactly 0, which rotation tests for.
        return static_cast<float>(std::sqrt(double(x) * x + double(y) * y + double(z) * z));
    };
    Vector3 s{length(m00, m10, m20), length(m01, m11, m21), length(m02, m12, m22)};
    // Column lengths cannot tell which axis was mirrored, so the sign goes to x by convention. A
    // scale of (1, -2, 3) is reported as (-1, 2, 3), and rotation makes up the difference with a
    // half turn about z.
    if (Det3(*this) < 0.0)
    {
        s.x = -s.x;
    }
    return s;
}

Quaternion Matrix4x4::rotation() const
{
    const Vector3 s = lossyScale();
    // A collapsed axis has no direction to recover, and dividing by its length would give NaN.
    if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f)
    {
        return Quaternion::identity;
    }
    // Dividing by the signed x scale undoes a mirroring, so the three axes passed on are
    // right-handed. Shear is not removed: skewed columns become unit length but stay skewed.
    const Vector3 x = Vector3(m00, m10, m20) / s.x;
    const Vector3 y = Vector3(m01, m11, m21) / s.y;
    const Vector3 z = Vector3(m02, m12, m22) / s.z;
    return Quaternion::FromAxes(x, y, z);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const
{
    const float x = m00 * p.x + m01 * p.y + m02 * p.z + m03;
    const float y = m10 * p.x + m11 * p.y + m12 * p.z + m13;
    const float z = m20 * p.x + m21 * p.y + m22 * p.z + m23;
    const float w = m30 * p.x + m31 * p.y + m32 * p.z + m33;
    // For an affine matrix w is 1 and this changes nothing. There is no guard for w = 0, where the
    // result is infinite or NaN.
    const float invW = 1.0f / w;
    return {x * invW, y * invW, z * invW};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const
{
    // Matches MultiplyPoint only while the bottom row is (0, 0, 0, 1), because that row is never
    // read.
    return {m00 * p.x + m01 * p.y + m02 * p.z + m03, m10 * p.x + m11 * p.y + m12 * p.z + m13,
            m20 * p.x + m21 * p.y + m22 * p.z + m23};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const
{
    return {m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z,
            m20 * v.x + m21 * v.y + m22 * v.z};
}

std::string Matrix4x4::ToString() const
{
    // Room for sixteen elements of 39 digits before the point (the float range) and their tabs.
    char buffer[1024];
    // Prints row by row, although storage runs by columns, so the translation appears at the end
    // of the first three lines.
    std::snprintf(buffer, sizeof buffer,
                  "%.5f\t%.5f\t%.5f\t%.5f\n%.5f\t%.5f\t%.5f\t%.5f\n%.5f\t%.5f\t%.5f\t%.5f\n%.5f\t%.5f\t%.5f\t%.5f\n",
                  m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
    return buffer;
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    Matrix4x4 r;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            // Row of a times column of b, written into a separate matrix so that both operands
            // stay intact while they are still being read.
            r(row, col) =
                a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) + a(row, 3) * b(3, col);
        }
    }
    return r;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v)
{
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
            m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
            m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    return a.GetColumn(0) == b.GetColumn(0) && a.GetColumn(1) == b.GetColumn(1) &&
           a.GetColumn(2) == b.GetColumn(2) && a.GetColumn(3) == b.GetColumn(3);
}

Matrix4x4 MatrixLerp(const Matrix4x4& a, const Matrix4x4& b, float t)
{
    Matrix4x4 r;
    for (int i = 0; i < 16; ++i)
    {
        // Blending elements does not keep a rotation rigid: halfway between identity and a half
        // turn about z, m00 and m11 are both about 0 and the x and y axes collapse.
        r[i] = a[i] + (b[i] - a[i]) * t;
    }
    return r;
}

bool ApproximatelyEqual(const Matrix4x4& a, const Matrix4x4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated test makes NaN count as different. Equal infinities also fail, since their
        // difference is NaN.
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
        {
            return false;
        }
    }
    return true;
}

}  // namespace Engine
