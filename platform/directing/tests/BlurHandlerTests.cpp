#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/directing/Rendering/BlurHandler.h"
#include "testing/SceneFixture.h"

using ZORVPlatform::Rendering::BlurHandler;

namespace
{
class BlurHandlerTest : public ZorvTesting::SceneFixture
{
};
}  // namespace

TEST_F(BlurHandlerTest, BlurMovesCanvasesUnderTheFoundMainCameraAndBack)
{
    auto* a = Engine::GameObject::Create("A")->AddComponent<Engine::Canvas>();
    auto* b = Engine::GameObject::Create("B")->AddComponent<Engine::Canvas>();
    BlurHandler handler({a, b});
    handler.SetBlurSize(3.0f);  // no camera yet: nothing
    handler.EnableBlur(true);   // none in the scene: nothing
    EXPECT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceOverlay);

    auto* eop = Engine::GameObject::Create("Eop");
    eop->AddComponent<Engine::Camera>();
    eop->AddComponent<VEXO::ModelSDK::KRPCamera>()->CameraType = VEXO::ModelSDK::KRPCameraType::EOPCamera;
    auto* main = Engine::GameObject::Create("Main");
    auto* engineCamera = main->AddComponent<Engine::Camera>();
    auto* krp = main->AddComponent<VEXO::ModelSDK::KRPCamera>();

    handler.EnableBlur(true);
    EXPECT_TRUE(krp->EnableFinalBlur);
    EXPECT_TRUE(krp->RenderNonOverlayUI);
    EXPECT_TRUE(krp->ClearDepthBeforeDefaultAndNonOverlay);
    EXPECT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(b->worldCamera, engineCamera);
    handler.SetBlurSize(7.0f);
    EXPECT_FLOAT_EQ(krp->FinalBlurSize, 7.0f);

    b->renderMode = Engine::RenderMode::WorldSpace;
    handler.EnableBlur(false);
    EXPECT_FALSE(krp->EnableFinalBlur);
    EXPECT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(b->renderMode, Engine::RenderMode::ScreenSpaceOverlay);
}
