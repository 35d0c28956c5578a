#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/systems/SceneSystems.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents/StepVisualizer/Stickers/CurveData.h"
#include "platform/agents/StepVisualizer/Stickers/StickerAnimationController.h"
#include "platform/agents/StepVisualizer/Stickers/StickerManager.h"

namespace
{
using Engine::Vector2;
using Engine::Vector3;
using VEXO::ModelSDK::Model::SceneBrick;
using namespace ZORVPlatform::Agents::StepVisualizer::Stickers;

/// A flat 4 × 1 sticker in the xy plane, 8 × 2 quads, texture coordinates over its whole area.
std::shared_ptr<Engine::Mesh> StickerMesh()
{
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> idx;
    const int nx = 8, ny = 2;
    for (int j = 0; j <= ny; ++j)
    {
        for (int i = 0; i <= nx; ++i)
        {
            v.push_back(Vector3{4.0f * static_cast<float>(i) / nx, static_cast<float>(j) / ny, 0.0f});
            n.push_back(Vector3{0.0f, 0.0f, -1.0f});
            uv.push_back(Vector2{static_cast<float>(i) / nx, static_cast<float>(j) / ny});
        }
    }
    for (int j = 0; j < ny; ++j)
    {
        for (int i = 0; i < nx; ++i)
        {
            const int a = j * (nx + 1) + i;
            idx.insert(idx.end(), {a, a + nx + 1, a + 1, a + 1, a + nx + 1, a + nx + 2});
        }
    }
    mesh->SetVertices(v);
    mesh->SetNormals(n);
    mesh->SetUVs(0, uv);
    mesh->SetTriangles(idx);
    mesh->RecalculateBounds();
    return mesh;
}

class StickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::SceneRuntime::Instance().Reset();
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::PlayerLoop::Reset(true);
    }

    SceneBrick* Sticker(const std::string& name, bool withShell = true)
    {
        auto* object = Engine::GameObject::Create(name);
        auto* brick = object->AddComponent<SceneBrick>();
        brick->IsStickerBrick = true;
        auto* shell = Engine::GameObject::Create(withShell ? "Shell" : "Other");
        shell->SetParent(object, false);
        shell->AddComponent<Engine::MeshFilter>()->sharedMesh = StickerMesh();
        shell->AddComponent<Engine::MeshRenderer>();
        return brick;
    }
    static Engine::MeshRenderer* Renderer(SceneBrick* b)
    {
        return b->gameObject()->GetComponentInChildren<Engine::MeshRenderer>(true);
    }
    static StickerAnimationController* Controller(SceneBrick* b)
    {
        return b->gameObject()->GetComponentInChildren<StickerAnimationController>(true);
    }
    void Frame(float dt = 1.0f / 60.0f) { Engine::PlayerLoop::Instance().Tick(dt); }

    StickerManager manager{nullptr};
};
}  // namespace

// With delay 1 the sticker waits 7 frames at progress 0.99 (the delay counts 0.15 a frame), then
// lies flat after one second of frame time, and the mesh filter shows the tessellated mesh again.
TEST_F(StickerTest, DelayCountsFramesThenTheStickerLiesFlatAfterOneSecond)
{
    SceneBrick* a = Sticker("a");
    manager.AddStickerAnimationControllers({a});
    StickerAnimationController* c = Controller(a);
    ASSERT_NE(c, nullptr);
    int steps = 0;
    int completed = 0;
    manager.ToggleStickerAnimations({a}, true, 1.0f, 1.0f, [&] { ++steps; }, [&] { ++completed; });
    EXPECT_TRUE(c->IsAnimated());
    EXPECT_TRUE(c->HasPath());
    int delayFrames = steps;  // the first delay step runs inside the call
    while (c->progress == 0.99f && delayFrames < 100)
    {
        Frame();
        if (c->progress == 0.99f)
        {
            delayFrames = steps;
        }
    }
    EXPECT_EQ(delayFrames, 7);
    // Curled while it runs: some vertex is off the surface.
    bool curled = false;
    for (const Vector3& p : c->AnimatedMesh()->vertices())
    {
        curled = curled || std::abs(p.z) > 1e-3f;
    }
    EXPECT_TRUE(curled);
    for (int i = 0; i < 60 && c->IsAnimated(); ++i)
    {
        Frame();
    }
    EXPECT_FALSE(c->IsAnimated());
    EXPECT_LE(c->progress, 0.0f);
    EXPECT_EQ(completed, 1);
    auto* filter = c->gameObject()->GetComponent<Engine::MeshFilter>();
    EXPECT_EQ(filter->sharedMesh, c->BackupMesh());
    for (const Vector3& p : filter->sharedMesh->vertices())
    {
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    }
}

// Stickers animate one after the other in the order given; all are hidden at once and each is
// shown when its turn comes. A sticker brick without a sticker mesh is skipped, not a dead end.
TEST_F(StickerTest, StickersAnimateInOrderAndSkipBricksWithoutAMesh)
{
    SceneBrick* a = Sticker("a");
    SceneBrick* none = Sticker("none", false);
    SceneBrick* b = Sticker("b");
    manager.AddStickerAnimationControllers({a, none, b});
    EXPECT_EQ(Controller(none), nullptr);
    int completed = 0;
    manager.ToggleStickerAnimations({a, none, b}, true, 0.0f, 1.0f, nullptr, [&] { ++completed; });
    EXPECT_TRUE(Controller(a)->IsAnimated());
    EXPECT_FALSE(Renderer(b)->enabled());
    EXPECT_TRUE(Renderer(none)->enabled()) << "the skipped sticker is not hidden";
    for (int i = 0; i < 90 && !Controller(b)->IsAnimated(); ++i)
    {
        Frame();
    }
    EXPECT_FALSE(Controller(a)->IsAnimated());
    EXPECT_TRUE(Controller(b)->IsAnimated());
    EXPECT_EQ(manager.CurrentAnimatedBrick(), b);
    for (int i = 0; i < 90 && Controller(b)->IsAnimated(); ++i)
    {
        Frame();
    }
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(manager.CurrentAnimatedBrick(), nullptr);
}

// A new toggle takes the queue over: stopping the running sticker must not start the next one of
// the old queue; the old chain's completion never comes, the new call's does.
TEST_F(StickerTest, ANewToggleDetachesTheOldChain)
{
    SceneBrick* a = Sticker("a");
    SceneBrick* b = Sticker("b");
    manager.AddStickerAnimationControllers({a, b});
    int oldCompleted = 0;
    int newCompleted = 0;
    manager.ToggleStickerAnimations({a, b}, true, 0.0f, 1.0f, nullptr, [&] { ++oldCompleted; });
    Frame();
    manager.ToggleStickerAnimations({a, b}, false, 0.0f, 1.0f, nullptr, [&] { ++newCompleted; });
    EXPECT_EQ(newCompleted, 1);
    EXPECT_FALSE(Controller(a)->IsAnimated());
    EXPECT_FALSE(Controller(b)->IsAnimated());
    EXPECT_EQ(manager.CurrentAnimatedBrick(), nullptr);
    for (int i = 0; i < 120; ++i)
    {
        Frame();
    }
    EXPECT_FALSE(Controller(b)->IsAnimated());
    EXPECT_EQ(oldCompleted, 0);
    EXPECT_FLOAT_EQ(Controller(a)->progress, 0.0f);
}

// Stickers still waiting in a chain are hidden until their turn. When the chain is dropped (the
// step is left: its stickers are toggled off, or the next step's are toggled on), every waiting
// sticker is shown again and none is left invisible.
TEST_F(StickerTest, ADroppedChainShowsItsWaitingStickers)
{
    for (const bool nextAnimates : {false, true})
    {
        SCOPED_TRACE(nextAnimates ? "next step animates other stickers" : "stickers toggled off");
        SceneBrick* a = Sticker("a");
        SceneBrick* b = Sticker("b");
        SceneBrick* c = Sticker("c");
        SceneBrick* next = Sticker("next");
        manager.AddStickerAnimationControllers({a, b, c, next});
        manager.ToggleStickerAnimations({a, b, c}, true, 0.0f, 1.0f, nullptr, nullptr);
        Frame();
        ASSERT_FALSE(Renderer(b)->enabled());
        ASSERT_FALSE(Renderer(c)->enabled());
        if (nextAnimates)
        {
            manager.ToggleStickerAnimations({next}, true, 0.0f, 1.0f, nullptr, nullptr);
        }
        else
        {
            manager.ToggleStickerAnimations({a, b, c}, false, 0.0f, 1.0f, nullptr, nullptr);
        }
        for (int i = 0; i < 120; ++i)
        {
            Frame();
        }
        for (SceneBrick* sticker : {a, b, c, next})
        {
            EXPECT_TRUE(Renderer(sticker)->enabled()) << sticker->gameObject()->name;
            EXPECT_FALSE(Controller(sticker)->IsAnimated()) << sticker->gameObject()->name;
        }
    }
}

// Fewer than three control points give no path: the sticker is laid flat without bending.
TEST_F(StickerTest, StickerWithoutAPathIsShownFlat)
{
    SceneBrick* a = Sticker("a");
    manager.AddStickerAnimationControllers({a});
    Controller(a)->controlPointsCount = 2;
    manager.ToggleStickerAnimations({a}, true, 0.0f, 1.0f, nullptr, nullptr);
    EXPECT_FALSE(Controller(a)->HasPath());
    Frame();
    for (const Vector3& p : Controller(a)->AnimatedMesh()->vertices())
    {
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    }
}

// The path through points passes through each of them and runs on by the extension.
TEST_F(StickerTest, CurvePassesThroughItsPoints)
{
    const std::vector<Vector3> points{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}};
    CurveData curve = CurveData::ComputeCurve(points, 1.2f);
    ASSERT_EQ(curve.segments.size(), 4u);
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        EXPECT_NEAR(Vector3::Distance(curve.segments[i].Evaluate(0.0f), points[i]), 0.0f, 1e-5f);
        EXPECT_NEAR(Vector3::Distance(curve.segments[i].Evaluate(1.0f), points[i + 1]), 0.0f, 1e-5f);
    }
    EXPECT_NEAR(curve.segments.back().length, 1.2f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(curve.Evaluate(curve.length), curve.segments.back().Evaluate(1.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(curve.Evaluate(0.0f), points[0]), 0.0f, 1e-5f);
}

// A sticker whose object is deactivated or destroyed while it animates loses its routine: it
// ends as a stopped one does (laid flat, the tessellated mesh shown again) and the chain goes on
// with the next sticker instead of leaving it hidden for good. A waiting sticker that went the
// same way before its turn is passed over.
TEST_F(StickerTest, AStickerLostMidChainHandsOnToTheNext)
{
    enum class Loss
    {
        DeactivateCurrent,
        DestroyCurrent,
        DeactivateWaiting,
        DestroyWaiting
    };
    for (const Loss loss :
         {Loss::DeactivateCurrent, Loss::DestroyCurrent, Loss::DeactivateWaiting, Loss::DestroyWaiting})
    {
        SCOPED_TRACE(static_cast<int>(loss));
        SceneBrick* a = Sticker("a");
        SceneBrick* b = Sticker("b");
        SceneBrick* c = Sticker("c");
        manager.AddStickerAnimationControllers({a, b, c});
        int completed = 0;
        manager.ToggleStickerAnimations({a, b, c}, true, 0.0f, 1.0f, nullptr, [&] { ++completed; });
        Frame();
        StickerAnimationController* first = Controller(a);
        ASSERT_TRUE(first->IsAnimated());
        const bool current = loss == Loss::DeactivateCurrent || loss == Loss::DestroyCurrent;
        SceneBrick* lost = current ? a : b;
        if (loss == Loss::DeactivateCurrent || loss == Loss::DeactivateWaiting)
        {
            lost->gameObject()->SetActive(false);
        }
        else
        {
            Engine::Destroy(lost->gameObject());
        }
        if (loss == Loss::DeactivateCurrent)
        {
            EXPECT_EQ(first->gameObject()->GetComponent<Engine::MeshFilter>()->sharedMesh,
                      first->BackupMesh());
            EXPECT_FLOAT_EQ(first->progress, 0.0f);
        }
        for (int i = 0; i < 400 && completed == 0; ++i)
        {
            Frame();
        }
        EXPECT_EQ(completed, 1) << "the chain reached its end";
        EXPECT_TRUE(Renderer(c)->enabled());
        EXPECT_FALSE(Controller(c)->IsAnimated());
        EXPECT_EQ(manager.CurrentAnimatedBrick(), nullptr);
        if (loss == Loss::DeactivateWaiting)
        {
            EXPECT_TRUE(Renderer(b)->enabled()) << "a passed-over sticker is not left hidden";
        }
        // A later toggle over the surviving bricks runs as usual.
        manager.ToggleStickerAnimations({c}, false, 0.0f, 1.0f, nullptr, nullptr);
    }
}

// A manager dropped with its owner (the step view closing) ends its chain: the animating sticker
// stops and lies flat, the waiting ones are shown, and no sticker calls the owner's callbacks
// any more.
TEST_F(StickerTest, ADestroyedManagerEndsItsChain)
{
    SceneBrick* a = Sticker("a");
    SceneBrick* b = Sticker("b");
    auto owned = std::make_unique<StickerManager>(nullptr);
    owned->AddStickerAnimationControllers({a, b});
    int steps = 0;
    int completed = 0;
    owned->ToggleStickerAnimations(
        {a, b}, true, 1.0f, 1.0f, [&] { ++steps; }, [&] { ++completed; });
    Frame();
    ASSERT_TRUE(Controller(a)->IsAnimated());
    owned.reset();
    const int stepsAtDrop = steps;
    EXPECT_FALSE(Controller(a)->IsAnimated());
    EXPECT_TRUE(Renderer(b)->enabled());
    for (int i = 0; i < 200; ++i)
    {
        Frame();
    }
    EXPECT_EQ(steps, stepsAtDrop);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(Controller(b)->IsAnimated());
}
