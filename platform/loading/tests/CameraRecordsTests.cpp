/*
 * Checks the plain records that describe how a building step is framed: a box with five corners, a
 * padding, the camera record of a step with its text dump, and the result of a rotation check.
 * Boxes come either from two engine points or from a model box whose x changes sign on the way in,
 * so `min` and `max` are not always sorted, and the derived corners and size have to cope with
 * that. Changes to a box go through Combine or a change of space, after which the tests look at
 * corners and size again. A single test needs a scene, for a transform; the others work on values
 * alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/scene/GameObject.h"
#include "platform/loading/DataModels/Timeline/IsRotatedResult.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Directing::Timeline;
using Engine::Vector3;

namespace
{
// Compares each component within 1e-4, because points that went through a rotation carry rounding
// errors. `what` names the point in the failure message.
void ExpectNear(Vector3 a, Vector3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
}  // namespace

TEST(Fitting, CornersSizeAndCentreFromUnsortedCorners)
{
    // The corners are given in reverse: `min` keeps the first argument as it came, while AbsMin,
    // AbsMax and `corners` are sorted per axis.
    Fitting f(Vector3{1, 1, 1}, Vector3{0, 0, 0});
    EXPECT_EQ(f.min, (Vector3{1, 1, 1}));
    ASSERT_EQ(f.corners.size(), 5u);
    // Corner 0 is the low end, corners 1 to 3 step from it along x, y and z, and corner 4 is the
    // high end. Tests below rely on these indexes.
    EXPECT_EQ(f.corners[0], (Vector3{0, 0, 0}));
    EXPECT_EQ(f.corners[1], (Vector3{1, 0, 0}));
    EXPECT_EQ(f.corners[2], (Vector3{0, 1, 0}));
    EXPECT_EQ(f.corners[3], (Vector3{0, 0, 1}));
    EXPECT_EQ(f.corners[4], (Vector3{1, 1, 1}));
    EXPECT_EQ(f.AbsMin(), (Vector3{0, 0, 0}));
    EXPECT_EQ(f.AbsMax(), (Vector3{1, 1, 1}));
    EXPECT_EQ(f.size, (Vector3{1, 1, 1}));
    EXPECT_EQ(f.Center(), (Vector3{0.5f, 0.5f, 0.5f}));

    // A box of the model is mirrored across x = 0.
    Fitting fromBox(VEXO::QUIBLib::Box(1, 2, 3, 4, 5, 6));
    // Model x 1 .. 4 becomes -1 .. -4, so `min.x` is the larger value. The size is still positive:
    // |-4 - (-1)| = 3.
    EXPECT_EQ(fromBox.min, (Vector3{-1, 2, 3}));
    EXPECT_EQ(fromBox.max, (Vector3{-4, 5, 6}));
    EXPECT_EQ(fromBox.size, (Vector3{3, 3, 3}));

    struct Case
    {
        Vector3 a, b;
        bool valid;
    };
    // A length of exactly 0.1 is not enough for a valid fitting; it has to be longer.
    for (const Case& c : {Case{{0, 0, 0}, {0.1f, 0, 0}, false}, Case{{0, 0, 0}, {0.11f, 0, 0}, true},
                          Case{{0, 0, 0}, {0, 0, 0}, false}})
    {
        EXPECT_EQ(Fitting(c.a, c.b).IsValid(), c.valid) << c.b.x;
    }
    // A copy has its own corners, so changing them leaves the source as it was.
    Fitting copy(f);
    copy.corners[0] = Vector3{9, 9, 9};
    EXPECT_EQ(f.corners[0], (Vector3{0, 0, 0}));
}

TEST(Fitting, Combine)
{
    // A box shorter than the threshold changes nothing but the corners are made again.
    Fitting f(Vector3{0, 0, 0}, Vector3{1, 1, 1});
    // Setting `min` directly does not touch the corners or the size. Combine refreshes both, even
    // with a box too short to count: the size along x becomes 1 - (-1) = 2.
    f.min = Vector3{-1, 0, 0};
    f.Combine(VEXO::QUIBLib::Box(0, 0, 0, 0.05f, 0, 0));
    EXPECT_EQ(f.min, (Vector3{-1, 0, 0}));
    EXPECT_EQ(f.corners[0], (Vector3{-1, 0, 0}));
    EXPECT_EQ(f.size, (Vector3{2, 1, 1}));

    // A valid fitting widens; an invalid one takes the box.
    Fitting valid(Vector3{0, 0, 0}, Vector3{1, 1, 1});
    valid.Combine(VEXO::QUIBLib::Box(-2, 0, 0, -3, 2, 0.5f));  // engine x: 2 .. 3
    // The result is the box around both: x 0 .. 1 and 2 .. 3 give 0 .. 3, y grows to 2, and z
    // stays at 1 because the new box only reaches 0.5.
    EXPECT_EQ(valid.min, (Vector3{0, 0, 0}));
    EXPECT_EQ(valid.max, (Vector3{3, 2, 1}));
    // A fitting without extent is replaced, not widened; had the point (5, 5, 5) been kept, `max`
    // would still be 5 on each axis.
    Fitting invalid(Vector3{5, 5, 5}, Vector3{5, 5, 5});
    invalid.Combine(VEXO::QUIBLib::Box(-2, 0, 0, -3, 2, 0.5f));
    EXPECT_EQ(invalid.min, (Vector3{2, 0, 0}));
    EXPECT_EQ(invalid.max, (Vector3{3, 2, 0.5f}));
    EXPECT_EQ(invalid.size, (Vector3{1, 2, 0.5f}));
}

// Boxes of the model become engine fittings with x negated, so a fitting made from a box holds
// its larger x in `min`: widening by another box must still give the box around both.
TEST(Fitting, CombineOfModelBoxesSpansBoth)
{
    struct Case
    {
        VEXO::QUIBLib::Box first;
        VEXO::QUIBLib::Box second;
        // Expected low and high ends in engine space, sorted on each axis.
        Vector3 lo;
        Vector3 hi;
    };
    // In the third case model x 0 .. 1 and -3 .. -2 become -1 .. 0 and 2 .. 3 in engine space,
    // which together span -1 .. 3.
    const std::vector<Case> cases{
        // model x 0 .. 1 and 2 .. 3: engine x -3 .. 0
        {{0, 0, 0, 1, 1, 1}, {2, 0, 0, 3, 1, 1}, {-3, 0, 0}, {0, 1, 1}},
        // the second box inside the first changes nothing
        {{0, 0, 0, 4, 4, 4}, {1, 1, 1, 2, 2, 2}, {-4, 0, 0}, {0, 4, 4}},
        // boxes apart on every axis
        {{0, 0, 0, 1, 1, 1}, {-3, -2, 5, -2, -1, 6}, {-1, -2, 0}, {3, 1, 6}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(i);
        Fitting fitting(cases[i].first);
        fitting.Combine(cases[i].second);
        // Sorted per axis before comparing, since a fitting made from a model box may hold its
        // larger x in `min`.
        EXPECT_EQ(Vector3::Min(fitting.min, fitting.max), cases[i].lo);
        EXPECT_EQ(Vector3::Max(fitting.min, fitting.max), cases[i].hi);
        EXPECT_EQ(fitting.corners[0], cases[i].lo);
        EXPECT_EQ(fitting.corners[4], cases[i].hi);
        EXPECT_EQ(fitting.size, cases[i].hi - cases[i].lo);
    }
}

// Transforms belong to game objects, so this test runs on the scene fixture.
class FittingSpaces : public ZorvTesting::SceneFixture
{
};

TEST_F(FittingSpaces, ChangesOfSpaceMoveTheCornersAndKeepTheSize)
{
    auto* object = Engine::GameObject::Create("space");
    object->transform()->SetPositionAndRotation(Vector3{1, 2, 3}, Engine::Quaternion::Euler(0, 90, 0));
    Fitting f(Vector3{0, 0, 0}, Vector3{2, 1, 1});
    EXPECT_EQ(f.GetRotation(), Engine::Quaternion::identity);
    f.LocalToWorld(*object->transform());
    // The quarter turn lays the side of length 2 along world z, yet the size is still measured
    // along the fitting's own axes.
    EXPECT_EQ(f.size, (Vector3{2, 1, 1}));
    EXPECT_EQ(f.GetRotation(), object->transform()->rotation());
    ExpectNear(f.min, Vector3{1, 2, 3}, "min in world space");
    f.WorldToLocal(*object->transform());
    ExpectNear(f.min, Vector3{0, 0, 0}, "min back");
    ExpectNear(f.max, Vector3{2, 1, 1}, "max back");
    // An inner corner is checked too, so moving only `min` and `max` would not pass.
    ExpectNear(f.corners[1], Vector3{2, 0, 0}, "corner 1 back");
}

TEST(Fitting, TestThreshold)
{
    Fitting f(Vector3{0, 0, 0}, Vector3{4, 0, 0});
    EXPECT_TRUE(f.TestThreshold(Vector3{0, 0, 0}, Vector3{4, 0, 0}, 0.01f));
    // The diagonal keeps its length and the centre moves by 0.1 on a diagonal of 4, which is 2.5%
    // and within the 5% allowed.
    EXPECT_TRUE(f.TestThreshold(Vector3{0.1f, 0, 0}, Vector3{4.1f, 0, 0}, 0.05f));
    EXPECT_FALSE(f.TestThreshold(Vector3{0, 0, 0}, Vector3{5, 0, 0}, 0.1f));   // diagonal 25% longer
    EXPECT_FALSE(f.TestThreshold(Vector3{1, 0, 0}, Vector3{5, 0, 0}, 0.1f));   // centre moved 25%
    // A point has no diagonal to measure a ratio against: the same point must still pass, and a
    // box that grew out of it must fail.
    Fitting point(Vector3{1, 1, 1}, Vector3{1, 1, 1});
    EXPECT_TRUE(point.TestThreshold(Vector3{1, 1, 1}, Vector3{1, 1, 1}, 0.1f));
    EXPECT_FALSE(point.TestThreshold(Vector3{1, 1, 1}, Vector3{2, 1, 1}, 0.1f));
}

TEST(Padding, Operations)
{
    const Padding p(1, 2, 3, 4);
    const Padding sum = p + Engine::Vector4(10, 20, 30, 40);
    // The components x, y, z, w stand for left, bottom, right, top, in that order.
    EXPECT_EQ(sum.Left, 11);
    EXPECT_EQ(sum.Bottom, 22);
    EXPECT_EQ(sum.Right, 33);
    EXPECT_EQ(sum.Top, 44);
    // 1 + 4 + 9 + 16 = 30.
    EXPECT_EQ(p.SqrMagnitude(), 30);
    const Engine::Vector4 v = p.ToVector4();
    EXPECT_EQ(Padding(v).Top, 4);
    EXPECT_EQ(v.y, 2);
}

TEST(StepCameraData, FittingForTypeMoveAndReset)
{
    StepCameraData data;
    data.inbricksFitting = std::make_shared<Fitting>(Vector3{0, 0, 0}, Vector3{1, 1, 1});
    data.subbuildFitting = std::make_shared<Fitting>(Vector3{0, 0, 0}, Vector3{2, 2, 2});
    data.rangeFitting = std::make_shared<Fitting>(Vector3{0, 0, 0}, Vector3{3, 3, 3});
    data.visibleFitting = std::make_shared<Fitting>(Vector3{0, 0, 0}, Vector3{4, 4, 4});
    data.customFitting = std::make_shared<Fitting>(Vector3{0, 0, 0}, Vector3{5, 5, 5});
    // Set on purpose, so that the null expected for `Actual` below cannot come from an empty
    // field.
    data.actualFitting = data.customFitting;
    const std::pair<std::optional<FittingType>, std::shared_ptr<Fitting>> cases[] = {
        {FittingType::InBricks, data.inbricksFitting}, {FittingType::SubBuilds, data.subbuildFitting},
        {FittingType::Range, data.rangeFitting},       {FittingType::Visible, data.visibleFitting},
        {FittingType::Custom, data.customFitting},     {FittingType::Actual, nullptr},
        {std::nullopt, nullptr},                       {static_cast<FittingType>(6), nullptr},
    };
    // Shared pointers compare by identity, so each type must return the very fitting stored for
    // it. In the message -1 stands for no type.
    for (const auto& [type, expected] : cases)
    {
        EXPECT_EQ(data.GetFittingForType(type), expected) << (type ? static_cast<int>(*type) : -1);
    }
    EXPECT_EQ(data.scale, 1.0f);

    StepCameraData other;
    EXPECT_FALSE(data.WillMove(other));
    // The tolerance for the position lies between 0.00005 and 0.0002.
    other.position = Vector3{0, 0, 0.0002f};
    EXPECT_TRUE(data.WillMove(other));
    other.position = Vector3{0, 0, 0.00005f};
    EXPECT_FALSE(data.WillMove(other));
    // The position is still within the tolerance here, so the turn by one degree alone counts as a
    // move.
    other.rotation = Engine::Quaternion::Euler(0, 1, 0);
    EXPECT_TRUE(data.WillMove(other));

    // Reset takes the focus distance from position to target: a 3-4-5 triangle gives 5.
    data.position = Vector3{0, 0, 0};
    data.target = Vector3{0, 3, 4};
    data.Reset();
    EXPECT_EQ(data.focusPointDistance, 5.0f);
}

TEST(StepCameraData, DumpToStringGolden)
{
    StepCameraData data;
    data.position = Vector3{1, 2, 3};
    data.target = Vector3{1, 2, 13};
    data.rotationPoint = Vector3{1, 2, 8};
    data.fov = 30.5f;
    data.focusPointDistance = 10;
    data.maxZoomOutDistance = 20;
    data.actualFitting = std::make_shared<Fitting>(Vector3{1, 0, 0}, Vector3{0, 1, 0});
    data.emt = Engine::Matrix4x4::identity;
    data.isExtraView = true;
    data.padding = Engine::Vector4(55, 55, 0, 0);
    data.referenceZ = -20;
    // Binary mode keeps the line endings as stored, since the dump is compared character by
    // character.
    std::ifstream in(std::string(ZORV_TEST_DIR) + "/fixtures/step_camera_data.json", std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(data.DumpToString(), golden.str());
}

TEST(IsRotatedResult, DefaultIsNotRotatedWithoutViews)
{
    const ZORVPlatform::Directing::Timeline::TimelinePlaying::Transitions::IsRotatedResult result;
    EXPECT_FALSE(result.IsRotated);
    EXPECT_EQ(result.FromView, nullptr);
    EXPECT_EQ(result.ToView, nullptr);
}
