/*
 * Clears or fills the background and draws the bricks, stickers and simple transparent elements of
 * a camera, for the main scene and, through the derived ghosting pass, for the ghost layer.
 * AddRenderPass picks the targets, works out the layer mask, builds the renderer lists and copies
 * camera and settings values into the pass data. Render later replays that data: globals first,
 * then the mark clear, the background and the lists in a fixed order. GetPassType decides which of
 * the two variants runs, so both share this code.
 */
#include "modelsdk/Rendering/Pipeline/Passes/OpaqueRenderPass.h"

#include <array>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Layers.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

namespace
{

// Asked for by the lists that use this pipeline's own pass names; the default unlit lists ask for
// none.
constexpr auto kPerObjectData = static_cast<Engine::PerObjectData>(95);

}  // namespace

// The outline handle is set only when marks are drawn, and the original colour only in the
// ghosting variant. The ghost blend relies on finding the main scene in that auxiliary colour
// slot.
TransientRenderPassData OpaqueRenderPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultColorBuffer = ColorBuffer;
    result.ResultDepthBuffer = Depth;
    result.ResultAuxiliaryBuffer = OutlineBuffer;
    result.ResultAuxiliaryColorBuffer = OriginalColorBuffer;
    return result;
}

// GetPassType is virtual, so the derived ghosting pass goes through the gate of its own kind
// without overriding this method.
bool OpaqueRenderPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                             StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

std::optional<TransientRenderPassData> OpaqueRenderPass::AddRenderPass(const RenderPassInputs& in)
{
    if (_textureClearMaterial == nullptr)
    {
        _textureClearMaterial = PassShaders::MakeMaterial(TextureClearShader);
    }
    Engine::Camera& camera = in.camera;
    KRPCamera* krp = in.krpCamera;
    Engine::RenderGraph& graph = in.graph;
    const bool ghosting = GetPassType() == RenderPassType::GhostingGeometry;
    // The ghost layer never writes marks; this flag can still be turned off below, which is why it
    // is stored in the data only after the targets are chosen.
    bool outline = krp != nullptr && krp->EnableOutline && !ghosting;
    const std::string passName = ghosting ? "(GHOST) Opaque Pass" : "Opaque Pass";

    OpaqueRenderPassData* data = nullptr;
    auto builder = graph.AddRenderPass(passName, data);
    data->passName = passName;
    data->ghosting = ghosting;

    // Targets: the first matching case wins.
    if ((krp != nullptr && krp->RenderOnlyStandardShader) || in.isLast)
    {
        // Draws straight into the camera's target. The depth is a fresh buffer of the camera's
        // pixel size, so that both attachments agree.
        data->ColorBuffer = builder.UseColorBuffer(graph.ImportCameraTarget(camera), 0);
        data->Depth = builder.UseDepthBuffer(
            RTUtils::CreateDepthBuffer(graph, camera, "Depth", {camera.pixelWidth(), camera.pixelHeight()}, false),
            Engine::DepthAccess::ReadWrite);
        // This case declares no mark buffer, so there is nothing to write marks into.
        outline = false;
    }
    else if (ghosting)
    {
        // The ghost targets take the main scene's resolution because the blend compares both
        // depths at the same place on screen. Without persistent results, previous results must
        // exist.
        const Resolution resolution = in.persistentResults != nullptr ? in.persistentResults->RenderResolution
                                                                      : in.previousResults->RenderResolution;
        data->ColorBuffer = builder.UseColorBuffer(RTUtils::CreateColorBuffer(graph, camera, "GhostingColor", resolution, false), 0);
        if (in.previousResults != nullptr && in.previousResults->ResultColorBuffer.IsValid())
        {
            // Render does not use this texture. It is declared as read and passed through, so that
            // the blend can still reach the main image after the ghost image has become the result
            // colour.
            data->OriginalColorBuffer = builder.ReadTexture(in.previousResults->ResultColorBuffer);
        }
        data->Depth = builder.UseDepthBuffer(RTUtils::CreateDepthBuffer(graph, camera, "GhostDepth", resolution, false),
                                             Engine::DepthAccess::ReadWrite);
    }
    else if (in.persistentResults != nullptr)
    {
        // Draws directly into the persistent buffers instead of creating new ones. The marks go to
        // index 1 because the lit shaders write them at output location 1.
        data->ColorBuffer = builder.UseColorBuffer(in.persistentResults->ColorBuffer, 0);
        if (outline)
        {
            data->OutlineBuffer = builder.UseColorBuffer(in.persistentResults->MarkTex, 1);
        }
        data->Depth = builder.UseDepthBuffer(in.persistentResults->DepthBuffer, Engine::DepthAccess::ReadWrite);
    }
    else
    {
        // The previous resolution comes first, then the camera's pixel size. A target texture
        // overrides either, except for an EOPCamera: a 1920 x 1080 camera with a 512 x 512 target
        // texture renders at 512 x 512.
        Resolution size = in.previousResults != nullptr ? in.previousResults->RenderResolution : Resolution{camera.pixelWidth(), camera.pixelHeight()};
        if (krp != nullptr && krp->CameraType != KRPCameraType::EOPCamera && camera.targetTexture != nullptr)
        {
            size = {camera.targetTexture->width(), camera.targetTexture->height()};
        }
        data->ColorBuffer = builder.UseColorBuffer(RTUtils::CreateColorBuffer(graph, camera, "Color", size, false), 0);
        if (outline)
        {
            data->OutlineBuffer = builder.UseColorBuffer(RTUtils::CreateColorBuffer(graph, camera, "OutlineMarks", size, false), 1);
        }
        data->Depth = builder.UseDepthBuffer(RTUtils::CreateDepthBuffer(graph, camera, "Depth", size, false),
                                             Engine::DepthAccess::ReadWrite);
    }
    data->outline = outline;

    // Layer mask.
    uint32_t mask = static_cast<uint32_t>(krp != nullptr ? krp->GetLayerMaskOverride(in.pipelineSettings, GetPassType())
                                                         : in.pipelineSettings.GetLayerMaskOverride(GetPassType()));
    // The ghost variant drops the configured mask and keeps just the ghost layer, while the main
    // variant removes both ghost layers. With ghost bits 0100 and 1000, a configured mask of 0111
    // becomes 0011 for the main scene.
    if (ghosting)
    {
        mask = RenderConstants::GHOST_LAYER().Bit();
    }
    else
    {
        mask &= ~(RenderConstants::GHOST_LAYER().Bit() | RenderConstants::GHOST_TRANSPARENT_LAYER().Bit());
    }
    // Applied last, so a camera's override replaces the result of both branches above, including
    // the removal of the ghost layers.
    if (krp != nullptr && krp->OpaqueMaskOverride.has_value())
    {
        mask = static_cast<uint32_t>(*krp->OpaqueMaskOverride);
    }

    // All lists below are built from this one culling result, so their own layer masks can narrow
    // it but not bring back what it left out.
    const Engine::CullingResults culling = CullWithMask(in.renderContext, camera, mask);
    const uint32_t simpleTransparent = RenderConstants::SIMPLE_TRANSPARENT_LAYER().Bit();
    // Every layer but the engine's "UI" one; every layer when the layer table names none "UI".
    const int uiLayer = Engine::LayerMask::NameToLayer("UI");
    const uint32_t withoutUI = uiLayer >= 0 ? ~Engine::LayerMask::MaskOf(uiLayer) : 0xFFFFFFFFu;
    using Engine::RenderQueueRange;
    using Engine::SortingCriteria;
    auto list = [&](const char* tag, SortingCriteria sorting, RenderQueueRange range, uint32_t layers, Engine::PerObjectData perObject)
    { return builder.UseRendererList(MakeRendererList(graph, culling, camera, tag, sorting, range, layers, perObject)); };
    const auto none = Engine::PerObjectData::None;
    // Simple transparent elements are taken out here because they have a list of their own, drawn
    // later with another shader pass.
    data->OpaqueRenderList = list(_passName, SortingCriteria::CommonOpaque, RenderQueueRange::opaque(), mask & ~simpleTransparent, kPerObjectData);
    data->StickerListRenderList = list(_stickerPassName, SortingCriteria::CommonOpaque, RenderQueueRange::opaque(), mask, kPerObjectData);
    if (ghosting)
    {
        data->TransparentRenderList =
            list(_transparentPassName, SortingCriteria::CommonTransparent, RenderQueueRange::transparent(), mask, kPerObjectData);
    }
    data->DefaultRenderList = list(KRPConstants::DefaultPassName, SortingCriteria::CommonOpaque, RenderQueueRange::opaque(), withoutUI, none);
    data->DefaultTransparentRenderList =
        list(KRPConstants::DefaultPassName, SortingCriteria::CommonTransparent, RenderQueueRange::transparent(), withoutUI, none);
    // Chosen by layer and not by queue, hence the full queue range; no sorting is requested.
    data->SimpleTransparentRenderList =
        list(_transparentPassName, SortingCriteria::None, RenderQueueRange::all(), simpleTransparent, kPerObjectData);

    // What the render function reads of the camera and the settings.
    data->renderOnlyStandardShader = in.pipelineSettings.RenderOnlyStandardShader;
    // This flag comes from the settings. The choice of targets above goes by the camera's flag of
    // the same name, so the two can differ.
    data->isPowerVR = in.pipelineSettings.IsPowerVR();
    data->globalSpecularPower = in.pipelineSettings.GlobalSpecularPower;
    if (krp != nullptr)
    {
        data->emissionFactor = krp->EmissiveStrength;
        data->clearMode = krp->SpecialClearMode;
        // Texture and material are held as plain pointers, so the camera must keep them alive
        // until the graph has executed.
        data->backgroundTexture = krp->BackgroundTexture.get();
        data->backgroundMaterial = krp->BackgroundMaterial.get();
        data->textureOverlayRatio = krp->TextureOverlayRatio;
        if (data->clearMode == KRPSpecialClearMode::Texture)
        {
            data->backgroundTextureScale = krp->BackgroundTextureScale();
        }
    }
    data->textureClearMaterial = _textureClearMaterial.get();
    data->clearFlags = camera.clearFlags;
    data->backgroundColor = camera.backgroundColor;
    // A special clear mode fills the background itself and rules the skybox out. If only the
    // settings switch it off, Render clears to the background colour instead.
    data->drawSkybox = data->clearMode == KRPSpecialClearMode::None && camera.clearFlags == Engine::CameraClearFlags::Skybox &&
                       in.pipelineSettings.DrawSkybox;
    if (data->drawSkybox)
    {
        data->SkyboxRenderList = builder.UseRendererList(graph.CreateSkyboxRendererList(camera));
    }
    data->drawDefault = krp != nullptr && krp->RenderDefaultUnlit;

    builder.SetRenderFunc<OpaqueRenderPassData>([](OpaqueRenderPassData& d, Engine::RenderGraphContext& context) { Render(d, context); });
    return data->AsTransientResult();
}

void OpaqueRenderPass::Render(const OpaqueRenderPassData& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    cmd.SetGlobalFloat("_GlobalSpecularPower", d.globalSpecularPower);
    // This is a global shader value: without a KRPCamera it is not written and keeps whatever was
    // set before.
    if (d.emissionFactor)
    {
        cmd.SetGlobalFloat("_GlobalEmissionFactor", *d.emissionFactor);
    }
    const bool marks = d.outline && d.OutlineBuffer.IsValid();
    // The marks get a clear of their own, to zero. The final shader reads their red channel, so
    // marks left in a persistent buffer from an earlier frame would still draw outlines.
    if (!d.renderOnlyStandardShader && !d.ghosting && d.OutlineBuffer.IsValid())
    {
        cmd.SetRenderTarget(d.OutlineBuffer);
        cmd.ClearRenderTarget(Engine::ClearFlag::Color, {0.0f, 0.0f, 0.0f, 0.0f});
    }
    cmd.SetRenderTarget(d.ColorBuffer, d.Depth);
    // On PowerVR the bound targets are cleared to opaque black before the clear mode is looked at,
    // so even a camera that clears nothing starts from black here.
    if (d.isPowerVR)
    {
        if (marks)
        {
            const std::array<Engine::TextureRef, 2> targets{d.ColorBuffer, d.OutlineBuffer};
            cmd.SetRenderTarget(targets, d.Depth);
        }
        cmd.ClearRenderTarget(Engine::ClearFlag::Color | Engine::ClearFlag::Depth, {0.0f, 0.0f, 0.0f, 1.0f});
    }
    switch (d.clearMode)
    {
    case KRPSpecialClearMode::None:
    {
        // SolidColor clears both depth and colour. Skybox clears depth, and colour only if no
        // skybox will be drawn over it. Nothing clears neither.
        const bool clearDepth = d.clearFlags != Engine::CameraClearFlags::Nothing;
        const bool clearColor = d.clearFlags == Engine::CameraClearFlags::SolidColor ||
                                (d.clearFlags == Engine::CameraClearFlags::Skybox && !d.drawSkybox);
        if (clearDepth || clearColor)
        {
            cmd.ClearRenderTarget(clearDepth, clearColor, d.backgroundColor);
        }
        if (d.drawSkybox)
        {
            cmd.DrawRendererList(d.SkyboxRenderList);
        }
        break;
    }
    case KRPSpecialClearMode::Material:
        cmd.Blit(d.backgroundTexture, d.ColorBuffer, d.backgroundMaterial);
        // Depth must be attached again after the blit before it can be cleared. The colour is left
        // out of that clear, or the background just drawn would be lost.
        cmd.SetRenderTarget(d.ColorBuffer, d.Depth);
        cmd.ClearRenderTarget(Engine::ClearFlag::Depth, {});
        break;
    case KRPSpecialClearMode::Texture:
    {
        Engine::MaterialPropertyBlock properties;
        properties.SetColor("_BkgColor", d.backgroundColor);
        // The background colour is both the base and the tint of the texture. With a colour of
        // 0.4, a texel of 0.5 and a ratio of 0.5, the result is 0.4 * 0.5 + (0.5 * 0.4) * 0.5 =
        // 0.3; a ratio of 0 shows the plain colour.
        properties.SetColor("_OverlayColor", d.backgroundColor);
        properties.SetFloat("_TextureToColorRatio", d.textureOverlayRatio);
        properties.SetVector("_TexTransform", {d.backgroundTextureScale.x, d.backgroundTextureScale.y, 0.0f, 0.0f});
        properties.SetTexture("_MainTex", d.backgroundTexture);
        cmd.Blit(d.backgroundTexture, d.ColorBuffer, d.textureClearMaterial, 0, &properties);
        cmd.SetRenderTarget(d.ColorBuffer, d.Depth);
        cmd.ClearRenderTarget(Engine::ClearFlag::Depth, {});
        break;
    }
    }
    // The marks are attached only now, for the geometry. The array order has to follow the shader
    // outputs: colour at 0, mark at 1.
    if (!d.ghosting && marks)
    {
        const std::array<Engine::TextureRef, 2> targets{d.ColorBuffer, d.OutlineBuffer};
        cmd.SetRenderTarget(targets, d.Depth);
    }
    else
    {
        cmd.SetRenderTarget(d.ColorBuffer, d.Depth);
    }
    // Bricks go first so that stickers, which test depth with LessEqual, meet the finished
    // surfaces they lie on. The simple transparent elements follow, over both.
    cmd.DrawRendererList(d.OpaqueRenderList);
    cmd.DrawRendererList(d.StickerListRenderList);
    cmd.DrawRendererList(d.SimpleTransparentRenderList);
    // Must be the same condition as in AddRenderPass, since the list is created only while
    // ghosting.
    if (d.ghosting)
    {
        cmd.DrawRendererList(d.TransparentRenderList);
    }
    // The default lists are declared for every camera, but drawn only for one whose KRPCamera asks
    // for them; opaque ones come before transparent ones.
    if (d.drawDefault)
    {
        cmd.DrawRendererList(d.DefaultRenderList);
        cmd.DrawRendererList(d.DefaultTransparentRenderList);
    }
}

}  // namespace VEXO::ModelSDK
