#pragma once

// The two optional full-screen passes a camera switches on through its settings: tone mapping
// with one of eight curves, and upscaling of a reduced render scale to the presentation size.

#include <array>
#include <memory>
#include <optional>

#include "engine/render/RenderGraph.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class CommandBuffer;
class Material;
class Shader;
}

namespace VEXO::ModelSDK::Effects::Tonemapping
{

class TonemappingPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle Color;
    Engine::TextureHandle Result;

    const KRPCamera* krpCamera = nullptr;
    /// The curve materials in the order of `TonemappingMode` from `ACES`.
    std::array<const Engine::Material*, 8> curves{};

    TransientRenderPassData AsTransientResult() const override;
};

class TonemappingPass final : public IRenderPass
{
public:
    static constexpr std::array<const char*, 8> CurveShaders = {
        "Hidden/KRP/Tonemapping/ACES",     "Hidden/KRP/Tonemapping/Filmic",   "Hidden/KRP/Tonemapping/Lottes",
        "Hidden/KRP/Tonemapping/Reinhard", "Hidden/KRP/Tonemapping/Reinhard2", "Hidden/KRP/Tonemapping/Uchimura",
        "Hidden/KRP/Tonemapping/Uncharted2", "Hidden/KRP/Tonemapping/Unreal"};

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Tonemapping; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

    /// The curve of a mode, read when the graph executes; null (a plain copy) for `None` or any
    /// other value.
    static const Engine::Material* CurveFor(const TonemappingPassData& data);

private:
    // _acesMaterial, _filmicMaterial, _lottesMaterial, _reinhardMaterial, _reinhard2Material,
    // _uchimuraMaterial, _uncharted2Material, _unrealMaterial.
    std::array<std::shared_ptr<Engine::Material>, 8> _curveMaterials;
};

}  // namespace VEXO::ModelSDK::Effects::Tonemapping

namespace VEXO::ModelSDK::Effects::Upscaling
{

class UpscalingPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle Color;
    Engine::TextureHandle Result;
    Resolution RenderResolution{0, 0};
    Resolution PresentationResolution{0, 0};

    const KRPCamera* krpCamera = nullptr;
    /// The accumulated resolutions of the frame: the source and destination of the resize.
    Resolution srcSize{1, 1};
    Resolution dstSize{1, 1};

    TransientRenderPassData AsTransientResult() const override;
};

class UpscalingPass final : public IRenderPass
{
public:
    static constexpr const char* ImageScalingShader = "ImageScaling";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Upscaling; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;

    /// The compute resize of `Color` (srcSize) into `Result` (dstSize): a copy at render scale 1;
    /// else the kernel of the camera's image-scaling mode over ceil(dst / 16) groups, or the
    /// fragment fallback where compute shaders are missing.
    static void DoImageUpscaling(const KRPCamera& krpCamera, Engine::CommandBuffer& cmd, const UpscalingPassData& passData,
                                 Resolution srcSize, Resolution dstSize);
    /// Thread groups of 16 x 16 pixels covering `dstSize`.
    static std::pair<int, int> GroupCounts(Resolution dstSize);

private:
    std::shared_ptr<Engine::Shader> _imageScalingShader;
    std::optional<bool> _isSupported;
    UpscalingMode _previousUpscalingMode = UpscalingMode::None;
};

}  // namespace VEXO::ModelSDK::Effects::Upscaling
