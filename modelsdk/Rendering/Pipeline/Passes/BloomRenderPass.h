#pragma once

#include <memory>

#include "engine/math/Vector4.h"
#include "engine/render/RenderGraph.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Material;
}

namespace VEXO::ModelSDK
{

class BloomRenderPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle Albedo;
    Engine::TextureHandle BloomResult;
    Engine::TextureHandle BlurTarget1;
    Engine::TextureHandle BlurTarget2;

    // What the render function needs, taken when the pass is declared.
    const Engine::Material* extract = nullptr;
    const Engine::Material* blur = nullptr;
    const Engine::Material* upsample = nullptr;
    const KRPCamera* krpCamera = nullptr;
    Resolution renderResolution{1, 1};
    int pixelWidth = 1;
    int pixelHeight = 1;

    TransientRenderPassData AsTransientResult() const override;
};

/// Makes bright parts glow: a soft-threshold extract at half resolution, a horizontal and a
/// vertical blur, and the glow added to the colour while upsampling. From the medium tier on.
class BloomRenderPass final : public IRenderPass
{
public:
    static constexpr const char* ExtractShader = "Hidden/KRP/Bloom/BloomExtract";
    static constexpr const char* BlurShader = "Hidden/KRP/Bloom/BloomBlur";
    static constexpr const char* UpsampleShader = "Hidden/KRP/Bloom/UpsampleBloom";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Bloom; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

    /// "_BloomThreshold": t = the gamma-space threshold in linear space, k = t × knee;
    /// (t, k − t, 2k, 0.25 / (k + 0.00001)).
    static Engine::Vector4 ThresholdVector(float thresholdGamma, float knee);

private:
    static void Render(const BloomRenderPassData& data, Engine::RenderGraphContext& context);
    std::shared_ptr<Engine::Material> _extractDownsampleMaterial;
    std::shared_ptr<Engine::Material> _blurMaterial;
    std::shared_ptr<Engine::Material> _upsampleMaterial;
};

}  // namespace VEXO::ModelSDK
