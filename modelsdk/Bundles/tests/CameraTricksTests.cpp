#include <gtest/gtest.h>

#include "modelsdk/Bundles/CameraTricks.h"

using VEXO::ModelSDK::CameraTricks;
using VEXO::ModelSDK::CameraView;

namespace
{

// A camera at the origin looking down +z (the identity rotation), square 90° view over 100 × 100
// pixels: a point at depth d and height h lands at 0.5 + 0.5·h/d of the viewport.
CameraView SquareCamera()
{
    CameraView camera;
    camera.fieldOfView = 90.0f;
    camera.aspect = 1.0f;
    camera.pixelWidth = 100;
    camera.pixelHeight = 100;
    return camera;
}

struct BoxCase
{
    const char* name;
    Engine::Vector3 center;
    Engine::Vector3 size;
    Engine::Rect expected;
};

TEST(CameraTricksTest, ProjectsTheBoxCornersIntoTheViewport)
{
    const CameraView camera = SquareCamera();
    const BoxCase cases[] = {
        {"empty box at the centre", {0, 0, 10}, {0, 0, 0}, {0.5f, 0.5f, 0, 0}},
        {"empty box off centre", {2, -5, 10}, {0, 0, 0}, {0.6f, 0.25f, 0, 0}},
        // Flat square facing the camera: ±1 at depth 10 spans 0.45–0.55 on both axes.
        {"flat square", {0, 0, 10}, {2, 2, 0}, {0.45f, 0.45f, 0.1f, 0.1f}},
        // A deep box: the near face (depth 5) is the widest, ±1 → 0.4–0.6.
        {"deep box", {0, 0, 10}, {2, 2, 10}, {0.4f, 0.4f, 0.2f, 0.2f}},
    };
    for (const auto& c : cases)
    {
        const Engine::Rect r = CameraTricks::BoundsToViewPortBounds(Engine::Bounds(c.center, c.size), camera);
        EXPECT_NEAR(r.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(r.width, c.expected.width, 1e-4f) << c.name;
        EXPECT_NEAR(r.height, c.expected.height, 1e-4f) << c.name;
    }
}

TEST(CameraTricksTest, AgreesWithTheCameraProjectionForAZeroSizeBox)
{
    CameraView camera;  // default lens and 1920 × 1080 pixels
    camera.position = {1, 2, -20};
    const Engine::Vector3 center{3, -1, 4};
    const Engine::Vector3 screen = camera.WorldToScreenPoint(center);
    const Engine::Rect r = CameraTricks::BoundsToViewPortBounds(Engine::Bounds(center, {0, 0, 0}), camera);
    EXPECT_NEAR(r.x, screen.x / 1920.0f, 1e-5f);
    EXPECT_NEAR(r.y, screen.y / 1080.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.width, 0.0f);
    EXPECT_FLOAT_EQ(r.height, 0.0f);
}

// Viewport coordinates do not depend on the pixel size: a camera whose target has no pixels yet
// (zero width or height) gives the same rectangle as one with pixels.
TEST(CameraTricksTest, ACameraWithoutPixelsStillGivesTheViewportRectangle)
{
    const Engine::Bounds box({0, 0, 10}, {2, 2, 0});
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 100}, std::pair{100, 0}})
    {
        CameraView camera = SquareCamera();
        camera.pixelWidth = width;
        camera.pixelHeight = height;
        const Engine::Rect r = CameraTricks::BoundsToViewPortBounds(box, camera);
        EXPECT_NEAR(r.x, 0.45f, 1e-4f) << width << " x " << height;
        EXPECT_NEAR(r.y, 0.45f, 1e-4f) << width << " x " << height;
        EXPECT_NEAR(r.width, 0.1f, 1e-4f) << width << " x " << height;
        EXPECT_NEAR(r.height, 0.1f, 1e-4f) << width << " x " << height;
    }
}

}  // namespace
