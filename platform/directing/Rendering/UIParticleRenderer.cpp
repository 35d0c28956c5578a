#include "platform/directing/Rendering/UIParticleRenderer.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Layers.h"
#include "engine/scene/RectTransform.h"
#include "modelsdk/Bundles/EngineObjectExtensions.h"

namespace ZORVPlatform::Rendering
{

void UIParticleRenderer::Start()
{
    _particleSystem = gameObject()->GetComponent<Engine::ParticleSystem>();
    const int layer = Engine::LayerMask::NameToLayer(ParticleLayerName);
    if (layer < 0)
        return;
    gameObject()->layer = layer;
    if (RenderCamera != nullptr)
        RenderCamera->cullingMask = Engine::LayerMask::MaskOf(layer);
}

void UIParticleRenderer::Refresh()
{
    if (TargetRawImage == nullptr)
        return;
    auto* rect = dynamic_cast<Engine::RectTransform*>(TargetRawImage->transform());
    if (rect == nullptr)
        return;
    const Engine::Rect screen = VEXO::RectTransformExtensions::GetScreenSpaceRect(*rect);
    const int width = static_cast<int>(screen.width);
    const int height = static_cast<int>(screen.height);
    if (width <= 0 || height <= 0)
        return;
    if (_renderTexture == nullptr || _renderTexture->width() != width || _renderTexture->height() != height)
    {
        Release();
        _renderTexture = std::make_shared<Engine::RenderTexture>(width, height, Engine::RenderTextureFormat::ARGB32);
    }
    TargetRawImage->texture = _renderTexture;
    if (RenderCamera != nullptr)
        RenderCamera->targetTexture = _renderTexture;
}

void UIParticleRenderer::Release()
{
    if (_renderTexture == nullptr)
        return;
    if (RenderCamera != nullptr && RenderCamera->targetTexture == _renderTexture)
        RenderCamera->targetTexture = nullptr;
    if (TargetRawImage != nullptr && TargetRawImage->texture == _renderTexture)
        TargetRawImage->texture = nullptr;
    _renderTexture->Release();
    _renderTexture.reset();
}

}  // namespace ZORVPlatform::Rendering
