/*
 * Darkens the colour image with ambient occlusion worked out from the depth buffer. AddRenderPass
 * declares the pass in the render graph: it takes colour and depth from the previous results,
 * creates two half-size float targets and a full-size result, and copies all that drawing needs
 * into SSAOPassData. Render runs later from that data alone, as five blits whose order matters
 * because the two half-size targets are reused. The ghost variant shares all of this and differs
 * only in its pass type, which selects the gate and the pass name.
 */
#include "modelsdk/Rendering/Pipeline/Passes/SSAOPass.h"

#include <algorithm>

#include "engine/render/CommandBuffer.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/EffectShaders.h"

namespace VEXO::ModelSDK
{

Resolution HalfResolution(Resolution resolution)
{
    // Integer division drops the odd pixel, so 1921 x 1080 gives 960 x 540; a side of 1 would give
    // 0 and is held at 1.
    return {std::max(1, resolution.first / 2), std::max(1, resolution.second / 2)};
}

TransientRenderPassData SSAOPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = Result;
    result.ResultDepthBuffer = Depth;
    return result;
}

bool SSAOPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                     StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    if (!_isSupported.has_value())
    {
        // Filled on the first call and kept in the pass object, so later frames reuse the answer.
        _isSupported = Engine::SystemInfo::supportsRFloatTextures;
    }
    RenderPassGateInputs inputs =
        MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData);
    // Overrides whatever MakeGateInputs filled in, so it has to come after that call and before
    // the gate is asked.
    inputs.floatTexturesSupported = *_isSupported;
    // GetPassType is virtual: called through the ghost pass, this same line asks the gate about
    // the ghosting kind.
    return RenderPassGate(GetPassType(), inputs);
}

bool GhostSSAOPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                          StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    // The gate of this kind holds the ghost conditions and the occlusion rule.
    return SSAOPass::IsEnabledAndSupported(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData);
}

std::optional<TransientRenderPassData> SSAOPass::AddRenderPass(const RenderPassInputs& in)
{
    if (in.previousResults == nullptr)
    {
        // Without earlier results there is no colour or depth to read, so the pass leaves before
        // it touches the graph or creates materials.
        return std::nullopt;
    }
    const PipelineSettings& settings = in.pipelineSettings;
    auto make = [&](std::shared_ptr<Engine::Material>& material, const char* shader)
    {
        // Each material is made on first use and then kept, so a later change of settings does not
        // replace one that already exists.
        if (material == nullptr)
        {
            material = EffectShaders::MakeMaterial(settings, shader);
        }
    };
    make(_downsampleDepthMaterial, DownsampleDepthShader);
    make(_computeOcclusionMaterial, ComputeAOShader);
    make(_blurMaterial, BlurShader);
    make(_upsampleMaterial, UpsampleShader);

    Engine::Camera& camera = in.camera;
    const TransientRenderPassData& previous = *in.previousResults;
    const bool ghost = GetPassType() == RenderPassType::GhostingAmbientOcclusion;
    SSAOPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass(ghost ? "(GHOST) AO Pass" : "AO Pass", data);
    data->MainAlbedo = builder.ReadTexture(previous.ResultColorBuffer);
    data->Depth = builder.ReadTexture(previous.ResultDepthBuffer);
    const Resolution half = HalfResolution(previous.RenderResolution);
    const auto floatFormat = Engine::GraphicsFormat::R32_SFloat;
    // Both half-size targets are read and written within this one pass, hence the read-write
    // access on transient textures.
    data->InitialAO = builder.ReadWriteTexture(
        builder.CreateTransientTexture(RTUtils::ColorDesc(camera, "InitialAO", half, false, false, floatFormat)));
    data->BlurTarget = builder.ReadWriteTexture(
        builder.CreateTransientTexture(RTUtils::ColorDesc(camera, "BlurTarget", half, false, false, floatFormat)));
    data->Result = builder.UseColorBuffer(RTUtils::CreateColorBuffer(in.graph, camera, "AOResult", previous.RenderResolution, false), 0);

    // Raw pointers: the pass's shared_ptr members keep the materials alive, so the pass must
    // outlive the execution of the graph.
    data->downsample = _downsampleDepthMaterial.get();
    data->occlusion = _computeOcclusionMaterial.get();
    data->blur = _blurMaterial.get();
    data->upsample = _upsampleMaterial.get();
    data->parameters = settings.SSAOParameters;
    // Render divides by these sizes, so every side is held at 1 or more.
    data->renderResolution = {std::max(1, previous.RenderResolution.first), std::max(1, previous.RenderResolution.second)};
    data->pixelWidth = std::max(1, camera.pixelWidth());
    data->pixelHeight = std::max(1, camera.pixelHeight());
    // The lambda captures nothing; whatever Render needs must travel in the pass data.
    builder.SetRenderFunc<SSAOPassData>([](SSAOPassData& d, Engine::RenderGraphContext& context) { Render(d, context); });
    return data->AsTransientResult();
}

void SSAOPass::Render(const SSAOPassData& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    const SSAOParameters& p = d.parameters;
    const float w = static_cast<float>(d.renderResolution.first);
    const float h = static_cast<float>(d.renderResolution.second);
    const float pixelW = static_cast<float>(d.pixelWidth);
    const float pixelH = static_cast<float>(d.pixelHeight);

    Engine::MaterialPropertyBlock downsample;
    downsample.SetTexture("_DepthTex", d.Depth);
    downsample.SetVector("_TexelSize", {1.0f / w, 1.0f / h, 0.0f, 0.0f});
    // The reduced depth borrows BlurTarget. The occlusion blit must read it next, before the
    // horizontal blur overwrites it.
    cmd.Blit({}, d.BlurTarget, d.downsample, 0, &downsample);

    Engine::MaterialPropertyBlock occlusion;
    occlusion.SetTexture("_DepthTex", d.BlurTarget);
    occlusion.SetTexture("_RandomTexture", Engine::TextureRef(p.RandomTexture.get()));
    occlusion.SetFloat("_SSAOFactor", p.Strength);
    occlusion.SetFloat("_SSAORadius", p.Radius);
    occlusion.SetFloat("_SSAOFalloff", p.Falloff);
    occlusion.SetFloat("_SSAOArea", p.Area);
    occlusion.SetFloat("_SSAODepthFalloff", p.DepthFalloff);
    // One texel of the half-size target: at a width of 1920 this is 2 / 1920 = 1 / 960.
    occlusion.SetVector("_TexelSize", {2.0f / w, 2.0f / h, 0.0f, 0.0f});
    cmd.Blit(d.BlurTarget, d.InitialAO, d.occlusion, 0, &occlusion);

    Engine::MaterialPropertyBlock horizontal;
    horizontal.SetTexture("_MainTex", d.InitialAO);
    horizontal.SetTexture("_DepthTex", d.Depth);
    // The two halves cancel, leaving BlurFactor / pixelW: a factor of 2 on 1000 pixels gives an
    // offset of 0.002. The camera's pixel size is used here, not the render resolution.
    horizontal.SetVector("_BlurOffset", {p.BlurFactor * 0.5f / (pixelW * 0.5f), 0.0f, 0.0f, 0.0f});
    cmd.Blit(d.InitialAO, d.BlurTarget, d.blur, 0, &horizontal);

    Engine::MaterialPropertyBlock vertical;
    vertical.SetTexture("_MainTex", d.BlurTarget);
    vertical.SetTexture("_DepthTex", d.Depth);
    vertical.SetVector("_BlurOffset", {0.0f, p.BlurFactor * 0.5f / (pixelH * 0.5f), 0.0f, 0.0f});
    // The second blur goes back into InitialAO, so that target holds the finished occlusion which
    // the upsampling reads.
    cmd.Blit(d.BlurTarget, d.InitialAO, d.blur, 0, &vertical);

    Engine::MaterialPropertyBlock upsample;
    upsample.SetVector("_TexelSize", {1.0f / w, 1.0f / h, 0.0f, 0.0f});
    upsample.SetVector("_TargetResolution", {pixelW, pixelH, 0.0f, 0.0f});
    upsample.SetTexture("_MainTex", d.MainAlbedo);
    upsample.SetTexture("_SSAOTex", d.InitialAO);
    cmd.Blit(d.MainAlbedo, d.Result, d.upsample, 0, &upsample);
}

}  // namespace VEXO::ModelSDK
