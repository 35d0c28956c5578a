#pragma once

#include <memory>
#include <optional>

#include "engine/render/RenderGraph.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Material;
class Texture;
}

namespace VEXO::ModelSDK
{

/// Half of a resolution (integer division), never 0 pixels on a side.
Resolution HalfResolution(Resolution resolution);

class SSAOPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle Depth;
    Engine::TextureHandle MainAlbedo;
    Engine::TextureHandle InitialAO;
    Engine::TextureHandle BlurTarget;
    Engine::TextureHandle Result;

    // What the render function needs, taken when the pass is declared.
    std::string sampleName;
    const Engine::Material* downsample = nullptr;
    const Engine::Material* occlusion = nullptr;
    const Engine::Material* blur = nullptr;
    const Engine::Material* upsample = nullptr;
    SSAOParameters parameters;
    Resolution renderResolution{1, 1};
    int pixelWidth = 1;
    int pixelHeight = 1;

    TransientRenderPassData AsTransientResult() const override;
};

/// Screen-space ambient occlusion from the depth buffer at half resolution, blurred in two
/// directions and multiplied into the colour while upsampling; only on the weakest tiers.
class SSAOPass : public IRenderPass
{
public:
    static constexpr const char* DownsampleDepthShader = "Hidden/KRP/SSAO/DownsampleDepth";
    static constexpr const char* ComputeAOShader = "Hidden/KRP/SSAO/ComputeAO";
    static constexpr const char* BlurShader = "Hidden/KRP/SSAO/Blur";
    static constexpr const char* UpsampleShader = "Hidden/KRP/SSAO/Upsample";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::AmbientOcclusion; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

private:
    static void Render(const SSAOPassData& data, Engine::RenderGraphContext& context);
    std::shared_ptr<Engine::Material> _downsampleDepthMaterial;
    std::shared_ptr<Engine::Material> _computeOcclusionMaterial;
    std::shared_ptr<Engine::Material> _blurMaterial;
    std::shared_ptr<Engine::Material> _upsampleMaterial;
    /// The device's single-channel float targets, asked once.
    std::optional<bool> _isSupported;
};

/// The same occlusion over the ghost layer while the camera ghosts (and does not silhouette).
class GhostSSAOPass final : public SSAOPass
{
public:
    RenderPassType GetPassType() const override { return RenderPassType::GhostingAmbientOcclusion; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;
};

}  // namespace VEXO::ModelSDK
