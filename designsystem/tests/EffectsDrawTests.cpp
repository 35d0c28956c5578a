// A stylized panel drawn on the GL device through the UI renderer: the properties the panel
// computes reach the rectangle and shadow shaders (a rounded blue box with a shadow below it).
// Skipped without a GL device.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"

namespace
{

using namespace Mosskit::Effects;

class EffectsDrawTest : public MosskitTesting::SceneFixture
{
};

TEST_F(EffectsDrawTest, AStylizedPanelDrawsItsRoundedBoxAndTheShadowBelowIt)
{
    std::string reason;
    auto device = Engine::GlDevice::Create(&reason);
    if (!device)
    {
        GTEST_SKIP() << "no GL device: " << reason;
    }
    Engine::GlBackend backend(device);
    Engine::ScriptableRenderContext context(backend);
    Engine::Screen::SetResolution(200, 120);
    Engine::GameObject* canvas = Engine::GameObject::CreateUI("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    Engine::GameObject* go = Rect("Panel", 120.0f, 50.0f, canvas->transform());
    auto* rt = go->GetComponent<Engine::RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetAnchoredPosition({100, 60});
    auto* panel = go->AddComponent<StylizedPanel>();
    StylizedPanelOptions options;
    options.PrimaryColor = Engine::Color(0.2f, 0.4f, 0.9f, 1.0f);
    options.Rounding = 30.0f;  // a radius of 15
    options.ShadowSize = Engine::Vector4(0, 0, 0, 12);
    panel->SetOptions(options);
    Frames(2);
    Engine::Canvas::ForceUpdateCanvases();

    auto target = std::make_shared<Engine::RenderTexture>(200, 120);
    target->Create();
    Engine::UIRenderer ui;
    Engine::CommandBuffer cmd("UI");
    cmd.SetRenderTarget(Engine::TextureRef(target.get()));
    cmd.ClearRenderTarget(Engine::ClearFlag::Color | Engine::ClearFlag::Depth, Engine::Color(1, 1, 1, 1));
    ui.RecordOverlay(cmd, 200, 120);
    context.ExecuteCommandBuffer(cmd);
    context.Submit();
    EXPECT_TRUE(backend.errors().empty()) << backend.errors().front();
    EXPECT_EQ(ui.stats().graphics, 2);  // the shadow and the base graphic

    Engine::Texture2D picture(200, 120, Engine::TextureFormat::RGBA32, false);
    picture.SetPixels(target->GetPixels());
    picture.Apply(false);
    if (const char* dir = std::getenv("ZORV_UI_PICTURES"))
    {
        Engine::WritePng(picture, std::string(dir) + "/stylized_panel.png");
    }
    auto at = [&](int x, int y) { return picture.GetPixels32()[static_cast<std::size_t>(y * 200 + x)]; };
    // The box: blue at its centre, the primary at the top shading to the darker secondary below.
    const Engine::Color32 top = at(100, 80);
    const Engine::Color32 bottom = at(100, 40);
    EXPECT_NEAR(top.b, 0.9f * 255 * (0.8f + 0.2f * 0.9f), 20);
    EXPECT_LT(bottom.b, top.b);
    EXPECT_LT(at(100, 60).r, 90);
    // Its rounded corner leaves the background: 2 units inside the rectangle's corner.
    const Engine::Color32 corner = at(42, 83);
    EXPECT_GT(corner.r, 200);
    // Below the box (inside the shadow's 12 units) the white background darkens, fading out.
    const Engine::Color32 near = at(100, 33);
    const Engine::Color32 far = at(100, 25);
    EXPECT_LT(near.r, 245);
    EXPECT_GT(near.r, 120);
    EXPECT_GT(far.r, near.r);
    // Above the box there is no shadow.
    EXPECT_GT(at(100, 89).r, 250);
}

}  // namespace
