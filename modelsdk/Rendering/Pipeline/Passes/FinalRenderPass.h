#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderGraph.h"
#include "engine/render/ui/UIRenderer.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class FinalRenderPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle Albedo;
    Engine::TextureHandle MarkTex;
    Engine::TextureHandle Depth;
    Engine::TextureHandle CameraTarget;
    Engine::RendererListHandle DefaultRenderList;
    Engine::RendererListHandle DefaultTransparentRenderList;
    Engine::RendererListHandle OutlineFillRenderList;
    Engine::TextureHandle BlurTarget1;
    Engine::TextureHandle BlurTarget2;
    Engine::TextureHandle BlurDepthStencil;

    // What the render function needs of the frame, taken when the pass is declared.
    bool blur = false;
    bool outline = false;
    bool cacheResult = false;
    Engine::TextureHandle PersistentColor;
    bool drawDefault = false;
    bool clearDepthBeforeDefault = false;
    const Engine::Material* finalMaterial = nullptr;
    const Engine::Material* blurMaterial = nullptr;
    const Engine::Material* debugMaterial = nullptr;
    Engine::Vector4 texelSize;
    Engine::Color outlineColor{1.0f, 0.0f, 0.0f, 1.0f};
    float finalBlurSize = 0.0f;
    int pixelWidth = 1;
    int pixelHeight = 1;
    // The camera's viewport on its target in pixels; empty when it covers the whole target.
    Engine::Rect targetRect;
    // With the default objects: the camera's screen-space-camera and world-space canvases.
    Engine::UIRenderer* ui = nullptr;
    const Engine::Camera* uiCamera = nullptr;

    TransientRenderPassData AsTransientResult() const override;
};

/// Brings the frame's colour to the camera's target: outlines around marked bricks, the cached
/// image for the reuse mode, a debug view, the default unlit objects on top, and the final blur.
class FinalRenderPass final : public IRenderPass
{
public:
    static constexpr const char* FinalShader = "Hidden/KRP/FinalPass";
    static constexpr const char* BlurShader = "Hidden/KRP/Blur";
    static constexpr const char* _stickerPassFillName = "VEXO_StickerLitFillPass";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Final; }
    bool IsEnabledAndSupported(Engine::Camera&, KRPCamera*, PipelineSettings&, StaticAllocatedRenderData*, bool) override
    {
        return true;
    }

    /// Whether the final blur is on: a camera with `EnableFinalBlur` and a size of at least 1.
    static bool BlurOn(const KRPCamera* krpCamera);
    /// Whether outlines are on: a camera with `EnableOutline`, not the bypass kind, blur off.
    static bool OutlineOn(const KRPCamera* krpCamera);

private:
    static void Render(const FinalRenderPassData& data, Engine::RenderGraphContext& context);
    /// Binds the camera target with the camera's viewport on it.
    static void SetCameraTarget(const FinalRenderPassData& data, Engine::CommandBuffer& cmd);
    void PrepareDefault(const RenderPassInputs& inputs, Engine::RenderGraphBuilder& builder, FinalRenderPassData& data);
    std::shared_ptr<Engine::Material> _finalMaterial;
    std::shared_ptr<Engine::Material> _blurMaterial;
    std::unique_ptr<Engine::UIRenderer> _ui = std::make_unique<Engine::UIRenderer>();
};

}  // namespace VEXO::ModelSDK
