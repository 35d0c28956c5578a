// Step cameras: framing a box in the padded viewport, the field of view, the fixed zoom of the
// enlarged camera, the last step's box, the distances repair and the orthographic computations.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Timeline/CameraPositionSolver.h"
#include "platform/directing/Timeline/StepCameraProcessor.h"
#include "platform/directing/Timeline/StepPadding.h"
#include "testing/SceneFixture.h"

namespace
{
using namespace ZORVPlatform::Directing::Timeline;
using Engine::Quaternion;
using Engine::Vector3;
using ZORVPlatform::DataModels::CameraFittings;
using ZORVPlatform::DataModels::CustomBiStep;
using ZORVPlatform::DataModels::CustomViewInfo;

class StepCameras : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        Engine::Screen::SetResolution(1400, 1000);
        savedPadding = StepPadding::Padding();
        savedSaved = StepPadding::SavedPadding();
        camera.HorizontalFieldOfView = 60.0f;
        camera.Transformation.Rotation = VEXO::QUIBLib::Rotation3D(0, 0, 0, 1);
    }
    void TearDown() override
    {
        StepPadding::Padding() = savedPadding;
        StepPadding::SavedPadding() = savedSaved;
        SceneFixture::TearDown();
    }

    // A step whose one view frames `preferred` (model coordinates) through `camera`.
    struct OneView
    {
        std::shared_ptr<CustomViewInfo> view;
        std::unique_ptr<CustomBiStep> step;
    };
    OneView Make(VEXO::QUIBLib::Box preferred, VEXO::QUIBLib::Box visible = {})
    {
        auto fittings = std::make_shared<CameraFittings>(VEXO::QUIBLib::Box{}, visible, VEXO::QUIBLib::Box{},
                                                         VEXO::QUIBLib::Box{}, preferred);
        OneView one;
        one.view = std::make_shared<CustomViewInfo>(nullptr, nullptr, nullptr, nullptr, nullptr, &camera, fittings,
                                                    VEXO::QUIBLib::Transformation{});
        one.step = std::make_unique<CustomBiStep>(one.view);
        return one;
    }

    // Screen points (pixels) of the framed diagonal, seen as the camera data says.
    std::pair<Vector3, Vector3> Seen(const StepCameraData& data, const Fitting& fitting)
    {
        auto* object = Engine::GameObject::Create("probe");
        auto* probe = object->AddComponent<Engine::Camera>();
        object->transform()->SetPositionAndRotation(data.position, data.rotation);
        probe->fieldOfView = data.fov;
        probe->orthographic = data.orthographic;
        probe->orthographicSize = data.orthographicSize;
        const auto result = std::make_pair(probe->WorldToScreenPoint(fitting.min), probe->WorldToScreenPoint(fitting.max));
        Engine::DestroyImmediate(object);
        return result;
    }

    // Screen points (pixels) of the eight corners of an axis-aligned fitting, seen as the camera
    // data says.
    std::vector<Vector3> SeenCorners(const StepCameraData& data, const Fitting& fitting)
    {
        auto* object = Engine::GameObject::Create("probe");
        auto* probe = object->AddComponent<Engine::Camera>();
        object->transform()->SetPositionAndRotation(data.position, data.rotation);
        probe->fieldOfView = data.fov;
        const Vector3 lo = fitting.AbsMin(), hi = fitting.AbsMax();
        std::vector<Vector3> seen;
        for (const Vector3 corner :
             {lo, hi, Vector3{hi.x, lo.y, lo.z}, Vector3{lo.x, hi.y, lo.z}, Vector3{lo.x, lo.y, hi.z},
              Vector3{hi.x, hi.y, lo.z}, Vector3{hi.x, lo.y, hi.z}, Vector3{lo.x, hi.y, hi.z}})
            seen.push_back(probe->WorldToScreenPoint(corner));
        Engine::DestroyImmediate(object);
        return seen;
    }

    VEXO::QUIBLib::CameraInfo camera;
    Padding savedPadding;
    Padding savedSaved;
};

TEST_F(StepCameras, TheDiagonalFillsThePaddedViewportOnItsBindingAxisAndIsCentredOnTheOther)
{
    const struct
    {
        const char* name;
        VEXO::QUIBLib::Box box;
        Quaternion turn;
        Padding padding;
    } cases[] = {
        {"a wide model", VEXO::QUIBLib::Box(0, 0, 0, 40, 4, 3), Quaternion::identity, Padding(300, 120, 0, 90)},
        // Boxes whose eight corners are all on screen (the near face of a tall box stands out past
        // the diagonal's ends: without paddings it would reach past the screen's edges).
        {"a tall model", VEXO::QUIBLib::Box(0, 0, 0, 3, 40, 4), Quaternion::identity, Padding(0, 60, 0, 60)},
        {"seen from above and aside", VEXO::QUIBLib::Box(-50, 0, -50, 50, 80, 50),
         Quaternion::Euler(30, -45, 0), Padding(255, 255, 55, 55)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The model frame has y and z of rotations mirrored.
        camera.Transformation.Rotation = VEXO::QUIBLib::Rotation3D(c.turn.x, -c.turn.y, -c.turn.z, c.turn.w);
        auto one = Make(c.box);
        StepCameraProcessor processor(nullptr, false, c.padding.ToVector4(), false);
        const auto data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, nullptr);
        ASSERT_TRUE(data && data->actualFitting);
        const auto [a, b] = Seen(*data, *data->actualFitting);
        const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        const float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
        const Padding& p = c.padding;
        constexpr float px = 1.5f;
        EXPECT_GE(left, p.Left - px);
        EXPECT_LE(right, 1400 - p.Right + px);
        EXPECT_GE(bottom, p.Bottom - px);
        EXPECT_LE(top, 1000 - p.Top + px);
        const bool fillsX = std::fabs(left - p.Left) < px && std::fabs(right - (1400 - p.Right)) < px;
        const bool fillsY = std::fabs(bottom - p.Bottom) < px && std::fabs(top - (1000 - p.Top)) < px;
        EXPECT_TRUE(fillsX || fillsY) << left << ".." << right << " x " << bottom << ".." << top;
        if (fillsX && !fillsY)
        {
            EXPECT_NEAR(bottom - p.Bottom, 1000 - p.Top - top, 2.0f);
        }
        if (fillsY && !fillsX)
        {
            EXPECT_NEAR(left - p.Left, 1400 - p.Right - right, 2.0f);
        }
        // The camera orbits the box's centre and looks at a point on its axis that far away.
        EXPECT_LT(Vector3::Distance(data->rotationPoint, data->actualFitting->Center()), 1e-4f);
        EXPECT_NEAR(Vector3::Distance(data->position, data->target), data->focusPointDistance, 1e-3f);
        EXPECT_GE(data->maxZoomOutDistance, 2.0f * data->focusPointDistance - 1e-3f);
    }
}

TEST_F(StepCameras, PaddingsThatClaimMostOfASmallViewportLeaveTheModelAThirdOfIt)
{
    // The click icon's and the fitting's paddings are phone-screen pixels; on a small picture they
    // would cover an axis, and the model would shrink to a dot.
    const struct
    {
        const char* name;
        int width, height;
        VEXO::QUIBLib::Box box;
        Quaternion turn;
        Padding padding;
    } cases[] = {
        // Turned so that the box's eight corners stay on screen.
        {"the vertical paddings cover the viewport", 400, 300, VEXO::QUIBLib::Box(-50, 0, -50, 50, 80, 50),
         Quaternion::Euler(30, -45, 0), Padding(255, 255, 55, 55)},
        {"the vertical paddings leave a sliver", 400, 330, VEXO::QUIBLib::Box(-50, 0, -50, 50, 80, 50),
         Quaternion::Euler(30, 45, 0), Padding(255, 255, 55, 55)},
        {"the horizontal paddings cover a narrow viewport", 300, 1000, VEXO::QUIBLib::Box(0, 0, 0, 40, 4, 3),
         Quaternion::identity, Padding(300, 120, 0, 90)},
        {"both axes covered", 200, 150, VEXO::QUIBLib::Box(0, 0, 0, 40, 40, 3), Quaternion::identity,
         Padding(3000, 2000, 3000, 2000)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera.Transformation.Rotation = VEXO::QUIBLib::Rotation3D(c.turn.x, -c.turn.y, -c.turn.z, c.turn.w);
        Engine::Screen::SetResolution(c.width, c.height);
        auto one = Make(c.box);
        StepCameraProcessor processor(nullptr, false, c.padding.ToVector4(), false);
        const auto data =
            processor.Compute(*one.step, *one.view, c.width, c.height, false, std::nullopt, nullptr);
        ASSERT_TRUE(data && data->actualFitting);
        const auto [a, b] = Seen(*data, *data->actualFitting);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        constexpr float px = 1.5f;
        EXPECT_GE(std::min(a.x, b.x), -px);
        EXPECT_LE(std::max(a.x, b.x), w + px);
        EXPECT_GE(std::min(a.y, b.y), -px);
        EXPECT_LE(std::max(a.y, b.y), h + px);
        const float spanX = std::fabs(a.x - b.x) / w, spanY = std::fabs(a.y - b.y) / h;
        EXPECT_GE(std::max(spanX, spanY), 1.0f / 3.0f - px / std::min(w, h)) << spanX << " x " << spanY;
    }
}

TEST_F(StepCameras, ASmallModelStandsTheMinimumDistanceAwayAndTheFixedZoomKeepsTheDepth)
{
    auto one = Make(VEXO::QUIBLib::Box(0, 0, 0, 1, 1, 1));
    StepCameraProcessor processor(nullptr, false, {300, 120, 0, 90}, false);
    const auto normal = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, nullptr);
    ASSERT_TRUE(normal);
    // 20 units along the view axis to the nearer of the two corners.
    const Vector3 axis = normal->rotation * Vector3::forward;
    const auto& box = *normal->actualFitting;
    const float nearer = std::min(Vector3::Dot(box.min - normal->position, axis), Vector3::Dot(box.max - normal->position, axis));
    EXPECT_NEAR(nearer, 20.0f, 1e-3f);
    const auto enlarged = processor.Compute(*one.step, *one.view, 1400, 1000, true, normal->referenceZ, nullptr);
    EXPECT_FLOAT_EQ(enlarged->referenceZ, normal->referenceZ);
    // Without the left padding the model only slides sideways: same depth along the view axis.
    const Vector3 forward = normal->rotation * Vector3::forward;
    EXPECT_NEAR(Vector3::Dot(enlarged->position - normal->position, forward), 0.0f, 1e-3f);
    EXPECT_GT(Vector3::Distance(enlarged->position, normal->position), 0.01f);
}

TEST_F(StepCameras, ABoxWhoseCornersLeaveTheScreenStepsTheCameraBackAlongItsAxisUntilAllAreOnScreen)
{
    // Seen from above and aside, the corners off the framed diagonal reach farther out than its
    // ends: a tall box on a wide screen or a wide one on a portrait screen would be cut.
    const struct
    {
        const char* name;
        int width, height;
        VEXO::QUIBLib::Box box;
        Quaternion turn;
        Padding padding;
        bool stepsBack;
    } cases[] = {
        {"a tall box on a wide screen", 1266, 585, VEXO::QUIBLib::Box(0, 0, 0, 8, 40, 8),
         Quaternion::Euler(30, 45, 0), Padding(0, 0, 0, 0), true},
        {"a tall box on a wide screen with paddings", 1266, 585, VEXO::QUIBLib::Box(0, 0, 0, 8, 40, 8),
         Quaternion::Euler(30, 45, 0), Padding(100, 60, 55, 40), true},
        {"a wide box on a portrait screen", 585, 1266, VEXO::QUIBLib::Box(0, 0, 0, 40, 8, 8),
         Quaternion::Euler(30, 15, 0), Padding(0, 150, 0, 55), true},
        {"a flat box that already fits", 1400, 1000, VEXO::QUIBLib::Box(0, 0, 0, 40, 4, 3),
         Quaternion::identity, Padding(300, 120, 0, 90), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        camera.Transformation.Rotation = VEXO::QUIBLib::Rotation3D(c.turn.x, -c.turn.y, -c.turn.z, c.turn.w);
        Engine::Screen::SetResolution(c.width, c.height);
        auto one = Make(c.box);
        StepCameraProcessor processor(nullptr, false, c.padding.ToVector4(), false);
        const auto data =
            processor.Compute(*one.step, *one.view, c.width, c.height, false, std::nullopt, nullptr);
        ASSERT_TRUE(data && data->actualFitting);
        const Fitting& box = *data->actualFitting;

        // Where the diagonal framing alone puts the camera (no paddings of the step's own here).
        auto* object = Engine::GameObject::Create("frame");
        Engine::Transform& frame = *object->transform();
        frame.SetPositionAndRotation(box.min, data->rotation);
        float referenceZ = 0.0f;
        const Vector3 diagonal = frame.TransformPoint(CameraPositionSolver::ComputeCameraPosition(
            frame.InverseTransformPoint(box.max), data->fov, c.padding, 20.0f, std::nullopt, referenceZ,
            static_cast<float>(c.width), static_cast<float>(c.height)));
        Engine::DestroyImmediate(object);

        const Vector3 forward = data->rotation * Vector3::forward;
        const Vector3 moved = data->position - diagonal;
        const float back = -Vector3::Dot(moved, forward);
        // Straight back along the view axis, or not at all.
        EXPECT_LT((moved + forward * back).magnitude(), 1e-3f) << back;
        EXPECT_EQ(back > 1e-3f, c.stepsBack) << back;
        // The solve's depth stays the reference the enlarged camera re-uses.
        EXPECT_NEAR(data->referenceZ, referenceZ, 1e-3f);

        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        constexpr float px = 1.5f;
        float margin = std::numeric_limits<float>::max();
        for (const Vector3& s : SeenCorners(*data, box))
        {
            EXPECT_GE(s.x, -px);
            EXPECT_LE(s.x, w + px);
            EXPECT_GE(s.y, -px);
            EXPECT_LE(s.y, h + px);
            margin = std::min({margin, s.x, w - s.x, s.y, h - s.y});
        }
        // No farther back than needed: a corner touches the screen's edge.
        if (c.stepsBack)
        {
            EXPECT_NEAR(margin, 0.0f, px);
        }

        // The enlarged camera solves at that depth and steps back by its own measure: it shows the
        // whole box too.
        const auto enlarged =
            processor.Compute(*one.step, *one.view, c.width, c.height, true, data->referenceZ, nullptr);
        ASSERT_TRUE(enlarged);
        EXPECT_FLOAT_EQ(enlarged->referenceZ, data->referenceZ);
        for (const Vector3& s : SeenCorners(*enlarged, *enlarged->actualFitting))
        {
            EXPECT_GE(std::min(s.x, s.y), -px);
            EXPECT_LE(s.x, w + px);
            EXPECT_LE(s.y, h + px);
        }
    }
}

TEST_F(StepCameras, FieldOfViewFollowsTheViewportAsAuthored)
{
    const struct
    {
        int width, height;
        bool preferred;
        float aspectRead;
    } cases[] = {{1400, 1000, false, 1.39f}, {2000, 1000, false, 1.5f}, {1400, 1000, true, 1.4f},
                 {800, 0, false, 1.39f} /* a zero side takes the screen's size */};
    for (const auto& c : cases)
    {
        StepCameraProcessor processor(nullptr, false, {}, c.preferred);
        processor.SetupViewportSizes(c.width, c.height);
        EXPECT_NEAR(processor.GetFoV(&camera), VEXO::QUIBLib::CameraInfo::GetVerticalFieldOfView(60.0f, c.aspectRead),
                    1e-4f)
            << c.width << "x" << c.height;
    }
    StepCameraProcessor processor(nullptr, false, {}, false);
    processor.SetupViewportSizes(1400, 1000);
    EXPECT_NEAR(processor.GetFoV(&camera), 45.112f, 1e-3f);
}

TEST_F(StepCameras, AViewWithoutAUsableFieldOfViewIsSeenThroughTheStandardCamerasOne)
{
    // A model camera without a field of view reads as 0; one of 180 degrees or more is no camera.
    const float standard = VEXO::QUIBLib::CameraInfo::GetVerticalFieldOfView(
        VEXO::QUIBLib::CameraInfo::StandardHorizontalFieldOfView, 1.39f);
    for (const float authored : {0.0f, -30.0f, 180.0f, 250.0f})
    {
        SCOPED_TRACE(authored);
        camera.HorizontalFieldOfView = authored;
        auto one = Make(VEXO::QUIBLib::Box(0, 0, 0, 2, 6, 2));
        StepCameraProcessor processor(nullptr, false, {}, false);
        const auto data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, nullptr);
        ASSERT_TRUE(data && data->actualFitting);
        EXPECT_NEAR(data->fov, standard, 1e-3f);
        // The framed box is on screen.
        for (const Vector3& s : SeenCorners(*data, *data->actualFitting))
        {
            EXPECT_GT(s.z, 0.0f);
            EXPECT_GE(std::min(s.x, s.y), -1.5f);
            EXPECT_LE(s.x, 1400 + 1.5f);
            EXPECT_LE(s.y, 1000 + 1.5f);
        }
    }
}

TEST_F(StepCameras, TheLastStepFramesItsVisibleBoxAndACustomCameraKeepsItsRotationAndDistance)
{
    auto one = Make(VEXO::QUIBLib::Box(0, 0, 0, 1, 1, 1), VEXO::QUIBLib::Box(0, 0, 0, 9, 9, 9));
    StepCameraProcessor processor(nullptr, false, {}, false);
    one.step->IsLastInCurrentTimeline = true;
    auto last = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, nullptr);
    EXPECT_EQ(last->actualFitting, last->visibleFitting);
    one.step->IsLastInCurrentTimeline = false;

    ZORVPlatform::Enrichment::CustomCamera custom;
    custom.Fitting = ZORVPlatform::Enrichment::CameraFitting{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
    custom.CameraRotation = Quaternion::Euler(20, 10, 0);
    auto data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, &custom);
    EXPECT_GT(Quaternion::Dot(data->rotation, custom.CameraRotation), 0.99999f);
    EXPECT_EQ(data->actualFitting, data->customFitting);
    // No 20-unit minimum: a half-unit box is seen from close by.
    EXPECT_LT(Vector3::Distance(data->position, data->rotationPoint), 5.0f);
}

TEST_F(StepCameras, FixDistancesPutsATargetAtItsPositionOnTheAxisAtTheRotationPointsDepth)
{
    auto one = Make(VEXO::QUIBLib::Box(0, 0, 0, 1, 1, 1));
    auto data = std::make_shared<StepCameraData>();
    data->position = {1, 2, 3};
    data->target = data->position;
    data->rotationPoint = {1, 2, 8};
    data->focusPointDistance = 0.0f;
    one.view->CameraData = data;
    StepCameraProcessor processor(nullptr, false, {}, false);
    processor.FixDistances({one.step.get()});
    EXPECT_FLOAT_EQ(data->focusPointDistance, 5.0f);
    EXPECT_FLOAT_EQ(data->maxZoomOutDistance, 10.0f);
    EXPECT_LT(Vector3::Distance(data->target, {1, 2, 8}), 1e-5f);
}

TEST_F(StepCameras, OrthographicViewsKeepTheOnScreenSizeOfThePerspectiveFraming)
{
    camera.Orthographic = true;
    auto one = Make(VEXO::QUIBLib::Box(0, 0, 0, 4, 2, 3));
    StepCameraProcessor processor(nullptr, false, {}, false);
    auto data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, nullptr);
    ASSERT_TRUE(data->orthographic);
    ASSERT_GT(data->orthographicSize, 0.0f);
    auto perspective = *data;
    perspective.orthographic = false;
    const auto [pa, pb] = Seen(perspective, *data->actualFitting);
    const auto [oa, ob] = Seen(*data, *data->actualFitting);
    const float inPerspective = std::hypot(pb.x - pa.x, pb.y - pa.y);
    const float inOrthographic = std::hypot(ob.x - oa.x, ob.y - oa.y);
    EXPECT_NEAR(inOrthographic, inPerspective, 0.01f * inPerspective);
    // The measuring camera is left in perspective.
    EXPECT_FALSE(processor.ComputeCamera().orthographic);
}

TEST_F(StepCameras, ACustomOrthographicViewIsCentredAndMeasuredFromWhereItStands)
{
    camera.Orthographic = true;
    auto one = Make(VEXO::QUIBLib::Box{});
    ZORVPlatform::Enrichment::CustomCamera custom;
    custom.Fitting = ZORVPlatform::Enrichment::CameraFitting{{-1, 0, -1}, {1, 2, 1}};
    custom.CameraRotation = Quaternion::Euler(30, 20, 0);
    StepCameraProcessor processor(nullptr, false, {}, false);
    auto data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, &custom);
    ASSERT_TRUE(data->orthographic);
    EXPECT_EQ(data->padding, (Engine::Vector4{0, 0, 0, 0}));
    // Without padding the fitting's centre stays in the middle of the view.
    auto* object = Engine::GameObject::Create("probe");
    auto* probe = object->AddComponent<Engine::Camera>();
    object->transform()->SetPositionAndRotation(data->position, data->rotation);
    probe->orthographic = true;
    probe->orthographicSize = data->orthographicSize;
    const Vector3 centre = probe->WorldToViewportPoint(data->rotationPoint);
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    // The focus distance is the one from the final position, and the target lies on the axis.
    EXPECT_NEAR(data->focusPointDistance, Vector3::Distance(data->position, data->rotationPoint), 1e-4f);
    EXPECT_GT(data->focusPointDistance, 1.0f);
    EXPECT_LT(Vector3::Distance(data->target, data->rotationPoint), 1e-3f);
    EXPECT_NEAR(data->fov, processor.GetFoV(&camera), 1e-4f);

    // Paddings that cover the screen still give a finite camera.
    StepPadding::Padding() = Padding(3000, 0, 3000, 2000);
    auto covered = processor.Compute(*one.step, *one.view, {3000, 0, 3000, 2000}, 1400, 1000, false, std::nullopt);
    ASSERT_TRUE(covered);
    data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, &custom);
    EXPECT_TRUE(std::isfinite(data->orthographicSize) && data->orthographicSize > 0.0f);
    EXPECT_TRUE(std::isfinite(data->position.x) && std::isfinite(data->position.y) && std::isfinite(data->position.z));
}

TEST_F(StepCameras, AProjectionOfABoxThatFitsKeepsItsHeightAsTheSize)
{
    StepCameraProcessor processor(nullptr, false, {}, false);
    StepCameraData data;
    const Engine::Bounds fits({0, 0, 5}, {2, 1, 1});
    processor.ComputeProjectionNoDPI(fits, data, 1.0f);
    EXPECT_FLOAT_EQ(data.orthographicSize, 1.0f);
    EXPECT_FALSE(data.framed || data.oneToOne);
    // Too wide for the space beside the check mark: the size grows so that it fits.
    const Engine::Bounds wide({0, 0, 5}, {10, 1, 1});
    processor.ComputeProjectionNoDPI(wide, data, 1.0f);
    EXPECT_GT(data.orthographicSize, 1.0f);
    // A bottom offset that takes the whole screen cannot make the size infinite.
    processor.ComputeProjectionNoDPI(fits, data, 1e9f);
    EXPECT_TRUE(std::isfinite(data.orthographicSize));
}

// An alignment check whose main view shows nothing (no bricks yet, or none that draws) has no box
// to fit, and a box seen edge-on has no height: neither gives an orthographic size of 0, whose
// projection holds no numbers and through which the step camera would draw nothing.
TEST_F(StepCameras, AnAlignmentViewWithNothingToFitStillGetsAFiniteProjection)
{
    auto finite = [](const Engine::Matrix4x4& m)
    {
        for (int i = 0; i < 16; ++i)
        {
            if (!std::isfinite(m[i]))
                return false;
        }
        return true;
    };
    camera.Orthographic = true;
    auto one = Make(VEXO::QUIBLib::Box(0, 0, 0, 4, 2, 3));
    one.step->HasAlignmentValidation = true;
    StepCameraProcessor processor(nullptr, false, {}, false);
    auto data = processor.Compute(*one.step, *one.view, 1400, 1000, false, std::nullopt, nullptr);
    ASSERT_TRUE(data && data->orthographic);
    EXPECT_GT(data->orthographicSize, 0.0f);
    EXPECT_TRUE(std::isfinite(data->orthographicSize));
    EXPECT_TRUE(finite(data->projectionMatrix));
    EXPECT_TRUE(std::isfinite(data->position.x) && std::isfinite(data->position.y) &&
                std::isfinite(data->position.z));

    // Boxes of no height as the measuring camera sees them: flat and seen edge-on, and a point.
    processor.ComputeCamera().transform()->SetPositionAndRotation(Vector3::zero, Quaternion::identity);
    for (const Engine::Bounds& flat :
         {Engine::Bounds({0, 0, 5}, {4, 0, 1}), Engine::Bounds({0, 0, 5}, {0, 0, 0})})
    {
        StepCameraData measured;
        const auto projection = processor.ComputeProjectionNoDPI(flat, measured, 1.0f);
        EXPECT_GT(measured.orthographicSize, 0.0f);
        EXPECT_TRUE(finite(projection));
    }
    // A flat box is framed by its width: a wider one needs a larger size.
    StepCameraData narrow;
    StepCameraData wide;
    processor.ComputeProjectionNoDPI(Engine::Bounds({0, 0, 5}, {4, 0, 1}), narrow, 1.0f);
    processor.ComputeProjectionNoDPI(Engine::Bounds({0, 0, 5}, {8, 0, 1}), wide, 1.0f);
    EXPECT_NEAR(wide.orthographicSize, 2.0f * narrow.orthographicSize, 1e-3f * wide.orthographicSize);
}
// A model so tall that its step camera stands more than the engine camera's default far plane
// away: placed at once, animated to and zoomed out as far as the data allows, every corner of the
// framed box lies between the near and far planes of the projection the camera draws with.
TEST_F(StepCameras, ATallModelFramedFromFarAwayStaysBetweenTheClipPlanes)
{
    auto tall = Make(VEXO::QUIBLib::Box(0, 0, 0, 20, 1500, 20));
    auto small = Make(VEXO::QUIBLib::Box(0, 0, 0, 1, 1, 1));
    StepCameraProcessor processor(nullptr, false, {}, false);
    const auto data = processor.Compute(*tall.step, *tall.view, 1400, 1000, false, std::nullopt, nullptr);
    const auto smallData =
        processor.Compute(*small.step, *small.view, 1400, 1000, false, std::nullopt, nullptr);
    ASSERT_TRUE(data && smallData);
    ASSERT_GT(data->focusPointDistance, 1000.0f);

    auto* object = Engine::GameObject::Create("StepCamera");
    auto* stepCamera = object->AddComponent<Engine::Camera>();
    auto* behaviour = object->AddComponent<ZORVPlatform::Rendering::CameraPositioningBehaviour>();
    behaviour->Camera = stepCamera;
    const float nearPlane = stepCamera->nearClipPlane;
    const Fitting& box = *data->actualFitting;
    auto expectInside = [&](const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_FLOAT_EQ(stepCamera->nearClipPlane, nearPlane);
        const Engine::Matrix4x4 projection = stepCamera->projectionMatrix();
        const Engine::Matrix4x4 view = stepCamera->worldToCameraMatrix();
        for (int k = 0; k < 8; ++k)
        {
            const Vector3 corner((k & 4) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                                 (k & 1) ? box.max.z : box.min.z);
            const float depth = projection.MultiplyPoint(view.MultiplyPoint3x4(corner)).z;
            EXPECT_GE(depth, -1.0f) << "corner " << k;
            EXPECT_LE(depth, 1.0f) << "corner " << k;
        }
    };
    behaviour->Position(data);
    expectInside("placed");
    const Vector3 forward = object->transform()->forward();
    object->transform()->SetPosition(data->rotationPoint - forward * data->maxZoomOutDistance);
    expectInside("zoomed out to the limit");

    behaviour->Position(smallData);
    behaviour->AnimateCamera(data, 0.0f, nullptr);
    expectInside("animated at once");
    behaviour->Position(smallData);
    behaviour->AnimateCamera(data, 0.5f, nullptr);
    for (int i = 0; i < 8; ++i)
        Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    ASSERT_FALSE(behaviour->IsAnimating());
    expectInside("animated");
}

TEST_F(StepCameras, AScreenWithoutWidthOrHeightGivesPaddingsNoShareAndCustomOrthographicCamerasStayNumbers)
{
    // The share of a side is its pixels over the screen's size on that axis; an axis of no size
    // has no room to give.
    const struct
    {
        int width, height;
        Padding expected;
    } shares[] = {
        {1000, 500, Padding(0.1f, 0.4f, 0.3f, 0.8f)},
        {1000, 0, Padding(0.1f, 0.0f, 0.3f, 0.0f)},
        {0, 500, Padding(0.0f, 0.4f, 0.0f, 0.8f)},
        {0, 0, Padding()},
    };
    for (const auto& c : shares)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Padding n = StepPadding::NormalizePadding(Padding(100, 200, 300, 400), c.width, c.height);
        EXPECT_FLOAT_EQ(n.Left, c.expected.Left);
        EXPECT_FLOAT_EQ(n.Bottom, c.expected.Bottom);
        EXPECT_FLOAT_EQ(n.Right, c.expected.Right);
        EXPECT_FLOAT_EQ(n.Top, c.expected.Top);
    }

    // A custom orthographic view framed while the screen has no height (or no size at all), with
    // a global padding: the camera is a place to stand, not one made of no numbers.
    camera.Orthographic = true;
    auto one = Make(VEXO::QUIBLib::Box{});
    ZORVPlatform::Enrichment::CustomCamera custom;
    custom.Fitting = ZORVPlatform::Enrichment::CameraFitting{{-1, 0, -1}, {1, 2, 1}};
    custom.CameraRotation = Quaternion::Euler(30, 20, 0);
    for (const auto& [width, height] : {std::pair{800, 0}, std::pair{0, 0}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " screen");
        Engine::Screen::SetResolution(width, height);
        StepCameraProcessor processor(nullptr, false, {300, 120, 0, 90}, false);
        const auto data = processor.Compute(*one.step, *one.view, 0, 0, false, std::nullopt, &custom);
        ASSERT_TRUE(data && data->orthographic);
        EXPECT_TRUE(std::isfinite(data->position.x) && std::isfinite(data->position.y) &&
                    std::isfinite(data->position.z));
        EXPECT_TRUE(std::isfinite(data->focusPointDistance) && data->focusPointDistance > 0.0f);
        EXPECT_TRUE(std::isfinite(data->target.x) && std::isfinite(data->target.y) &&
                    std::isfinite(data->target.z));
        EXPECT_TRUE(std::isfinite(data->orthographicSize) && data->orthographicSize > 0.0f);
    }
}

}  // namespace

namespace
{
// A scene brick at `center` whose one renderer draws a cube of edge `size`; none without a size.
VEXO::ModelSDK::Model::SceneBrick* FittingBrick(Vector3 center, std::optional<float> size)
{
    auto* object = Engine::GameObject::Create("brick");
    object->transform()->SetPosition(center);
    auto* brick = object->AddComponent<VEXO::ModelSDK::Model::SceneBrick>();
    if (size)
    {
        auto mesh = std::make_shared<Engine::Mesh>();
        const float h = *size / 2;
        mesh->SetVertices({{-h, -h, -h}, {h, h, h}, {h, -h, h}});
        object->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        brick->Renderers.push_back(object->AddComponent<Engine::MeshRenderer>());
    }
    return brick;
}
}  // namespace

// A brick that draws nothing has no bounds: it does not pull the box to the world's origin.
TEST_F(StepCameras, ABrickFittingLeavesOutBricksThatDrawNothing)
{
    StepCameraProcessor processor(nullptr, false, {}, false);
    auto* drawn = FittingBrick({10, 10, 10}, 2.0f);
    auto* empty = FittingBrick({10, 10, 10}, std::nullopt);
    for (const auto& bricks :
         std::vector<std::vector<ZORVPlatform::DataModels::SceneBrick*>>{{drawn, empty}, {empty, drawn}})
    {
        const auto fitting = processor.ConstructCustomFitting(bricks);
        ASSERT_TRUE(fitting);
        EXPECT_EQ(Vector3::Min(fitting->min, fitting->max), (Vector3{9, 9, 9}));
        EXPECT_EQ(Vector3::Max(fitting->min, fitting->max), (Vector3{11, 11, 11}));
    }
    processor.Cleanup();
}
