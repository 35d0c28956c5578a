/*
 * Adds a bloom step to the render graph: bright parts of the previous colour result are extracted
 * into a half-resolution target, blurred along each axis, and combined with the original image at
 * full render resolution. Recording and drawing are separate: `AddRenderPass` declares the
 * textures and fills the pass data, and `Render` works from that data when the graph runs. The
 * data holds plain pointers to the camera and to materials this pass owns, so both must stay alive
 * until the graph has executed.
 */
#include "modelsdk/Rendering/Pipeline/Passes/BloomRenderPass.h"

#include <algorithm>
#include <cmath>

#include "engine/render/CommandBuffer.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/EffectShaders.h"
#include "modelsdk/Rendering/Pipeline/Passes/SSAOPass.h"

namespace VEXO::ModelSDK
{

namespace
{

// The standard sRGB decoding curve, with its straight segment near zero; 0.5 becomes about 0.214.
float GammaToLinear(float value)
{
    if (value <= 0.04045f)
    {
        return value / 12.92f;
    }
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

TransientRenderPassData BloomRenderPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = BloomResult;
    return result;
}

// Packs a soft threshold for the extract shader: the linear threshold, then three terms for a
// curve around it that is `knee` times the threshold wide on each side. Threshold 0.5 and knee
// 0.25 give about (0.214, -0.161, 0.107, 4.67). The small constant prevents a division by zero
// when the knee is 0.
Engine::Vector4 BloomRenderPass::ThresholdVector(float thresholdGamma, float knee)
{
    const float t = GammaToLinear(thresholdGamma);
    const float k = t * knee;
    return {t, k - t, 2.0f * k, 0.25f / (k + 0.00001f)};
}

bool BloomRenderPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                            StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

std::optional<TransientRenderPassData> BloomRenderPass::AddRenderPass(const RenderPassInputs& in)
{
    // Without an earlier colour result or a pipeline camera there is nothing to bloom, so no pass
    // is recorded.
    if (in.previousResults == nullptr || in.krpCamera == nullptr)
    {
        return std::nullopt;
    }
    const PipelineSettings& settings = in.pipelineSettings;
    // Materials are created on first use and kept for later frames.
    auto make = [&](std::shared_ptr<Engine::Material>& material, const char* shader)
    {
        if (material == nullptr)
        {
            material = EffectShaders::MakeMaterial(settings, shader);
        }
    };
    make(_extractDownsampleMaterial, ExtractShader);
    make(_blurMaterial, BlurShader);
    make(_upsampleMaterial, UpsampleShader);

    Engine::Camera& camera = in.camera;
    const TransientRenderPassData& previous = *in.previousResults;
    BloomRenderPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass("Bloom", data);
    data->Albedo = builder.ReadTexture(previous.ResultColorBuffer);
    const Resolution half = HalfResolution(previous.RenderResolution);
    // Both blur targets are declared for reading and writing because the blur passes the image
    // from one to the other and back.
    data->BlurTarget1 = builder.ReadWriteTexture(builder.CreateTransientTexture(RTUtils::ColorDesc(camera, "BloomBlur1", half, false)));
    data->BlurTarget2 = builder.ReadWriteTexture(builder.CreateTransientTexture(RTUtils::ColorDesc(camera, "BloomBlur2", half, false)));
    data->BloomResult =
        builder.UseColorBuffer(RTUtils::CreateColorBuffer(in.graph, camera, "BloomResult", previous.RenderResolution, false), 0);

    data->extract = _extractDownsampleMaterial.get();
    data->blur = _blurMaterial.get();
    data->upsample = _upsampleMaterial.get();
    data->krpCamera = in.krpCamera;
    // Kept at 1 or more because `Render` divides by these sizes.
    data->renderResolution = {std::max(1, previous.RenderResolution.first), std::max(1, previous.RenderResolution.second)};
    data->pixelWidth = std::max(1, camera.pixelWidth());
    data->pixelHeight = std::max(1, camera.pixelHeight());
    // The function captures nothing, so whatever drawing needs must already be in the pass data.
    builder.SetRenderFunc<BloomRenderPassData>([](BloomRenderPassData& d, Engine::RenderGraphContext& context) { Render(d, context); });
    return data->AsTransientResult();
}

void BloomRenderPass::Render(const BloomRenderPassData& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    const KRPCamera& krp = *d.krpCamera;
    // One texel of the full render resolution, although the blur targets are half that size.
    const Engine::Vector4 texel{1.0f / static_cast<float>(d.renderResolution.first),
                                1.0f / static_cast<float>(d.renderResolution.second), 0.0f, 0.0f};

    Engine::MaterialPropertyBlock extract;
    extract.SetTexture("_Albedo", d.Albedo);
    extract.SetVector("_TexelSize", texel);
    // Bloom settings are read from the camera here, when the graph runs, not when the pass was
    // recorded.
    extract.SetVector("_BloomThreshold", ThresholdVector(krp.BloomTreshold, krp.BloomTresholdKnee));
    cmd.Blit(d.Albedo, d.BlurTarget1, d.extract, 0, &extract);

    Engine::MaterialPropertyBlock horizontal;
    horizontal.SetTexture("_MainTex", d.BlurTarget1);
    // With the default blur factor of 2 the offset is exactly one full-resolution texel, 1/1920 at
    // a width of 1920.
    horizontal.SetVector("_BlurOffset", {texel.x * 0.5f * krp.BloomBlurFactor, 0.0f, 0.0f, 0.0f});
    cmd.Blit(d.BlurTarget1, d.BlurTarget2, d.blur, 0, &horizontal);

    Engine::MaterialPropertyBlock vertical;
    vertical.SetTexture("_MainTex", d.BlurTarget2);
    vertical.SetVector("_BlurOffset", {0.0f, texel.y * 0.5f * krp.BloomBlurFactor, 0.0f, 0.0f});
    // Writes back into the first target, whose extracted image is no longer needed, so the
    // finished blur ends up there for the combine step.
    cmd.Blit(d.BlurTarget2, d.BlurTarget1, d.blur, 0, &vertical);

    Engine::MaterialPropertyBlock combine;
    combine.SetVector("_TexelSize", texel);
    // The camera's pixel size, which can differ from the render resolution behind `_TexelSize`.
    combine.SetVector("_TargetResolution", {static_cast<float>(d.pixelWidth), static_cast<float>(d.pixelHeight), 0.0f, 0.0f});
    combine.SetTexture("_MainTex", d.Albedo);
    combine.SetTexture("_BloomTex", d.BlurTarget1);
    combine.SetFloat("_Intensity", krp.BloomIntensity);
    cmd.Blit(d.Albedo, d.BloomResult, d.upsample, 0, &combine);
}

}  // namespace VEXO::ModelSDK
