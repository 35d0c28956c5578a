#include "platform/directing/Rendering/UIParticleRenderer.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/RectTransform.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace ZORVPlatform::Rendering
{

void UIParticleRenderer::Start()
{
    _particleSystem = gameObject()->GetComponent<Engine::ParticleSystem>();
    // The platform's named layer, which has its slot whether or not the engine's own layer table
    // names it (then the camera would draw every layer into the image).
    const int layer = VEXO::ModelSDK::RenderConstants::UI_PARTICLE_LAYER().GetMask();
    if (layer < 0 || layer > 31)
        return;
    gameObject()->layer = layer;
    if (Engine::Camera* camera = RenderCamera.Get())
        camera->cullingMask = Engine::LayerMask::MaskOf(layer);
}

void UIParticleRenderer::Refresh()
{
    Engine::RawImage* image = TargetRawImage.Get();
    if (image == nullptr)
        return;
    auto* rect = dynamic_cast<Engine::RectTransform*>(image->transform());
    if (rect == nullptr)
        return;
    const Engine::Rect screen = VEXO::RectTransformExtensions::GetScreenSpaceRect(*rect);
    // No render target is made for less than a pixel or more than the largest target (nor for a
    // size that is not a number); the test comes before the conversion to whole pixels.
    const auto fits = [](float size)
    { return size >= 1.0f && size < static_cast<float>(Engine::RenderTexture::MaxSize + 1); };
    if (!fits(screen.width) || !fits(screen.height))
        return;
    const int width = static_cast<int>(screen.width);
    const int height = static_cast<int>(screen.height);
    if (_renderTexture == nullptr || _renderTexture->width() != width || _renderTexture->height() != height)
    {
        Release();
        _renderTexture = std::make_shared<Engine::RenderTexture>(width, height, Engine::RenderTextureFormat::ARGB32);
    }
    image->texture = _renderTexture;
    if (Engine::Camera* camera = RenderCamera.Get())
        camera->targetTexture = _renderTexture;
}

void UIParticleRenderer::Release()
{
    if (_renderTexture == nullptr)
        return;
    if (Engine::Camera* camera = RenderCamera.Get();
        camera != nullptr && camera->targetTexture == _renderTexture)
        camera->targetTexture = nullptr;
    if (Engine::RawImage* image = TargetRawImage.Get(); image != nullptr && image->texture == _renderTexture)
        image->texture = nullptr;
    _renderTexture->Release();
    _renderTexture.reset();
}

}  // namespace ZORVPlatform::Rendering
