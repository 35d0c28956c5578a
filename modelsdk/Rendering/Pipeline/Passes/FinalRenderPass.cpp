/*
 * Declares and then records the last step that puts a camera's colour image on its target.
 * AddRenderPass picks the input textures, decides between the outline, blur and plain paths, and
 * stores textures, lists, raw material pointers and numbers in the pass data. Render later works
 * from that data alone, so a value it needs must be put there during declaration. BlurOn and
 * OutlineOn keep blur and outline from running together, and PrepareDefault adds the objects and
 * UI drawn over the image.
 */
#include "modelsdk/Rendering/Pipeline/Passes/FinalRenderPass.h"

#include <algorithm>
#include <cmath>

#include "engine/render/CommandBuffer.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

TransientRenderPassData FinalRenderPassData::AsTransientResult() const
{
    // Only colour and marks are filled in. MarkTex is set just when outlines are drawn, so on
    // other paths the auxiliary buffer is a default handle.
    TransientRenderPassData result;
    result.ResultColorBuffer = Albedo;
    result.ResultAuxiliaryBuffer = MarkTex;
    return result;
}

bool FinalRenderPass::BlurOn(const KRPCamera* krp)
{
    return krp != nullptr && krp->EnableFinalBlur && krp->FinalBlurSize >= 1.0f;
}

bool FinalRenderPass::OutlineOn(const KRPCamera* krp)
{
    // Blur has to exclude outlines because the outline branch of Render composes straight into the
    // camera target and never fills BlurTarget1, the image the blur starts from.
    return krp != nullptr && krp->EnableOutline && krp->CameraType != KRPCameraType::SimpleBypassCamera && !BlurOn(krp);
}

std::optional<TransientRenderPassData> FinalRenderPass::AddRenderPass(const RenderPassInputs& in)
{
    Engine::Camera& camera = in.camera;
    KRPCamera* krp = in.krpCamera;
    Engine::RenderGraph& graph = in.graph;
    const bool blur = BlurOn(krp);
    bool outline = OutlineOn(krp);
    // Materials are made on first use and kept in the members for later frames, so a camera
    // without the effect creates none.
    if (outline && _finalMaterial == nullptr)
    {
        _finalMaterial = PassShaders::MakeMaterial(in.pipelineSettings, FinalShader);
    }
    if (blur && _blurMaterial == nullptr)
    {
        _blurMaterial = PassShaders::MakeMaterial(in.pipelineSettings, BlurShader);
        _blurMaterial->SetFloat("_BlurTapSpacing", PassShaders::FinalBlurTapSpacing);
    }

    // Inputs come from this frame's results, or from the last full frame in the reuse mode.
    const Engine::TextureHandle colour = in.previousResults != nullptr ? in.previousResults->ResultColorBuffer
                                                                       : in.persistentResults->ColorBuffer;
    // Without previousResults the persistent results are dereferenced, so a caller must supply at
    // least one of the two.
    const Engine::TextureHandle marks = in.previousResults != nullptr ? in.previousResults->ResultAuxiliaryBuffer
                                                                      : in.persistentResults->MarkTex;
    const Resolution resolution = in.previousResults != nullptr ? in.previousResults->RenderResolution
                                                                : in.persistentResults->RenderResolution;

    FinalRenderPassData* data = nullptr;
    auto builder = graph.AddRenderPass("Final Pass", data);
    data->Albedo = builder.ReadTexture(colour);
    if (blur)
    {
        // The first blur target has full resolution because the default objects and UI are drawn
        // into it before blurring; the second has half, so 1920 x 1080 becomes 960 x 540.
        data->BlurTarget1 = builder.ReadWriteTexture(builder.CreateTransientTexture(RTUtils::ColorDesc(camera, "FinalBlur1", resolution, false)));
        data->BlurTarget2 = builder.ReadWriteTexture(builder.CreateTransientTexture(
            RTUtils::ColorDesc(camera, "FinalBlur2", {resolution.first / 2, resolution.second / 2}, false)));
        // Matches BlurTarget1 in size, since the two are bound together while the default objects
        // are drawn.
        data->BlurDepthStencil = builder.ReadWriteTexture(
            builder.CreateTransientTexture(RTUtils::DepthDesc(camera, "FinalBlurDepthStencil", resolution, true)));
    }
    if (outline && marks.IsValid())
    {
        // Read and write access, because Render first draws the fill list into the marks and then
        // samples them in the outline blit.
        data->MarkTex = builder.ReadWriteTexture(marks);
        const Engine::TextureHandle depth =
            in.persistentResults != nullptr ? in.persistentResults->DepthBuffer : in.previousResults->ResultDepthBuffer;
        data->Depth = builder.ReadTexture(depth);
        const uint32_t selection = RenderConstants::STICKER_OPAQUE_SELECTION_LAYER().Bit();
        const Engine::CullingResults culling = CullWithMask(in.renderContext, camera, selection);
        data->OutlineFillRenderList = builder.UseRendererList(MakeRendererList(graph, culling, camera, _stickerPassFillName,
                                                                   Engine::SortingCriteria::CommonOpaque,
                                                                   Engine::RenderQueueRange::opaque(), selection));
    }
    else
    {
        // Without a valid mark texture the outline is dropped here, before the flag is copied into
        // the data, so Render takes the plain path.
        outline = false;
    }
    PrepareDefault(in, builder, *data);
    data->CameraTarget = builder.WriteTexture(graph.ImportCameraTarget(camera));

    data->blur = blur;
    data->outline = outline;
    // Non-owning pointers: this pass object must stay alive until the graph has executed. They are
    // null when the effect has never been on.
    data->finalMaterial = _finalMaterial.get();
    data->blurMaterial = _blurMaterial.get();
    // Kept at 1 or more because Render divides by these sizes.
    data->pixelWidth = std::max(1, camera.pixelWidth());
    data->pixelHeight = std::max(1, camera.pixelHeight());
    // A camera that covers only part of its target (a snapshot's target rectangle, a sprite's
    // viewport on a sheet) leaves the rest of the target as it was.
    const Engine::Rect viewport = camera.rect();
    if (viewport.x > 0.0f || viewport.y > 0.0f || viewport.x + viewport.width < 1.0f ||
        viewport.y + viewport.height < 1.0f)
    {
        const Engine::Rect pixels = camera.pixelRect();
        // Rounds the two edges and not the width, so adjoining viewports meet without a gap. With
        // x = 50.5 and width 50.5, the edges become 51 and 101, giving width 50, while a neighbour
        // spanning 0 to 50.5 ends at 51.
        const float x0 = std::round(pixels.x), y0 = std::round(pixels.y);
        data->targetRect = {x0, y0, std::max(1.0f, std::round(pixels.x + pixels.width) - x0),
                            std::max(1.0f, std::round(pixels.y + pixels.height) - y0)};
    }
    // Every full frame of a camera in the reuse mode keeps its result, not only the first one:
    // after a resize or a frame drawn in full for another camera, the persistent colour holds only
    // what the opaque pass drew into it.
    data->cacheResult = krp != nullptr && krp->RenderMode() == KRPCameraRenderMode::Reuse &&
                        in.previousResults != nullptr && in.persistentResults != nullptr;
    // If the colour already is the persistent buffer there is nothing to copy; PersistentColor
    // then stays unset and Render skips the blit.
    if (data->cacheResult && in.persistentResults->ColorBuffer != colour)
    {
        data->PersistentColor = builder.WriteTexture(in.persistentResults->ColorBuffer);
    }
    if (outline)
    {
        const float thickness = krp != nullptr ? krp->GetOutlineThickness() : 1.0f;
        const float factor = PipelineQuality::TargetResolutionFactor();
        // Thickness below 2 counts as 2. With thickness 1, factor 1 and a width of 1000, s is 2
        // and the horizontal step is 4 / 1000 = 0.004 in texture coordinates.
        const float s = std::max(thickness, 2.0f) * factor;
        data->texelSize = {2.0f * s / static_cast<float>(std::max(1, resolution.first)),
                           2.0f * s / static_cast<float>(std::max(1, resolution.second)), 0.0f, 0.0f};
        data->outlineColor = krp != nullptr ? krp->GetOutlineColor() : Engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    }
    // Left out under blur: the debug image goes directly to the camera target, which the final
    // blur blit writes afterwards.
    if (krp != nullptr && krp->IsDebugVisualizationEnabled && !blur)
    {
        if (auto debug = krp->GetDebugVisualizationMaterial())
        {
            krp->SetupDebugVisualizationData();
            data->debugMaterial = debug.get();
        }
    }
    data->finalBlurSize = krp != nullptr ? krp->FinalBlurSize : 0.0f;
    // The lambda captures nothing, so no reference to the inputs outlives this call.
    builder.SetRenderFunc<FinalRenderPassData>([](FinalRenderPassData& d, Engine::RenderGraphContext& context) { Render(d, context); });
    return data->AsTransientResult();
}

void FinalRenderPass::PrepareDefault(const RenderPassInputs& in, Engine::RenderGraphBuilder& builder, FinalRenderPassData& data)
{
    Engine::Camera& camera = in.camera;
    KRPCamera* krp = in.krpCamera;
    data.drawDefault = krp != nullptr && krp->RenderNonOverlayUI;
    data.clearDepthBeforeDefault = krp != nullptr && krp->ClearDepthBeforeDefaultAndNonOverlay;
    if (data.drawDefault)
    {
        // Must come before the culling below, which reads this mask; otherwise objects outside the
        // camera's own mask would be missing from both lists.
        camera.cullingMask = 0xFFFFFFFFu;
        data.ui = _ui.get();
        data.uiCamera = &camera;
    }
    const Engine::CullingResults culling = CullWithMask(in.renderContext, camera, camera.cullingMask);
    // Both lists are built even when drawDefault is false; Render then simply does not draw them.
    data.DefaultRenderList = builder.UseRendererList(MakeRendererList(in.graph, culling, camera, KRPConstants::DefaultPassName,
                                                          Engine::SortingCriteria::CommonOpaque, Engine::RenderQueueRange::opaque(),
                                                          0xFFFFFFFFu));
    data.DefaultTransparentRenderList = builder.UseRendererList(MakeRendererList(in.graph, culling, camera, KRPConstants::DefaultPassName,
                                                                     Engine::SortingCriteria::CommonTransparent,
                                                                     Engine::RenderQueueRange::transparent(), 0xFFFFFFFFu));
}

void FinalRenderPass::SetCameraTarget(const FinalRenderPassData& d, Engine::CommandBuffer& cmd)
{
    cmd.SetRenderTarget(d.CameraTarget);
    // An empty rectangle means the camera covers the whole target, so no viewport is set.
    if (d.targetRect.width > 0.0f && d.targetRect.height > 0.0f)
    {
        cmd.SetViewport(d.targetRect);
    }
}

void FinalRenderPass::Render(const FinalRenderPassData& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    if (d.outline)
    {
        cmd.SetRenderTarget(d.MarkTex, d.Depth);
        cmd.DrawRendererList(d.OutlineFillRenderList);
        Engine::MaterialPropertyBlock properties;
        properties.SetTexture("_Albedo", d.Albedo);
        properties.SetTexture("_MarkTex", d.MarkTex);
        properties.SetVector("_TexelSize", d.texelSize);
        properties.SetColor("_OutlineColor", d.outlineColor);
        if (d.cacheResult && d.PersistentColor.IsValid())
        {
            // Copies the colour before outlines are composed, so the cached image holds none and a
            // reused frame can draw its own.
            cmd.Blit(d.Albedo, d.PersistentColor);
        }
        // No source texture is passed; the material gets the colour and marks through the property
        // block.
        cmd.Blit({}, d.CameraTarget, d.finalMaterial, 0, &properties, d.targetRect);
    }
    else
    {
        if (d.cacheResult && d.PersistentColor.IsValid())
        {
            cmd.Blit(d.Albedo, d.PersistentColor);
        }
        if (d.blur)
        {
            // The image goes to the intermediate target first, so objects drawn next are blurred
            // with it.
            cmd.Blit(d.Albedo, d.BlurTarget1);
        }
        else
        {
            cmd.Blit(d.Albedo, d.CameraTarget, nullptr, 0, nullptr, d.targetRect);
        }
    }
    if (d.blur)
    {
        // Binds the depth buffer along with the colour, which the depth-tested default objects and
        // UI need.
        cmd.SetRenderTarget(d.BlurTarget1, d.BlurDepthStencil);
    }
    else
    {
        SetCameraTarget(d, cmd);
    }
    if (d.debugMaterial != nullptr)
    {
        cmd.Blit(d.Albedo, d.CameraTarget, d.debugMaterial, 0, nullptr, d.targetRect);
    }
    if (d.drawDefault)
    {
        if (d.clearDepthBeforeDefault)
        {
            cmd.ClearRenderTarget(Engine::ClearFlag::Depth, {});
        }
        // Opaque objects go first so that transparent ones blend over them.
        cmd.DrawRendererList(d.DefaultRenderList);
        cmd.DrawRendererList(d.DefaultTransparentRenderList);
        // The non-overlay UI belongs to the default transparent objects: depth-tested, under the blur.
        if (d.ui != nullptr && d.uiCamera != nullptr)
        {
            d.ui->RecordNonOverlay(cmd, *d.uiCamera);
        }
    }
    if (d.blur)
    {
        Engine::MaterialPropertyBlock horizontal;
        horizontal.SetTexture("_MainTex", d.BlurTarget1);
        // The offset is measured in half-resolution texels: size 3 at width 1920 gives 3 / 960 =
        // 0.003125. It is a global recorded in the command buffer, so it must be set again before
        // the vertical blit.
        cmd.SetGlobalVector("_BlurOffset", {d.finalBlurSize / (static_cast<float>(d.pixelWidth) * 0.5f), 0.0f, 0.0f, 0.0f});
        cmd.Blit(d.BlurTarget1, d.BlurTarget2, d.blurMaterial, 0, &horizontal);
        Engine::MaterialPropertyBlock vertical;
        vertical.SetTexture("_MainTex", d.BlurTarget2);
        cmd.SetGlobalVector("_BlurOffset", {0.0f, d.finalBlurSize / (static_cast<float>(d.pixelHeight) * 0.5f), 0.0f, 0.0f});
        cmd.Blit(d.BlurTarget2, d.CameraTarget, d.blurMaterial, 0, &vertical, d.targetRect);
        // Leaves the camera target and its viewport bound at the end, as the path without blur
        // does.
        SetCameraTarget(d, cmd);
    }
}

}  // namespace VEXO::ModelSDK
