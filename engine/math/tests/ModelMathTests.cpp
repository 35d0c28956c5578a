/*
 * Checks the row-vector matrix, quaternion and model-to-engine conversion maths against
 * hand-worked values and against itself by a second route. Points multiply from the left, so the
 * left factor of a matrix product acts first, while a quaternion product acts right factor first.
 * The helpers at the top compare within an absolute tolerance, and the tables of cases run through
 * them or through direct component checks. The last tests carry a placement into the mirrored
 * engine frame and compare the points it yields. The tests share no mutable state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Math.h"

using namespace Engine;

namespace
{

constexpr float kPi = 3.14159265358979f;
constexpr float kTol = 1e-5f;

// The tolerance is absolute and applies to each component; passing 0 demands exact equality.
void ExpectNear(float3 a, float3 b, float tol = kTol)
{
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

void ExpectNear(const float4x4& a, const float4x4& b, float tol = kTol)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Indices are zero-based but the label is one-based like the matrix fields, so r = 0,
            // c = 3 reports "M14".
            EXPECT_NEAR(a(r, c), b(r, c), tol) << "M" << r + 1 << c + 1;
        }
    }
}

// Same rotation: q or -q.
void ExpectSameRotation(quaternion a, quaternion b, float tol = 1e-5f)
{
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, and negating one flips its sign, hence the absolute value. It is flat near 1: a
    // tolerance of 1e-5 admits a difference of about half a degree.
    EXPECT_NEAR(std::fabs(quaternion::Dot(a, b)), 1.0f, tol) << a.ToString() << " vs " << b.ToString();
}

// Normalizes the axis, so callers may pass any non-zero direction such as (1, 2, 3).
quaternion AxisAngle(float3 axis, float degrees)
{
    return quaternion::CreateFromAxisAngle(float3::Normalize(axis), degrees * kPi / 180.0f);
}

}  // namespace

TEST(ModelMath, RotationMatricesHaveTheStatedRows)
{
    const float a = 0.3f;
    const float c = std::cos(a), s = std::sin(a);
    // Each row is the image of one axis, so the signs of s fix both the turning direction and the
    // row-vector layout. Tolerance 0 works because the entries must be exactly the float sine and
    // cosine computed above.
    ExpectNear(float4x4::CreateRotationX(a), {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}, 0);
    ExpectNear(float4x4::CreateRotationY(a), {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}, 0);
    ExpectNear(float4x4::CreateRotationZ(a), {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0);
}

TEST(ModelMath, RowVectorTransformsTurnCounterClockwise)
{
    struct Case
    {
        float4x4 m;
        float3 in;
        float3 out;
    };
    // The float cosine of this angle is about -4e-8 rather than 0, so the turned points need the
    // tolerance.
    const float q = kPi / 2;
    const Case cases[] = {
        {float4x4::CreateRotationX(q), {0, 1, 0}, {0, 0, 1}},
        {float4x4::CreateRotationY(q), {0, 0, 1}, {1, 0, 0}},
        {float4x4::CreateRotationZ(q), {1, 0, 0}, {0, 1, 0}},
        {float4x4::CreateTranslation({1, 2, 3}), {1, 1, 1}, {2, 3, 4}},
        {float4x4::CreateScale(2.0f), {1, -1, 3}, {2, -2, 6}},
        {float4x4::CreateFromQuaternion(AxisAngle({0, 0, 1}, 90)), {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases)
    {
        ExpectNear(TransformBy(c.in, c.m), c.out);
    }
    // Directions ignore the translation row.
    ExpectNear(TransformNormal({1, 0, 0}, float4x4::CreateTranslation({5, 5, 5})), {1, 0, 0});
}

TEST(ModelMath, ProductAppliesTheLeftMatrixFirst)
{
    const float4x4 a = float4x4::CreateTranslation({1, 0, 0});
    const float4x4 b = float4x4::CreateRotationZ(kPi / 2);
    // (1,0,0) moved to (2,0,0), then turned to (0,2,0).
    ExpectNear(TransformBy(float3{1, 0, 0}, a * b), {0, 2, 0});
    // The other order gives another point: (1,0,0) turns to (0,1,0), then moves to (1,1,0).
    ExpectNear(TransformBy(float3{1, 0, 0}, b * a), {1, 1, 0});
    const float3 p{0.3f, -1.2f, 2.5f};
    ExpectNear(TransformBy(p, a * b), TransformBy(TransformBy(p, a), b));
}

TEST(ModelMath, OrientationAboutAPivot)
{
    // R = Rz * Rx * Ry; O = R with translation Translation + Pivot - Pivot * R.
    const float3 rotation{0, 0, kPi / 2};
    const float3 pivot{1, 0, 0};
    const float3 translation{0, 0, 0};
    const float4x4 r = float4x4::CreateRotationZ(rotation.Z) * float4x4::CreateRotationX(rotation.X) *
                       float4x4::CreateRotationY(rotation.Y);
    float4x4 o = r;
    // Keeps the pivot fixed when the translation is zero. Here pivot * r is (0,1,0), so the
    // translation row becomes (1,-1,0); (2,0,0) turns to (0,2,0) and lands on (1,1,0), while the
    // pivot returns to (1,0,0).
    o.SetTranslation(translation + pivot - TransformNormal(pivot, r));
    ExpectNear(TransformBy(float3{2, 0, 0}, o), {1, 1, 0});
}

TEST(ModelMath, QuaternionAndMatrixAgree)
{
    const quaternion cases[] = {
        quaternion::Identity(),
        AxisAngle({1, 0, 0}, 90),
        AxisAngle({0, 1, 0}, -45),
        AxisAngle({0, 0, 1}, 30),
        AxisAngle({1, 2, 3}, 77),
        // Near half turns: the trace is negative and each diagonal branch of the conversion runs.
        AxisAngle({1, 0.1f, 0.1f}, 179),
        AxisAngle({0.1f, 1, 0.1f}, 179),
        AxisAngle({0.1f, 0.1f, 1}, 179),
        AxisAngle({1, 0, 0}, 180),
        AxisAngle({0, 1, 0}, 180),
        AxisAngle({0, 0, 1}, 180),
    };
    const float3 probe{0.4f, -1.5f, 2.0f};
    for (const quaternion& q : cases)
    {
        const float4x4 m = float4x4::CreateFromQuaternion(q);
        // The round trip may come back as -q, which is the same rotation, so the comparison
        // ignores sign.
        ExpectSameRotation(quaternion::CreateFromRotationMatrix(m), q);
        // The round trip alone would still pass if both conversions used the transposed matrix;
        // rotating a point by each form catches that.
        ExpectNear(TransformBy(probe, q), TransformBy(probe, m));
    }
}

TEST(ModelMath, TraceConversionGoldenValues)
{
    struct Case
    {
        float4x4 m;
        quaternion q;
    };
    // A turn of 90 degrees has a half angle of 45, whose sine and cosine are both the square root
    // of 0.5.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {float4x4::Identity(), {0, 0, 0, 1}},
        {float4x4::CreateRotationZ(kPi / 2), {0, 0, h, h}},
        {float4x4::CreateRotationX(kPi), {1, 0, 0, 0}},
        {float4x4::CreateRotationY(kPi), {0, 1, 0, 0}},
        {float4x4::CreateRotationZ(kPi), {0, 0, 1, 0}},
        // The all-zero matrix (a malformed twelve-float attribute) goes through the first
        // diagonal branch.
        {float4x4::Zero(), {0.5f, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const quaternion q = quaternion::CreateFromRotationMatrix(c.m);
        // Components are compared directly because the sign of the result is pinned too, and
        // because the quaternion expected for the zero matrix has length 0.5, which a dot product
        // test against 1 would reject.
        EXPECT_NEAR(q.X, c.q.X, kTol);
        EXPECT_NEAR(q.Y, c.q.Y, kTol);
        EXPECT_NEAR(q.Z, c.q.Z, kTol);
        EXPECT_NEAR(q.W, c.q.W, kTol);
    }
}

TEST(ModelMath, TwelveFloatsAreThreeRotationRowsAndTheTranslationRow)
{
    const float values[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6};
    const float4x4 m = float4x4::FromRows3x4(values);
    ExpectNear(m.Translation(), {4, 5, 6}, 0);
    // The input has no fourth column, so the conversion must supply it as 0, 0, 0, 1.
    EXPECT_EQ(m.M14, 0);
    EXPECT_EQ(m.M44, 1);
    EXPECT_TRUE(quaternion::CreateFromRotationMatrix(m).IsIdentity());

    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // The identity block above reads the same by rows or by columns; here s at index 1 and -s at
    // index 3 tell the two apart.
    const float rz[12] = {c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0};
    ExpectNear(float4x4::FromRows3x4(rz), float4x4::CreateRotationZ(0.5f));
}

TEST(ModelMath, QuaternionProductMatchesTheMatrixProductReversed)
{
    const quaternion a = AxisAngle({1, 0, 0}, 40);
    const quaternion b = AxisAngle({0, 1, 1}, 65);
    // a * b rotates by b first; the matrix product applies its left factor first.
    ExpectNear(float4x4::CreateFromQuaternion(a * b), float4x4::CreateFromQuaternion(b) * float4x4::CreateFromQuaternion(a));
    // Concatenate takes its arguments in order of application, a and then b, the reverse of the
    // quaternion product. The two axes differ, so swapping them would change the result.
    const quaternion ab = quaternion::Concatenate(a, b);
    const float3 p{1, 2, 3};
    ExpectNear(TransformBy(p, ab), TransformBy(TransformBy(p, a), b));
}

TEST(ModelMath, RigidInverse)
{
    const float4x4 rigid[] = {
        float4x4::CreateTranslation({0, 0, 5}),
        float4x4::CreateRigid({1, -2, 3}, AxisAngle({1, 1, 0}, 33)),
        float4x4::CreateRigid({-7, 0.5f, 2}, AxisAngle({0, 0, 1}, 180)),
    };
    for (const auto& m : rigid)
    {
        const float4x4 inv = float4x4::RigidInverse(m);
        ExpectNear(m * inv, float4x4::Identity());
        ExpectNear(inv * m, float4x4::Identity());
        float4x4 general;
        // Asserted rather than expected, so the comparison below never reads the output of a
        // failed inversion.
        ASSERT_TRUE(float4x4::Invert(m, general));
        ExpectNear(inv, general);
    }
    // A bone at (0, 0, 5) with no rotation: its inverse moves by (0, 0, -5).
    ExpectNear(float4x4::RigidInverse(float4x4::CreateTranslation({0, 0, 5})).Translation(), {0, 0, -5});

    float4x4 result;
    EXPECT_FALSE(float4x4::Invert(float4x4::Zero(), result));
    // A failed inversion must leave NaN in its output, so a caller that ignores the return value
    // does not go on with plausible numbers.
    EXPECT_TRUE(std::isnan(result.M11));
}

// The determinants are about 6.4e-8, 1e-9 and 1e-6, so a singularity cutoff of, say, 1e-5 would
// wrongly reject all three.
TEST(ModelMath, SmallScalesHaveAnInverse)
{
    // Determinants far below one (a model measured in metres rather than in its own units) are
    // not singular; only the exact zero is.
    const float4x4 scaled[] = {
        float4x4::CreateScale(float3{0.004f, 0.004f, 0.004f}),
        float4x4::CreateRigid({1, 2, 3}, AxisAngle({1, 2, 3}, 40)) *
            float4x4::CreateScale(float3{1e-3f, 1e-3f, 1e-3f}),
        float4x4::CreateScale(float3{1e-6f, 1.0f, 1.0f}),
    };
    for (const auto& m : scaled)
    {
        float4x4 inverse;
        ASSERT_TRUE(float4x4::Invert(m, inverse)) << m.ToString();
        // The product is checked rather than the inverse itself, whose entries reach 1e6, far too
        // large for an absolute tolerance of 1e-5.
        ExpectNear(m * inverse, float4x4::Identity());
    }
    float4x4 result;
    // One flattened axis is enough to make the determinant exactly zero.
    EXPECT_FALSE(float4x4::Invert(float4x4::CreateScale(float3{1.0f, 0.0f, 1.0f}), result));
    EXPECT_TRUE(std::isnan(result.M44));
}

TEST(ModelMath, DeterminantAndTranspose)
{
    EXPECT_FLOAT_EQ(float4x4::CreateScale(float3{2, 3, 4}).Determinant(), 24.0f);
    // A rigid placement keeps volume and handedness, so its determinant is +1; a mirror would give
    // -1.
    EXPECT_NEAR(float4x4::CreateRigid({1, 2, 3}, AxisAngle({1, 2, 3}, 50)).Determinant(), 1.0f, 1e-5f);
    const float4x4 m{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(float4x4::Transpose(m).M12, 5);
    // Transposing only moves entries, so doing it twice must restore them exactly.
    EXPECT_EQ(float4x4::Transpose(float4x4::Transpose(m)), m);
}

TEST(ModelMath, TextForms)
{
    // Numbers print in short form: whole values have no decimal point, and 0.1f appears as 0.1
    // without its float rounding digits.
    EXPECT_EQ((float3{1, 2.5f, -3}).ToString(), "<1, 2.5, -3>");
    EXPECT_EQ((float2{0.1f, 0}).ToString(), "<0.1, 0>");
    EXPECT_EQ(quaternion::Identity().ToString(), "{X:0 Y:0 Z:0 W:1}");
}

// ---- model frame to engine frame ----------------------------------------------------------------

TEST(ModelFrame, MirrorAcrossXEqualsZero)
{
    EXPECT_EQ(ModelFrame::MirrorPosition({1, 2, 3}), (float3{-1, 2, 3}));
    // Mirroring flips the x of the rotation axis and also reverses the turn. Together they keep X
    // and W and negate Y and Z.
    EXPECT_EQ(ModelFrame::MirrorRotation({0.1f, 0.2f, 0.3f, 0.9f}), (quaternion{0.1f, -0.2f, -0.3f, 0.9f}));
    EXPECT_EQ(ModelFrame::ToEnginePosition({1, 2, 3}), Vector3(-1, 2, 3));
    // This input has a squared length of 0.95, so the checks below also require that the
    // conversion does not normalize.
    const Quaternion q = ModelFrame::ToEngineRotation({0.1f, 0.2f, 0.3f, 0.9f});
    EXPECT_FLOAT_EQ(q.x, 0.1f);
    EXPECT_FLOAT_EQ(q.y, -0.2f);
    EXPECT_FLOAT_EQ(q.z, -0.3f);
    EXPECT_FLOAT_EQ(q.w, 0.9f);
    // The copies change nothing.
    EXPECT_EQ(ModelFrame::ToVector3({1, 2, 3}), Vector3(1, 2, 3));
}

TEST(ModelFrame, EngineMatrixIsTheMirrorImageOfTheModelPlacement)
{
    struct Case
    {
        float3 position;
        quaternion rotation;
    };
    // The turn of 250 degrees has a half angle of 125, which gives a quaternion with negative W.
    const Case cases[] = {
        {{0, 0, 0}, quaternion::Identity()},
        {{4, 5, 6}, quaternion::Identity()},
        {{1, -2, 3}, AxisAngle({1, 0, 0}, 30)},
        {{-3, 1, 0.5f}, AxisAngle({0, 1, 0}, 120)},
        {{2, 2, 2}, AxisAngle({1, 2, 3}, 250)},
    };
    const float3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0.3f, -0.7f, 2.2f}};
    for (const auto& c : cases)
    {
        const Matrix4x4 engine = ModelFrame::ToTRSMatrix4x4(c.position, c.rotation);
        const float4x4 model = float4x4::CreateRigid(c.position, c.rotation);
        // Building the engine matrix from position and rotation must agree with converting the
        // finished model matrix.
        EXPECT_TRUE(ApproximatelyEqual(engine, ModelFrame::ToEngineMatrix(model), 1e-5f));
        for (const float3& p : probes)
        {
            // Placing a model point and then mirroring it lands where the engine matrix takes
            // the mirrored point.
            const Vector3 expected = ModelFrame::ToEnginePosition(TransformBy(p, model));
            // With position (4,5,6), no rotation and p = (1,0,0), the model point (5,5,6) mirrors
            // to (-5,5,6); the engine matrix moves the mirrored probe (-1,0,0) by (-4,5,6) to the
            // same place.
            const Vector3 actual = engine.MultiplyPoint3x4(ModelFrame::ToEnginePosition(p));
            EXPECT_NEAR(actual.x, expected.x, kTol);
            EXPECT_NEAR(actual.y, expected.y, kTol);
            EXPECT_NEAR(actual.z, expected.z, kTol);
        }
    }
}
