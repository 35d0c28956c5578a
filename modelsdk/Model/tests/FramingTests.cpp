// Framing bricks for cameras: matching screen rectangles, zooming to fit in both projections, and
// the camera view the geometry helpers take, filled from a scene camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace
{
using namespace VEXO::ModelSDK;
using Engine::Vector3;

// Gives each test a scene with a camera and an empty root on a screen of fixed size. The raw
// pointers refer to objects that live in the scene runtime, so a test that calls Reset itself has
// to create the camera and the root again before it touches them.
class FramingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Screen::SetResolution(1600, 800);  // aspect 2
        cameraObject = Engine::GameObject::Create("camera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        root = Engine::GameObject::Create("root");
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Screen::Reset();
    }

    // A brick under the root whose one renderer shows a box of `size` centred on `centre`.
    Model::SceneBrick* AddBoxBrick(Vector3 centre, Vector3 size)
    {
        auto* brickObject = Engine::GameObject::Create("brick", root->transform());
        auto* brick = brickObject->AddComponent<Model::SceneBrick>();
        auto* shape = Engine::GameObject::Create("shape", brickObject->transform());
        auto mesh = std::make_shared<Engine::Mesh>();
        // Two opposite corners are enough for the bounds, so the mesh has no triangles. Centre (5,
        // 0, 0) with size (4, 1, 1) gives h = (2, 0.5, 0.5) and the vertices (3, -0.5, -0.5) and
        // (7, 0.5, 0.5).
        const Vector3 h = size * 0.5f;
        mesh->SetVertices({centre - h, centre + h});
        shape->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        brick->Renderers.push_back(shape->AddComponent<Engine::MeshRenderer>());
        return brick;
    }

    Engine::GameObject* cameraObject = nullptr;
    Engine::Camera* camera = nullptr;
    Engine::GameObject* root = nullptr;
};

TEST_F(FramingTest, MatchScreenRectMovesTheCentreOntoTheTargetAndScalesByTheTighterRatio)
{
    cameraObject->transform()->SetPosition(Vector3(0, 0, -10));
    // Almost flat in depth: under perspective the near and far faces then project to nearly the
    // same rectangle, so screen ratios translate directly into scale factors.
    const Engine::Bounds box(Vector3(0, 0, 0), Vector3(1, 1, 0.01f));
    auto* target = Engine::GameObject::Create("target");
    target->transform()->SetLocalScale(Vector3(1, 1, 1));
    const Engine::Rect current = BoundsUtils::GetScreenBounds(*camera, box);
    // Twice as wide and three times as tall as the box appears now, so the two axes ask for
    // different factors and the smaller one, 2, is the tighter.
    const Engine::Rect wanted(300, 200, current.width * 2, current.height * 3);

    struct Case
    {
        bool bothAxes;
        Vector3 scale;
    };
    // With one factor for all axes the scale is 2 throughout. With both axes x takes 2, y takes 3
    // and z follows the smaller factor; the returned s is 2 either way.
    for (const Case& c : {Case{false, Vector3(2, 2, 2)}, Case{true, Vector3(2, 3, 2)}})
    {
        SCOPED_TRACE(c.bothAxes);
        // The call writes to the transform, so the second case would otherwise start from the
        // position and scale the first one left.
        target->transform()->SetPosition(Vector3());
        target->transform()->SetLocalScale(Vector3(1, 1, 1));
        const auto [offset, s] = BoundsUtils::MatchScreenRect(*target->transform(), *camera, wanted, box, c.bothAxes);
        EXPECT_NEAR(s, 2.0f, 1e-3f);
        const Vector3 scale = target->transform()->localScale();
        EXPECT_NEAR(scale.x, c.scale.x, 1e-3f);
        EXPECT_NEAR(scale.y, c.scale.y, 1e-3f);
        EXPECT_NEAR(scale.z, c.scale.z, 1e-3f);
        EXPECT_EQ(target->transform()->position(), offset);
        // The box moved by the offset is centred on the target rectangle.
        const Engine::Rect moved = BoundsUtils::GetScreenBounds(*camera, Engine::Bounds(box.center + offset, box.size()));
        EXPECT_NEAR(moved.center().x, wanted.center().x, 0.05f);
        EXPECT_NEAR(moved.center().y, wanted.center().y, 0.05f);
    }

    // A box of no size covers no area on screen: the scale stays finite and unchanged.
    target->transform()->SetLocalScale(Vector3(1, 1, 1));
    // With zero width and height the ratio of wanted to current size has a zero divisor, so the
    // factor has to fall back to exactly 1.
    const Engine::Bounds flat(Vector3(), Vector3(0, 0, 0));
    const auto [offset, s] = BoundsUtils::MatchScreenRect(*target->transform(), *camera, wanted, flat, true);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(target->transform()->localScale(), Vector3(1, 1, 1));
    EXPECT_TRUE(std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z));
}

TEST_F(FramingTest, MatchScreenRectPositionWorksInTheCameraPlaneWhenOrthographic)
{
    camera->orthographic = true;
    camera->orthographicSize = 4.0f;  // 8 units tall, 16 wide on 1600 x 800 pixels
    cameraObject->transform()->SetPosition(Vector3(0, 0, -10));
    auto* target = Engine::GameObject::Create("target");
    // Target and box centre start at the same point, which projects to pixel (900, 500). The
    // wanted centre is (900, 200), so x stays 1 and y drops by 300 pixels, or 3 units, from 1 to
    // -2. The move is parallel to the image plane, so the depth of 3 is kept.
    target->transform()->SetPosition(Vector3(1, 1, 3));
    const Engine::Bounds box(Vector3(1, 1, 3), Vector3(1, 1, 1));
    // 100 pixels to the right and 200 down of the screen centre = 1 unit right, 2 units down.
    BoundsUtils::MatchScreenRectPosition(*target->transform(), *camera, Engine::Rect(850, 150, 100, 100), box);
    const Vector3 p = target->transform()->position();
    EXPECT_NEAR(p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(p.y, -2.0f, 1e-3f);
    EXPECT_NEAR(p.z, 3.0f, 1e-3f);
}

TEST_F(FramingTest, ZoomFitOrthoFitsTheTighterAxisAndKeepsItsSizeForNothing)
{
    camera->orthographic = true;
    camera->orthographicSize = 3.0f;
    // The screen's ratio is 2. Bricks 4 x 1 (ratio 4) are wider: the size grows by 4 / 2.
    // Bricks 1 x 2 (ratio 0.5) fit up.
    struct Case
    {
        Vector3 size;
        float padding;
        float orthographicSize;
    };
    // Half of width 4, divided by the aspect 2, gives 1; half of height 2 gives 1; padding 0.5
    // doubles that to 2. The last box has no height, so a width to height ratio would divide by
    // zero, yet its width still has to give 1.
    for (const Case& c : {Case{Vector3(4, 1, 1), 0.0f, 1.0f}, Case{Vector3(1, 2, 1), 0.0f, 1.0f},
                          Case{Vector3(1, 2, 1), 0.5f, 2.0f}, Case{Vector3(4, 0, 1), 0.0f, 1.0f}})
    {
        SCOPED_TRACE(c.size.ToString());
        // A brick of the previous case would still widen the bounds, so the scene is rebuilt. The
        // screen resolution is separate state and stays at aspect 2.
        Engine::SceneRuntime::Instance().Reset();
        cameraObject = Engine::GameObject::Create("camera");
        camera = cameraObject->AddComponent<Engine::Camera>();
        camera->orthographic = true;
        root = Engine::GameObject::Create("root");
        AddBoxBrick(Vector3(5, 0, 0), c.size);
        const Engine::Bounds bounds = CameraUtils::GetBounds(*root);
        CameraUtils::ZoomFitOrtho(*camera, *root, bounds, c.padding);
        EXPECT_NEAR(camera->orthographicSize, c.orthographicSize, 1e-4f);
        EXPECT_EQ(camera->nearClipPlane, 0.0001f);
        // An orthographic image does not change with distance, so the camera stands 20 units from
        // the centre whatever the size of the box.
        EXPECT_NEAR(Vector3::Distance(cameraObject->transform()->position(), bounds.center), 20.0f, 1e-3f);
        const Vector3 centreOnScreen = camera->WorldToViewportPoint(bounds.center);
        EXPECT_NEAR(centreOnScreen.x, 0.5f, 1e-4f);
        EXPECT_NEAR(centreOnScreen.y, 0.5f, 1e-4f);
    }

    // No vertex at all: the camera keeps a usable size instead of 0 or NaN.
    Engine::SceneRuntime::Instance().Reset();
    cameraObject = Engine::GameObject::Create("camera");
    camera = cameraObject->AddComponent<Engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 3.0f;
    root = Engine::GameObject::Create("root");
    root->AddComponent<Model::SceneBrick>();
    // Even with a padding of 0.1 the size has to stay exactly 3: with nothing to fit there is no
    // fitted size to pad.
    CameraUtils::ZoomFitOrtho(*camera, *root, CameraUtils::GetBounds(*root), 0.1f);
    EXPECT_EQ(camera->orthographicSize, 3.0f);
    const Vector3 p = cameraObject->transform()->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST_F(FramingTest, ZoomFitPerspectiveLooksAtTheCentreFromWhereTheExtentsFit)
{
    cameraObject->transform()->SetPosition(Vector3(3, 4, -12));
    CameraUtils::SetCameraMode(*camera, false);
    EXPECT_FALSE(camera->orthographic);
    EXPECT_EQ(camera->fieldOfView, 17.06101f);
    AddBoxBrick(Vector3(1, 2, 3), Vector3(2, 4, 4));
    // A hidden brick does not count.
    AddBoxBrick(Vector3(50, 50, 50), Vector3(1, 1, 1))->Visibility = Model::SceneBrickVisibility::Hidden;
    CameraUtils::ZoomFit(*camera, *root, 0.3f);
    const Vector3 centre(1, 2, 3);
    // The extents (1, 2, 2) have length 3, the radius of a sphere around the box. Dividing by the
    // sine of half the field of view, about 0.1483, puts the camera about 20.22 units away, where
    // that sphere just touches the view cone. The padding of 0.3 has no part in this distance.
    const float d = Vector3(1, 2, 2).magnitude() / std::sin(17.06101f * 0.017453292f / 2.0f);
    EXPECT_NEAR(Vector3::Distance(cameraObject->transform()->position(), centre), d, 1e-2f);
    const Vector3 onScreen = camera->WorldToViewportPoint(centre);
    EXPECT_NEAR(onScreen.x, 0.5f, 1e-4f);
    EXPECT_NEAR(onScreen.y, 0.5f, 1e-4f);

    // An orthographic camera goes through the orthographic fit.
    CameraUtils::SetCameraMode(*camera, true);
    CameraUtils::ZoomFit(*camera, *root, 0.0f);
    // Near plane 0.0001 and distance 20 are the marks of the orthographic fit; the perspective
    // distance of about 20.22 would miss the tolerance.
    EXPECT_EQ(camera->nearClipPlane, 0.0001f);
    EXPECT_NEAR(Vector3::Distance(cameraObject->transform()->position(), centre), 20.0f, 1e-3f);
}

TEST_F(FramingTest, BrickListBoundsAndSnapshotBackgroundsReadEveryBrick)
{
    auto* far = AddBoxBrick(Vector3(10, 10, 10), Vector3(2, 2, 2));
    auto* empty = AddBoxBrick(Vector3(20, 20, 20), Vector3(2, 2, 2));
    empty->Renderers.front()->gameObject()->SetActive(false);
    // The brick without an active renderer counts as the zero box at the origin.
    const Engine::Bounds both = BoundsUtils::GetBounds({far, empty}, BoundsUtils::BoundType::Vertex);
    // The far box alone spans 9 to 11. Joined with a zero box at the origin it spans 0 to 11, and
    // the inactive box's own upper corner at 21 does not show up.
    EXPECT_EQ(both.min(), Vector3(0, 0, 0));
    EXPECT_EQ(both.max(), Vector3(11, 11, 11));
    EXPECT_EQ(BoundsUtils::GetBounds({}, BoundsUtils::BoundType::MeshBounds), Engine::Bounds());
    EXPECT_EQ(BoundsUtils::GetBounds({far}, BoundsUtils::BoundType::MeshBounds).center, Vector3(10, 10, 10));

    auto shader = std::make_shared<Engine::Shader>("Test/Plastic");
    auto paint = [&](Model::SceneBrick* brick, float alpha)
    {
        auto material = std::make_shared<Engine::Material>(shader);
        MaterialExtensions::SetMainColor(*material, Engine::Color(0.2f, 0.4f, 0.6f, alpha));
        brick->Renderers.front()->SetSharedMaterial(material);
    };
    struct Case
    {
        float alpha;
        bool hidden;
        Engine::Color expected;
    };
    // An alpha of 0.5 counts as transparent and gives the brick's colour with alpha 0, while 0.99
    // already counts as opaque and gives all zeros. A hidden brick is passed over even at 0.5.
    for (const Case& c : {Case{0.5f, false, Engine::Color(0.2f, 0.4f, 0.6f, 0.0f)}, Case{0.99f, false, Engine::Color(0, 0, 0, 0)},
                          Case{0.5f, true, Engine::Color(0, 0, 0, 0)}})
    {
        SCOPED_TRACE(c.alpha);
        paint(far, 1.0f);
        // The renderer object of this brick is still inactive from above, and its material counts
        // nevertheless.
        paint(empty, c.alpha);
        empty->Visibility = c.hidden ? Model::SceneBrickVisibility::Hidden : Model::SceneBrickVisibility::Visible;
        EXPECT_EQ(SnapshotUtils::GetTransparentColor(*root), c.expected);
    }
}

TEST_F(FramingTest, CameraViewFromACameraProjectsAsTheCameraDoes)
{
    cameraObject->transform()->SetPosition(Vector3(2, 3, -8));
    cameraObject->transform()->LookAt(Vector3(0, 1, 0));
    camera->fieldOfView = 40.0f;
    camera->nearClipPlane = 0.5f;
    camera->SetRect(Engine::Rect(0, 0, 0.5f, 1));  // 800 x 800 pixels
    const CameraView view = CameraView::From(*camera);
    EXPECT_EQ(view.pixelWidth, 800);
    EXPECT_EQ(view.pixelHeight, 800);
    EXPECT_EQ(view.aspect, 1.0f);
    EXPECT_EQ(view.nearClipPlane, 0.5f);
    for (const Vector3 p : {Vector3(0, 1, 0), Vector3(1, -1, 2), Vector3(-2, 2, -3)})
    {
        SCOPED_TRACE(p.ToString());
        const Vector3 a = camera->WorldToScreenPoint(p);
        const Vector3 b = view.WorldToScreenPoint(p);
        EXPECT_NEAR(a.x, b.x, 1e-2f);
        EXPECT_NEAR(a.y, b.y, 1e-2f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
        // The z of a screen point carries the depth, without which a pixel would stand for a whole
        // ray; that is what lets the round trip return to p.
        const Vector3 back = view.ScreenToWorldPoint(b);
        EXPECT_NEAR(Vector3::Distance(back, p), 0.0f, 1e-3f);
    }
}

}  // namespace
