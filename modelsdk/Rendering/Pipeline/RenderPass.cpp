/*
 * Decides which render passes take part in a frame, creates the pass objects and looks after the
 * textures they share. The factory turns a camera's configured list into pass objects in the same
 * order. For the gates, MakeGateInputs first collects the camera, device, light and quality state,
 * and RenderPassGate then judges one pass kind from that record. Results travel as
 * TransientRenderPassData, where Merge lays newer textures over older ones. The two records of
 * lasting textures must go through CreateOrUpdate before their handles are used, and through
 * Cleanup to release them.
 */
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

#include <limits>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/LightingUtils.h"
#include "modelsdk/Rendering/Pipeline/Passes/FinalRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/GhostBlendRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/OpaqueRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/ShadowPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/TransparentRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/BloomRenderPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/SSAOPass.h"
#include "modelsdk/Rendering/Pipeline/Passes/TonemappingPass.h"

namespace VEXO::ModelSDK
{

namespace
{

// The smallest positive float. Comparing with it as a strict lower bound rejects zero and negative
// strengths but lets practically every positive one through.
constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();

// Keeps the old handle when a pass reports nothing for this slot, so an unset result cannot erase
// one from an earlier pass.
void TakeIfValid(Engine::TextureHandle& field, const Engine::TextureHandle& value)
{
    if (value.IsValid())
    {
        field = value;
    }
}

/// The shadow pass's device and main-light conditions: shadow maps and single-channel float
/// targets, and a visible main light that casts shadows of some strength.
bool ShadowsSupported(KRPCamera* krpCamera)
{
    using Engine::SystemInfo;
    // The device flags are tested first because they rule shadows out whatever the scene holds,
    // and no light has to be looked up then.
    if (!SystemInfo::supportsShadows || !SystemInfo::supportsDepthTextures || !SystemInfo::supportsRFloatTextures)
    {
        return false;
    }
    // Each step may come up empty: no KRPCamera, no main light, or a light object without a Light
    // component. All of them end as a null light, which counts as no shadow support.
    Engine::GameObject* lightObject = krpCamera != nullptr ? krpCamera->MainLight() : nullptr;
    const Engine::Light* light = lightObject != nullptr ? lightObject->GetComponent<Engine::Light>() : nullptr;
    return light != nullptr && LightingUtils::IsLightVisible(light) && light->shadows != Engine::LightShadows::None &&
           light->shadowStrength > kEpsilon;
}

}  // namespace

// Rendered size over presented size for each axis: 960 x 540 shown at 1920 x 1080 gives {0.5,
// 0.5}. PresentationResolution has to be filled in first, since it starts as {0, 0} and is the
// divisor.
Engine::Vector2 TransientRenderPassData::GetRenderScale() const
{
    return {static_cast<float>(RenderResolution.first) / static_cast<float>(PresentationResolution.first),
            static_cast<float>(RenderResolution.second) / static_cast<float>(PresentationResolution.second)};
}

void TransientRenderPassData::Merge(const TransientRenderPassData& newData)
{
    TakeIfValid(ResultColorBuffer, newData.ResultColorBuffer);
    TakeIfValid(ResultDepthBuffer, newData.ResultDepthBuffer);
    TakeIfValid(ResultAuxiliaryBuffer, newData.ResultAuxiliaryBuffer);
    TakeIfValid(ResultAuxiliaryColorBuffer, newData.ResultAuxiliaryColorBuffer);
    TakeIfValid(ResultAuxiliaryDepthBuffer, newData.ResultAuxiliaryDepthBuffer);
    TakeIfValid(ResultShadowMap, newData.ResultShadowMap);
}

bool PersistentRenderData::CreateOrUpdate(Engine::RenderGraph& graph, const Engine::Camera& camera, Resolution renderResolution,
                                          int shadowAtlasSize)
{
    // Nothing is touched while the size stays the same. A first call at 1920 x 1080 returns true,
    // a repeat returns false, and a change to 1280 x 720 updates the textures and returns true
    // again.
    if (IsSetup && RenderResolution == renderResolution)
    {
        return false;
    }
    // The current handle goes in and the result is stored back, so the first call creates the
    // texture and later ones only change its description. Clearing is off for these buffers
    // because their content has to last from one frame to the next.
    ColorBuffer = RTUtils::CreateSharedColorBuffer(graph, camera, "PersistentColor", renderResolution, ColorBuffer, false, false);
    MarkTex = RTUtils::CreateSharedColorBuffer(graph, camera, "PersistentMarkTex", renderResolution, MarkTex, false, false);
    DepthBuffer = RTUtils::CreateSharedDepthBuffer(graph, camera, "PersistentMainDepth", renderResolution, DepthBuffer, false);
    // The shadow map's size does not depend on the render resolution, so a resize leaves it alone.
    // A different shadowAtlasSize therefore takes effect only after Cleanup has emptied the
    // handle.
    if (!ShadowMap.IsValid())
    {
        const int atlasSize = ShadowAtlasLayout::For(1, shadowAtlasSize).atlasSize;
        ShadowMap = RTUtils::CreateSharedShadowBuffer(graph, camera, "PersistentShadowMap", {atlasSize, atlasSize}, false);
    }
    RenderResolution = renderResolution;
    IsSetup = true;
    return true;
}

void PersistentRenderData::Cleanup(Engine::RenderGraph& graph)
{
    // Every texture handle of the record must be in this list, or its texture outlives the record.
    // Resetting each handle after its release makes the next CreateOrUpdate create a new texture
    // instead of refreshing a released one.
    for (Engine::TextureHandle* handle : {&ColorBuffer, &MarkTex, &DepthBuffer, &ShadowMap})
    {
        RTUtils::CleanupRenderTexture(graph, *handle);
        *handle = {};
    }
    // This alone forces the next CreateOrUpdate to run, even at the same size, so the old
    // RenderResolution may stay.
    IsSetup = false;
}

// Hands on only the colour, the marks and their size. Depth, shadow map and PresentationResolution
// keep their defaults, so a caller that needs the render scale sets the presentation size itself.
TransientRenderPassData PersistentRenderData::AsTransientData() const
{
    TransientRenderPassData data;
    data.RenderResolution = RenderResolution;
    data.ResultColorBuffer = ColorBuffer;
    data.ResultAuxiliaryBuffer = MarkTex;
    return data;
}

bool StaticAllocatedRenderData::CreateOrUpdate(Engine::RenderGraph& graph, const Engine::Camera& camera, Resolution renderResolution)
{
    // One size is kept for the whole set although cameras share it. Cameras that call with
    // different resolutions in turn make all the textures change their description each time.
    if (IsSetup && RenderResolution == renderResolution)
    {
        return false;
    }
    // The two helpers take the handle by reference and write the result back, so each line below
    // covers both first creation and resize. The texture name carries the camera of the call that
    // supplied the description.
    auto color = [&](Engine::TextureHandle& handle, const char* name)
    { handle = RTUtils::CreateSharedColorBuffer(graph, camera, name, renderResolution, handle, false, false); };
    auto depth = [&](Engine::TextureHandle& handle, const char* name)
    { handle = RTUtils::CreateSharedDepthBuffer(graph, camera, name, renderResolution, handle, false); };
    color(TransparentColorBuffer, "PersistentTransparentColor");
    depth(TransparentDepthBuffer, "PersistentTransparentDepth");
    color(DPReflections, "PersistentDPReflections");
    color(DPColor0, "PersistentDPColor0");
    color(DPColor1, "PersistentDPColor1");
    color(DPColor2, "PersistentDPColor2");
    depth(DPDepth0, "PersistentDPDepth0");
    depth(DPDepth1, "PersistentDPDepth1");
    depth(DPDepth2, "PersistentDPDepth2");
    color(GhostColorBuffer, "PersistentGhostColor");
    depth(GhostDepthBuffer, "PersistentGhostDepth");
    RenderResolution = renderResolution;
    IsSetup = true;
    return true;
}

void StaticAllocatedRenderData::Cleanup(Engine::RenderGraph& graph)
{
    // A texture added to CreateOrUpdate has to be added here too, since nothing else in this
    // record releases it.
    for (Engine::TextureHandle* handle : {&TransparentColorBuffer, &TransparentDepthBuffer, &DPReflections, &DPColor0, &DPColor1,
                                          &DPColor2, &DPDepth0, &DPDepth1, &DPDepth2, &GhostColorBuffer, &GhostDepthBuffer})
    {
        RTUtils::CleanupRenderTexture(graph, *handle);
        *handle = {};
    }
    IsSetup = false;
}

// Judges a pass kind from the record alone, without asking the device or the quality settings
// itself. A missing KRPCamera is allowed and turns off the passes that depend on its ghosting,
// silhouette or effect settings.
bool RenderPassGate(RenderPassType type, const RenderPassGateInputs& in)
{
    KRPCamera* krp = in.krpCamera;
    const bool ghosting = krp != nullptr && krp->IsCurrentlyGhosting();
    const bool silhouetting = krp != nullptr && krp->IsCurrentlySilhouetting();
    // The ghost passes need the persistent data as well as active ghosting, so a camera drawing
    // without its persistent textures skips them even while it is ghosting.
    const bool persistentGhosting = in.isUsingPersistentData && ghosting;
    const bool mediumOrAbove = in.tier >= PipelineQualityTier::Medium;
    // Missing settings do not mean zero strength: the default of SSAOParameters, 1.15, is used
    // instead.
    const float ssaoStrength = in.settings != nullptr ? in.settings->SSAOParameters.Strength : SSAOParameters{}.Strength;
    const bool ambientOcclusion = in.tier <= PipelineQualityTier::Low && ssaoStrength > 0.001f && in.perspectiveCamera &&
                                  in.floatTexturesSupported;
    switch (type)
    {
    case RenderPassType::Opaque:
    case RenderPassType::Final:
        return true;
    case RenderPassType::GhostingGeometry:
    case RenderPassType::GhostingTransparent:
        return persistentGhosting;
    case RenderPassType::AmbientOcclusion:
        return ambientOcclusion;
    case RenderPassType::GhostingAmbientOcclusion:
        return persistentGhosting && !silhouetting && ambientOcclusion;
    case RenderPassType::GhostingBlend:
        // An active silhouette switches the blend off, while the ghost geometry and transparent
        // passes above still run.
        return persistentGhosting && !silhouetting;
    case RenderPassType::SilhouetteGeometry:
        return in.isUsingPersistentData && in.floatTexturesSupported && silhouetting;
    case RenderPassType::Transparent:
    {
        // The transparent pass depends on the shared static textures, so their absence outranks
        // every camera setting below.
        if (!in.staticDataPresent)
        {
            return false;
        }
        // This camera kind gets the pass whatever its transparency switch and the pipeline's
        // transparency mode say.
        if (krp != nullptr && krp->CameraType == KRPCameraType::EOPCamera)
        {
            return true;
        }
        // A non-zero mask override brings the pass in even in Simple mode, provided the camera
        // wants transparency at all. An unset override and one of 0 count the same and fall
        // through to the mode check.
        if (krp != nullptr && krp->TransparentMaskOverride.value_or(0) != 0 && krp->ShouldRenderTransparent())
        {
            return true;
        }
        // Cameras without an override, and plain cameras without a KRPCamera, get the pass only in
        // DepthPeeling mode.
        if (krp == nullptr || krp->ShouldRenderTransparent())
        {
            return in.settings != nullptr && in.settings->TransparencyRenderingMode == TransparencyRenderingMode::DepthPeeling;
        }
        return false;
    }
    case RenderPassType::Shadows:
        // Two strengths must both be above zero: the camera's own, tested here, and the main
        // light's, already folded into shadowsSupported.
        return mediumOrAbove && krp != nullptr && krp->ShadowStrength > kEpsilon && in.shadowsSupported;
    case RenderPassType::Bloom:
        return mediumOrAbove && krp != nullptr && krp->BloomIntensity > kEpsilon;
    case RenderPassType::Tonemapping:
        return krp != nullptr && krp->tonemapping.mode != TonemappingMode::None;
    case RenderPassType::Upscaling:
        return krp != nullptr && krp->upscaling.has_value() && krp->upscaling->mode != UpscalingMode::None;
    }
    // Reached by numbers that match no enumerator, which a cast or stored value can produce. Such
    // a kind simply takes no part.
    return false;
}

Engine::CullingResults CullWithMask(Engine::ScriptableRenderContext& context, Engine::Camera& camera, uint32_t mask)
{
    // The mask is written to the camera itself and not put back, so it stays in force after the
    // call. Code that needs the former mask has to save it beforehand.
    camera.cullingMask = mask;
    Engine::ScriptableCullingParameters parameters;
    if (!Engine::TryGetCullingParameters(camera, parameters))
    {
        return {};
    }
    // Set after the parameters have been fetched, because fetching fills the structure and could
    // overwrite an earlier value.
    parameters.cullingMask = mask;
    return context.Cull(parameters);
}

Engine::RendererListHandle MakeRendererList(Engine::RenderGraph& graph, const Engine::CullingResults& culling,
                                            const Engine::Camera& camera, const char* passTag, Engine::SortingCriteria sorting,
                                            Engine::RenderQueueRange range, uint32_t layerMask, Engine::PerObjectData perObjectData)
{
    Engine::RendererListDesc desc;
    desc.cullingResults = culling;
    desc.camera = &camera;
    // The description keeps the camera's address, not a copy, so the camera must stay alive for as
    // long as the description is used.
    desc.drawing = Engine::DrawingSettings(passTag, sorting);
    desc.drawing.perObjectData = perObjectData;
    desc.filtering.renderQueueRange = range;
    // Filters within the culled set: it can narrow the layers for this list, but cannot bring back
    // objects that the culling mask already removed.
    desc.filtering.layerMask = layerMask;
    return graph.CreateRendererList(desc);
}

RenderPassGateInputs MakeGateInputs(const Engine::Camera& camera, KRPCamera* krpCamera, const PipelineSettings& settings,
                                    const StaticAllocatedRenderData* staticData, bool isUsingPersistentData)
{
    RenderPassGateInputs inputs;
    inputs.krpCamera = krpCamera;
    // Only the address of the settings is kept, so the record must not outlive them. It is meant
    // to be made anew when state changes, since tier, projection and light are read once, here.
    inputs.settings = &settings;
    inputs.staticDataPresent = staticData != nullptr;
    inputs.isUsingPersistentData = isUsingPersistentData;
    inputs.tier = PipelineQuality::Get().TargetQualityTier();
    inputs.perspectiveCamera = !camera.orthographic;
    inputs.floatTexturesSupported = Engine::SystemInfo::supportsRFloatTextures;
    inputs.shadowsSupported = ShadowsSupported(krpCamera);
    return inputs;
}

// No value means the camera cannot be drawn from this list, so a caller must test the result
// before using it. A returned list holds at least one pass.
std::optional<std::vector<std::unique_ptr<IRenderPass>>> RenderPassUtils::CreateRenderPassList(const ConfigurableRenderPassList* passList)
{
    if (passList == nullptr || !passList->RenderPasses.has_value())
    {
        Engine::Debug::LogError("No camera configuration found!");
        return std::nullopt;
    }
    if (passList->RenderPasses->empty())
    {
        // A list without passes would present nothing, and has no last pass to re-present with.
        Engine::Debug::LogError("The camera configuration of " + ToString(passList->CameraType) +
                                " has no render passes");
        return std::nullopt;
    }
    std::vector<std::unique_ptr<IRenderPass>> passes;
    for (RenderPassType type : *passList->RenderPasses)
    {
        // An unknown kind throws out of this loop. The passes made so far are then destroyed with
        // the vector, and the caller never sees a partial list.
        passes.push_back(CreateRenderPass(type));
    }
    return passes;
}

// A new pass kind needs a case here as well as in RenderPassGate: without this one, creation
// throws, and without the other, the gate keeps the pass out.
std::unique_ptr<IRenderPass> RenderPassUtils::CreateRenderPass(RenderPassType type)
{
    switch (type)
    {
    case RenderPassType::Opaque:
        return std::make_unique<OpaqueRenderPass>();
    case RenderPassType::GhostingGeometry:
        return std::make_unique<GhostingOpaqueRenderPass>();
    case RenderPassType::Final:
        return std::make_unique<FinalRenderPass>();
    case RenderPassType::GhostingBlend:
        return std::make_unique<GhostBlendRenderPass>();
    case RenderPassType::SilhouetteGeometry:
        return std::make_unique<SilhouetteRenderPass>();
    case RenderPassType::Shadows:
        return std::make_unique<ShadowPass>();
    case RenderPassType::Transparent:
        return std::make_unique<TransparentRenderPass>();
    case RenderPassType::GhostingTransparent:
        return std::make_unique<GhostTransparentRenderPass>();
    case RenderPassType::AmbientOcclusion:
        return std::make_unique<SSAOPass>();
    case RenderPassType::GhostingAmbientOcclusion:
        return std::make_unique<GhostSSAOPass>();
    case RenderPassType::Bloom:
        return std::make_unique<BloomRenderPass>();
    case RenderPassType::Tonemapping:
        return std::make_unique<Effects::Tonemapping::TonemappingPass>();
    case RenderPassType::Upscaling:
        return std::make_unique<Effects::Upscaling::UpscalingPass>();
    }
    // Stands after the switch rather than in a default case, so compilers that warn about
    // unhandled enumerators can still point out a missing one.
    throw std::logic_error("Unable to create render pass " + ToString(type));
}

}  // namespace VEXO::ModelSDK
