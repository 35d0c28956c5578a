/*
 * Checks the numeric behaviour of the engine's maths types with GoogleTest, from scalar helpers
 * through vectors, quaternions and matrices to boxes, planes and their text. Many tests hold a
 * table of inputs and expected results and run it through one or two calls, so a new edge case is
 * usually one more row. Two helpers compare results: one by component, the other by rotation
 * regardless of quaternion sign. The tests share no mutable state and can run in any order.
 * Besides plain values they fix conventions that callers depend on: axis directions,
 * multiplication order, clamping, and what degenerate or huge input gives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/Math.h"

using namespace Engine;

namespace
{

// Absolute tolerance, so it suits values around one. Tests of much larger results divide them down
// first or use a relative bound.
constexpr float kTol = 1e-4f;

// Compares component by component instead of with ==, whose bound on the distance is fixed at
// about 1e-5. A NaN in any component fails too, since EXPECT_NEAR needs the difference to be at
// most the tolerance, and that comparison is false for NaN.
void ExpectNear(Vector3 a, Vector3 b, float tol = kTol)
{
    EXPECT_NEAR(a.x, b.x, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.y, b.y, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.z, b.z, tol) << a.ToString() << " vs " << b.ToString();
}

// q and -q are the same rotation, so the sign of the dot product is dropped. Both arguments must
// have unit length for 1 to mean equal. The dot is the cosine of half the angle between them, so
// it is a coarse measure: 1e-5 below 1 is a half angle of about 0.0045 radians, or roughly half a
// degree of rotation.
void ExpectSameRotation(Quaternion a, Quaternion b, float tol = 1e-5f)
{
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, tol) << a.ToString() << " vs " << b.ToString();
}

}  // namespace

// ---- Mathf --------------------------------------------------------------------------------------

TEST(Mathf, Constants)
{
    // Epsilon is the smallest positive denormal, not the spacing of floats near 1, so adding it to
    // an ordinary value changes nothing.
    EXPECT_EQ(Mathf::Epsilon, std::numeric_limits<float>::denorm_min());
    // EXPECT_FLOAT_EQ allows four units in the last place, and down here one unit is Epsilon
    // itself, so the exact comparison above is the stricter of the two.
    EXPECT_FLOAT_EQ(Mathf::Epsilon, 1.401298e-45f);
    EXPECT_FLOAT_EQ(Mathf::Deg2Rad * 180.0f, Mathf::PI);
}

TEST(Mathf, Approximately)
{
    struct Case
    {
        float a, b;
        bool expected;
    };
    // The rows fit a strict bound of the larger of 1e-6 times the bigger magnitude and 8 *
    // Epsilon. At 1000 the bound is 0.001, so a gap of 0.0009 passes and 0.01 does not. Against
    // zero the relative part vanishes: 7 * Epsilon passes, 8 * Epsilon does not, and even 1e-30
    // counts as different.
    const Case cases[] = {
        {1.0f, 1.0f, true},
        {1.0f, 1.0000001f, true},
        {1.0f, 1.00001f, false},
        {1000.0f, 1000.0009f, true},
        {1000.0f, 1000.01f, false},
        {0.0f, 0.0f, true},
        {0.0f, 8 * Mathf::Epsilon, false},
        {0.0f, 7 * Mathf::Epsilon, true},
        {0.0f, 1e-30f, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
    }
}

TEST(Mathf, RoundsHalfToEvenAndTruncates)
{
    struct Case
    {
        float in;
        float round;
        float truncate;
    };
    // Halves go to the even neighbour: 0.5 and 2.5 round down, 1.5 and 3.5 round up. The last row
    // is 2^23 + 1, where floats have no fraction bits left. Rounding by adding 0.5 and taking the
    // floor would fail there, because 8388609.5 is not representable and the sum becomes 8388610.
    const Case cases[] = {
        {0.5f, 0, 0},   {1.5f, 2, 1},   {2.5f, 2, 2},     {3.5f, 4, 3},   {-0.5f, 0, 0},
        {-1.5f, -2, -1}, {-2.5f, -2, -2}, {2.4f, 2, 2},   {2.6f, 3, 2},   {-2.7f, -3, -2},
        {8388609.0f, 8388609.0f, 8388609.0f},
    };
    for (const auto& c : cases)
    {
        // For -0.5 a result of negative zero passes as well, since -0 == 0.
        EXPECT_EQ(Mathf::Round(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.round)) << c.in;
        EXPECT_EQ(Mathf::Truncate(c.in), c.truncate) << c.in;
        EXPECT_EQ(Mathf::TruncateToInt(c.in), static_cast<int>(c.truncate)) << c.in;
    }
}

TEST(Mathf, InterpolationAndRanges)
{
    EXPECT_FLOAT_EQ(Mathf::Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Mathf::Clamp(-2, 0, 3), 0);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    // Lerp clamps t to 1 and stops at the end value, while the unclamped form carries on: 2 + (4 -
    // 2) * 2 = 6.
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 4.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 4.0f, 2.0f), 6.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(2.0f, 4.0f, 9.0f), 1.0f);
    // A range of zero width gives 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 9.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(370.0f, 360.0f), 10.0f);
    // Negative input wraps upwards into the range, unlike fmod, which would keep the sign and give
    // -1.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
    // The value runs up to 2 and back down over a period of 4, so 3 is one step into the way back:
    // 2 - |3 - 2| = 1.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // A step longer than the remaining distance lands on the target and does not pass it.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(9.0f, 10.0f, 3.0f), 10.0f);
}

TEST(Mathf, Angles)
{
    struct Case
    {
        float current, target, delta;
    };
    // The result is the shortest signed turn, with a half turn reported as +180. From 0 to 190 it
    // is 190 - 360 = -170, and from 720 to 45 the whole turns drop out, leaving 45.
    const Case cases[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 190, -170}, {720, 45, 45}, {-30, 30, 60}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f) << c.current << " -> " << c.target;
    }
    EXPECT_NEAR(Mathf::Atan2Deg(1.0f, 1.0f), 45.0f, 1e-5f);
    // The argument order is y, then x: y = 1 with x = -1 lies in the second quadrant, hence 135
    // and not -45.
    EXPECT_NEAR(Mathf::Atan2Deg(1.0f, -1.0f), 135.0f, 1e-5f);
    EXPECT_NEAR(Mathf::Atan2Deg(-1.0f, 0.0f), -90.0f, 1e-5f);
    EXPECT_NEAR(Mathf::Atan2(1.0f, 0.0f), Mathf::PI / 2, 1e-6f);
    // The turn from 350 to 10 is +20, and half of it is added to the start: 350 + 10 = 360. The
    // result is not wrapped back to 0.
    EXPECT_NEAR(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f, 1e-4f);
}

TEST(Mathf, SmoothStepAndHermite)
{
    struct Case
    {
        float t, smooth;
    };
    // These are values of 3t^2 - 2t^3 with t held to 0..1. At t = 0.25 that is 0.1875 - 0.03125 =
    // 0.15625.
    const Case cases[] = {{-1, 0}, {0, 0}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1, 1}, {2, 1}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Mathf::SmoothStep(0.0f, 1.0f, c.t), c.smooth, 1e-6f) << c.t;
    }
    EXPECT_NEAR(Mathf::SmoothStep(10.0f, 20.0f, 0.5f), 15.0f, 1e-5f);
    // h00 p0 + h10 m0 + h01 p1 + h11 m1 at t = 0.5: 0.5 p0 + 0.125 m0 + 0.5 p1 - 0.125 m1.
    EXPECT_NEAR(Mathf::Hermite(1.0f, 2.0f, 3.0f, 4.0f, 0.5f), 0.5f + 0.25f + 1.5f - 0.5f, 1e-6f);
    // At the ends the tangent terms vanish and the curve passes through its points, which shows
    // that the points are the first and third arguments and the tangents the second and fourth.
    EXPECT_FLOAT_EQ(Mathf::Hermite(1.0f, 2.0f, 3.0f, 4.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::Hermite(1.0f, 2.0f, 3.0f, 4.0f, 1.0f), 3.0f);
    ExpectNear(HermiteCurve(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), 1.0f),
               Vector3(1, 1, 0));
}

TEST(Mathf, SrgbAndLinear)
{
    struct Case
    {
        float gamma, linear;
    };
    // 0.04045 is the seam of the sRGB curve: up to it the value is divided by 12.92, above it a
    // power of 2.4 applies. Having a row on the seam, others above it and both ends covers the two
    // branches and their limits.
    const Case cases[] = {{0, 0}, {0.04045f, 0.04045f / 12.92f}, {0.5f, 0.2140411f}, {1, 1}, {0.8f, 0.6038273f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Mathf::GammaToLinearSpace(c.gamma), c.linear, 1e-6f) << c.gamma;
        // The tolerance is ten times wider than for the way in, because this direction is steep
        // near black: its slope there is 12.92, which magnifies any rounding of the input.
        EXPECT_NEAR(Mathf::LinearToGammaSpace(c.linear), c.gamma, 1e-5f) << c.linear;
    }
}

// ---- vectors ------------------------------------------------------------------------------------

TEST(Vector3, EqualityUsesTheSquaredDistanceBound)
{
    const Vector3 a(1, 2, 3);
    EXPECT_TRUE(a == Vector3(1.000001f, 2, 3));
    EXPECT_TRUE(a == Vector3(1.000009f, 2, 3));   // 8.1e-11 < 9.99999944e-11
    EXPECT_FALSE(a == Vector3(1.00001f, 2, 3));   // 1e-10 is not below the bound
    EXPECT_TRUE(a != Vector3(1.00002f, 2, 3));
    // The squares of all components add up before the comparison: two differences of 5e-6 give
    // about 5e-11, still under the bound.
    EXPECT_TRUE(Vector2(1, 1) == Vector2(1.000005f, 1.000005f));
    // The fourth component counts like the others, and a difference of 1e-5 in it alone is enough
    // to reach the bound.
    EXPECT_FALSE(Vector4(0, 0, 0, 0) == Vector4(0, 0, 0, 1e-5f));
}

TEST(Vector3, ArithmeticAndProducts)
{
    // EXPECT_EQ on vectors goes through their operator==, so the comparisons below accept a
    // distance of just under 1e-5 and do not demand identical bits. That is why a result such as
    // (0, 0.6, 0.8) can be checked this way.
    const Vector3 a(1, 2, 3), b(-4, 5, 0.5f);
    EXPECT_EQ(a + b, Vector3(-3, 7, 3.5f));
    EXPECT_EQ(a - b, Vector3(5, -3, 2.5f));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(a / 2.0f, Vector3(0.5f, 1, 1.5f));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_FLOAT_EQ(Vector3::Dot(a, b), -4 + 10 + 1.5f);
    // This fixes the axes: x cross y is +z, and forward is +z. Signed angles and planes built from
    // three points depend on the same order of operands.
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
    EXPECT_EQ(Vector3::Cross(Vector3::up, Vector3::right), Vector3::back);
    EXPECT_EQ(Vector3::Scale(a, b), Vector3(-4, 10, 1.5f));
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 0).sqrMagnitude(), 25.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    EXPECT_EQ(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6f, 0.8f));
    // A vector this short has no usable direction, and the result is zero instead of a unit
    // vector. Callers that need a direction must handle that case.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), Vector3(-1.5f, 3.5f, 1.75f));
    EXPECT_EQ(Vector3::Lerp(a, b, 3.0f), b);
    // The length of the target vector cancels out: the dot product is 15, divided by the squared
    // length 25 and multiplied by 5, which gives 3.
    EXPECT_EQ(Vector3::Project(Vector3(2, 3, 0), Vector3(0, 5, 0)), Vector3(0, 3, 0));
    EXPECT_EQ(Vector3::ProjectOnPlane(Vector3(2, 3, 0), Vector3::up), Vector3(2, 0, 0));
    // The part along the normal changes sign: the dot product is -1, so v + 2 * up gives (1, 1,
    // 0).
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2.0f), Vector3(0, 0, 2));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, Vector3(10, 0, 0), 4.0f), Vector3(4, 0, 0));
}

// Components beyond about 1.8e19 square past the float range; the direction is still defined and
// a unit vector of it is what a caller gets.
TEST(Vector3, NormalizeKeepsTheDirectionOfHugeVectors)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    const float half = std::sqrt(0.5f);
    struct Case
    {
        Vector3 v, unit;
    };
    // In the row with two kMax components not just the squares but the length itself, about 1.41 *
    // kMax, is beyond float. Taking the root in a wider type and narrowing it to float before
    // dividing would therefore still fail.
    const Case cases[] = {
        {{1e20f, 0, 0}, {1, 0, 0}},
        {{0, -3e30f, 4e30f}, {0, -0.6f, 0.8f}},
        {{kMax, kMax, 0}, {half, half, 0}},
        {{-kMax, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // The member and the static form are both public ways to the same result, so both are held
        // to it.
        ExpectNear(c.v.normalized(), c.unit, 1e-6f);
        ExpectNear(Vector3::Normalize(c.v), c.unit, 1e-6f);
    }
    // The same guarantee for two and four components and for quaternions, with 3-4-5 or equal
    // components so that the unit values are easy to see.
    const Vector2 v2 = Vector2(3e30f, -4e30f).normalized();
    EXPECT_NEAR(v2.x, 0.6f, 1e-6f);
    EXPECT_NEAR(v2.y, -0.8f, 1e-6f);
    const Vector4 v4 = Vector4(0, 0, kMax, kMax).normalized();
    EXPECT_NEAR(v4.z, half, 1e-6f);
    EXPECT_NEAR(v4.w, half, 1e-6f);
    const Quaternion q = Quaternion::Normalize(Quaternion(1e30f, 0, 0, 1e30f));
    EXPECT_NEAR(q.x, half, 1e-6f);
    EXPECT_NEAR(q.w, half, 1e-6f);
    // Still zero where there is no direction.
    EXPECT_EQ(Vector3(1e-6f, 0, 0).normalized(), Vector3::zero);
}

// Clamping and stepping towards a point go along the direction of a huge offset, as for any other.
TEST(Vector3, ClampAndMoveTowardsAlongHugeOffsets)
{
    // The offset has length 5e30 and direction (0, 0.6, 0.8), which times the limit of 5 gives (0,
    // 3, 4).
    ExpectNear(Vector3::ClampMagnitude(Vector3(0, 3e30f, 4e30f), 5.0f), Vector3(0, 3, 4), 1e-5f);
    ExpectNear(Vector3::MoveTowards(Vector3::zero, Vector3(-1e20f, 0, 0), 4.0f), Vector3(-4, 0, 0), 1e-5f);
    const Vector2 clamped = Vector2::ClampMagnitude(Vector2(3e30f, 4e30f), 5.0f);
    EXPECT_NEAR(clamped.x, 3.0f, 1e-5f);
    EXPECT_NEAR(clamped.y, 4.0f, 1e-5f);
    const Vector2 moved = Vector2::MoveTowards(Vector2::zero, Vector2(0, 1e20f), 2.0f);
    // The zero component matters as well: scaling by a ratio of infinities would turn it into NaN,
    // which fails here.
    EXPECT_NEAR(moved.x, 0.0f, 1e-5f);
    EXPECT_NEAR(moved.y, 2.0f, 1e-5f);
}

// Angles, projections and turns of long vectors: the products of their squared lengths pass the
// float range long before the vectors do (two vectors of length 5e9 already), and the result
// is that of the directions and lengths, as for short ones.
TEST(Vector3, AnglesProjectionsAndSlerpsOfHugeVectors)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    struct AngleCase
    {
        Vector3 from, to, axis;
        float angle, signedAngle;
    };
    // At length 5e9 the squared length is 2.5e19, and the product of two of those is 6.25e38,
    // above the float maximum of about 3.4e38. The sign of a signed angle is that of the cross
    // product along the axis. The two 45 degree rows differ in the axis alone: about forward the
    // cross product points the other way and gives -45, about up it has no component and the angle
    // counts as positive.
    const AngleCase angles[] = {
        {{5e9f, 0, 0}, {5e9f, 0, 0}, Vector3::up, 0, 0},
        {{1e10f, 0, 0}, {0, 1e10f, 0}, Vector3::forward, 90, 90},
        {{1e20f, 1e20f, 0}, {1e20f, 0, 0}, Vector3::forward, 45, -45},
        {{1e20f, 1e20f, 0}, {1e20f, 0, 0}, Vector3::up, 45, 45},
        {{0, 0, 3e30f}, {0, 0, -1}, Vector3::up, 180, 180},
        {{kMax, 0, 0}, {0, 0, kMax}, Vector3::up, 90, -90},
    };
    for (const AngleCase& c : angles)
    {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f) << c.from.ToString() << c.to.ToString();
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-3f)
            << c.from.ToString() << c.to.ToString() << c.axis.ToString();
    }
    EXPECT_NEAR(Vector2::Angle(Vector2(5e9f, 0), Vector2(5e9f, 5e9f)), 45.0f, 1e-3f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2(0, 1e20f), Vector2(-1e20f, 0)), 90.0f, 1e-3f);

    // A huge target must not leak into the result, which keeps the size of the projected vector.
    ExpectNear(Vector3::Project(Vector3(2, 3, 0), Vector3(0, 1e20f, 0)), Vector3(0, 3, 0), 1e-5f);
    // The normal points down here, yet the plane is the same one, so its sign makes no difference.
    ExpectNear(Vector3::ProjectOnPlane(Vector3(2, 3, 0), Vector3(0, -1e20f, 0)), Vector3(2, 0, 0), 1e-5f);

    const Vector3 turned = Vector3::Slerp(Vector3(1e20f, 0, 0), Vector3(0, 1e20f, 0), 0.5f);
    // Dividing first brings the result back to about one. At 1e20 neighbouring floats are some
    // 9e12 apart, so an absolute tolerance would mean nothing there.
    ExpectNear(turned / 1e20f, Vector3(std::sqrt(0.5f), std::sqrt(0.5f), 0), 1e-5f);
}

TEST(Vector3, AnglesAndSignedAngles)
{
    struct Case
    {
        Vector3 from, to, axis;
        float angle, signedAngle;
    };
    // From right to forward the cross product is (0, -1, 0), against the up axis, hence -90, and
    // swapping the two flips the sign. Opposite directions have no cross product and report +180.
    // A zero vector has no direction and gives 0 for both angles.
    const Case cases[] = {
        {Vector3::right, Vector3::forward, Vector3::up, 90, -90},
        {Vector3::forward, Vector3::right, Vector3::up, 90, 90},
        {Vector3::right, Vector3::right * 3, Vector3::up, 0, 0},
        {Vector3::right, Vector3::left, Vector3::up, 180, 180},
        {Vector3(1, 1, 0), Vector3::right, Vector3::forward, 45, -45},
        {Vector3::zero, Vector3::right, Vector3::up, 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.angle, 1e-3f) << c.from.ToString() << c.to.ToString();
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-3f)
            << c.from.ToString() << c.to.ToString();
    }
    EXPECT_NEAR(Vector2::Angle(Vector2::right, Vector2::up), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right, Vector2::up), 90.0f, 1e-4f);
    // In two dimensions counterclockwise is positive, so turning from up to right is negative.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up, Vector2::right), -90.0f, 1e-4f);
}

TEST(Vector3, SlerpTurnsDirectionsAndLerpsLengths)
{
    const float h = std::sqrt(0.5f);
    struct Case
    {
        Vector3 a, b;
        float t;
        Vector3 expected;
    };
    // Direction and length are blended separately. With lengths 2 and 4 the half way result has
    // length 3 on the 45 degree direction, where a straight lerp would cut the corner and come out
    // shorter. A zero vector has no direction to turn from, so the last row is the plain lerp.
    const Case cases[] = {
        {Vector3::right, Vector3::forward, 0.5f, {h, 0, h}},
        {Vector3::right * 2, Vector3::forward * 4, 0.5f, Vector3(h, 0, h) * 3},
        {Vector3::right, Vector3::forward, 0.0f, Vector3::right},
        {Vector3::right, Vector3::forward, 1.0f, Vector3::forward},
        {Vector3::right, Vector3::forward, 2.0f, Vector3::forward},  // clamped
        {Vector3::up, Vector3::up * 3, 0.5f, Vector3::up * 2},
        {Vector3::zero, Vector3::up, 0.5f, Vector3::up * 0.5f},
    };
    for (const auto& c : cases)
    {
        ExpectNear(Vector3::Slerp(c.a, c.b, c.t), c.expected);
    }
    // Opposite directions turn through a perpendicular direction at half way.
    const Vector3 half = Vector3::Slerp(Vector3::right, Vector3::left, 0.5f);
    // Many perpendicular directions would do, so the test asks for unit length and a right angle
    // without naming one.
    EXPECT_NEAR(half.magnitude(), 1.0f, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::right), 0.0f, 1e-5f);
}

// ---- Quaternion ---------------------------------------------------------------------------------

TEST(Quaternion, EulerAppliesZThenXThenY)
{
    const float h = std::sqrt(0.5f);
    const Quaternion y90 = Quaternion::Euler(0, 90, 0);
    // A quaternion holds the half angle: for 90 degrees about y both the sine and the cosine of 45
    // degrees are h, giving (0, h, 0, h).
    EXPECT_NEAR(y90.x, 0, 1e-7f);
    EXPECT_NEAR(y90.y, h, 1e-7f);
    EXPECT_NEAR(y90.z, 0, 1e-7f);
    EXPECT_NEAR(y90.w, h, 1e-7f);
    struct Case
    {
        Vector3 euler, in, out;
    };
    // The first three rows turn about one axis each and fix the signs: positive y takes forward to
    // right, positive x takes forward to down, positive z takes right to up. The combined rows
    // then tell the order apart.
    const Case cases[] = {
        {{0, 90, 0}, Vector3::forward, Vector3::right},
        {{90, 0, 0}, Vector3::forward, Vector3::down},
        {{0, 0, 90}, Vector3::right, Vector3::up},
        // Z first (right -> up), then X (up -> forward), then Y (none).
        {{90, 0, 90}, Vector3::right, Vector3::forward},
        // X first (forward -> down); Y leaves down alone.
        {{90, 90, 0}, Vector3::forward, Vector3::down},
        // Z (none on forward), X (forward -> down), Y (none): and right: Z none, X none, Y -> back.
        {{90, 90, 0}, Vector3::right, Vector3::back},
    };
    for (const auto& c : cases)
    {
        ExpectNear(Quaternion::Euler(c.euler) * c.in, c.out, 1e-5f);
    }
    // The same as composing the three single-axis turns.
    const Quaternion composed =
        Quaternion::AngleAxis(25, Vector3::up) * Quaternion::AngleAxis(-40, Vector3::right) *
        Quaternion::AngleAxis(70, Vector3::forward);
    // Products apply from right to left, so z stands last in the composition although Euler takes
    // its angles as x, y, z.
    ExpectSameRotation(Quaternion::Euler(-40, 25, 70), composed);
}

TEST(Quaternion, EulerAnglesAreNormalised)
{
    struct Case
    {
        Vector3 in, out;
    };
    // X comes back within a quarter turn of level, so 120 about x is expressed as 60 with y and z
    // each turned by 180, which is the same rotation. Other negative angles gain 360.
    const Case cases[] = {
        {{30, 60, 90}, {30, 60, 90}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{0, 400, 0}, {0, 40, 0}},
        {{120, 0, 0}, {60, 180, 180}},
        // Just below zero but within the margin: left as it is.
        {{0, 0, -0.005f}, {0, 0, -0.005f}},
        // Beyond the margin: turned positive.
        {{0, 0, -0.01f}, {0, 0, 359.99f}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // The comparison is not modulo 360: an angle that came back as 360 instead of 0 would
        // fail, which is what pins the normalised form.
        ExpectNear(Quaternion::Euler(c.in).eulerAngles(), c.out, 2e-3f);
    }
    // Straight down: Y and Z share one axis and the angle goes to Y.
    const Vector3 gimbal = Quaternion::Euler(90, 30, 20).eulerAngles();
    // With x at 90, turning about z undoes turning about y, so 30 and 20 amount to a single y turn
    // of 10. The y value is covered by the comparison of rotations below.
    EXPECT_NEAR(gimbal.x, 90, 1e-2f);
    EXPECT_NEAR(gimbal.z, 0, 1e-3f);
    ExpectSameRotation(Quaternion::Euler(gimbal), Quaternion::Euler(90, 30, 20), 1e-5f);
    // Every result lies in [0, 360) up to the margin and gives back the rotation.
    for (float x = -170; x < 180; x += 47)
    {
        // Steps of 47, 71 and 53 degrees give 8 * 10 * 7 = 560 rotations, and none of the x values
        // falls on the poles at 90 and -90, which are handled above.
        for (float y = -350; y < 360; y += 71)
        {
            for (float z = -170; z < 180; z += 53)
            {
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Vector3 e = q.eulerAngles();
                for (float a : {e.x, e.y, e.z})
                {
                    // The margin is 0.0001 radians, or 0.0057296 degrees: values may lie that far
                    // below zero, and the upper limit is 360 less the same amount.
                    EXPECT_GE(a, -0.0057296f);
                    EXPECT_LE(a, 359.99426f);
                }
                // Rotations are compared instead of angles because the angles need not match: x =
                // 112 comes back as 68 with y and z half a turn away.
                ExpectSameRotation(Quaternion::Euler(e), q, 1e-5f);
            }
        }
    }
}

TEST(Quaternion, AngleAxisInverseAndProduct)
{
    const Quaternion q = Quaternion::AngleAxis(90, Vector3::up);
    ExpectNear(q * Vector3::forward, Vector3::right);
    ExpectNear(Quaternion::Inverse(q) * Vector3::right, Vector3::forward);
    ExpectSameRotation(Quaternion::Inverse(q) * q, Quaternion::identity);
    // A zero axis names no rotation and gives the identity.
    ExpectSameRotation(Quaternion::AngleAxis(30, Vector3::zero), Quaternion::identity);
    // a * b turns by b first.
    const Quaternion a = Quaternion::AngleAxis(90, Vector3::forward);
    const Quaternion b = Quaternion::AngleAxis(90, Vector3::up);
    ExpectNear((a * b) * Vector3::forward, a * (b * Vector3::forward));
    // By hand: b takes forward to right, then a takes right to up. In the other order a would
    // leave forward alone and the result would be right.
    ExpectNear((a * b) * Vector3::forward, Vector3::up);
    float angle = 0;
    Vector3 axis;
    // The axis goes in with length 2 and must come back with length 1. Both results are written
    // through the arguments.
    Quaternion::AngleAxis(60, Vector3(0, 0, 2)).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 60, 1e-4f);
    ExpectNear(axis, Vector3::forward);
    // 180 degrees about up turns forward to back.
    ExpectNear(Quaternion::Euler(0, 180, 0) * Vector3::forward, Vector3::back);
}

TEST(Quaternion, LookRotationAndAxes)
{
    ExpectSameRotation(Quaternion::LookRotation(Vector3::forward), Quaternion::identity);
    ExpectSameRotation(Quaternion::LookRotation(Vector3::right), Quaternion::Euler(0, 90, 0));
    ExpectSameRotation(Quaternion::LookRotation(Vector3::back), Quaternion::Euler(0, 180, 0));
    // With the z axis unchanged, asking for up to be right is a roll of -90 about z.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::forward, Vector3::right), Quaternion::Euler(0, 0, -90));
    // No direction to look in gives the identity.
    ExpectSameRotation(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
    // Forward parallel to up: the shortest turn of the z axis onto it.
    ExpectNear(Quaternion::LookRotation(Vector3::up) * Vector3::forward, Vector3::up);
    const Quaternion look = Quaternion::LookRotation(Vector3(1, 2, 3), Vector3(0, 1, 0.2f));
    ExpectNear(look * Vector3::forward, Vector3(1, 2, 3).normalized());
    // The up vector is a hint and need not be square to forward: here their dot product is 2.6. It
    // fixes the plane of the y and z axes, so what must hold exactly is that the x axis is square
    // to it.
    EXPECT_NEAR(Vector3::Dot(look * Vector3::right, Vector3(0, 1, 0.2f)), 0.0f, 1e-5f);

    ExpectSameRotation(Quaternion::FromAxes(Vector3::right, Vector3::up, Vector3::forward), Quaternion::identity);
    // The three half turns have w = 0 with x, y or z as the one non-zero component, so a
    // conversion that divided by w would fail on them. The other triples cover general turns and
    // the pole at x = -90.
    for (const Vector3 e : {Vector3(10, 20, 30), Vector3(179, -20, 5), Vector3(0, 180, 0), Vector3(180, 0, 0),
                            Vector3(0, 0, 180), Vector3(-90, 45, 120)})
    {
        const Quaternion q = Quaternion::Euler(e);
        ExpectSameRotation(Quaternion::FromAxes(q * Vector3::right, q * Vector3::up, q * Vector3::forward), q);
    }
    ExpectNear(Quaternion::FromToRotation(Vector3::right, Vector3::up) * Vector3::right, Vector3::up);
    // A half turn has no unique axis, so only where the vector ends up is checked.
    ExpectNear(Quaternion::FromToRotation(Vector3::right, Vector3::left) * Vector3::right, Vector3::left);
}

// Looking almost straight down or up (a top view): the x axis still lies square to the plane of
// forward and up, however close forward comes to up before the two count as parallel.
TEST(Quaternion, LookRotationNearlyAlongUpKeepsItsXAxisSquareToBoth)
{
    // For the three smallest tilts forward differs from straight up or down by less than the 1e-5
    // allowed in the forward check. The x axis check is therefore the one that notices if such a
    // tilt is treated as parallel.
    for (const float tilt : {2e-6f, 5e-6f, 9e-6f, 1e-4f, 1e-2f})
    {
        for (const float vertical : {-1.0f, 1.0f})
        {
            // Eight headings, 45 degrees apart, make sure the x axis follows the small horizontal
            // part of forward and does not settle on a fixed direction.
            for (int eighth = 0; eighth < 8; ++eighth)
            {
                const float a = std::cos(eighth * Mathf::PI / 4.0f);
                const float b = std::sin(eighth * Mathf::PI / 4.0f);
                const Vector3 forward(a * tilt, vertical, b * tilt);
                const Quaternion q = Quaternion::LookRotation(forward, Vector3::up);
                // Cross(up, forward) / |...| = (b, 0, -a) for either vertical.
                ExpectNear(q * Vector3::right, Vector3(b, 0.0f, -a), 1e-3f);
                ExpectNear(q * Vector3::forward, forward.normalized(), 1e-5f);
            }
        }
    }
}

// Directions given by vectors whose squared length overflows a float turn as their unit vectors do.
TEST(Quaternion, LookAndFromToRotationsTakeHugeVectorsByTheirDirection)
{
    const Vector3 hugeRight(1e20f, 0, 0);
    const Vector3 hugeUp(0, 1e20f, 0);
    ExpectNear(Quaternion::FromToRotation(hugeRight, hugeUp) * Vector3::right, Vector3::up, 1e-5f);
    ExpectSameRotation(Quaternion::LookRotation(hugeRight), Quaternion::LookRotation(Vector3::right));
    ExpectSameRotation(Quaternion::LookRotation(Vector3(1, 2, 3), hugeUp),
                       Quaternion::LookRotation(Vector3(1, 2, 3), Vector3::up));
    // This up vector is square to forward already, so the y axis must match its direction (0, 0.6,
    // 0.8) and not merely share a plane with it.
    const Quaternion tilted = Quaternion::LookRotation(Vector3::right, Vector3(0, 3e30f, 4e30f));
    ExpectNear(tilted * Vector3::forward, Vector3::right, 1e-5f);
    ExpectNear(tilted * Vector3::up, Vector3(0, 0.6f, 0.8f), 1e-5f);
}

// The inverse of a quaternion of any length is its conjugate over its squared length, also where
// that square passes the float range (components beyond about 1e19) or falls below it (below
// about 1e-23): its rotation undoes the quaternion's.
TEST(Quaternion, InverseOfHugeAndTinyQuaternionsUndoesTheirRotation)
{
    const Quaternion turn = Quaternion::AngleAxis(90, Vector3::up);
    // At 1e20 the squared length is 1e40, which overflows to infinity. At 1e-23 it is 1e-46, which
    // falls below the smallest denormal to zero. A scale of 1 is the ordinary case for comparison.
    for (const float scale : {1.0f, 1e20f, 1e30f, 1e-23f, 1e-30f})
    {
        SCOPED_TRACE(scale);
        const Quaternion q{turn.x * scale, turn.y * scale, turn.z * scale, turn.w * scale};
        const Quaternion inverse = Quaternion::Inverse(q);
        // For a unit quaternion times s, the conjugate over the squared length reduces to the
        // conjugate over s. Computed this way, the expected value never forms the square.
        const Quaternion expected{-turn.x / scale, -turn.y / scale, -turn.z / scale, turn.w / scale};
        for (int i = 0; i < 4; ++i)
        {
            // The tolerance is relative, since the values run from about 1e-30 to 1e30. Where a
            // component is expected to be zero, as x and z are here, it leaves no slack at all.
            EXPECT_NEAR(inverse[i], expected[i], std::fabs(expected[i]) * 1e-5f) << inverse.ToString();
        }
        const Quaternion product = inverse * q;
        // The scale cancels in the product, so it must be (0, 0, 0, 1) for every row. Unlike a
        // comparison of rotations, this also rejects a result with the sign reversed.
        EXPECT_NEAR(product.w, 1.0f, 1e-5f) << product.ToString();
        ExpectNear(Vector3(product.x, product.y, product.z), Vector3::zero, 1e-5f);
    }
    // A quaternion of zero length has no inverse; w comes back as 0, not as infinity or NaN.
    EXPECT_EQ(Quaternion::Inverse({0, 0, 0, 0}).w, 0.0f);
}

TEST(Quaternion, FromToRotationTurnsOntoTheTargetAtAnyAngle)
{
    // Tiny turns are the hard rows: for 1e-5 radians the cosine differs from 1 by 5e-11, which a
    // float cannot hold, so an angle taken from the dot product alone would be lost. The same
    // happens next to a half turn.
    const struct
    {
        Vector3 from, to;
    } cases[] = {
        {Vector3::right, Vector3::up},
        {Vector3(1, 2, 3), Vector3(-2, 0.5f, 4)},
        // Turns of a thousandth and a hundred-thousandth of a radian.
        {Vector3::right, Vector3(1, 1e-3f, 0)},
        {Vector3(0, 0, 5), Vector3(1e-5f, 0, 1)},
        // Within those of a half turn.
        {Vector3::right, Vector3(-1, 1e-3f, 0)},
        {Vector3::up, Vector3(0, -1, 1e-5f)},
        // Equal and opposite directions.
        {Vector3(1, 2, 3), Vector3(2, 4, 6)},
        {Vector3::forward, Vector3::back},
        {Vector3::right, Vector3::left},
        {Vector3(1, 2, 3), Vector3(-1, -2, -3)},
    };
    for (const auto& c : cases)
    {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
        // The tolerance is a tenth of the smallest turn in the table, so returning the identity
        // for that row would fail.
        ExpectNear(q * c.from.normalized(), c.to.normalized(), 1e-6f);
        // The shortest turn: about an axis square to both directions.
        EXPECT_NEAR(Vector3::Dot(Vector3(q.x, q.y, q.z), c.from.normalized()), 0.0f, 1e-6f)
            << c.from.ToString() << " -> " << c.to.ToString();
    }
}

TEST(Quaternion, DotAngleAndInterpolation)
{
    const Quaternion a = Quaternion::identity;
    const Quaternion b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Angle(a, b), 90, 1e-3f);
    // Compared exactly: rounding in the dot product must not show up as a small angle between a
    // rotation and itself.
    EXPECT_EQ(Quaternion::Angle(a, a), 0);
    EXPECT_TRUE(a == Quaternion::Euler(0, 0.05f, 0));   // dot above 0.999999
    // Half of 0.5 degrees has a cosine of about 0.99999, which is below 0.999999. The bound lies
    // at a turn of roughly 0.16 degrees, so rotations closer than that count as equal.
    EXPECT_FALSE(a == Quaternion::Euler(0, 0.5f, 0));
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
    ExpectSameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0));
    ExpectSameRotation(Quaternion::Slerp(a, b, 7.0f), b);
    // Half way, Lerp and Slerp agree by symmetry; elsewhere their angles differ.
    ExpectSameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
    const Quaternion lerped = Quaternion::Lerp(a, b, 0.3f);
    // The plain blend at 0.3 would have a squared length of about 0.88, so this shows that Lerp
    // normalises its result.
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-6f);
    // The shorter way: -b is the same rotation as b.
    const Quaternion minusB{-b.x, -b.y, -b.z, -b.w};
    ExpectSameRotation(Quaternion::Slerp(a, minusB, 0.5f), Quaternion::Euler(0, 45, 0));
    ExpectSameRotation(Quaternion::Lerp(a, minusB, 0.5f), Quaternion::Euler(0, 45, 0));
    ExpectSameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0));
    // A limit larger than the 90 degrees between the two stops at the target.
    ExpectSameRotation(Quaternion::RotateTowards(a, b, 300), b);
}

// ---- Matrix4x4 ----------------------------------------------------------------------------------

TEST(Matrix4x4, TrsAndMultiplications)
{
    const Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), Quaternion::Euler(0, 90, 0), Vector3(2, 2, 2));
    // Scaled to (2, 0, 0), turned to (0, 0, -2), moved to (1, 2, 1).
    ExpectNear(m.MultiplyPoint3x4(Vector3::right), Vector3(1, 2, 1));
    // The bottom row of this matrix is (0, 0, 0, 1), so the full form and the 3x4 form give the
    // same point. They part ways for projections, where the divide by w matters.
    ExpectNear(m.MultiplyPoint(Vector3::right), Vector3(1, 2, 1));
    // A direction is scaled and turned but not moved.
    ExpectNear(m.MultiplyVector(Vector3::right), Vector3(0, 0, -2));
    EXPECT_EQ(m.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(m.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(m.GetRow(3), Vector4(0, 0, 0, 1));
    EXPECT_EQ(m(0, 3), 1.0f);
    // Storage runs column by column: row 0 of column 3 is element 3 * 4 + 0 = 12, the same one as
    // m(0, 3) above.
    EXPECT_EQ(m[12], 1.0f);
    ExpectNear(m.lossyScale(), Vector3(2, 2, 2));
    ExpectSameRotation(m.rotation(), Quaternion::Euler(0, 90, 0));
    // a * b applies b first.
    const Matrix4x4 t = Matrix4x4::Translate(Vector3(5, 0, 0));
    const Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(0, 0, 90));
    // Turned first, right becomes up and is then moved by 5. In the reverse order below, the point
    // is moved to (6, 0, 0) and then turned to (0, 6, 0).
    ExpectNear((t * r).MultiplyPoint3x4(Vector3::right), Vector3(5, 1, 0));
    ExpectNear((r * t).MultiplyPoint3x4(Vector3::right), Vector3(0, 6, 0));
    const Vector4 v = m * Vector4(1, 0, 0, 1);
    ExpectNear(Vector3(v), Vector3(1, 2, 1));
    EXPECT_TRUE(Matrix4x4::identity.isIdentity());
    EXPECT_EQ(Matrix4x4::TRS(Vector3::zero, Quaternion::identity, Vector3::one), Matrix4x4::identity);
}

// The scale and rotation read back from a matrix of any scale: the columns' lengths are not
// squared in float, which passes its range for scales beyond about 1e19 (the rotation then came
// out as a half turn about z) and falls to zero below about 1e-23 (the identity came out).
TEST(Matrix4x4, ScaleAndRotationOfHugeAndTinyScales)
{
    const Quaternion turn = Quaternion::Euler(30, 60, 10);
    for (const float scale : {2.0f, 1e20f, 1e30f, 1e-20f, 1e-30f})
    {
        SCOPED_TRACE(scale);
        // The second scale is uneven and mirrors x. The rotation has to come out the same as for
        // the plain scale, so the mirroring must be taken into the scale and kept out of the axes.
        // At 2 * 1e30 the largest value is still within float range.
        for (const Vector3 s : {Vector3(scale, scale, scale), Vector3(-scale, scale, 2 * scale)})
        {
            const Matrix4x4 m = Matrix4x4::TRS(Vector3(1, 2, 3), turn, s);
            const Vector3 lossy = m.lossyScale();
            // Dividing by the expected scale gives a relative check that works alike for 1e30 and
            // 1e-30, and a wrong sign shows up as -1.
            EXPECT_NEAR(lossy.x / s.x, 1.0f, 1e-5f) << lossy.ToString();
            EXPECT_NEAR(lossy.y / s.y, 1.0f, 1e-5f) << lossy.ToString();
            EXPECT_NEAR(lossy.z / s.z, 1.0f, 1e-5f) << lossy.ToString();
            ExpectSameRotation(m.rotation(), turn);
        }
    }
}

TEST(Matrix4x4, InverseTransposeDeterminant)
{
    const Matrix4x4 m = Matrix4x4::TRS(Vector3(1, -2, 3), Quaternion::Euler(10, 20, 30), Vector3(1, 2, 0.5f));
    EXPECT_TRUE(ApproximatelyEqual(m * m.inverse(), Matrix4x4::identity, 1e-5f));
    EXPECT_TRUE(ApproximatelyEqual(m.inverse() * m, Matrix4x4::identity, 1e-5f));
    // The determinant is the product of the scales, 1 * 2 * 0.5 = 1. Rotation and translation do
    // not change it.
    EXPECT_NEAR(m.determinant(), 1.0f, 1e-5f);
    // Flattening y leaves nothing to invert, and the result is the zero matrix. Callers can
    // recognise a singular matrix by that.
    EXPECT_EQ(Matrix4x4::Scale(Vector3(1, 0, 1)).inverse(), Matrix4x4::zero);
    EXPECT_EQ(m.transpose().transpose(), m);
    EXPECT_EQ(m.transpose()(3, 0), m(0, 3));
    const Matrix4x4 mirrored = Matrix4x4::Scale(Vector3(-1, 1, 1));
    EXPECT_NEAR(mirrored.determinant(), -1.0f, 1e-6f);
    // A negative determinant shows that there is a mirror but not along which axis; by convention
    // the sign is put on x.
    EXPECT_NEAR(mirrored.lossyScale().x, -1.0f, 1e-6f);
}

TEST(Matrix4x4, Projections)
{
    // The arguments are left, right, bottom, top, near, far. The scale in x is 2 / 4 = 0.5, and
    // depth runs from -1 at near to 1 at far. The view looks down -z, so the near plane lies at z
    // = -0.5.
    const Matrix4x4 ortho = Matrix4x4::Ortho(-2, 2, -1, 1, 0.5f, 10);
    EXPECT_FLOAT_EQ(ortho.m00, 0.5f);
    EXPECT_FLOAT_EQ(ortho.m11, 1.0f);
    EXPECT_FLOAT_EQ(ortho.m22, -2.0f / 9.5f);
    EXPECT_FLOAT_EQ(ortho.m23, -10.5f / 9.5f);
    EXPECT_FLOAT_EQ(ortho.m33, 1.0f);
    ExpectNear(ortho.MultiplyPoint(Vector3(2, 1, -0.5f)), Vector3(1, 1, -1));
    ExpectNear(ortho.MultiplyPoint(Vector3(-2, -1, -10)), Vector3(-1, -1, 1));

    const Matrix4x4 persp = Matrix4x4::Perspective(90, 2, 1, 100);
    // This entry makes w equal to -z, the distance in front of the camera, and the divide in
    // MultiplyPoint then shrinks far things.
    EXPECT_FLOAT_EQ(persp.m32, -1.0f);
    EXPECT_FLOAT_EQ(persp.m33, 0.0f);
    ExpectNear(persp.MultiplyPoint(Vector3(0, 0, -1)), Vector3(0, 0, -1));
    ExpectNear(persp.MultiplyPoint(Vector3(0, 0, -100)), Vector3(0, 0, 1));
    // The edge of a 90 degree vertical view at distance 1 is y = 1; x spans twice that.
    ExpectNear(persp.MultiplyPoint(Vector3(2, 1, -1)), Vector3(1, 1, -1));
}

TEST(Matrix4x4, EqualityAndElementTolerance)
{
    Matrix4x4 a = Matrix4x4::identity;
    Matrix4x4 b = a;
    // The change accumulates: after the second addition the element is off by 1.05e-4, between the
    // two tolerances tried below.
    b.m13 += 5e-6f;
    EXPECT_TRUE(a == b);
    b.m13 += 1e-4f;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(ApproximatelyEqual(a, b, 1e-3f));
    EXPECT_FALSE(ApproximatelyEqual(a, b, 1e-5f));
    const Matrix4x4 half = MatrixLerp(Matrix4x4::zero, Matrix4x4::identity, 0.5f);
    EXPECT_FLOAT_EQ(half.m00, 0.5f);
    EXPECT_FLOAT_EQ(half.m01, 0.0f);
}

// ---- Bounds, Rect, Plane, frustum ---------------------------------------------------------------

TEST(Bounds, MinMaxEncapsulateCorners)
{
    // The second argument is the full size, while the stored extents are half of it.
    Bounds b(Vector3(1, 1, 1), Vector3(2, 4, 6));
    EXPECT_EQ(b.extents, Vector3(1, 2, 3));
    EXPECT_EQ(b.size(), Vector3(2, 4, 6));
    EXPECT_EQ(b.min(), Vector3(0, -1, -2));
    EXPECT_EQ(b.max(), Vector3(2, 3, 4));
    // The faces belong to the box: its maximum corner is contained.
    EXPECT_TRUE(b.Contains(Vector3(2, 3, 4)));
    EXPECT_FALSE(b.Contains(Vector3(2.1f, 0, 0)));
    // Only the maximum x moves, as the point already lies within the box on y and z. The second
    // box spans -11 to -9 on z and so pulls the minimum down.
    b.Encapsulate(Vector3(5, 0, 0));
    EXPECT_EQ(b.min(), Vector3(0, -1, -2));
    EXPECT_EQ(b.max(), Vector3(5, 3, 4));
    b.Encapsulate(Bounds(Vector3(0, 0, -10), Vector3(2, 2, 2)));
    EXPECT_EQ(b.min(), Vector3(-1, -1, -11));
    const auto corners = Bounds(Vector3::zero, Vector3(2, 2, 2)).GetCorners();
    EXPECT_EQ(corners[0], Vector3(-1, -1, -1));
    EXPECT_EQ(corners[7], Vector3(1, 1, 1));
    // Index 1 steps along x and index 4 along z, so code that builds edges or faces from these
    // indices depends on this order.
    EXPECT_EQ(corners[1], Vector3(1, -1, -1));
    EXPECT_EQ(corners[4], Vector3(-1, -1, 1));
    const Bounds turned =
        Bounds(Vector3(1, 0, 0), Vector3(2, 4, 6)).Transformed(Matrix4x4::Rotate(Quaternion::Euler(0, 90, 0)));
    // The quarter turn about y takes the centre from +x to -z and swaps the x and z extents, from
    // (1, 2, 3) to (3, 2, 1).
    ExpectNear(turned.center, Vector3(0, 0, -1));
    ExpectNear(turned.extents, Vector3(3, 2, 1));
    // Two unit boxes one apart share the face at x = 0.5, and touching counts as intersecting. For
    // Rect it does not.
    EXPECT_TRUE(Bounds(Vector3::zero, Vector3::one).Intersects(Bounds(Vector3(1, 0, 0), Vector3::one)));
    EXPECT_FALSE(Bounds(Vector3::zero, Vector3::one).Intersects(Bounds(Vector3(1.1f, 0, 0), Vector3::one)));
}

TEST(Rect, ContainsAndOverlaps)
{
    const Rect r(0, 0, 10, 5);
    struct PointCase
    {
        Vector2 p;
        bool inside;
    };
    // The low edges are inside and the high edges outside, so rectangles laid side by side never
    // both claim a point on their common edge.
    const PointCase points[] = {{{0, 0}, true}, {{9.99f, 4.99f}, true}, {{10, 2}, false}, {{5, 5}, false},
                                {{-0.01f, 1}, false}};
    for (const auto& c : points)
    {
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.ToString();
    }
    struct OverlapCase
    {
        Rect other;
        bool overlaps;
    };
    const OverlapCase others[] = {
        {{5, 2, 10, 10}, true},   {{10, 0, 5, 5}, false},  // touching edges only
        {{-5, -5, 5, 5}, false},  {{-5, -5, 5.1f, 5.1f}, true},
        {{2, 1, 1, 1}, true},     {{20, 20, 1, 1}, false},
    };
    for (const auto& c : others)
    {
        EXPECT_EQ(r.Overlaps(c.other), c.overlaps) << c.other.ToString();
        // The question must have the same answer from either side.
        EXPECT_EQ(c.other.Overlaps(r), c.overlaps) << c.other.ToString();
    }
    // The same area as r, but described from its far corner with negative sizes. Without the extra
    // flag it holds and overlaps nothing; with it the edges are put in order first.
    const Rect inverted(10, 5, -10, -5);
    EXPECT_FALSE(inverted.Overlaps(Rect(2, 1, 1, 1)));
    EXPECT_TRUE(inverted.Overlaps(Rect(2, 1, 1, 1), true));
    EXPECT_FALSE(inverted.Contains(Vector2(5, 2)));
    EXPECT_TRUE(inverted.Contains(Vector2(5, 2), true));
    EXPECT_EQ(Rect::MinMaxRect(1, 2, 4, 6), Rect(1, 2, 3, 4));
    EXPECT_EQ(r.center(), Vector2(5, 2.5f));
    EXPECT_EQ(r.max(), Vector2(10, 5));
    Rect moved = r;
    // The opposite edge stays at 10, so the width shrinks from 10 to 8. The rectangle is not
    // shifted.
    moved.SetXMin(2);
    EXPECT_EQ(moved, Rect(2, 0, 8, 5));
}

TEST(Plane, DistancesAndRaycast)
{
    const Plane ground(Vector3::up, Vector3(0, 2, 0));
    // The stored distance is minus the dot product of the normal and a point on the plane. A point
    // at height 5 is therefore 5 - 2 = 3 above it.
    EXPECT_FLOAT_EQ(ground.distance, -2.0f);
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint(Vector3(5, 5, 5)), 3.0f);
    EXPECT_TRUE(ground.GetSide(Vector3(0, 3, 0)));
    EXPECT_FALSE(ground.GetSide(Vector3(0, 1, 0)));
    EXPECT_EQ(ground.ClosestPointOnPlane(Vector3(1, 7, 1)), Vector3(1, 2, 1));
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3(0, -2, 0)), enter));
    // The ray normalises its direction, so this is 8 units of length and not 4 steps of the given
    // vector.
    EXPECT_FLOAT_EQ(enter, 8.0f);
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3::up), enter));
    // The plane lies behind the ray: the result is false, but the signed distance is still
    // written.
    EXPECT_FLOAT_EQ(enter, -8.0f);
    EXPECT_FALSE(ground.Raycast(Ray(Vector3(0, 10, 0), Vector3::right), enter));
    // A parallel ray writes 0 over the earlier -8, so the return value is needed to tell this from
    // a hit at the origin of the ray.
    EXPECT_FLOAT_EQ(enter, 0.0f);
    // The order of the points sets the side the normal faces: (second - first) cross (third -
    // first) is forward cross right, which is up.
    const Plane fromPoints(Vector3::zero, Vector3::forward, Vector3::right);
    ExpectNear(fromPoints.normal, Vector3::up);
    EXPECT_EQ(Ray(Vector3::zero, Vector3(0, 0, 5)).GetPoint(2), Vector3(0, 0, 2));
}

TEST(GeometryUtility, FrustumPlanesFaceInwards)
{
    // Camera at the origin looking down -z (view = identity).
    const Matrix4x4 proj = Matrix4x4::Perspective(60, 1, 0.5f, 50);
    const auto planes = GeometryUtility::CalculateFrustumPlanes(proj);
    // A point on the view axis between near and far is in front of all the planes, which shows
    // that the normals face inwards. Unit normals make the plane values true distances.
    for (const Plane& p : planes)
    {
        EXPECT_GT(p.GetDistanceToPoint(Vector3(0, 0, -10)), 0.0f);
        EXPECT_NEAR(p.normal.magnitude(), 1.0f, 1e-5f);
    }
    // The indices are part of the contract: left, right, bottom, top, near, far. The side points
    // lie at 20, well outside the half width at depth 10, which is 10 * tan(30 degrees), or about
    // 5.8.
    EXPECT_LT(planes[4].GetDistanceToPoint(Vector3(0, 0, -0.1f)), 0.0f);  // before near
    EXPECT_LT(planes[5].GetDistanceToPoint(Vector3(0, 0, -60)), 0.0f);    // beyond far
    EXPECT_LT(planes[0].GetDistanceToPoint(Vector3(-20, 0, -10)), 0.0f);  // left
    EXPECT_LT(planes[1].GetDistanceToPoint(Vector3(20, 0, -10)), 0.0f);   // right
    EXPECT_LT(planes[2].GetDistanceToPoint(Vector3(0, -20, -10)), 0.0f);  // bottom
    EXPECT_LT(planes[3].GetDistanceToPoint(Vector3(0, 20, -10)), 0.0f);   // top
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, Bounds(Vector3(0, 0, -10), Vector3::one)));
    // The box runs from z = -1 to 1 and straddles the near plane at -0.5, and partly inside is
    // enough.
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, Bounds(Vector3(0, 0, 0), Vector3::one * 2)));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, Bounds(Vector3(0, 0, 5), Vector3::one)));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, Bounds(Vector3(40, 0, -10), Vector3::one)));
}

// ---- Text ---------------------------------------------------------------------------------------

TEST(MathText, ValuesAtTheEdgeOfTheFloatRangeAreWrittenWhole)
{
    // Each of these values is 39 digits before the point: the texts run far past the length of
    // ordinary ones, and must still hold every component and their closing mark.
    const float big = -std::numeric_limits<float>::max();
    // The longest text is a sign, 39 digits, the point and 5 decimals, 46 characters and the
    // terminator, so 64 is enough.
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", big);
    const std::string n2 = number;
    std::snprintf(number, sizeof number, "%.5f", big);
    const std::string n5 = number;

    // Each number here takes 43 characters, so even two of them with their punctuation make 90.
    // The expected text is put together from separately printed numbers, so a cut-off component or
    // a lost bracket shows up.
    EXPECT_EQ(Vector2(big, big).ToString(), "(" + n2 + ", " + n2 + ")");
    EXPECT_EQ(Vector3(big, big, big).ToString(), "(" + n2 + ", " + n2 + ", " + n2 + ")");
    EXPECT_EQ(Vector4(big, big, big, big).ToString(), "(" + n2 + ", " + n2 + ", " + n2 + ", " + n2 + ")");
    EXPECT_EQ(Quaternion(big, big, big, big).ToString(), "(" + n5 + ", " + n5 + ", " + n5 + ", " + n5 + ")");
    EXPECT_EQ(Rect(big, big, big, big).ToString(),
              "(x:" + n2 + ", y:" + n2 + ", width:" + n2 + ", height:" + n2 + ")");
    Bounds bounds;
    // The fields are set directly because the constructor takes a full size, and twice the largest
    // float would be infinite.
    bounds.center = Vector3(big, big, big);
    bounds.extents = Vector3(big, big, big);
    const std::string v3 = "(" + n2 + ", " + n2 + ", " + n2 + ")";
    EXPECT_EQ(bounds.ToString(), "Center: " + v3 + ", Extents: " + v3);

    Matrix4x4 m;
    std::string row = n5 + "\t" + n5 + "\t" + n5 + "\t" + n5 + "\n";
    for (int i = 0; i < 16; ++i)
    {
        // With all elements equal the storage order plays no part; what counts is the length, 16 *
        // 46 characters plus 16 separators, or 752.
        m[i] = big;
    }
    EXPECT_EQ(m.ToString(), row + row + row + row);

    // Ordinary values keep their text.
    EXPECT_EQ(Vector3(1.0f, -2.5f, 0.25f).ToString(), "(1.00, -2.50, 0.25)");
    // Quaternions are written with five decimals where vectors have two, as small differences in
    // their components matter more.
    EXPECT_EQ(Quaternion::identity.ToString(), "(0.00000, 0.00000, 0.00000, 1.00000)");
    EXPECT_EQ(Rect(1, 2, 3, 4).ToString(), "(x:1.00, y:2.00, width:3.00, height:4.00)");
}
