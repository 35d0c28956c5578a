#pragma once

// Order-independent transparency by depth peeling: the nearest transparent surface and two peels
// behind it go into the three static layer buffers, then one full-screen blend composites them
// front to back over the opaque colour. The ghosting variant does the same for the transparent
// ghost layer.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/RenderGraph.h"
#include "engine/scene/graphics/Color.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class TransparentRenderPassDataDP final : public IRenderPassData
{
public:
    Engine::TextureHandle ResultColor;
    Engine::TextureHandle ResultDepth;
    Engine::TextureHandle OriginalColor;
    Engine::RendererListHandle FirstLayerRenderList;
    std::vector<Engine::RendererListHandle> PeelingRenderList;
    Engine::TextureHandle OpaqueDepth;
    Engine::TextureHandle OpaqueColor;
    Engine::TextureHandle MarkTex;
    Engine::RendererListHandle DepthRenderList;
    Engine::RendererListHandle PrepareGhostDepthRenderList;
    Engine::TextureHandle PersistentDepth;

    // What the render function needs of the frame, taken when the pass is declared.
    bool ghostingPass = false;
    bool preparingGhosting = false;
    bool outline = false;
    bool flush = false;
    bool draw = false;
    bool blendWithClearColor = false;
    bool moveVertices = false;
    std::optional<float> perspectiveTransparencyFactor;
    Engine::Color clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    Engine::Color backgroundColor;
    std::array<Engine::TextureHandle, 3> layerColors{};
    std::array<Engine::TextureHandle, 3> layerDepths{};
    Engine::TextureHandle reflections;
    /// The persistent colour that keeps the main scene with its transparent bricks for the ghost blend.
    Engine::TextureHandle keptColor;
    KRPCamera* krpCamera = nullptr;
    Engine::Material* blendMaterial = nullptr;
    std::string passName;

    TransientRenderPassData AsTransientResult() const override;
};

class TransparentRenderPass : public IRenderPass
{
public:
    static constexpr const char* BlendShader = "Hidden/KRP/OIT/DepthPeelingBlend";
    static constexpr const char* _firstPass = "VEXO_TransparentFirstPass";
    static constexpr const char* _peelingPass = "VEXO_TransparentPeelingPass";
    static constexpr const char* _depthPass = "VEXO_TransparentDepthPass";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Transparent; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

    /// The layers this pass draws: the pass kind's mask (the ghost transparent layer alone for the
    /// variant, without the ghost layers for the main pass), a camera's transparent override, and
    /// never the simple transparent layer.
    uint32_t LayerMask(KRPCamera* krpCamera, const PipelineSettings& pipelineSettings) const;

protected:
    std::optional<TransientRenderPassData> AddBlitBasedImpl(const RenderPassInputs& inputs, const Engine::CullingResults& culling);

private:
    static void Render(const TransparentRenderPassDataDP& data, Engine::RenderGraphContext& context);
    static std::shared_ptr<Engine::Material> _blendMaterial;
};

class GhostTransparentRenderPass final : public TransparentRenderPass
{
public:
    /// The gate of the kind decides (persistent data and a ghosting camera).
    RenderPassType GetPassType() const override { return RenderPassType::GhostingTransparent; }
};

}  // namespace VEXO::ModelSDK
