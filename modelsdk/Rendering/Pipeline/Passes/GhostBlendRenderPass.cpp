/*
 * Composes the ghost layer and the silhouettes with the main image, as two passes of the render
 * graph. In each, AddRenderPass makes the blend material on first use, declares the textures read
 * and written, and copies the camera's values into the pass data. The drawing runs when the graph
 * executes and works from that data alone. Both passes add nothing and return nullopt unless
 * previous and persistent results are both given. While ghosting, the silhouette pass does the
 * ghost blend itself, so it reads its inputs in the same layout as the ghost blend pass.
 */
#include "modelsdk/Rendering/Pipeline/Passes/GhostBlendRenderPass.h"

#include "engine/render/CommandBuffer.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

namespace
{

// The persistent resolution wins. Without persistent results the previous ones are dereferenced
// unchecked, so callers must make sure that at least one is set; both callers here have already
// returned if either is null.
Resolution FrameResolution(const RenderPassInputs& in)
{
    return in.persistentResults != nullptr ? in.persistentResults->RenderResolution : in.previousResults->RenderResolution;
}

// Declares the read only for a texture an earlier pass really produced. An absent one stays a
// default handle, and the render function still passes that handle to its shader property.
Engine::TextureHandle ReadIfValid(Engine::RenderGraphBuilder& builder, Engine::TextureHandle texture)
{
    return texture.IsValid() ? builder.ReadTexture(texture) : Engine::TextureHandle{};
}

}  // namespace

// Only the colour is handed on. The depth handle keeps its default, so a pass that needs scene
// depth after the blend must take it from elsewhere.
TransientRenderPassData GhostBlendPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = ResultColor;
    return result;
}

bool GhostBlendRenderPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                                 StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

std::optional<TransientRenderPassData> GhostBlendRenderPass::AddRenderPass(const RenderPassInputs& in)
{
    if (_blendMaterial == nullptr)
    {
        // Made once and kept for later frames. The settings are asked for the shader first, and
        // the shader library is the fallback, so the result is never null.
        _blendMaterial = PassShaders::MakeMaterial(in.pipelineSettings, BlendShader);
    }
    if (in.previousResults == nullptr || in.persistentResults == nullptr)
    {
        return std::nullopt;
    }
    GhostBlendPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass("(Ghost) Blend", data);
    // The ghosting opaque pass publishes its own image as the result colour and keeps the main
    // scene's colour in the auxiliary slot. That is why the main image comes from the auxiliary
    // buffer here, and the main depth from the persistent results.
    data->MainAlbedo = ReadIfValid(builder, in.previousResults->ResultAuxiliaryColorBuffer);
    data->GhostAlbedo = ReadIfValid(builder, in.previousResults->ResultColorBuffer);
    data->MainDepth = ReadIfValid(builder, in.persistentResults->DepthBuffer);
    data->GhostDepth = ReadIfValid(builder, in.previousResults->ResultDepthBuffer);
    data->ResultColor =
        builder.UseColorBuffer(RTUtils::CreateColorBuffer(in.graph, in.camera, "GhostingColor", FrameResolution(in), false), 0);
    // A raw pointer: the pass object owns the material and has to live until the graph has
    // executed.
    data->blendMaterial = _blendMaterial.get();
    if (in.krpCamera != nullptr)
    {
        data->ghostAlpha = in.krpCamera->GhostAlpha;
        data->ghostTint = in.krpCamera->GhostTintColor;
    }
    builder.SetRenderFunc<GhostBlendPassData>(
        [](GhostBlendPassData& d, Engine::RenderGraphContext& context)
        {
            Engine::MaterialPropertyBlock properties;
            properties.SetTexture("_Albedo", d.MainAlbedo);
            properties.SetTexture("_GhostTex", d.GhostAlbedo);
            properties.SetTexture("_MainDepth", d.MainDepth);
            properties.SetTexture("_GhostDepth", d.GhostDepth);
            properties.SetFloat("_GhostAlpha", d.ghostAlpha);
            properties.SetColor("_GhostTint", d.ghostTint);
            // The shader mixes only where the ghost depth is below 1 and not behind the main
            // depth. With a ghost alpha of 0.25 and a white tint, a main value of 0.8 and a ghost
            // value of 0.4 give 0.8 * 0.75 + 0.4 * 0.25 = 0.7.
            context.cmd.Blit(d.MainAlbedo, d.ResultColor, d.blendMaterial, 0, &properties);
        });
    return data->AsTransientResult();
}

// The depth handed on is the silhouettes' own target, which holds silhouette geometry and not the
// scene.
TransientRenderPassData SilhouetteRenderPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = ResultColor;
    result.ResultDepthBuffer = SilhouetteDepth;
    return result;
}

bool SilhouetteRenderPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                                 StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

std::optional<TransientRenderPassData> SilhouetteRenderPass::AddRenderPass(const RenderPassInputs& in)
{
    if (_silhouetteBlendMaterial == nullptr)
    {
        _silhouetteBlendMaterial = PassShaders::MakeMaterial(in.pipelineSettings, BlendShader);
    }
    if (in.previousResults == nullptr || in.persistentResults == nullptr)
    {
        return std::nullopt;
    }
    KRPCamera* krp = in.krpCamera;
    Engine::Camera& camera = in.camera;
    const bool ghosting = krp != nullptr && krp->IsCurrentlyGhosting();
    const std::string passName = ghosting ? "Silhouette + Ghosting Blend" : "Silhouette";
    const Resolution resolution = FrameResolution(in);

    SilhouetteRenderPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass(passName, data);
    // The data keeps its own copy of the name because the local string is gone when the render
    // function runs.
    data->passName = passName;
    data->ghosting = ghosting;
    data->SilhouetteAlbedo = builder.UseColorBuffer(RTUtils::CreateFloatBuffer(in.graph, camera, "SilhouetteColor", resolution, false), 0);
    data->SilhouetteDepth = builder.UseDepthBuffer(RTUtils::CreateDepthBuffer(in.graph, camera, "SilhouetteDepth", resolution, false),
                                                   Engine::DepthAccess::ReadWrite);
    // While ghosting, the previous result is the ghost image and the main colour sits in the
    // auxiliary slot. Otherwise the previous result is the main image itself, with its matching
    // depth.
    if (ghosting)
    {
        data->MainAlbedo = ReadIfValid(builder, in.previousResults->ResultAuxiliaryColorBuffer);
        data->GhostAlbedo = ReadIfValid(builder, in.previousResults->ResultColorBuffer);
        data->MainDepth = ReadIfValid(builder, in.persistentResults->DepthBuffer);
        data->GhostDepth = ReadIfValid(builder, in.previousResults->ResultDepthBuffer);
    }
    else
    {
        data->MainAlbedo = ReadIfValid(builder, in.previousResults->ResultColorBuffer);
        data->MainDepth = ReadIfValid(builder, in.previousResults->ResultDepthBuffer);
    }
    data->ResultColor = builder.UseColorBuffer(RTUtils::CreateColorBuffer(in.graph, camera, "SilhouetteResult", resolution, false), 0);

    const uint32_t silhouette = RenderConstants::SILHOUETTE_LAYER().Bit();
    // Culling and list use the same single-layer mask, and the list accepts all queues, so opaque
    // and transparent silhouette bricks both land in the shape buffer.
    const Engine::CullingResults culling = CullWithMask(in.renderContext, camera, silhouette);
    data->RenderList = builder.UseRendererList(MakeRendererList(in.graph, culling, camera, _silhouettePassName,
                                                                Engine::SortingCriteria::CommonOpaque,
                                                                Engine::RenderQueueRange::all(), silhouette));
    data->blendMaterial = _silhouetteBlendMaterial.get();
    // Without a KRPCamera the silhouette alpha stays empty, and the ghost values keep the defaults
    // of the data class.
    if (krp != nullptr)
    {
        data->silhouetteAlpha = krp->SilhouetteAlpha;
        data->silhouetteColor = krp->SilhouetteColor;
        data->ghostAlpha = krp->GhostAlpha;
        data->ghostTint = krp->GhostTintColor;
    }
    builder.SetRenderFunc<SilhouetteRenderPassData>([](SilhouetteRenderPassData& d, Engine::RenderGraphContext& context)
                                                    { Render(d, context); });
    return data->AsTransientResult();
}

void SilhouetteRenderPass::Render(const SilhouetteRenderPassData& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    cmd.BeginSample(d.passName);
    cmd.SetRenderTarget(d.SilhouetteAlbedo, d.SilhouetteDepth);
    // Zero means no silhouette: the shape shader writes 1 and the blend tests for more than 0.5.
    cmd.ClearRenderTarget(Engine::ClearFlag::Color | Engine::ClearFlag::Depth, {0.0f, 0.0f, 0.0f, 0.0f});
    cmd.DrawRendererList(d.RenderList);
    Engine::MaterialPropertyBlock properties;
    properties.SetTexture("_MainAlbedo", d.MainAlbedo);
    properties.SetTexture("_MainDepth", d.MainDepth);
    properties.SetTexture("_SilhouetteAlbedo", d.SilhouetteAlbedo);
    properties.SetTexture("_SilhouetteDepth", d.SilhouetteDepth);
    // The alpha doubles as the sign that a KRPCamera supplied values; when it is empty, neither
    // silhouette property is set.
    if (d.silhouetteAlpha.has_value())
    {
        properties.SetFloat("_SilhouetteAlpha", *d.silhouetteAlpha);
        properties.SetColor("_SilhouetteColor", d.silhouetteColor);
    }
    if (d.ghosting)
    {
        properties.SetFloat("_GhostAlpha", d.ghostAlpha);
        properties.SetColor("_GhostTint", d.ghostTint);
        properties.SetTexture("_GhostAlbedo", d.GhostAlbedo);
        properties.SetTexture("_GhostDepth", d.GhostDepth);
        // The material is shared by all frames and cameras of this pass, so the keyword must be
        // set or cleared on every run; otherwise the state of the last run would carry over.
        d.blendMaterial->EnableKeyword(SilhouetteRenderPass::GhostingKeyword);
    }
    else
    {
        d.blendMaterial->DisableKeyword(SilhouetteRenderPass::GhostingKeyword);
    }
    // A silhouette in front of the scene is mixed in by its colour's alpha, one behind by the
    // silhouette alpha. At 0.3, a hidden silhouette contributes 30 percent and the surface before
    // it 70 percent.
    cmd.Blit(d.MainAlbedo, d.ResultColor, d.blendMaterial, 0, &properties);
    cmd.EndSample(d.passName);
}

}  // namespace VEXO::ModelSDK
