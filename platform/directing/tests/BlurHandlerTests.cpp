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

// The camera the canvases were moved under can go while the blur is on (its view is closed): the
// blur switched off then still returns every canvas to overlay, instead of leaving them in camera
// space under a camera that no longer exists, where nothing draws them.
TEST_F(BlurHandlerTest, DisablingAfterTheCameraIsGoneStillReturnsTheCanvasesToOverlay)
{
    auto* a = Engine::GameObject::Create("A")->AddComponent<Engine::Canvas>();
    auto* main = Engine::GameObject::Create("Main");
    main->AddComponent<Engine::Camera>();
    auto* krp = main->AddComponent<VEXO::ModelSDK::KRPCamera>();
    BlurHandler handler({a});
    handler.SetCamera(krp);
    handler.EnableBlur(true);
    ASSERT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceCamera);

    Engine::DestroyImmediate(main);
    handler.EnableBlur(false);
    EXPECT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceOverlay);
    handler.SetBlurSize(2.0f);  // no camera: nothing
}

// A main camera whose object is already being destroyed (its view closing this frame) is not the
// one the canvases are moved under: they would stay in camera space under it once it is gone.
TEST_F(BlurHandlerTest, AMainCameraBeingDestroyedIsNotTaken)
{
    auto* a = Engine::GameObject::Create("A")->AddComponent<Engine::Canvas>();
    auto* closing = Engine::GameObject::Create("Closing");
    closing->AddComponent<Engine::Camera>();
    auto* closingCamera = closing->AddComponent<VEXO::ModelSDK::KRPCamera>();
    Engine::Destroy(closing);
    BlurHandler handler({a});
    handler.EnableBlur(true);
    EXPECT_FALSE(closingCamera->EnableFinalBlur);
    EXPECT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceOverlay);

    auto* main = Engine::GameObject::Create("Main");
    auto* engineCamera = main->AddComponent<Engine::Camera>();
    main->AddComponent<VEXO::ModelSDK::KRPCamera>();
    handler.EnableBlur(true);
    EXPECT_EQ(a->renderMode, Engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(a->worldCamera, engineCamera);
}
