#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Rendering/ModelEnvironment.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using ZORVPlatform::Directing::Timeline::Fitting;
using ZORVPlatform::Directing::Timeline::StepCameraData;
using Engine::Quaternion;
using Engine::Vector3;
using VEXO::ModelSDK::RenderConstants;

namespace
{
void ExpectNear(Vector3 a, Vector3 b, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

std::shared_ptr<StepCameraData> Data(Vector3 position, Vector3 target, float fov = 30.0f)
{
    auto d = std::make_shared<StepCameraData>();
    d->position = position;
    d->target = target;
    d->rotationPoint = target;
    d->rotation = Quaternion::LookRotation(target - position);
    d->fov = fov;
    return d;
}

class CameraPositioningTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        auto* object = Engine::GameObject::Create("StepCamera");
        camera = object->AddComponent<Engine::Camera>();
        camera->SetAspect(2.0f);
        behaviour = object->AddComponent<CameraPositioningBehaviour>();
        behaviour->Camera = camera;
        light = Engine::GameObject::Create("Light")->transform();
        light->SetLocalEulerAngles({10.0f, 20.0f, 0.0f});
        behaviour->lightTransform = light;
    }
    void Frame(float dt = 0.1f) { Engine::SceneRuntime::Instance().RunFrameSteps(dt); }

    Engine::Camera* camera = nullptr;
    CameraPositioningBehaviour* behaviour = nullptr;
    Engine::Transform* light = nullptr;
};
}  // namespace

// Placing at once over a table of poses: position, rotation, projection kind and light angle,
// in the engine's left-handed frame (forward +z, the camera looks at its target).
TEST_F(CameraPositioningTest, PositionPlacesTheCameraAtTheData)
{
    struct Row
    {
        Vector3 position;
        Vector3 target;
        bool orthographic;
        float size;
        float light;
    };
    const std::vector<Row> rows = {
        {{0, 0, -10}, {0, 0, 0}, false, 0.0f, RenderConstants::PERSPECTIVE_MAIN_LIGHT_ROTATION},
        {{5, 5, -5}, {1, 0, 1}, false, 0.0f, RenderConstants::PERSPECTIVE_MAIN_LIGHT_ROTATION},
        {{0, 20, -0.01f}, {0, 0, 0}, true, 7.5f, RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION},
    };
    for (const Row& row : rows)
    {
        auto data = Data(row.position, row.target, 40.0f);
        data->orthographic = row.orthographic;
        data->orthographicSize = row.size;
        data->focusPointDistance = 999.0f;  // recomputed from position and target
        behaviour->Position(data);
        const std::string what = "row at " + std::to_string(row.position.x) + "," + std::to_string(row.position.y);
        ExpectNear(behaviour->transform()->position(), row.position, what);
        ExpectNear(behaviour->transform()->position() + behaviour->transform()->forward() * data->focusPointDistance,
                   row.target, what);
        EXPECT_NEAR(behaviour->FocusPointDistance(), (row.target - row.position).magnitude(), 1e-4f) << what;
        EXPECT_EQ(camera->orthographic, row.orthographic) << what;
        if (row.orthographic)
        {
            EXPECT_FLOAT_EQ(camera->orthographicSize, row.size) << what;
        }
        EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f) << what;
        EXPECT_NEAR(light->localEulerAngles().x, row.light, 1e-3f) << what;
        EXPECT_NEAR(light->localEulerAngles().y, 20.0f, 1e-3f) << what;  // only x follows
    }
}

TEST_F(CameraPositioningTest, AnimationToTheCurrentPoseEndsAtOnceWithOneCallback)
{
    auto here = Data({0, 0, -10}, {0, 0, 0});
    behaviour->Position(here);
    auto same = Data({0, 0, -10}, {0, 0, 0});
    same->orthographicSize = camera->orthographicSize;
    int calls = 0;
    behaviour->AnimateCamera(same, 1.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(behaviour->IsAnimating());
    Frame();
    Frame();
    EXPECT_EQ(calls, 1);
}

TEST_F(CameraPositioningTest, AnimationBlendsPoseWithSmoothstepAndLandsOnTheTarget)
{
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    auto end = Data({10, 0, -10}, {10, 0, 0});
    int calls = 0;
    behaviour->AnimateCamera(end, 1.0f, [&] { ++calls; });
    EXPECT_TRUE(behaviour->IsAnimating());
    // Frame 0 is written inside the start; after 0.5 s the smoothstep is at 0.5.
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    ExpectNear(behaviour->transform()->position(), {5, 0, -10}, "halfway");
    for (int i = 0; i < 6; ++i)
        Frame(0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(behaviour->IsAnimating());
    ExpectNear(behaviour->transform()->position(), {10, 0, -10}, "end");
    EXPECT_EQ(behaviour->CurrentStepCameraData(), end);
}

TEST_F(CameraPositioningTest, ASecondAnimationCancelsTheFirstWithoutItsCallback)
{
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    int first = 0, second = 0;
    behaviour->AnimateCamera(Data({10, 0, -10}, {10, 0, 0}), 1.0f, [&] { ++first; });
    Frame();
    behaviour->AnimateCamera(Data({0, 5, -10}, {0, 5, 0}), 0.5f, [&] { ++second; });
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    ExpectNear(behaviour->transform()->position(), {0, 5, -10}, "second target");

    // Stopping with the callback runs the running animation's action once.
    int third = 0;
    behaviour->AnimateCamera(Data({3, 0, -10}, {3, 0, 0}), 1.0f, [&] { ++third; });
    behaviour->StopCameraAnimation(true);
    EXPECT_EQ(third, 1);
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(third, 1);
}

// A focus move is this camera's animation while it runs, whoever runs its routine: any later move
// of the camera (an animation, a placing, the back-and-forth turn, a stop) ends it without its
// completion, instead of both moving the camera until the focus's time is up. Stopping with the
// callback calls it once.
TEST_F(CameraPositioningTest, ALaterMoveEndsAFocusWithoutItsCompletion)
{
    auto* runner = Engine::GameObject::Create("Runner")->AddComponent<Engine::Camera>();
    auto later = Data({0, 10, -1}, {0, 0, 0});
    struct Case
    {
        const char* name;
        std::function<void()> move;
        Vector3 end;
    };
    const std::vector<Case> cases{
        {"animation", [&] { behaviour->AnimateCamera(later, 0.3f, nullptr); }, later->position},
        {"placing", [&] { behaviour->Position(later); }, later->position},
        {"back-and-forth turn",
         [&]
         {
             behaviour->PingPongRotateAround(
                 {}, [&](const std::shared_ptr<ZORVPlatform::DataModels::ViewInfo>&) { return later; });
         },
         later->position},
        {"stop", [&] { behaviour->StopCameraAnimation(false); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
        int focused = 0;
        runner->StartCoroutine(
            behaviour->AnimateFocus(Data({10, 0, 0}, {0, 0, 0}), 1.0f, [&] { ++focused; }));
        Frame(0.1f);
        Frame(0.1f);
        EXPECT_TRUE(behaviour->IsAnimating());
        const Vector3 stoppedAt = behaviour->transform()->position();
        c.move();
        for (int i = 0; i < 40; ++i)
            Frame(0.1f);
        EXPECT_EQ(focused, 0);
        ExpectNear(behaviour->transform()->position(), c.name == std::string("stop") ? stoppedAt : c.end,
                   "the later move's pose");
    }

    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    int focused = 0;
    runner->StartCoroutine(behaviour->AnimateFocus(Data({10, 0, 0}, {0, 0, 0}), 1.0f, [&] { ++focused; }));
    Frame(0.1f);
    behaviour->StopCameraAnimation(true);
    for (int i = 0; i < 15; ++i)
        Frame(0.1f);
    EXPECT_EQ(focused, 1);

    // Left alone, a focus lands and calls back once.
    runner->StartCoroutine(behaviour->AnimateFocus(Data({10, 0, 0}, {0, 0, 0}), 0.5f, [&] { ++focused; }));
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_EQ(focused, 2);
    ExpectNear(behaviour->transform()->position(), {10, 0, 0}, "focus pose");
}

// Stopping an animation with its callback stops everything first and calls back last: a move the
// callback starts (the next animation, the back-and-forth turn, the projection blend) runs, instead
// of being stopped by the rest of the same stop.
TEST_F(CameraPositioningTest, AMoveStartedByTheStopCallbackRuns)
{
    auto next = Data({0, 10, -1}, {0, 0, 0});
    struct Case
    {
        const char* name;
        std::function<void()> start;
        std::function<bool()> running;
    };
    const std::vector<Case> cases{
        {"animation", [&] { behaviour->AnimateCamera(next, 0.5f, nullptr); },
         [&] { return behaviour->IsAnimating(); }},
        {"back-and-forth turn",
         [&]
         {
             behaviour->PingPongRotateAround(
                 {}, [&](const std::shared_ptr<ZORVPlatform::DataModels::ViewInfo>&) { return next; });
         },
         [&] {
             return behaviour->transform()->position() != Vector3{3, 0, -10};
         }},
        {"projection blend", [&] { behaviour->InterpolateToPerspective(); },
         [&] { return behaviour->IsInterpolating(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto start = Data({0, 0, -10}, {0, 0, 0});
        start->orthographic = true;
        start->orthographicSize = 3.0f;
        start->actualFitting = std::make_shared<Fitting>(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
        behaviour->Position(start);
        behaviour->projectionMatrixInterpolationDuration = 0.5f;
        int calls = 0;
        auto away = Data({3, 0, -10}, {3, 0, 0});
        away->orthographic = true;
        away->orthographicSize = 3.0f;
        away->actualFitting = start->actualFitting;
        behaviour->AnimateCamera(away, 0.0f, nullptr);  // stands at the pose the cases leave from
        behaviour->AnimateCamera(Data({6, 0, -10}, {6, 0, 0}), 1.0f,
                                 [&]
                                 {
                                     ++calls;
                                     c.start();
                                 });
        behaviour->StopCameraAnimation(true);
        EXPECT_EQ(calls, 1);
        Frame(0.1f);
        EXPECT_TRUE(c.running());
        behaviour->StopCameraAnimation(false);
    }
}

// The moves that run over frames are routines of the camera's object; asked for while the object
// is inactive (its view hidden) they do not throw out of the call: the turn and the zoom, which only
// show something, are left out, and the projection blend ends at once in the camera's own
// perspective, as one cut short by a deactivation does.
TEST_F(CameraPositioningTest, MovesAskedOfAnInactiveCameraDoNotThrow)
{
    auto data = Data({0, 0, -10}, {0, 0, 0});
    data->orthographic = true;
    data->orthographicSize = 3.0f;
    data->actualFitting = std::make_shared<Fitting>(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
    behaviour->Position(data);
    const float keptNear = camera->nearClipPlane;
    const float keptFar = camera->farClipPlane;
    behaviour->gameObject()->SetActive(false);

    EXPECT_NO_THROW(
        behaviour->PingPongRotateAround({},
                                        [&](const std::shared_ptr<ZORVPlatform::DataModels::ViewInfo>&) {
                                            return Data({5, 0, -10}, {0, 0, 0});
                                        }));
    EXPECT_NO_THROW(behaviour->AnimateZoom(2.0f, 0.5f));
    ExpectNear(behaviour->transform()->position(), {0, 0, -10}, "left where it was");
    EXPECT_NO_THROW(behaviour->InterpolateToPerspective());
    EXPECT_FALSE(behaviour->IsInterpolating());
    EXPECT_FALSE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, keptNear);
    EXPECT_FLOAT_EQ(camera->farClipPlane, keptFar);

    behaviour->gameObject()->SetActive(true);
    for (int i = 0; i < 30; ++i)
        Frame(0.1f);
    ExpectNear(behaviour->transform()->position(), {0, 0, -10}, "nothing left to run");
}

// The main light is another object, which may be destroyed first: placing and animating the camera
// then leave the light out instead of turning a freed transform (whose memory an object made
// meanwhile may hold).
TEST_F(CameraPositioningTest, AGoneLightIsLeftOut)
{
    Engine::DestroyImmediate(light->gameObject());
    std::vector<Engine::Transform*> others;
    for (int i = 0; i < 8; ++i)
        others.push_back(Engine::GameObject::Create("Other")->transform());
    auto ortho = Data({0, 0, -10}, {0, 0, 0});
    ortho->orthographic = true;
    ortho->orthographicSize = 2.0f;
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    behaviour->AnimateCamera(ortho, 0.3f, nullptr);
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    for (Engine::Transform* other : others)
        ExpectNear(other->localEulerAngles(), {0, 0, 0}, "another object");
}

TEST_F(CameraPositioningTest, ZeroLengthInactiveOrNoDataCompletesAtOnce)
{
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    int calls = 0;
    behaviour->AnimateCamera(Data({4, 0, -10}, {4, 0, 0}), 0.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    ExpectNear(behaviour->transform()->position(), {4, 0, -10}, "zero length");

    behaviour->gameObject()->SetActive(false);
    behaviour->AnimateCamera(Data({8, 0, -10}, {8, 0, 0}), 1.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 2);
    ExpectNear(behaviour->transform()->position(), {8, 0, -10}, "inactive");

    // No data to move to: the camera stays, the callback runs at once and only once.
    behaviour->gameObject()->SetActive(true);
    behaviour->AnimateCamera(nullptr, 1.0f, [&] { ++calls; });
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(behaviour->IsAnimating());
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(calls, 3);
    ExpectNear(behaviour->transform()->position(), {8, 0, -10}, "no data");
}

TEST_F(CameraPositioningTest, PerspectiveToOrthographicTurnsTheLightAndSetsAnOrthographicMatrix)
{
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    auto ortho = Data({0, 0, -10}, {0, 0, 0});
    ortho->orthographic = true;
    ortho->orthographicSize = 4.0f;
    behaviour->AnimateCamera(ortho, 1.0f, nullptr);
    EXPECT_FALSE(camera->orthographic);
    for (int i = 0; i < 5; ++i)
        Frame(0.1f);
    const float mid = (RenderConstants::PERSPECTIVE_MAIN_LIGHT_ROTATION + RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION) / 2;
    EXPECT_NEAR(light->localEulerAngles().x, mid, 0.05f);
    for (int i = 0; i < 6; ++i)
        Frame(0.1f);
    EXPECT_NEAR(light->localEulerAngles().x, RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION, 1e-3f);
    EXPECT_FALSE(camera->orthographic);
    const Engine::Matrix4x4 expected =
        Engine::Matrix4x4::Ortho(-8.0f, 8.0f, -4.0f, 4.0f, camera->nearClipPlane, camera->farClipPlane);
    EXPECT_TRUE(camera->HasCustomProjection());
    EXPECT_EQ(camera->projectionMatrix(), expected);
}

// An animation ends with the camera's own field of view and orthographic size at the data's: what
// the engine derives from them afterwards (a pinch zoom resets the projection and zooms from the
// size; the projection blend ends in the camera's own perspective) goes on from the step shown,
// not from the one the animation left.
TEST_F(CameraPositioningTest, AnAnimationLeavesTheCameraAtTheDataSizeAndFieldOfView)
{
    auto small = Data({0, 0, -10}, {0, 0, 0}, 30.0f);
    small->orthographic = true;
    small->orthographicSize = 3.0f;
    behaviour->Position(small);
    auto large = Data({0, 0, -12}, {0, 0, 0}, 50.0f);
    large->orthographic = true;
    large->orthographicSize = 6.0f;
    large->actualFitting = std::make_shared<Fitting>(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
    behaviour->AnimateCamera(large, 0.5f, nullptr);
    for (int i = 0; i < 8; ++i)
        Frame(0.1f);
    ASSERT_FALSE(behaviour->IsAnimating());
    EXPECT_NEAR(camera->projectionMatrix()(1, 1), 1.0f / 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 6.0f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 50.0f);

    // A pinch zooms from the size shown.
    behaviour->OrthographicZoom(0.5f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5.5f);
    EXPECT_NEAR(camera->projectionMatrix()(1, 1), 1.0f / 5.5f, 1e-5f);

    // The blend to perspective ends in the field of view of the step shown.
    behaviour->projectionMatrixInterpolationDuration = 0.2f;
    behaviour->InterpolateToPerspective();
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    ASSERT_FALSE(behaviour->IsInterpolating());
    EXPECT_TRUE(camera->projectionMatrix() == Engine::Matrix4x4::Perspective(50.0f, camera->aspect(),
                                                                             camera->nearClipPlane,
                                                                             camera->farClipPlane));
}

TEST_F(CameraPositioningTest, OrthographicZoomIsClamped)
{
    camera->orthographicSize = 5.0f;
    behaviour->OrthographicZoom(2.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 3.0f);
    behaviour->OrthographicZoom(1000.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 1.0f);
    behaviour->OrthographicZoom(-1000.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 100.0f);
    // A pinch that measured no distance gives no number: the size stays within its bounds.
    behaviour->OrthographicZoom(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 100.0f);
    behaviour->OrthographicZoom(2.0f);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 98.0f);
}

TEST_F(CameraPositioningTest, PingPongRunsOnceAtATime)
{
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    auto from = Data({5, 0, -10}, {5, 0, 0});
    auto to = Data({0, 0, -10}, {0, 0, 0});
    int asked = 0;
    // The first question is for the view turned from, the second for the view turned to.
    auto get = [&](const std::shared_ptr<ZORVPlatform::DataModels::ViewInfo>&) { return ++asked % 2 == 1 ? from : to; };
    CameraPositioningBehaviour::IsRotatedResult result;
    behaviour->PingPongRotateAround(result, get);
    behaviour->PingPongRotateAround(result, get);
    EXPECT_EQ(asked, 1);
    for (int i = 0; i < 11; ++i)
        Frame(0.1f);
    ExpectNear(behaviour->transform()->position(), {5, 0, -10}, "at the first view");
    for (int i = 0; i < 25; ++i)
        Frame(0.1f);
    ExpectNear(behaviour->transform()->position(), {0, 0, -10}, "back");
    EXPECT_EQ(asked, 2);
    behaviour->PingPongRotateAround(result, get);
    EXPECT_EQ(asked, 3);  // may run again
}

// The back-and-forth turn is a move like any other: it cancels a running animation (without its
// callback) instead of fighting it for the camera, and the turn ends where it was meant to.
TEST_F(CameraPositioningTest, PingPongCancelsARunningAnimation)
{
    behaviour->Position(Data({0, 0, -10}, {0, 0, 0}));
    int calls = 0;
    behaviour->AnimateCamera(Data({20, 0, -10}, {20, 0, 0}), 5.0f, [&] { ++calls; });
    Frame(0.1f);
    auto from = Data({5, 0, -10}, {5, 0, 0});
    auto to = Data({0, 3, -10}, {0, 3, 0});
    int asked = 0;
    auto get = [&](const std::shared_ptr<ZORVPlatform::DataModels::ViewInfo>&)
    { return ++asked % 2 == 1 ? from : to; };
    behaviour->PingPongRotateAround(CameraPositioningBehaviour::IsRotatedResult{}, get);
    EXPECT_FALSE(behaviour->IsAnimating());
    for (int i = 0; i < 11; ++i)
        Frame(0.1f);
    ExpectNear(behaviour->transform()->position(), {5, 0, -10}, "at the first view");
    for (int i = 0; i < 60; ++i)
        Frame(0.1f);
    ExpectNear(behaviour->transform()->position(), {0, 3, -10}, "back at the second view");
    EXPECT_EQ(behaviour->CurrentStepCameraData(), to);
    EXPECT_EQ(calls, 0);
}

TEST_F(CameraPositioningTest, ProjectionBlendEndsInPerspectiveAndRestoresClipPlanes)
{
    auto data = Data({0, 0, -10}, {0, 0, 0});
    data->actualFitting = std::make_shared<Fitting>(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
    data->orthographic = true;
    data->orthographicSize = 3.0f;
    behaviour->Position(data);
    behaviour->projectionMatrixInterpolationDuration = 0.3f;
    behaviour->InterpolateToPerspective();
    EXPECT_TRUE(behaviour->IsInterpolating());
    EXPECT_FALSE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 10.0f - 4.0f);
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    EXPECT_FALSE(behaviour->IsInterpolating());
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 1000.0f);

    // Killed halfway, the kill still restores the planes.
    behaviour->Position(data);
    behaviour->InterpolateToPerspective();
    Frame(0.1f);
    behaviour->StopCameraAnimation(false);
    EXPECT_FALSE(behaviour->IsInterpolating());
    EXPECT_FLOAT_EQ(camera->nearClipPlane, 0.3f);
}

// The blend is a tween of its own: the camera's object deactivated half way (its view hidden)
// does not leave the camera in the blend's narrow depth range with a half-blended projection; the
// blend ends there as it would have ended, in the camera's own perspective.
TEST_F(CameraPositioningTest, ProjectionBlendCutShortByDeactivationEndsInPerspective)
{
    auto data = Data({0, 0, -10}, {0, 0, 0});
    data->actualFitting = std::make_shared<Fitting>(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
    data->orthographic = true;
    data->orthographicSize = 3.0f;
    behaviour->Position(data);
    const float keptNear = camera->nearClipPlane;
    const float keptFar = camera->farClipPlane;
    behaviour->projectionMatrixInterpolationDuration = 0.5f;
    behaviour->InterpolateToPerspective();
    Frame(0.1f);
    ASSERT_TRUE(behaviour->IsInterpolating());

    behaviour->gameObject()->SetActive(false);
    behaviour->gameObject()->SetActive(true);
    Frame(0.1f);
    EXPECT_FALSE(behaviour->IsInterpolating());
    EXPECT_FALSE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->nearClipPlane, keptNear);
    EXPECT_FLOAT_EQ(camera->farClipPlane, keptFar);
    EXPECT_TRUE(camera->projectionMatrix() ==
                Engine::Matrix4x4::Perspective(camera->fieldOfView, camera->aspect(), keptNear, keptFar));
}

// A box deep against the camera's distance to it would give the blend a near plane behind the
// camera: it stays in front, and the box's centre is inside the blended projection throughout.
TEST_F(CameraPositioningTest, ProjectionBlendKeepsTheNearPlaneInFrontOfTheCamera)
{
    auto data = Data({0, 0, -10}, {0, 0, 0});
    data->actualFitting = std::make_shared<Fitting>(Vector3{-4, -1, -1}, Vector3{4, 1, 1});
    data->orthographic = true;
    data->orthographicSize = 5.0f;
    behaviour->Position(data);
    behaviour->projectionMatrixInterpolationDuration = 0.3f;
    behaviour->InterpolateToPerspective();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(behaviour->IsInterpolating());
        EXPECT_GT(camera->nearClipPlane, 0.0f);
        EXPECT_FLOAT_EQ(camera->farClipPlane, 10.0f + 16.0f);
        const Vector3 centre = camera->projectionMatrix().MultiplyPoint(
            camera->worldToCameraMatrix().MultiplyPoint3x4({0, 0, 0}));
        EXPECT_GT(centre.z, -1.0f);
        EXPECT_LT(centre.z, 1.0f);
        Frame(0.1f);
    }
}

// Once the blend is over the camera draws with its own clip planes again: a model zoomed nearer or
// farther than the blend's depth range (the box's distance +- twice its size) stays in the picture.
TEST_F(CameraPositioningTest, AfterTheProjectionBlendTheCameraDrawsWithItsOwnClipPlanes)
{
    auto data = Data({0, 0, -10}, {0, 0, 0});
    data->actualFitting = std::make_shared<Fitting>(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
    data->orthographic = true;
    data->orthographicSize = 3.0f;
    behaviour->Position(data);
    const float keptFar = camera->farClipPlane;
    behaviour->projectionMatrixInterpolationDuration = 0.3f;
    behaviour->InterpolateToPerspective();
    for (int i = 0; i < 4; ++i)
        Frame(0.1f);
    ASSERT_FALSE(behaviour->IsInterpolating());
    EXPECT_FALSE(camera->orthographic);
    EXPECT_TRUE(camera->projectionMatrix() ==
                Engine::Matrix4x4::Perspective(camera->fieldOfView, camera->aspect(), 0.3f, keptFar));

    // The blend's depth range is 6 .. 14; the camera's own planes are 0.3 .. keptFar.
    for (float distance : {3.0f, 5.0f, 15.0f, 20.0f})
    {
        SCOPED_TRACE("model at " + std::to_string(distance));
        behaviour->SetPosition({0, 0, -distance});
        const Vector3 centre = camera->projectionMatrix().MultiplyPoint(
            camera->worldToCameraMatrix().MultiplyPoint3x4({0, 0, 0}));
        EXPECT_GT(centre.z, -1.0f);
        EXPECT_LT(centre.z, 1.0f);
    }
}

// A step without a framed box (no actual fitting, or a flat one) gives the blend no depth around
// the focus point: its projections would divide by a zero depth range. The blend then keeps the
// camera's own clip planes, and every matrix it sets is finite.
TEST_F(CameraPositioningTest, ProjectionBlendWithoutADepthRangeKeepsFiniteMatrices)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<Fitting> fitting;
        Vector3 position;
    };
    const std::vector<Case> cases{
        {"no fitting", nullptr, {0, 0, -10}},
        {"a point fitting", std::make_shared<Fitting>(Vector3{0, 0, 0}, Vector3{0, 0, 0}), {0, 0, -10}},
        {"the camera at its focus point", nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto data = Data(c.position, {0, 0, 0});
        if (c.position == Vector3{0, 0, 0})
            data->rotation = Quaternion::identity;
        data->actualFitting = c.fitting;
        data->orthographic = true;
        data->orthographicSize = 3.0f;
        behaviour->Position(data);
        const float keptNear = camera->nearClipPlane;
        const float keptFar = camera->farClipPlane;
        behaviour->projectionMatrixInterpolationDuration = 0.3f;
        behaviour->InterpolateToPerspective();
        for (int frame = 0; frame < 4; ++frame)
        {
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_LT(camera->nearClipPlane, camera->farClipPlane);
            const Engine::Matrix4x4 m = camera->projectionMatrix();
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE(std::isfinite(m[i])) << "element " << i;
            Frame(0.1f);
        }
        EXPECT_FALSE(behaviour->IsInterpolating());
        EXPECT_FLOAT_EQ(camera->nearClipPlane, keptNear);
        EXPECT_FLOAT_EQ(camera->farClipPlane, keptFar);
    }
}

namespace
{
VEXO::ModelSDK::Model::SceneBrick* CubeBrick(Vector3 center, float size, VEXO::ModelSDK::Model::SceneBrickVisibility v)
{
    auto* object = Engine::GameObject::Create("cube");
    object->transform()->SetPosition(center);
    auto mesh = std::make_shared<Engine::Mesh>();
    const float h = size / 2;
    mesh->SetVertices({{-h, -h, -h}, {h, h, h}, {h, -h, h}});
    object->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
    auto* renderer = object->AddComponent<Engine::MeshRenderer>();
    auto* brick = object->AddComponent<VEXO::ModelSDK::Model::SceneBrick>();
    brick->Renderers.push_back(renderer);
    brick->Visibility = v;
    brick->CalculateBounds(true);
    return brick;
}
}  // namespace

TEST_F(CameraPositioningTest, BoundsTrackerCentresAndShadowHeight)
{
    using V = VEXO::ModelSDK::Model::SceneBrickVisibility;
    auto* a = CubeBrick({0, 0, 0}, 1.0f, V::Visible);
    auto* b = CubeBrick({2, 0, 0}, 2.0f, V::Visible);
    auto* hidden = CubeBrick({0, -50, 0}, 1.0f, V::Hidden);
    BoundsTracker tracker({a, b, hidden});
    ExpectNear(tracker.ComputeAverageCenter(), {1, 0, 0}, "average");
    ExpectNear(tracker.ComputeCenterOfMass(), {16.0f / 9.0f, 0, 0}, "weighted by volume");
    EXPECT_NEAR(tracker.RefineShadowPlaneHeight(), -1.0f, 1e-4f);
    ExpectNear(tracker.ComputeVisibleBricksBounds().min(), {-0.5f, -1, -1}, "visible box");

    BoundsTracker none({hidden});
    EXPECT_EQ(none.RefineShadowPlaneHeight(), BoundsTracker::NoShadowPlaneHeight);
    EXPECT_TRUE(std::isnan(none.ComputeCenterOfMass().x));
    // A ground plane under only hidden bricks stands at the bottom of their bounds.
    EXPECT_FLOAT_EQ(ModelEnvironmentPlacement::GroundPlaneHeight(none), -50.5f);
    EXPECT_NEAR(ModelEnvironmentPlacement::GroundPlaneHeight(tracker), -1.0f, 1e-4f);
}
