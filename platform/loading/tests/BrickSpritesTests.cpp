#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "platform/loading/Rendering/BrickSprites.h"
#include "testing/SceneFixture.h"

using namespace VEXO::ModelSDK;
using Engine::Vector2;
using Engine::Vector3;

namespace
{
class BrickSprites : public ZorvTesting::SceneFixture
{
protected:
    /// A brick drawing `vertices` with mesh bounds `bounds`.
    Model::SceneBrick* Brick(const std::vector<Vector3>& vertices, const Engine::Bounds& bounds)
    {
        auto* object = Engine::GameObject::Create("brick");
        auto* brick = object->AddComponent<Model::SceneBrick>();
        auto* part = Engine::GameObject::Create("part", object->transform());
        auto mesh = std::make_shared<Engine::Mesh>();
        mesh->SetVertices(vertices);
        mesh->SetBounds(bounds);
        part->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh;
        brick->Renderers.push_back(part->AddComponent<Engine::MeshRenderer>());
        return brick;
    }
};

std::shared_ptr<BrickSpriteData> Sprite(float w, float h)
{
    auto sprite = std::make_shared<BrickSpriteData>();
    sprite->size = Vector2{w, h};
    return sprite;
}
}  // namespace

TEST_F(BrickSprites, FramingStraightOn)
{
    // The vertex box spans (0,0,0)..(2,4,6); the bounds are centred on the origin.
    Model::SceneBrick* brick = Brick({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6}, {2, 4, 6}},
                                     Engine::Bounds(Vector3{0, 0, 0}, Vector3{2, 4, 6}));
    BrickSpriteData data;
    data.SetBricks({brick}, true);
    EXPECT_EQ(BrickSpriteData::AmountOfVertices(), 5);
    EXPECT_FLOAT_EQ(data.cameraSize, 2.0f);
    // Five depths in front of the bounds' centre, shifted by the vertex box's centre.
    EXPECT_FLOAT_EQ(data.cameraPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(data.cameraPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(data.cameraPosition.z, -30.0f);
    EXPECT_EQ(data.size, (Vector2{2, 4}));
    EXPECT_EQ(data.pivot, (Vector2{0, 0}));
    EXPECT_FALSE(data.IsAssembly());
    EXPECT_FALSE(data.IsSticker());
    EXPECT_EQ(data.StickerId(), -1);
    EXPECT_EQ(data.StickerRotation(), 0.0f);

    // Turned a quarter about the up axis, the camera looks along x.
    BrickSpriteData turned;
    turned.rotation = Engine::Quaternion::Euler(0, 90, 0);
    turned.SetBricks({brick}, true);
    EXPECT_NEAR(turned.size.x, 6.0f, 1e-4f);
    EXPECT_NEAR(turned.size.y, 4.0f, 1e-4f);
    // Two depths (x spans 2) back along x, shifted to the vertex box's centre along z.
    EXPECT_NEAR(turned.cameraPosition.x, -10.0f, 1e-3f);
    EXPECT_NEAR(turned.cameraPosition.z, 3.0f, 1e-3f);
}

TEST_F(BrickSprites, ABrickWithoutVerticesIsFramedAsEmpty)
{
    auto* object = Engine::GameObject::Create("empty");
    auto* brick = object->AddComponent<Model::SceneBrick>();
    BrickSpriteData data;
    data.SetBricks({brick}, true);
    EXPECT_EQ(BrickSpriteData::AmountOfVertices(), 0);
    EXPECT_EQ(data.size, (Vector2{0, 0}));
    EXPECT_EQ(data.pivot, (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(data.cameraSize, 0.0f);
    EXPECT_FALSE(std::isnan(data.cameraPosition.x));

    // A flat brick: no division by its zero height either.
    BrickSpriteData flat;
    flat.SetBricks({Brick({{0, 0, 0}, {2, 0, 0}}, Engine::Bounds(Vector3{1, 0, 0}, Vector3{2, 0, 0}))}, true);
    EXPECT_EQ(flat.pivot.y, 0.5f);
    EXPECT_FALSE(std::isnan(flat.pivot.x));
}

TEST_F(BrickSprites, TheWorldBufferGrowsOnlyToItsBound)
{
    const int saved = BrickSpriteData::MaxWorldVertices;
    BrickSpriteData::MaxWorldVertices = 600'000;
    std::vector<Vector3> many(400'000, Vector3{1, 1, 1});
    many[0] = Vector3{0, 0, 0};
    Model::SceneBrick* first = Brick(many, Engine::Bounds());
    Model::SceneBrick* second = Brick(many, Engine::Bounds());
    BrickSpriteData data;
    data.SetBricks({first, second}, true);
    EXPECT_EQ(BrickSpriteData::AmountOfVertices(), 600'000);
    EXPECT_EQ(BrickSpriteData::WorldVertices().size(), 600'000u);
    EXPECT_EQ(data.size, (Vector2{1, 1}));
    BrickSpriteData::MaxWorldVertices = saved;
}

TEST(SpritePacking, TallestFirstEarlierFirstOnTies)
{
    BrickSpriteService service;
    service.Reset();
    for (auto [w, h] : {std::pair{10.0f, 10.0f}, {10.0f, 30.0f}, {10.0f, 20.0f}, {10.0f, 30.0f}})
    {
        service.AddItem(Sprite(w, h));
    }
    EXPECT_EQ(service.ComputeViewports(100, 100, 1.0f, 2.0f), 1.0f);
    const auto& items = service.Items();
    // Placed B (idx 1), D (idx 3), C, A along the top row.
    const float expectedX[] = {38, 2, 26, 14};
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_FLOAT_EQ(items[i]->viewport.x, expectedX[i] / 100.0f) << i;
        EXPECT_FLOAT_EQ(items[i]->viewport.y, 0.02f) << i;
        EXPECT_EQ(items[i]->idx, static_cast<int>(i));
    }
    EXPECT_FLOAT_EQ(items[1]->viewport.height, 0.3f);
    EXPECT_EQ(items[0]->uiSize, (Vector2{20, 20}));
    service.ComputeSpriteRects(nullptr);
    EXPECT_FLOAT_EQ(items[1]->spriteRect.x, items[1]->viewport.x);

    // A sprite too wide for what is left goes below.
    std::vector<std::shared_ptr<BrickSpriteData>> keep{Sprite(60, 20), Sprite(60, 10)};
    for (auto& s : keep)
    {
        s->maxSize = s->size;
    }
    ASSERT_TRUE(SpriteOrganizer::OrganizeSprites({keep[0].get(), keep[1].get()}, 100, 100, 2, 2));
    EXPECT_FLOAT_EQ(keep[1]->viewport.x, 0.02f);
    EXPECT_FLOAT_EQ(keep[1]->viewport.y, 0.24f);
    EXPECT_FALSE(SpriteOrganizer::OrganizeSprites({Sprite(0, 0).get()}, 1, 1, 2, 2));
}

TEST(SpritePacking, BisectionTable)
{
    struct Case
    {
        int sheet;
        float spriteSide;
        int count;
        float factor;
    };
    const Case cases[] = {
        {100, 50, 1, 1.0f},      // fits at full size: no bisection
        {40, 70, 1, 0.5f},       // 35 fits in 36, 37.2 does not
        {40, 100, 1, 0.34375f},  // 34.4 fits after five halvings
        {4, 100, 1, 0.0f},       // not even a 32nd fits: a 0 by 0 sprite at the padding
        {100, 1000, 6, 0.0f},    // six 0 by 0 sprites side by side
        {2, 100, 3, 0.0f},       // no room inside the paddings: no viewport at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.sheet) + " " + std::to_string(c.spriteSide) + " x" +
                     std::to_string(c.count));
        BrickSpriteService service;
        for (int i = 0; i < c.count; ++i)
            service.AddItem(Sprite(c.spriteSide, c.spriteSide));
        EXPECT_FLOAT_EQ(service.ComputeViewports(c.sheet, c.sheet, 1.0f, 1.0f), c.factor);
        // Whatever the factor, the viewports are fractions of the sheet, inside it and apart.
        const auto& items = service.Items();
        for (size_t i = 0; i < items.size(); ++i)
        {
            const Engine::Rect& v = items[i]->viewport;
            EXPECT_GE(v.x, 0.0f) << i;
            EXPECT_GE(v.y, 0.0f) << i;
            EXPECT_LE(v.x + v.width, 1.0f) << i;
            EXPECT_LE(v.y + v.height, 1.0f) << i;
            EXPECT_NEAR(v.width, c.spriteSide * c.factor / static_cast<float>(c.sheet),
                        1.0f / static_cast<float>(c.sheet))
                << i;
            for (size_t j = 0; j < i; ++j)
            {
                const Engine::Rect& o = items[j]->viewport;
                const bool apart = v.x + v.width <= o.x || o.x + o.width <= v.x || v.y + v.height <= o.y ||
                                   o.y + o.height <= v.y;
                EXPECT_TRUE(apart) << i << " overlaps " << j;
            }
        }
    }
}

TEST(SpriteFlipData, ByStickerRotation)
{
    using Flags = std::array<bool, 3>;
    const std::pair<float, Flags> cases[] = {
        {0.0f, {false, false, false}}, {90.0f, {false, true, true}}, {180.0f, {true, true, false}},
        {270.0f, {true, false, true}}, {45.0f, {false, false, false}}, {90.001f, {false, false, false}},
    };
    for (const auto& [angle, flags] : cases)
    {
        EXPECT_EQ(BrickSpriteService::GetSpriteFlipData(angle), flags) << angle;
    }
    CustomBounds bounds(Vector3{1, 1, 1});
    bounds.Encapsulate(Vector3{0, 3, 1});
    EXPECT_EQ(bounds.Size(), (Vector3{1, 2, 0}));
}

// A sprite whose size is not a number (a framing over broken vertices) or that cannot shrink to
// a finite size (infinite bounds: infinity times the fit factor 0 is not a number) has no place
// in any node: it never "fits" with a rectangle of NaN that would be handed to the camera.
TEST(SpritePacking, ASpriteWithoutAFiniteSizeFindsNoPlace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector2 size :
         {Vector2{nan, 10}, Vector2{10, nan}, Vector2{nan, nan}, Vector2{inf, 10}, Vector2{10, inf}})
    {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        auto bad = Sprite(size.x, size.y);
        bad->maxSize = bad->size;
        EXPECT_FALSE(SpriteOrganizer::OrganizeSprites({bad.get()}, 100, 100, 2, 2));

        BrickSpriteService service;
        service.AddItem(Sprite(size.x, size.y));
        EXPECT_EQ(service.ComputeViewports(100, 100, 1.0f, 1.0f), 0.0f);
        const Engine::Rect& v = service.Items()[0]->viewport;
        for (float value : {v.x, v.y, v.width, v.height})
            EXPECT_FALSE(std::isnan(value));
    }
}

// A vertex that is not a number (a broken mesh or a degenerate pose) is left out of the framing;
// the other vertices frame the brick as they would without it, wherever it stands in the mesh.
TEST_F(BrickSprites, VerticesThatAreNotNumbersAreLeftOutOfTheFraming)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3> box{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6}, {2, 4, 6}};
    const Engine::Bounds bounds(Vector3{0, 0, 0}, Vector3{2, 4, 6});
    BrickSpriteData expected;
    expected.SetBricks({Brick(box, bounds)}, true);
    for (size_t at = 0; at <= box.size(); ++at)
    {
        SCOPED_TRACE(at);
        std::vector<Vector3> vertices = box;
        vertices.insert(vertices.begin() + static_cast<std::ptrdiff_t>(at), Vector3{nan, 1, nan});
        BrickSpriteData data;
        data.SetBricks({Brick(vertices, bounds)}, true);
        EXPECT_EQ(data.size, expected.size);
        EXPECT_EQ(data.pivot, expected.pivot);
        EXPECT_EQ(data.cameraSize, expected.cameraSize);
        EXPECT_EQ(data.cameraPosition, expected.cameraPosition);
    }
    // Nothing but such vertices: framed as empty.
    BrickSpriteData broken;
    broken.SetBricks({Brick({{nan, nan, nan}}, bounds)}, true);
    EXPECT_EQ(broken.size, (Vector2{0, 0}));
    EXPECT_EQ(broken.pivot, (Vector2{0.5f, 0.5f}));
    EXPECT_FALSE(std::isnan(broken.cameraPosition.x));
}

// Bounds computed from such a mesh are not numbers themselves (the broken vertex poisons the box
// unless it comes first): the framing still frames the finite vertices, around their own centre.
TEST_F(BrickSprites, BoundsThatAreNotNumbersStillFrameTheFiniteVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Vector3> box{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {0, 0, 6}, {2, 4, 6}};
    const Engine::Bounds boxBounds(Vector3{1, 2, 3}, Vector3{2, 4, 6});
    BrickSpriteData expected;
    expected.SetBricks({Brick(box, boxBounds)}, true);
    ASSERT_EQ(expected.size, (Vector2{2, 4}));
    const Engine::Bounds broken[] = {
        Engine::Bounds(Vector3{nan, 2, 3}, Vector3{2, 4, 6}),
        Engine::Bounds(Vector3{1, 2, 3}, Vector3{nan, nan, nan}),
        Engine::Bounds(Vector3{1, inf, 3}, Vector3{2, 4, 6}),
    };
    for (const Engine::Bounds& bounds : broken)
    {
        SCOPED_TRACE(bounds.ToString());
        BrickSpriteData data;
        data.SetBricks({Brick(box, bounds)}, true);
        EXPECT_EQ(data.size, expected.size);
        EXPECT_EQ(data.pivot, expected.pivot);
        EXPECT_EQ(data.cameraSize, expected.cameraSize);
        EXPECT_EQ(data.cameraPosition, expected.cameraPosition);
    }
    // The mesh's own bounds over a broken last vertex.
    std::vector<Vector3> vertices = box;
    vertices.push_back(Vector3{nan, nan, nan});
    Model::SceneBrick* brick = Brick(vertices, boxBounds);
    auto* filter = brick->Renderers.front()->gameObject()->GetComponent<Engine::MeshFilter>();
    filter->sharedMesh->RecalculateBounds();
    BrickSpriteData data;
    data.SetBricks({brick}, true);
    EXPECT_EQ(data.size, expected.size);
    EXPECT_EQ(data.cameraPosition, expected.cameraPosition);
}

// A brick of a group that shows nothing (no renderer, or every one inactive) has no bounds: the
// group is framed as the bricks that show. Taken in as a box at the world origin it would pull the
// framing's centre there: the pivot would leave the sprite, and for a group far from the origin
// the camera would stand beyond the bricks it is meant to look at.
TEST_F(BrickSprites, ABrickThatShowsNothingLeavesTheGroupsFramingAlone)
{
    const std::vector<Vector3> box{{100, 100, -106}, {102, 100, -106}, {100, 104, -106}, {102, 104, -100}};
    const Engine::Bounds bounds(Vector3{101, 102, -103}, Vector3{2, 4, 6});
    BrickSpriteData alone;
    alone.SetBricks({Brick(box, bounds)}, true);
    ASSERT_FLOAT_EQ(alone.cameraPosition.z, -133.0f);

    auto* empty = Engine::GameObject::Create("no renderers")->AddComponent<Model::SceneBrick>();
    Model::SceneBrick* hidden =
        Brick({{0, 0, 0}, {1, 1, 1}}, Engine::Bounds(Vector3{0, 0, 0}, Vector3{1, 1, 1}));
    hidden->Renderers.front()->gameObject()->SetActive(false);
    for (Model::SceneBrick* nothing : {empty, hidden})
    {
        SCOPED_TRACE(nothing->gameObject()->name);
        for (bool first : {true, false})
        {
            Model::SceneBrick* shown = Brick(box, bounds);
            BrickSpriteData group;
            group.SetBricks(first ? std::vector<Model::SceneBrick*>{nothing, shown}
                                  : std::vector<Model::SceneBrick*>{shown, nothing},
                            true);
            EXPECT_EQ(group.size, alone.size);
            EXPECT_EQ(group.pivot, alone.pivot);
            EXPECT_EQ(group.cameraSize, alone.cameraSize);
            EXPECT_EQ(group.cameraPosition, alone.cameraPosition);
        }
    }
}
