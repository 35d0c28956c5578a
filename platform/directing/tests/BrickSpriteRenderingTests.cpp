/*
 * Renders two brick sprites into one sheet and checks the order of the work, the state seen during
 * each draw and the commands recorded. A service that logs its hooks and a draw callback write to
 * the same log, which shows how they interleave. The callback also notes the camera and the
 * brick's layer while they are set for that sprite. The command buffer is executed on a recording
 * backend only afterwards, and its blits and shader vectors are then compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/RecordingBackend.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/BrickSpriteRendering.h"
#include "platform/directing/Rendering/BrickSpriteServiceZorv.h"
#include "testing/SceneFixture.h"

using namespace ZORVPlatform::Rendering;
using Engine::RenderCommandType;

namespace
{
// The overrides replace the base's hooks with log entries; the items still go through the base's
// AddItem.
class RecordingService : public BrickSpriteServiceZorv
{
public:
    std::vector<std::string> log;
    void MainPreprocessing() override { log.push_back("main pre"); }
    void BrickPreprocessing(int i) override { log.push_back("pre " + std::to_string(i)); }
    void BrickPostprocessing(int i) override { log.push_back("post " + std::to_string(i)); }
    void MainPostprocessing(bool) override { log.push_back("main post"); }
};

class BrickSpriteRenderingTest : public ZorvTesting::SceneFixture
{
};
}  // namespace

TEST_F(BrickSpriteRenderingTest, EachViewportIsClearedThenDrawnOnTheEopLayersAndMarkedUp)
{
    RecordingService service;
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> bricks;
    for (int i = 0; i < 2; ++i)
    {
        auto* object = Engine::GameObject::Create("brick" + std::to_string(i));
        // A layer other than the one drawn on, so that both the switch during the draw and the
        // return afterwards show.
        object->layer = 3;
        auto* brick = object->AddComponent<VEXO::ModelSDK::Model::SceneBrick>();
        brick->Renderers.push_back(object->AddComponent<Engine::MeshRenderer>());
        auto item = std::make_shared<VEXO::ModelSDK::BrickSpriteData>();
        item->bricks = {brick};
        // Sprite 0 takes the left half of the sheet and sprite 1 the right half, as fractions of
        // the sheet.
        item->viewport = Engine::Rect(0.5f * i, 0.0f, 0.5f, 1.0f);
        item->cameraPosition = {static_cast<float>(i), 0, -5};
        item->cameraSize = 2.0f + i;
        service.AddItem(item);
        bricks.push_back(brick);
    }
    auto* camera = Engine::GameObject::Create("SpriteCamera")->AddComponent<Engine::Camera>();
    camera->backgroundColor = {0.2f, 0.3f, 0.4f, 1.0f};
    // Width and height differ, so swapping them would show in the pixel rectangles.
    Engine::RenderTexture sheet(64, 32);
    Engine::CommandBuffer commands("sprites");
    std::vector<std::string> drawn;
    const int eop = VEXO::ModelSDK::RenderConstants::EOP_OPAQUE_LAYER().GetMask();
    BrickSpriteRendering::RenderSprites(
        service, *camera, sheet, true, 4.0f,
        [&](Engine::RenderTexture& target, bool transparent)
        {
            EXPECT_EQ(&target, &sheet);
            EXPECT_FALSE(transparent);
            // The size of the list is read before the entry is added, so it is the index of the
            // sprite being drawn: 0, then 1. The layer has to be compared here, since it is put
            // back by the time RenderSprites returns.
            drawn.push_back(std::to_string(camera->transform()->position().x) + " size " +
                            std::to_string(static_cast<int>(camera->orthographicSize)) + " layer " +
                            std::to_string(bricks[drawn.size()]->gameObject()->layer == eop));
            service.log.push_back("draw");
        },
        true, commands);

    EXPECT_EQ(service.log, (std::vector<std::string>{"main pre", "pre 0", "draw", "post 0", "pre 1", "draw", "post 1", "main post"}));
    // Camera x is i and the size is 2 + i, so each entry proves that the camera was set up anew
    // for its sprite.
    EXPECT_EQ(drawn, (std::vector<std::string>{"0.000000 size 2 layer 1", "1.000000 size 3 layer 1"}));
    for (auto* brick : bricks)
        EXPECT_EQ(brick->gameObject()->layer, 3);  // back on their own layers

    Engine::RecordingBackend backend;
    backend.Execute(commands);
    std::vector<std::string> blits;
    for (const auto* op : backend.OpsOfType(RenderCommandType::Blit))
        blits.push_back(op->name);
    // The full clear, one clear per viewport, one mark-up per sprite.
    EXPECT_EQ(blits, (std::vector<std::string>{BrickSpriteRendering::ViewportClearShader, BrickSpriteRendering::ViewportClearShader,
                                               BrickSpriteRendering::ViewportClearShader, BrickSpriteRendering::PrimitiveShader,
                                               BrickSpriteRendering::PrimitiveShader}));
    std::vector<Engine::Vector4> viewports;
    std::vector<Engine::Vector4> rects;
    for (const auto* op : backend.OpsOfType(RenderCommandType::SetGlobalVector))
    {
        // Stops the test before the first uniform is read from an empty list.
        ASSERT_FALSE(op->uniforms.empty());
        if (op->uniforms[0].name == "_Viewport")
            viewports.push_back(op->uniforms[0].value);
        if (op->uniforms[0].name == "_Rect")
            rects.push_back(op->uniforms[0].value);
    }
    // One full clear and two sprite clears, in that order, so index 2 is the right half.
    ASSERT_EQ(viewports.size(), 3u);
    EXPECT_EQ(viewports[0], (Engine::Vector4{0, 0, 1, 1}));
    EXPECT_EQ(viewports[2], (Engine::Vector4{0.5f, 0, 0.5f, 1}));
    ASSERT_EQ(rects.size(), 2u);
    // The last two numbers are the far corner, not a size: x runs from 0.5 * 64 = 32 to (0.5 +
    // 0.5) * 64 = 64, and y from 0 to 32.
    EXPECT_EQ(rects[1], (Engine::Vector4{32, 0, 64, 32}));  // in sheet pixels
}
