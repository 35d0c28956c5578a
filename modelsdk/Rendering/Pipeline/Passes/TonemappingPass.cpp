/*
 * Adds two optional full-screen passes to the render graph: one applies a tone curve, the other
 * resizes the image to presentation size. Each takes the colour buffer of the previous results,
 * declares a new buffer as its output and returns that as the transient result for whatever
 * follows. Work is split in time: `AddRenderPass` only declares textures and fills the pass data,
 * while the render function runs later, when the graph executes. The camera settings travel as a
 * pointer and are read at that later point, so the camera must stay alive until then.
 */
#include "modelsdk/Rendering/Pipeline/Passes/TonemappingPass.h"

#include <algorithm>

#include "engine/render/CommandBuffer.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/Passes/EffectShaders.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"

namespace VEXO::ModelSDK::Effects::Tonemapping
{

TransientRenderPassData TonemappingPassData::AsTransientResult() const
{
    // Only the colour buffer is filled in; the resolutions keep their defaults, since this pass
    // does not change the image size.
    TransientRenderPassData result;
    result.ResultColorBuffer = Result;
    return result;
}

bool TonemappingPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                            StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

std::optional<TransientRenderPassData> TonemappingPass::AddRenderPass(const RenderPassInputs& in)
{
    // Checked before the graph is touched, so a frame without an input image gets no half-declared
    // pass.
    if (in.previousResults == nullptr)
    {
        return std::nullopt;
    }
    TonemappingPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass("Tonemapping Pass", data);
    // All eight curves are handed over because the choice is made only at execution. The data
    // holds raw pointers; `_curveMaterials` owns the materials, so this pass object has to outlive
    // the execution of the graph.
    for (std::size_t i = 0; i < CurveShaders.size(); ++i)
    {
        if (_curveMaterials[i] == nullptr)
        {
            _curveMaterials[i] = EffectShaders::MakeMaterial(in.pipelineSettings, CurveShaders[i]);
        }
        data->curves[i] = _curveMaterials[i].get();
    }
    const TransientRenderPassData& previous = *in.previousResults;
    data->Color = builder.ReadTexture(previous.ResultColorBuffer);
    data->Result = builder.UseColorBuffer(
        RTUtils::CreateColorBuffer(in.graph, in.camera, "TonemappingResult", previous.RenderResolution, false), 0);
    data->krpCamera = in.krpCamera;
    // The lambda captures nothing, so everything it needs has to be stored in the pass data first.
    builder.SetRenderFunc<TonemappingPassData>(
        [](TonemappingPassData& d, Engine::RenderGraphContext& context) { context.cmd.Blit(d.Color, d.Result, CurveFor(d)); });
    return data->AsTransientResult();
}

const Engine::Material* TonemappingPass::CurveFor(const TonemappingPassData& data)
{
    if (data.krpCamera == nullptr)
    {
        return nullptr;
    }
    const int mode = static_cast<int>(data.krpCamera->tonemapping.mode);
    // The range check must come before the index: a mode of 0 would become -1 and wrap to a huge
    // `std::size_t`. Within the range, a mode of 3 reads `curves[2]`, the Lottes entry of
    // `CurveShaders`, so enum and shader order have to match.
    if (mode < static_cast<int>(TonemappingMode::ACES) || mode > static_cast<int>(TonemappingMode::Unreal))
    {
        return nullptr;
    }
    return data.curves[static_cast<std::size_t>(mode - 1)];
}

}  // namespace VEXO::ModelSDK::Effects::Tonemapping

namespace VEXO::ModelSDK::Effects::Upscaling
{

TransientRenderPassData UpscalingPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = Result;
    result.RenderResolution = RenderResolution;
    result.PresentationResolution = PresentationResolution;
    return result;
}

bool UpscalingPass::IsEnabledAndSupported(Engine::Camera&, KRPCamera* krpCamera, PipelineSettings&, StaticAllocatedRenderData*,
                                          bool)
{
    // The order of the tests matters: the pointer and the optional are each checked before they
    // are dereferenced.
    if (krpCamera == nullptr || !krpCamera->upscaling.has_value() || krpCamera->upscaling->mode == UpscalingMode::None)
    {
        return false;
    }
    const UpscalingMode mode = krpCamera->upscaling->mode;
    if (mode != _previousUpscalingMode || !_isSupported.has_value())
    {
        _isSupported = true;
    }
    _previousUpscalingMode = mode;
    return *_isSupported;
}

// Rounds up so that a partly filled group still covers the last pixels. With groups of 16, 1920 x
// 1080 gives 120 x 68, as 1080 + 15 = 1095 and 1095 / 16 = 68. A size of zero or less counts as
// one pixel and yields one group.
std::pair<int, int> UpscalingPass::GroupCounts(Resolution dstSize)
{
    const int size = EffectShaders::ImageScalingGroupSize;
    return {(std::max(1, dstSize.first) + size - 1) / size, (std::max(1, dstSize.second) + size - 1) / size};
}

std::optional<TransientRenderPassData> UpscalingPass::AddRenderPass(const RenderPassInputs& in)
{
    if (in.previousResults == nullptr)
    {
        return std::nullopt;
    }
    EffectShaders::Register();
    if (_imageScalingShader == nullptr)
    {
        _imageScalingShader = in.pipelineSettings.GetComputeShader(ImageScalingShader);
    }
    const TransientRenderPassData& previous = *in.previousResults;
    UpscalingPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass("Upscaling Pass", data);
    // The output is already at presentation size, so both resolutions are reported as equal to
    // later passes. The size of the input survives in `srcSize`.
    data->RenderResolution = previous.PresentationResolution;
    data->PresentationResolution = previous.PresentationResolution;
    data->Color = builder.ReadTexture(previous.ResultColorBuffer);
    data->Result = builder.UseColorBuffer(
        RTUtils::CreateColorBuffer(in.graph, in.camera, "UpscalingResult", previous.PresentationResolution, false, true), 0);
    data->krpCamera = in.krpCamera;
    data->srcSize = previous.RenderResolution;
    data->dstSize = previous.PresentationResolution;
    builder.SetRenderFunc<UpscalingPassData>(
        [](UpscalingPassData& d, Engine::RenderGraphContext& context)
        {
            // Any other mode, or settings cleared since setup, falls through to the plain copy, so
            // `Result` still receives an image.
            if (d.krpCamera != nullptr && d.krpCamera->upscaling.has_value() &&
                d.krpCamera->upscaling->mode == UpscalingMode::ImageScaling)
            {
                DoImageUpscaling(*d.krpCamera, context.cmd, d, d.srcSize, d.dstSize);
                return;
            }
            context.cmd.Blit(d.Color, d.Result);
        });
    return data->AsTransientResult();
}

void UpscalingPass::DoImageUpscaling(const KRPCamera& krpCamera, Engine::CommandBuffer& cmd, const UpscalingPassData& passData,
                                     Resolution srcSize, Resolution dstSize)
{
    // An exact comparison: even a scale of 0.999 goes through the resize.
    if (krpCamera.rendering.renderScale == 1.0f)
    {
        cmd.Blit(passData.Color, passData.Result);
        return;
    }
    const UpscalingImageScalingMode mode = krpCamera.upscaling.has_value() ? krpCamera.upscaling->imageScalingMode
                                                                            : UpscalingImageScalingMode::Nearest;
    const char* kernel = "ResizeNearest";  // kernel index 0, also for values without a name
    // Selects the same filter in the fallback material as `kernel` does in the compute shader; the
    // two must change together.
    int fallbackMode = 0;
    Engine::MaterialPropertyBlock properties;
    if (mode == UpscalingImageScalingMode::Lanczos)
    {
        kernel = "ResizeLanczos";
        fallbackMode = 2;
        // Of the three filters, only Lanczos is given the source size.
        properties.SetInt("_SrcWidth", srcSize.first);
        properties.SetInt("_SrcHeight", srcSize.second);
    }
    else if (mode == UpscalingImageScalingMode::Bilinear)
    {
        kernel = "ResizeBilinear";
        fallbackMode = 1;
    }
    properties.SetInt("_DstWidth", dstSize.first);
    properties.SetInt("_DstHeight", dstSize.second);
    properties.SetTexture("_SrcImage", passData.Color);
    if (Engine::SystemInfo::graphicsShaderLevel < 45)
    {
        // No compute shaders on this device: the same filters drawn over the destination.
        static const std::shared_ptr<Engine::Material> fallback = [] {
            EffectShaders::Register();
            return PassShaders::MakeMaterial(EffectShaders::ImageScalingFallbackShader);
        }();
        properties.SetInt("_Mode", fallbackMode);
        // The source argument stays empty because the image is already bound as `_SrcImage`.
        cmd.Blit({}, passData.Result, fallback.get(), 0, &properties);
        return;
    }
    // Bound only for the compute path, which writes through this property; the fallback has
    // `Result` as its blit destination instead.
    properties.SetTexture("_PixelValueWrite", passData.Result);
    const auto [groupsX, groupsY] = GroupCounts(dstSize);
    cmd.DispatchCompute(ImageScalingShader, kernel, groupsX, groupsY, 1, &properties);
}

}  // namespace VEXO::ModelSDK::Effects::Upscaling
