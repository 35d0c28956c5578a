/*
 * Declares one render-graph pass that peels transparent geometry into three layers and blends them
 * over the opaque colour. AddRenderPass culls and checks that the frame can use depth peeling,
 * then AddBlitBasedImpl picks the buffers and copies what the frame needs into the pass data.
 * Render works later from that data, recording a depth pass, the first layer, two peels and the
 * blend, in that order. The main and ghost passes share this code and the blend material;
 * GetPassType tells them apart. Layer 1 serves twice, as scratch for the depth pass and then as
 * the first peel, so the draw order matters.
 */
#include "modelsdk/Rendering/Pipeline/Passes/TransparentRenderPass.h"

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Texture2D.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

namespace
{

// Requested for the lists that shade the layers; the depth lists ask for no per-object data.
constexpr auto kPerObjectData = static_cast<Engine::PerObjectData>(95);
// The first layer plus two peels fill the three-element layer arrays. Render writes index i + 1,
// so a larger count needs larger arrays, more static buffers and more layer textures in the blend.
constexpr int kPeels = 2;
const Engine::Color kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// Shared by the main and ghost passes and built once, from the settings of whichever pass is
// declared first.
std::shared_ptr<Engine::Material> TransparentRenderPass::_blendMaterial;

TransientRenderPassData TransparentRenderPassDataDP::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = ResultColor;
    result.ResultDepthBuffer = ResultDepth;
    // Stays an invalid handle when the camera has no outline or the previous pass gave no
    // auxiliary buffer.
    result.ResultAuxiliaryBuffer = MarkTex;
    return result;
}

bool TransparentRenderPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                                  StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

uint32_t TransparentRenderPass::LayerMask(KRPCamera* krp, const PipelineSettings& settings) const
{
    // Without a camera and without a settings entry for this pass the override is -1, which
    // becomes a mask with all 32 bits set.
    uint32_t mask = static_cast<uint32_t>(krp != nullptr ? krp->GetLayerMaskOverride(settings, GetPassType())
                                                         : settings.GetLayerMaskOverride(GetPassType()));
    if (GetPassType() == RenderPassType::GhostingTransparent)
    {
        // The ghost variant drops the configured mask and draws its one layer.
        mask = RenderConstants::GHOST_TRANSPARENT_LAYER().Bit();
    }
    else
    {
        mask &= ~(RenderConstants::GHOST_LAYER().Bit() | RenderConstants::GHOST_TRANSPARENT_LAYER().Bit());
    }
    if (krp != nullptr && krp->TransparentMaskOverride.has_value())
    {
        // The camera's override replaces the whole mask, the ghost rules above included. Just the
        // simple transparent layer is still removed from it, by the return below.
        mask = static_cast<uint32_t>(*krp->TransparentMaskOverride);
    }
    return mask & ~RenderConstants::SIMPLE_TRANSPARENT_LAYER().Bit();
}

std::optional<TransientRenderPassData> TransparentRenderPass::AddRenderPass(const RenderPassInputs& in)
{
    // Culls with the same mask the renderer lists use later, so the results cover the layers those
    // lists ask for.
    const Engine::CullingResults culling = CullWithMask(in.renderContext, in.camera, LayerMask(in.krpCamera, in.pipelineSettings));
    // AddBlitBasedImpl dereferences both the static buffers and the previous results, so a missing
    // one ends here with no pass declared. The simple transparency mode ends here too.
    if (in.pipelineSettings.TransparencyRenderingMode != TransparencyRenderingMode::DepthPeeling || in.staticRenderData == nullptr ||
        in.previousResults == nullptr)
    {
        return std::nullopt;
    }
    return AddBlitBasedImpl(in, culling);
}

std::optional<TransientRenderPassData> TransparentRenderPass::AddBlitBasedImpl(const RenderPassInputs& in,
                                                                               const Engine::CullingResults& culling)
{
    Engine::Camera& camera = in.camera;
    KRPCamera* krp = in.krpCamera;
    Engine::RenderGraph& graph = in.graph;
    StaticAllocatedRenderData& statics = *in.staticRenderData;
    const TransientRenderPassData& previous = *in.previousResults;
    const bool ghostingPass = GetPassType() == RenderPassType::GhostingTransparent;
    // True for the main pass of a camera that is ghosting: its transparent depth must also reach
    // the depth buffer the later passes use.
    const bool preparingGhosting = !ghostingPass && krp != nullptr && krp->IsCurrentlyGhosting();
    const bool outline = krp != nullptr && krp->EnableOutline;
    const std::string passName = ghostingPass ? "(GHOST) Transparent Pass (DP)" : "Transparent Pass (DP)";
    if (_blendMaterial == nullptr)
    {
        _blendMaterial = PassShaders::MakeMaterial(in.pipelineSettings, BlendShader);
    }

    TransparentRenderPassDataDP* data = nullptr;
    // The graph creates the pass data and hands it back through the pointer, so the fields can be
    // filled only after this call.
    auto builder = graph.AddRenderPass(passName, data);
    data->passName = passName;
    data->ghostingPass = ghostingPass;
    data->preparingGhosting = preparingGhosting;
    data->krpCamera = krp;
    data->blendMaterial = _blendMaterial.get();

    const uint32_t mask = LayerMask(krp, in.pipelineSettings);
    // Builds one renderer list per call. The lists differ in shader pass tag and per-object data,
    // while culling, sorting, queue range and layer mask stay the same.
    auto list = [&](const char* tag, Engine::PerObjectData perObject)
    {
        return builder.UseRendererList(MakeRendererList(graph, culling, camera, tag, Engine::SortingCriteria::CommonTransparent,
                                                        Engine::RenderQueueRange::transparent(), mask, perObject));
    };
    data->DepthRenderList = list(_depthPass, Engine::PerObjectData::None);
    if (preparingGhosting || ghostingPass)
    {
        // Same contents as the depth list, but drawn separately, into the persistent depth instead
        // of layer 1.
        data->PrepareGhostDepthRenderList = list(_depthPass, Engine::PerObjectData::None);
    }
    data->FirstLayerRenderList = list(_firstPass, kPerObjectData);
    for (int i = 0; i < kPeels; ++i)
    {
        data->PeelingRenderList.push_back(list(_peelingPass, kPerObjectData));
    }

    // The last pass writes straight to the camera target, and this takes precedence over the ghost
    // buffer.
    data->ResultColor = builder.WriteTexture(in.isLast ? graph.ImportCameraTarget(camera)
                                             : ghostingPass ? statics.GhostColorBuffer
                                                            : statics.TransparentColorBuffer);
    data->ResultDepth = builder.ReadWriteTexture(ghostingPass ? statics.GhostDepthBuffer : statics.TransparentDepthBuffer);
    // The main pass takes the persistent depth when there is one. The ghost pass, or a frame
    // without persistent results, falls back to the previous pass's depth.
    const bool persistentMain = !ghostingPass && in.persistentResults != nullptr;
    const Engine::TextureHandle persistentDepth = persistentMain ? in.persistentResults->DepthBuffer : previous.ResultDepthBuffer;
    if (persistentDepth.IsValid())
    {
        data->PersistentDepth = builder.WriteTexture(persistentDepth);
    }
    // While the ghost layer holds the accumulated colour and depth, the main scene is the colour
    // the ghosting opaque pass kept aside and the persistent depth.
    const bool mainSceneAside = preparingGhosting && in.persistentResults != nullptr && previous.ResultAuxiliaryColorBuffer.IsValid();
    data->OpaqueDepth = builder.ReadTexture(mainSceneAside ? in.persistentResults->DepthBuffer : previous.ResultDepthBuffer);
    data->OpaqueColor = builder.ReadTexture(mainSceneAside ? previous.ResultAuxiliaryColorBuffer : previous.ResultColorBuffer);
    if (outline && previous.ResultAuxiliaryBuffer.IsValid())
    {
        data->MarkTex = builder.ReadWriteTexture(previous.ResultAuxiliaryBuffer);
    }
    // Must follow the MarkTex assignment above, since it tests that handle. The ghost pass still
    // carries the mark texture into its result but does not draw to it.
    data->outline = outline && !ghostingPass && data->MarkTex.IsValid();
    data->flush = krp != nullptr && krp->ShouldFlushTransparentResults();
    data->layerColors = {builder.ReadWriteTexture(statics.DPColor0), builder.ReadWriteTexture(statics.DPColor1),
                         builder.ReadWriteTexture(statics.DPColor2)};
    data->reflections = builder.ReadWriteTexture(statics.DPReflections);
    data->layerDepths = {builder.ReadWriteTexture(statics.DPDepth0), builder.ReadWriteTexture(statics.DPDepth1),
                         builder.ReadWriteTexture(statics.DPDepth2)};
    // Skipped when the pass already writes to the persistent colour, as the copy would then read
    // and write the same texture.
    if (preparingGhosting && in.persistentResults != nullptr && in.persistentResults->ColorBuffer != data->ResultColor)
    {
        data->keptColor = builder.WriteTexture(in.persistentResults->ColorBuffer);
    }

    // A null camera gives false: the peeling is skipped and the blend runs with black layers. A
    // ghosting camera makes the ghost pass draw even when ShouldRenderTransparent is false.
    data->draw = (ghostingPass && krp != nullptr && krp->IsCurrentlyGhosting()) ||
                 (krp != nullptr && (krp->ShouldRenderTransparent() || krp->TransparentMaskOverride.has_value()));
    data->blendWithClearColor = krp != nullptr && krp->ShouldBlendWithClearColor();
    data->moveVertices = krp != nullptr && krp->MoveVertexForTransparentBlend();
    if (krp != nullptr)
    {
        data->perspectiveTransparencyFactor = krp->UsePerspectiveTransparencyFactor() ? 1.0f : 0.0f;
    }
    data->backgroundColor = camera.backgroundColor;
    // Keeps the pass even if the graph finds no reader for its outputs; Render also sets global
    // state and calls back into the camera.
    builder.AllowPassCulling(false);
    // The lambda captures nothing, so whatever Render needs must be stored in the data. The camera
    // and material are raw pointers there and must outlive the graph's execution.
    builder.SetRenderFunc<TransparentRenderPassDataDP>([](TransparentRenderPassDataDP& d, Engine::RenderGraphContext& context)
                                                       { Render(d, context); });

    TransientRenderPassData result = data->AsTransientResult();
    // Later passes then test against the depth that holds the main scene, not this pass's own
    // transparent depth. The handle is invalid if no depth was found above.
    if (ghostingPass || (krp != nullptr && krp->IsCurrentlySilhouetting()))
    {
        result.ResultDepthBuffer = data->PersistentDepth;
    }
    // Comes after the depth choice above so that the empty handles win when both conditions hold.
    if (mainSceneAside)
    {
        // The main scene with its transparent bricks is kept in the persistent colour; the ghost
        // layer stays the accumulated colour and depth for the ghosting transparent pass.
        result.ResultColorBuffer = {};
        result.ResultDepthBuffer = {};
    }
    return result;
}

void TransparentRenderPass::Render(const TransparentRenderPassDataDP& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    using Engine::ClearFlag;
    const ClearFlag both = ClearFlag::Color | ClearFlag::Depth;
    KRPCamera* krp = d.krpCamera;
    cmd.BeginSample(d.passName);
    if (d.flush)
    {
        for (size_t i = 0; i < d.layerColors.size(); ++i)
        {
            cmd.SetRenderTarget(d.layerColors[i], d.layerDepths[i]);
            cmd.ClearRenderTarget(both, kOpaqueBlack);
        }
    }
    const bool ghostDepth = d.preparingGhosting || d.ghostingPass;
    if (ghostDepth)
    {
        // Depth alone is cleared, with no colour target bound.
        cmd.SetRenderTarget(Engine::TextureRef{}, d.ResultDepth);
        cmd.ClearRenderTarget(ClearFlag::Depth, d.clearColor);
    }
    if (krp != nullptr)
    {
        krp->SetViewport();
        cmd.SetGlobalFloat("_PerspectiveTransparencyFactor", d.perspectiveTransparencyFactor.value_or(1.0f));
    }
    else
    {
        cmd.SetGlobalVector("_Viewport", {0.0f, 0.0f, 1.0f, 1.0f});
    }
    cmd.SetGlobalTexture("_OpaqueDepth", d.OpaqueDepth);
    if (ghostDepth && d.PersistentDepth.IsValid())
    {
        // The transparent depth goes into the depth that later passes see.
        cmd.SetRenderTarget(d.layerColors[1], d.PersistentDepth);
        cmd.ClearRenderTarget(ClearFlag::Color, d.clearColor);
        cmd.DrawRendererList(d.PrepareGhostDepthRenderList);
    }
    cmd.SetRenderTarget(d.layerColors[1], d.layerDepths[1]);
    // Cleared before the mark texture is bound as a second target, so the marks from earlier
    // passes survive.
    cmd.ClearRenderTarget(both, d.clearColor);
    if (d.outline)
    {
        const std::array<Engine::TextureRef, 2> targets{d.layerColors[1], d.MarkTex};
        cmd.SetRenderTarget(targets, d.layerDepths[1]);
    }
    if (d.draw)
    {
        cmd.DrawRendererList(d.DepthRenderList);
        cmd.SetGlobalTexture("_OpaqueDepth", d.OpaqueDepth);
        // The first-layer pass reads the depth pass's output from layer 1. It must be drawn before
        // peel 0, which clears and overwrites that layer.
        cmd.SetGlobalTexture("_NormalTex", d.layerColors[1]);
        cmd.SetGlobalTexture("_FirstDepth", d.layerDepths[1]);
        const std::array<Engine::TextureRef, 2> first{d.layerColors[0], d.reflections};
        cmd.SetRenderTarget(first, d.layerDepths[0]);
        cmd.ClearRenderTarget(both, d.clearColor);
        cmd.DrawRendererList(d.FirstLayerRenderList);
        for (int i = 0; i < kPeels; ++i)
        {
            // Each peel reads the depth of the layer in front and writes the next one: i = 0 reads
            // depth 0 and fills layer 1, i = 1 reads depth 1 and fills layer 2.
            cmd.SetGlobalTexture("_PrevDepthTex", d.layerDepths[static_cast<size_t>(i)]);
            cmd.SetRenderTarget(d.layerColors[static_cast<size_t>(i) + 1], d.layerDepths[static_cast<size_t>(i) + 1]);
            cmd.ClearRenderTarget(both, d.clearColor);
            cmd.DrawRendererList(d.PeelingRenderList[static_cast<size_t>(i)]);
        }
    }
    if (d.blendWithClearColor)
    {
        cmd.SetRenderTarget(d.ResultColor);
        cmd.ClearRenderTarget(both, d.backgroundColor);
    }
    // The material is shared and keeps its keywords between passes, so both cases are set
    // explicitly.
    if (d.moveVertices)
    {
        d.blendMaterial->EnableKeyword("MOVE_VERTICES");
    }
    else
    {
        d.blendMaterial->DisableKeyword("MOVE_VERTICES");
    }
    Engine::Texture* black = Engine::Texture2D::blackTexture().get();
    const char* layerNames[] = {"_Layer0Tex", "_Layer1Tex", "_Layer2Tex"};
    for (size_t i = 0; i < 3; ++i)
    {
        // Without a draw the layer buffers may still hold an earlier frame's image, so black is
        // bound in their place.
        if (d.draw)
        {
            cmd.SetGlobalTexture(layerNames[i], d.layerColors[i]);
        }
        else
        {
            cmd.SetGlobalTexture(layerNames[i], black);
        }
    }
    cmd.SetGlobalTexture("_AlbedoTex", d.OpaqueColor);
    cmd.SetGlobalTexture("_R0Tex", d.reflections);
    // The layer, albedo and reflection globals must be set before this blit, which composites
    // them.
    cmd.Blit(d.OpaqueColor, d.ResultColor, d.blendMaterial);
    if (d.keptColor.IsValid())
    {
        // Copied after the blend so that it includes the transparent surfaces.
        cmd.Blit(d.ResultColor, d.keptColor);
    }
    // The camera is told after the clears at the top have been recorded.
    if (d.flush && krp != nullptr)
    {
        krp->FlushTransparentResults();
    }
    cmd.EndSample(d.passName);
}

}  // namespace VEXO::ModelSDK
