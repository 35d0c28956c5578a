/*
 * Does the float arithmetic behind the model's vector, quaternion and matrix types: lengths,
 * rotations, products, inverses and text. A rotation passes between its two forms through
 * CreateFromQuaternion and CreateFromRotationMatrix, whose signs must stay matched, and the
 * TransformBy overloads apply either form to a vector. Determinant and Invert take their cofactors
 * from the same helper, and the text methods write their numbers through AppendFloat. No state is
 * kept between calls, so they may come in any order.
 */
#include "engine/math/ModelMath.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>
#include <cmath>
#include <limits>

namespace Engine
{

namespace
{

void AppendFloat(std::string& out, float value)
{
    // The shortest round-trip text of a float is about 15 characters at its longest, such as
    // -1.17549435e-38, so 32 leaves room and the error code is not looked at. to_chars writes no
    // terminator; result.ptr marks the end.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// Each value after its own prefix, then the closing character.
std::string Labelled(std::initializer_list<std::pair<const char*, float>> parts, char close)
{
    // The opening bracket is part of the first prefix, so float2(1, 0.5) comes out as <1, 0.5>.
    std::string s;
    for (const auto& [prefix, value] : parts)
    {
        s += prefix;
        AppendFloat(s, value);
    }
    s += close;
    return s;
}

// The first-row cofactors of a matrix and the 2x2 minors of its lower two rows they are made of.
struct LowerMinors
{
    // The names spell the products over the letters a to p that MinorsOf gives the elements row by
    // row: kp_lo is k * p - l * o.
    float kp_lo, jp_ln, jo_kn, ip_lm, io_km, in_jm;
    float a11, a12, a13, a14;
};

// The first row is not read, since its cofactors depend on the other three rows alone. A dot
// product of the first row with a11 to a14 gives the determinant.
LowerMinors MinorsOf(const float4x4& m)
{
    const float e = m.M21, f = m.M22, g = m.M23, h = m.M24;
    const float i = m.M31, j = m.M32, k = m.M33, l = m.M34;
    // M41 is called mm because m already names the matrix.
    const float mm = m.M41, n = m.M42, o = m.M43, p = m.M44;
    LowerMinors r;
    r.kp_lo = k * p - l * o;
    r.jp_ln = j * p - l * n;
    r.jo_kn = j * o - k * n;
    r.ip_lm = i * p - l * mm;
    r.io_km = i * o - k * mm;
    r.in_jm = i * n - j * mm;
    r.a11 = +(f * r.kp_lo - g * r.jp_ln + h * r.jo_kn);
    r.a12 = -(e * r.kp_lo - g * r.ip_lm + h * r.io_km);
    r.a13 = +(e * r.jp_ln - f * r.ip_lm + h * r.in_jm);
    r.a14 = -(e * r.jo_kn - f * r.io_km + g * r.in_jm);
    return r;
}

// A matrix whose element i (row-major) is op(i).
template <class Op>
float4x4 EachElement(Op op)
{
    // Indexing from M11 relies on float4x4 holding its sixteen floats row by row with nothing
    // between them; a new or reordered field would break this.
    float4x4 r;
    for (int i = 0; i < 16; ++i)
    {
        (&r.M11)[i] = op(i);
    }
    return r;
}

}  // namespace

// ---- vectors ------------------------------------------------------------------------------------

float float2::Length() const { return std::sqrt(LengthSquared()); }

std::string float2::ToString() const { return Labelled({{"<", X}, {", ", Y}}, '>'); }

float float3::Length() const { return std::sqrt(LengthSquared()); }

float3 float3::Normalize(float3 v) { return v / v.Length(); }

// std::min returns its first argument when a comparison with NaN fails, so a NaN in a is kept and
// one in b is dropped. Max behaves alike.
float3 float3::Min(float3 a, float3 b) { return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)}; }

float3 float3::Max(float3 a, float3 b) { return {std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)}; }

std::string float3::ToString() const { return Labelled({{"<", X}, {", ", Y}, {", ", Z}}, '>'); }

std::string float4::ToString() const { return Labelled({{"<", X}, {", ", Y}, {", ", Z}, {", ", W}}, '>'); }

// ---- quaternion ---------------------------------------------------------------------------------

float quaternion::Length() const { return std::sqrt(LengthSquared()); }

// The length is not tested: a zero quaternion gives NaN components, not the identity.
quaternion quaternion::Normalize(quaternion q)
{
    const float inv = 1.0f / q.Length();
    return {q.X * inv, q.Y * inv, q.Z * inv, q.W * inv};
}

// Dividing by the squared length makes q times its inverse the identity for other lengths too: (0,
// 0, 0, 2) gives (0, 0, 0, 0.5). For a unit quaternion this equals Conjugate.
quaternion quaternion::Inverse(quaternion q)
{
    const float inv = 1.0f / q.LengthSquared();
    return {-q.X * inv, -q.Y * inv, -q.Z * inv, q.W * inv};
}

quaternion quaternion::CreateFromAxisAngle(float3 axis, float angle)
{
    // A quaternion holds half the angle: 90 degrees about Z gives (0, 0, 0.7071, 0.7071). The axis
    // is not normalised here, so its length carries into X, Y and Z.
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return {axis.X * s, axis.Y * s, axis.Z * s, std::cos(half)};
}

quaternion quaternion::CreateFromRotationMatrix(const float4x4& m)
{
    const float trace = m.M11 + m.M22 + m.M33;
    quaternion q;
    if (trace > 0.0f)
    {
        // For a rotation, trace + 1 is 4W², so s is 2W, and M23 - M32 is 4WX, which 0.5 / s turns
        // into X. For 90 degrees about Z the trace is 1, s is 1.4142, W is 0.7071 and Z is 2 *
        // 0.3536 = 0.7071.
        float s = std::sqrt(trace + 1.0f);
        q.W = s * 0.5f;
        s = 0.5f / s;
        q.X = (m.M23 - m.M32) * s;
        q.Y = (m.M31 - m.M13) * s;
        q.Z = (m.M12 - m.M21) * s;
    }
    else if (m.M11 >= m.M22 && m.M11 >= m.M33)
    {
        // Here s is 2X. With the trace at or below zero, the largest of X, Y and Z is at least 0.5
        // in size, so for a rotation s is at least 1 and the division stays well conditioned. A
        // half turn about X, diagonal (1, -1, -1), gives s = 2 and X = 1. W may come out negative,
        // which is still the same rotation.
        const float s = std::sqrt(1.0f + m.M11 - m.M22 - m.M33);
        const float inv = 0.5f / s;
        q.X = 0.5f * s;
        q.Y = (m.M12 + m.M21) * inv;
        q.Z = (m.M13 + m.M31) * inv;
        q.W = (m.M23 - m.M32) * inv;
    }
    else if (m.M22 > m.M33)
    {
        const float s = std::sqrt(1.0f + m.M22 - m.M11 - m.M33);
        const float inv = 0.5f / s;
        q.X = (m.M21 + m.M12) * inv;
        q.Y = 0.5f * s;
        q.Z = (m.M32 + m.M23) * inv;
        q.W = (m.M31 - m.M13) * inv;
    }
    else
    {
        const float s = std::sqrt(1.0f + m.M33 - m.M11 - m.M22);
        const float inv = 0.5f / s;
        q.X = (m.M31 + m.M13) * inv;
        q.Y = (m.M32 + m.M23) * inv;
        q.Z = 0.5f * s;
        q.W = (m.M12 - m.M21) * inv;
    }
    return q;
}

// The weights assume unit inputs, because the dot product is read as the cosine of the angle
// between them.
quaternion quaternion::Slerp(quaternion a, quaternion b, float t)
{
    float cosOmega = Dot(a, b);
    bool flip = false;
    if (cosOmega < 0.0f)
    {
        // b and -b are the same rotation; using the nearer one keeps the turn to the shorter way.
        // The sign goes into b's weight below.
        flip = true;
        cosOmega = -cosOmega;
    }
    float wa, wb;
    // Near-equal inputs would divide by a sine close to zero, and rounding can push the cosine
    // above 1, where acos gives NaN. Linear weights are accurate enough for so small an angle.
    if (cosOmega > 1.0f - 1e-6f)
    {
        wa = 1.0f - t;
        wb = flip ? -t : t;
    }
    else
    {
        const float omega = std::acos(cosOmega);
        const float invSin = 1.0f / std::sin(omega);
        // Half-way from the identity to 90 degrees about Z, omega is 45 degrees and both weights
        // are 0.3827 / 0.7071 = 0.5412, giving Z = 0.3827 and W = 0.9239, a turn of 45 degrees.
        wa = std::sin((1.0f - t) * omega) * invSin;
        wb = flip ? -std::sin(t * omega) * invSin : std::sin(t * omega) * invSin;
    }
    return {wa * a.X + wb * b.X, wa * a.Y + wb * b.Y, wa * a.Z + wb * b.Z, wa * a.W + wb * b.W};
}

quaternion quaternion::Concatenate(quaternion a, quaternion b) { return b * a; }

std::string quaternion::ToString() const
{
    return Labelled({{"{X:", X}, {" Y:", Y}, {" Z:", Z}, {" W:", W}}, '}');
}

// ---- float4x4 -----------------------------------------------------------------------------------

float4x4 float4x4::FromRows3x4(const float v[12])
{
    // The twelve values have no fourth column, so it is filled in after each group of three: v[3]
    // lands in M21 and v[9] in M41.
    return {v[0], v[1], v[2], 0.0f, v[3], v[4], v[5], 0.0f, v[6], v[7], v[8], 0.0f, v[9], v[10], v[11], 1.0f};
}

float4x4 float4x4::CreateTranslation(float3 t)
{
    float4x4 m = Identity();
    m.SetTranslation(t);
    return m;
}

float4x4 float4x4::CreateScale(float3 s)
{
    return {s.X, 0, 0, 0, 0, s.Y, 0, 0, 0, 0, s.Z, 0, 0, 0, 0, 1};
}

float4x4 float4x4::CreateRotationX(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The positive sine sits above the diagonal because vectors multiply from the left: at 90
    // degrees the row vector (0, 1, 0) becomes (0, 0, 1).
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

float4x4 float4x4::CreateRotationY(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

float4x4 float4x4::CreateRotationZ(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// No division by the length takes place, so a quaternion that is not of unit length gives a matrix
// that is not a pure rotation.
float4x4 float4x4::CreateFromQuaternion(quaternion q)
{
    const float xx = q.X * q.X, yy = q.Y * q.Y, zz = q.Z * q.Z;
    const float xy = q.X * q.Y, wz = q.Z * q.W, xz = q.Z * q.X;
    const float wy = q.Y * q.W, yz = q.Y * q.Z, wx = q.X * q.W;
    float4x4 m = Identity();
    m.M11 = 1.0f - 2.0f * (yy + zz);
    m.M12 = 2.0f * (xy + wz);
    m.M13 = 2.0f * (xz - wy);
    m.M21 = 2.0f * (xy - wz);
    m.M22 = 1.0f - 2.0f * (zz + xx);
    m.M23 = 2.0f * (yz + wx);
    m.M31 = 2.0f * (xz + wy);
    m.M32 = 2.0f * (yz - wx);
    m.M33 = 1.0f - 2.0f * (yy + xx);
    return m;
}

float4x4 float4x4::CreateRigid(float3 position, quaternion rotation)
{
    // The rotation matrix has a zero translation row, so setting that row afterwards means a point
    // is turned first and then moved.
    float4x4 m = CreateFromQuaternion(rotation);
    m.SetTranslation(position);
    return m;
}

float4x4 float4x4::Transpose(const float4x4& m)
{
    return {m.M11, m.M21, m.M31, m.M41, m.M12, m.M22, m.M32, m.M42,
            m.M13, m.M23, m.M33, m.M43, m.M14, m.M24, m.M34, m.M44};
}

float float4x4::Determinant() const
{
    const LowerMinors r = MinorsOf(*this);
    return M11 * r.a11 + M12 * r.a12 + M13 * r.a13 + M14 * r.a14;
}

// Divides the transposed cofactor matrix by the determinant: the cofactors of row r fill column r
// of the result.
bool float4x4::Invert(const float4x4& matrix, float4x4& result)
{
    // All elements are copied out before result is written, so matrix and result may be the same
    // object.
    const float a = matrix.M11, b = matrix.M12, c = matrix.M13, d = matrix.M14;
    const float e = matrix.M21, f = matrix.M22, g = matrix.M23, h = matrix.M24;
    const float i = matrix.M31, j = matrix.M32, k = matrix.M33, l = matrix.M34;
    const float m = matrix.M41, n = matrix.M42, o = matrix.M43, p = matrix.M44;

    const LowerMinors minors = MinorsOf(matrix);
    const float kp_lo = minors.kp_lo, jp_ln = minors.jp_ln, jo_kn = minors.jo_kn;
    const float ip_lm = minors.ip_lm, io_km = minors.io_km, in_jm = minors.in_jm;
    const float a11 = minors.a11, a12 = minors.a12, a13 = minors.a13, a14 = minors.a14;

    const float det = a * a11 + b * a12 + c * a13 + d * a14;
    // Only a determinant below the smallest positive float counts as singular: a matrix that
    // scales by 0.004 (determinant 6.4e-8) has an inverse like any other.
    if (std::fabs(det) < std::numeric_limits<float>::denorm_min())
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // A caller that ignores the false return carries NaN into whatever it computes next.
        result = {nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan};
        return false;
    }
    const float invDet = 1.0f / det;

    result.M11 = a11 * invDet;
    result.M21 = a12 * invDet;
    result.M31 = a13 * invDet;
    result.M41 = a14 * invDet;

    // The second row's cofactors use the same lower-row minors, now paired with the first row.
    result.M12 = -(b * kp_lo - c * jp_ln + d * jo_kn) * invDet;
    result.M22 = +(a * kp_lo - c * ip_lm + d * io_km) * invDet;
    result.M32 = -(a * jp_ln - b * ip_lm + d * in_jm) * invDet;
    result.M42 = +(a * jo_kn - b * io_km + c * in_jm) * invDet;

    // Minors of rows two and four, for the cofactors of row three.
    const float gp_ho = g * p - h * o;
    const float fp_hn = f * p - h * n;
    const float fo_gn = f * o - g * n;
    const float ep_hm = e * p - h * m;
    const float eo_gm = e * o - g * m;
    const float en_fm = e * n - f * m;

    result.M13 = +(b * gp_ho - c * fp_hn + d * fo_gn) * invDet;
    result.M23 = -(a * gp_ho - c * ep_hm + d * eo_gm) * invDet;
    result.M33 = +(a * fp_hn - b * ep_hm + d * en_fm) * invDet;
    result.M43 = -(a * fo_gn - b * eo_gm + c * en_fm) * invDet;

    // Minors of rows two and three, for the cofactors of row four.
    const float gl_hk = g * l - h * k;
    const float fl_hj = f * l - h * j;
    const float fk_gj = f * k - g * j;
    const float el_hi = e * l - h * i;
    const float ek_gi = e * k - g * i;
    const float ej_fi = e * j - f * i;

    result.M14 = -(b * gl_hk - c * fl_hj + d * fk_gj) * invDet;
    result.M24 = +(a * gl_hk - c * el_hi + d * ek_gi) * invDet;
    result.M34 = -(a * fl_hj - b * el_hi + d * ej_fi) * invDet;
    result.M44 = +(a * fk_gj - b * ek_gi + c * ej_fi) * invDet;
    return true;
}

// Valid only without scale: a scale of 2 would stay 2 instead of becoming 0.5. The fourth column
// of m is not read. For 90 degrees about Z with translation (1, 0, 0), the new translation row is
// (0, 1, 0), which takes (1, 0, 0) back to the origin.
float4x4 float4x4::RigidInverse(const float4x4& m)
{
    float4x4 r = Identity();
    r.M11 = m.M11;
    r.M12 = m.M21;
    r.M13 = m.M31;
    r.M21 = m.M12;
    r.M22 = m.M22;
    r.M23 = m.M32;
    r.M31 = m.M13;
    r.M32 = m.M23;
    r.M33 = m.M33;
    r.M41 = -(m.M41 * m.M11 + m.M42 * m.M12 + m.M43 * m.M13);
    r.M42 = -(m.M41 * m.M21 + m.M42 * m.M22 + m.M43 * m.M23);
    r.M43 = -(m.M41 * m.M31 + m.M42 * m.M32 + m.M43 * m.M33);
    return r;
}

float4x4 operator*(const float4x4& a, const float4x4& b)
{
    float4x4 r;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            r(row, col) =
                a(row, 0) * b(0, col) + a(row, 1) * b(1, col) + a(row, 2) * b(2, col) + a(row, 3) * b(3, col);
        }
    }
    return r;
}

// M44 is scaled too, so Identity() * 2 differs from CreateScale(2), whose M44 stays 1.
float4x4 operator*(const float4x4& a, float s)
{
    return EachElement([&](int i) { return (&a.M11)[i] * s; });
}

float4x4 operator+(const float4x4& a, const float4x4& b)
{
    return EachElement([&](int i) { return (&a.M11)[i] + (&b.M11)[i]; });
}

float4x4 operator-(const float4x4& a, const float4x4& b)
{
    return EachElement([&](int i) { return (&a.M11)[i] - (&b.M11)[i]; });
}

std::string float4x4::ToString() const
{
    std::string s = "{ ";
    for (int row = 0; row < 4; ++row)
    {
        s += '{';
        for (int col = 0; col < 4; ++col)
        {
            if (col > 0)
            {
                s += ' ';
            }
            s += 'M';
            // Indices run from 0 while the labels run from 1, so row 0, column 2 prints as M13.
            s += char('1' + row);
            s += char('1' + col);
            s += ':';
            AppendFloat(s, (*this)(row, col));
        }
        s += "} ";
    }
    s += '}';
    return s;
}

// ---- transforms ---------------------------------------------------------------------------------

float3 TransformBy(float3 v, const float4x4& m)
{
    // The fourth column is not read and there is no division by W, so a projective matrix needs
    // the float4 overload.
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31 + m.M41, v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32 + m.M42,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33 + m.M43};
}

// The result is not renormalised: a scale of 2 doubles its length.
float3 TransformNormal(float3 v, const float4x4& m)
{
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31, v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33};
}

// W weights the translation row: 1 moves the vector like a point, 0 leaves the translation out.
float4 TransformBy(float4 v, const float4x4& m)
{
    return {v.X * m.M11 + v.Y * m.M21 + v.Z * m.M31 + v.W * m.M41, v.X * m.M12 + v.Y * m.M22 + v.Z * m.M32 + v.W * m.M42,
            v.X * m.M13 + v.Y * m.M23 + v.Z * m.M33 + v.W * m.M43,
            v.X * m.M14 + v.Y * m.M24 + v.Z * m.M34 + v.W * m.M44};
}

// With t twice the cross product of q's vector part and v, the result is v + W * t plus the cross
// product of that part and t. For 90 degrees about Z and v = (1, 0, 0), t is (0, 1.4142, 0) and
// the result (0, 1, 0).
float3 TransformBy(float3 v, quaternion q)
{
    const float tx = 2.0f * (q.Y * v.Z - q.Z * v.Y);
    const float ty = 2.0f * (q.Z * v.X - q.X * v.Z);
    const float tz = 2.0f * (q.X * v.Y - q.Y * v.X);
    return {v.X + q.W * tx + (q.Y * tz - q.Z * ty), v.Y + q.W * ty + (q.Z * tx - q.X * tz),
            v.Z + q.W * tz + (q.X * ty - q.Y * tx)};
}

}  // namespace Engine
