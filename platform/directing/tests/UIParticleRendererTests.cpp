#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/media/ParticleSystem.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"
#include "platform/directing/Rendering/UIParticleRenderer.h"
#include "testing/SceneFixture.h"

using ZORVPlatform::Rendering::UIParticleRenderer;

namespace
{
class UIParticleRendererTest : public ZorvTesting::SceneFixture
{
protected:
    void TearDown() override
    {
        Engine::LayerMask::SetLayerName(12, "");
        SceneFixture::TearDown();
    }
};
}  // namespace

TEST_F(UIParticleRendererTest, TheTextureFollowsTheImageSizeAndIsReleasedOnDisable)
{
    Engine::LayerMask::SetLayerName(12, UIParticleRenderer::ParticleLayerName);
    auto* canvas = Engine::GameObject::CreateUI("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    auto* imageObject = Engine::GameObject::CreateUI("Image", canvas->transform());
    auto* image = imageObject->AddComponent<Engine::RawImage>();
    auto* rect = dynamic_cast<Engine::RectTransform*>(imageObject->transform());
    rect->SetSizeDelta({100.5f, 50.0f});
    auto* camera = Engine::GameObject::Create("ParticleCamera")->AddComponent<Engine::Camera>();
    auto* particles = Engine::GameObject::Create("Particles");
    particles->AddComponent<Engine::ParticleSystem>();
    auto* renderer = particles->AddComponent<UIParticleRenderer>();
    renderer->TargetRawImage = image;
    renderer->RenderCamera = camera;

    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_EQ(particles->layer, 12);
    EXPECT_EQ(camera->cullingMask, 1u << 12);
    auto first = renderer->Texture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image->texture, first);
    EXPECT_EQ(camera->targetTexture, first);
    const int width = first->width();
    EXPECT_EQ(width, static_cast<int>(Engine::Rect(VEXO::RectTransformExtensions::GetScreenSpaceRect(*rect)).width));

    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_EQ(renderer->Texture(), first);  // same size: same texture
    rect->SetSizeDelta({200.0f, 80.0f});
    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_NE(renderer->Texture(), first);
    EXPECT_GT(renderer->Texture()->width(), width);

    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->Texture(), nullptr);
    EXPECT_EQ(image->texture, nullptr);
    EXPECT_EQ(camera->targetTexture, nullptr);
}
