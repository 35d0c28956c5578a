#include <gtest/gtest.h>

#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/media/ParticleSystem.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/UIParticleRenderer.h"
#include "testing/SceneFixture.h"

using ZORVPlatform::Rendering::UIParticleRenderer;

namespace
{
class UIParticleRendererTest : public ZorvTesting::SceneFixture
{
protected:
    // A raw image of `size` on a canvas, a camera, and particles whose renderer draws with that
    // camera into that image.
    struct Rig
    {
        Engine::GameObject* canvas;
        Engine::RawImage* image;
        Engine::RectTransform* rect;
        Engine::GameObject* cameraObject;
        Engine::Camera* camera;
        Engine::GameObject* particles;
        UIParticleRenderer* renderer;
    };
    static Rig MakeRig(Engine::Vector2 size)
    {
        Rig rig{};
        rig.canvas = Engine::GameObject::CreateUI("Canvas");
        rig.canvas->AddComponent<Engine::Canvas>();
        auto* imageObject = Engine::GameObject::CreateUI("Image", rig.canvas->transform());
        rig.image = imageObject->AddComponent<Engine::RawImage>();
        rig.rect = dynamic_cast<Engine::RectTransform*>(imageObject->transform());
        rig.rect->SetSizeDelta(size);
        rig.cameraObject = Engine::GameObject::Create("ParticleCamera");
        rig.camera = rig.cameraObject->AddComponent<Engine::Camera>();
        rig.particles = Engine::GameObject::Create("Particles");
        rig.particles->AddComponent<Engine::ParticleSystem>();
        rig.renderer = rig.particles->AddComponent<UIParticleRenderer>();
        rig.renderer->TargetRawImage = rig.image;
        rig.renderer->RenderCamera = rig.camera;
        return rig;
    }
};
}  // namespace

// The particles' layer is the platform's named render layer "UIParticleLayer", which has its slot
// whether or not the engine's own layer table names it; the camera draws that layer only.
TEST_F(UIParticleRendererTest, TheTextureFollowsTheImageSizeAndIsReleasedOnDisable)
{
    const int particleLayer = VEXO::ModelSDK::RenderConstants::UI_PARTICLE_LAYER().GetMask();
    ASSERT_GE(particleLayer, 0);
    ASSERT_LT(particleLayer, 32);
    const Rig rig = MakeRig({100.5f, 50.0f});
    auto* const image = rig.image;
    auto* const rect = rig.rect;
    auto* const camera = rig.camera;
    auto* const particles = rig.particles;
    auto* const renderer = rig.renderer;

    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_EQ(particles->layer, particleLayer);
    EXPECT_EQ(camera->cullingMask, 1u << particleLayer);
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

// The image and the camera are other objects' components: either may be destroyed first (the panel
// holding the image closes, or the scene goes in any order). The renderer then reaches neither:
// frames go on, and disabling or destroying it later releases its texture from what is left.
TEST_F(UIParticleRendererTest, AnImageOrCameraDestroyedFirstIsNotReached)
{
    for (const bool imageFirst : {true, false})
    {
        SCOPED_TRACE(imageFirst ? "image destroyed first" : "camera destroyed first");
        const Rig rig = MakeRig({64.0f, 32.0f});
        auto* const canvas = rig.canvas;
        auto* const image = rig.image;
        auto* const cameraObject = rig.cameraObject;
        auto* const camera = rig.camera;
        auto* const particles = rig.particles;
        auto* const renderer = rig.renderer;
        Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
        ASSERT_NE(renderer->Texture(), nullptr);

        // Objects made after the destroy may take the freed memory: none of them may get the
        // particles' texture.
        std::vector<Engine::RawImage*> otherImages;
        std::vector<Engine::Camera*> otherCameras;
        if (imageFirst)
        {
            Engine::DestroyImmediate(canvas);
            for (int i = 0; i < 8; ++i)
                otherImages.push_back(
                    Engine::GameObject::CreateUI("Other")->AddComponent<Engine::RawImage>());
        }
        else
        {
            Engine::DestroyImmediate(cameraObject);
            for (int i = 0; i < 8; ++i)
                otherCameras.push_back(Engine::GameObject::Create("Other")->AddComponent<Engine::Camera>());
        }
        Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
        Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
        const auto texture = renderer->Texture();
        for (auto* other : otherImages)
            EXPECT_NE(other->texture, texture);
        for (auto* other : otherCameras)
            EXPECT_NE(other->targetTexture, texture);
        renderer->SetEnabled(false);
        EXPECT_EQ(renderer->Texture(), nullptr);
        if (imageFirst)
            EXPECT_EQ(camera->targetTexture, nullptr);
        else
            EXPECT_EQ(image->texture, nullptr);
        Engine::DestroyImmediate(particles);
        if (imageFirst)
            Engine::DestroyImmediate(cameraObject);
        else
            Engine::DestroyImmediate(canvas);
    }
}

// A copy of an object that holds the image, the camera and the renderer (a template made into a
// scene object) shows its particles in its own image through its own camera, not in the original's.
TEST_F(UIParticleRendererTest, ACopyRendersIntoItsOwnImage)
{
    auto* root = Engine::GameObject::CreateUI("Root");
    root->AddComponent<Engine::Canvas>();
    auto* imageObject = Engine::GameObject::CreateUI("Image", root->transform());
    auto* image = imageObject->AddComponent<Engine::RawImage>();
    dynamic_cast<Engine::RectTransform*>(imageObject->transform())->SetSizeDelta({40.0f, 20.0f});
    auto* camera =
        Engine::GameObject::Create("ParticleCamera", root->transform())->AddComponent<Engine::Camera>();
    auto* particles = Engine::GameObject::Create("Particles", root->transform());
    particles->AddComponent<Engine::ParticleSystem>();
    auto* renderer = particles->AddComponent<UIParticleRenderer>();
    renderer->TargetRawImage = image;
    renderer->RenderCamera = camera;
    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    const auto original = renderer->Texture();
    ASSERT_NE(original, nullptr);

    auto* copy = Engine::Instantiate(root);
    auto* copiedRenderer = copy->GetComponentInChildren<UIParticleRenderer>();
    auto* copiedImage = copy->GetComponentInChildren<Engine::RawImage>();
    auto* copiedCamera = copy->GetComponentInChildren<Engine::Camera>();
    ASSERT_NE(copiedRenderer, nullptr);
    EXPECT_EQ(copiedRenderer->TargetRawImage.Get(), copiedImage);
    EXPECT_EQ(copiedRenderer->RenderCamera.Get(), copiedCamera);
    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    ASSERT_NE(copiedRenderer->Texture(), nullptr);
    EXPECT_EQ(copiedImage->texture, copiedRenderer->Texture());
    EXPECT_NE(copiedRenderer->Texture(), original);
    EXPECT_EQ(image->texture, original);
    EXPECT_EQ(camera->targetTexture, original);
    // Switching the copy off releases its own texture only.
    copiedRenderer->SetEnabled(false);
    EXPECT_EQ(renderer->Texture(), original);
    EXPECT_EQ(image->texture, original);
}

// An image larger on screen than the largest render target (or of no finite size) gets no
// texture: the refresh, which runs every frame, neither throws nor converts a size that does not
// fit in whole pixels. Back at a size that fits, it gets one again.
TEST_F(UIParticleRendererTest, AnImageTooLargeForARenderTargetGetsNoTexture)
{
    const Rig rig = MakeRig({64.0f, 32.0f});
    auto* const rect = rig.rect;
    auto* const camera = rig.camera;
    auto* const renderer = rig.renderer;
    const float huge = static_cast<float>(Engine::RenderTexture::MaxSize) * 4.0f;
    for (const Engine::Vector2 size : {Engine::Vector2{huge, 50.0f}, Engine::Vector2{50.0f, 1e12f},
                                       Engine::Vector2{std::numeric_limits<float>::infinity(), 50.0f}})
    {
        rect->SetSizeDelta(size);
        EXPECT_NO_THROW(renderer->Refresh()) << size.x << "x" << size.y;
        EXPECT_EQ(renderer->Texture(), nullptr) << size.x << "x" << size.y;
        EXPECT_EQ(camera->targetTexture, nullptr);
    }
    rect->SetSizeDelta({64.0f, 32.0f});
    renderer->Refresh();
    ASSERT_NE(renderer->Texture(), nullptr);
    EXPECT_EQ(camera->targetTexture, renderer->Texture());
}
