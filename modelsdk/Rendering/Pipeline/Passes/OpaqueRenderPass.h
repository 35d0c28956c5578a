#pragma once

#include <memory>

#include "engine/render/RenderGraph.h"
#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class OpaqueRenderPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle ColorBuffer;
    Engine::TextureHandle OutlineBuffer;
    Engine::TextureHandle Depth;
    Engine::TextureHandle OriginalColorBuffer;
    Engine::RendererListHandle OpaqueRenderList;
    Engine::RendererListHandle DefaultRenderList;
    Engine::RendererListHandle SimpleTransparentRenderList;
    Engine::RendererListHandle DefaultTransparentRenderList;
    Engine::RendererListHandle TransparentRenderList;
    Engine::RendererListHandle StickerListRenderList;
    Engine::RendererListHandle SkyboxRenderList;

    // What the render function needs of the frame, taken when the pass is declared.
    bool ghosting = false;
    bool outline = false;
    bool renderOnlyStandardShader = false;
    bool isPowerVR = false;
    bool drawSkybox = false;
    bool drawDefault = false;
    float globalSpecularPower = 1.0f;
    std::optional<float> emissionFactor;
    KRPSpecialClearMode clearMode = KRPSpecialClearMode::None;
    Engine::CameraClearFlags clearFlags = Engine::CameraClearFlags::Skybox;
    Engine::Color backgroundColor;
    Engine::Texture* backgroundTexture = nullptr;
    const Engine::Material* backgroundMaterial = nullptr;
    const Engine::Material* textureClearMaterial = nullptr;
    float textureOverlayRatio = 1.0f;
    Engine::Vector2 backgroundTextureScale{1.0f, 1.0f};
    std::string passName;

    TransientRenderPassData AsTransientResult() const override;
};

/// The first pass of every camera: clears the targets as the camera asks, draws the opaque
/// bricks, stickers and simple transparent elements (writing outline marks beside the colour)
/// and, when asked, the engine's default unlit objects.
class OpaqueRenderPass : public IRenderPass
{
public:
    static constexpr const char* _passName = "VEXO_LitPass";
    static constexpr const char* _transparentPassName = "VEXO_LitTransparentSimplePass";
    static constexpr const char* _stickerPassName = "VEXO_StickerLitPass";
    static constexpr const char* TextureClearShader = "Hidden/KRP/TextureClear";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Opaque; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

private:
    static void Render(const OpaqueRenderPassData& data, Engine::RenderGraphContext& context);
    std::shared_ptr<Engine::Material> _textureClearMaterial;
};

/// The opaque pass run again for the ghost layer into its own colour and depth, keeping the main
/// scene's colour aside for the ghost blend.
class GhostingOpaqueRenderPass final : public OpaqueRenderPass
{
public:
    /// The gate of the kind decides (persistent data and a ghosting camera).
    RenderPassType GetPassType() const override { return RenderPassType::GhostingGeometry; }
};

}  // namespace VEXO::ModelSDK
