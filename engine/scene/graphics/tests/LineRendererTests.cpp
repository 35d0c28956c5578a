// The strip a line renderer draws: its box, which culling takes through the object's matrix.
#include <gtest/gtest.h>

#include <array>

#include "engine/math/Geometry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/LineRenderer.h"
#include "engine/scene/graphics/Mesh.h"

namespace
{

using namespace Engine;

class LineRendererTest : public ::testing::Test
{
protected:
    void SetUp() override { SceneRuntime::Instance().Reset(); }
    void TearDown() override { SceneRuntime::Instance().Reset(); }
};

// The vertex stage widens the strip by half the width in world units, whatever the object's scale.
// The box is kept in the object's space: grown by the width in the object's own units, it reached
// a hundredth of the strip on an object scaled to 0.01, and culling dropped a line whose edge was
// in view. Held in either space, on a scaled, turned object, and after the scale changes.
TEST_F(LineRendererTest, TheBoxHoldsTheWidthInWorldUnitsOnAScaledObject)
{
    auto* object = GameObject::Create("Line");
    object->transform()->SetPosition(Vector3(0, 6, 0));
    object->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    auto* line = object->AddComponent<LineRenderer>();
    line->widthMultiplier = 2.0f;
    // The reach across the line (world x: the turned object's y) and along it (world y).
    auto expectBox = [&](const char* label)
    {
        const Mesh* mesh = line->DrawnMesh();
        ASSERT_NE(mesh, nullptr) << label;
        // As culling takes it: the mesh's box through the object's matrix.
        const Bounds culled = mesh->bounds().Transformed(object->transform()->localToWorldMatrix());
        for (const Bounds& box : {culled, line->bounds()})
        {
            EXPECT_LE(box.min().x, -1.0f + 1e-3f) << label;
            EXPECT_GE(box.max().x, 1.0f - 1e-3f) << label;
            EXPECT_LE(box.min().y, 5.0f + 1e-3f) << label;
            EXPECT_GE(box.max().y, 7.0f - 1e-3f) << label;
            EXPECT_LE(box.min().z, -1.0f + 1e-3f) << label;
            EXPECT_GE(box.max().z, 1.0f - 1e-3f) << label;
            // Not much more than the strip needs.
            EXPECT_LE(box.size().x, 2.0f + 1e-3f) << label;
        }
    };

    // World points along y through (0, 6, 0).
    line->SetPositions({{0, 5, 0}, {0, 7, 0}});
    object->transform()->SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    expectBox("world space, scaled 0.01");
    object->transform()->SetLocalScale(Vector3(1, 0.01f, 4));
    expectBox("world space, scaled unevenly");

    // Points in the object's space: its x axis, turned, runs along world y.
    line->useWorldSpace = false;
    object->transform()->SetLocalScale(Vector3(0.01f, 0.01f, 0.01f));
    line->SetPositions({{-100, 0, 0}, {100, 0, 0}});
    expectBox("own space, scaled 0.01");
    // The scale changes, the points stay: the box follows.
    object->transform()->SetLocalScale(Vector3(0.02f, 0.001f, 0.001f));
    expectBox("own space, scale changed");
}

// The texture's v along the line by mode: once over the length, once over the points as if they
// were evenly spaced (point i of n at i / (n - 1)), or once per segment. Distributed per segment,
// v ran once per segment as in the repeating mode.
TEST_F(LineRendererTest, TextureModesSpreadTheTextureAlongTheLine)
{
    auto* object = GameObject::Create("Line");
    auto* line = object->AddComponent<LineRenderer>();
    line->useWorldSpace = false;
    line->SetPositions({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}});
    const struct
    {
        LineTextureMode mode;
        std::array<float, 3> v;
    } cases[] = {
        {LineTextureMode::Stretch, {0.0f, 0.2f, 1.0f}},
        {LineTextureMode::DistributePerSegment, {0.0f, 0.5f, 1.0f}},
        {LineTextureMode::RepeatPerSegment, {0.0f, 1.0f, 2.0f}},
    };
    for (const auto& c : cases)
    {
        line->textureMode = c.mode;
        const Mesh* mesh = line->DrawnMesh();
        ASSERT_NE(mesh, nullptr);
        const auto& uv = mesh->GetUVs(0);
        ASSERT_EQ(uv.size(), 6u);
        for (size_t i = 0; i < 3; ++i)
        {
            for (size_t side = 0; side < 2; ++side)
            {
                EXPECT_NEAR(uv[2 * i + side].y, c.v[i], 1e-5f) << static_cast<int>(c.mode) << " point " << i;
                EXPECT_EQ(uv[2 * i + side].x, static_cast<float>(side));
            }
        }
    }
}

}  // namespace
