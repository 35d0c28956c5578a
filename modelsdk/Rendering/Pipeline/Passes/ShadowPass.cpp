/*
 * Renders the main light's shadows into a persistent depth atlas with one square tile per cascade,
 * and publishes the values that shaders need to sample it. AddRenderPass does the work on the CPU:
 * it culls what the light can see, cuts the view into depth slices, fits a box in light space
 * around each, and builds one renderer list per tile. Cascade spheres and atlas matrices go into
 * the persistent render data, the rest into the pass data. Render later clears the atlas, draws
 * the tiles, restores the camera's matrices and sets the shader globals. With no usable light,
 * atlas or casters, only a neutral or zero-strength "_ShadowParams" is set.
 */
#include "modelsdk/Rendering/Pipeline/Passes/ShadowPass.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/math/Mathf.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/LightingUtils.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

namespace
{

// ShadowAtlasLayout::For clamps any requested atlas size into this range.
constexpr int kMinAtlasSize = 256;
constexpr int kMaxAtlasSize = 4096;

// The first component is the shadow strength, here 0; a frame with casters puts light strength
// times camera strength there.
const Engine::Vector4 kNeutralShadowParams{0.0f, 0.0f, 0.01f, 0.05f};
/// How far towards the light the sweep for casters reaches beyond the shadowed view (world units).
constexpr float kCasterReach = 1000.0f;
/// Every plastic shader has the lit pass; the casters are drawn with their own material.
const char* const kCasterPassTag = "VEXO_LitPass";

}  // namespace

TransientRenderPassData ShadowRenderPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultShadowMap = ShadowMap;
    return result;
}

// Splits a square atlas into 1 x 1 or 2 x 2 tiles. Four cascades at 2048 give split 2, tiles of
// 1024 and scale 0.5; two or three cascades use the same grid and leave tiles empty, while one
// cascade takes the whole atlas.
ShadowAtlasLayout ShadowAtlasLayout::For(int cascadeCount, int atlasSize)
{
    ShadowAtlasLayout layout;
    layout.cascades = std::clamp(cascadeCount, 1, ShadowSampleData::MaxCascades);
    layout.split = layout.cascades < 2 ? 1 : 2;
    layout.atlasSize = std::clamp(atlasSize, kMinAtlasSize, kMaxAtlasSize);
    layout.tileSize = layout.atlasSize / layout.split;
    layout.scale = 1.0f / static_cast<float>(layout.split);
    return layout;
}

bool ShadowPass::IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                       StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData)
{
    return RenderPassGate(GetPassType(),
                          MakeGateInputs(camera, krpCamera, pipelineSettings, staticAllocatedRenderData, isUsingPersistentData));
}

void ShadowPass::SetFilterKeyword(ShadowFilter filter, Engine::CommandBuffer& buffer)
{
    // Keywords start at the second filter: a filter of value 0 gives -1, matches no index and so
    // switches every keyword off. Turning off the others on each call keeps at most one active.
    const int wanted = static_cast<int>(filter) - 1;
    for (int i = 0; i < static_cast<int>(directionalFilterKeywords.size()); ++i)
    {
        if (i == wanted)
        {
            buffer.EnableShaderKeyword(directionalFilterKeywords[static_cast<size_t>(i)]);
        }
        else
        {
            buffer.DisableShaderKeyword(directionalFilterKeywords[static_cast<size_t>(i)]);
        }
    }
}

// Stores one cascade's sphere with w changed from a radius to a squared, slightly reduced radius,
// and the reciprocal of that square in CascadeData. The sphere is passed by value, so the caller's
// cascade keeps its plain radius.
void ShadowPass::SetCascadeData(PersistentRenderData& persistentResults, int index, Engine::Vector4 cullingSphere, int tileSize,
                                ShadowFilter filter)
{
    // A bad index or an empty tile leaves the stored data as it was, and the division by tileSize
    // below stays valid.
    if (index < 0 || index >= ShadowSampleData::MaxCascades || tileSize <= 0)
    {
        return;
    }
    // Grows with the filter: value 1 on a tile of 1024 gives 2 / 1024, about 0.00195.
    const float filterSize = static_cast<float>(static_cast<int>(filter) + 1) / static_cast<float>(tileSize);
    const float radius = cullingSphere.w - filterSize;
    cullingSphere.w = radius * radius;
    ShadowSampleData& sample = persistentResults.ShadowSampleData;
    sample.CascadeCullingSpheres[static_cast<size_t>(index)] = cullingSphere;
    // The factor is the square root of 2, which stretches the filter size to the diagonal of a
    // texel.
    sample.CascadeData[static_cast<size_t>(index)] = {1.0f / cullingSphere.w, filterSize * 1.4142136f, 0.0f, 0.0f};
}

// Tiles are numbered row by row: with split 2, index 1 is (1, 0), index 2 is (0, 1) and index 3 is
// (1, 1).
Engine::Vector2 ShadowPass::GetTileOffset(int index, int split)
{
    split = std::max(split, 1);
    return {static_cast<float>(index % split), static_cast<float>(index / split)};
}

// Builds the matrix from world space to atlas coordinates: clip space from -1 to 1 is moved to 0
// to 1, then shrunk and shifted into the tile.
Engine::Matrix4x4 ShadowPass::ConvertToAtlasMatrix(Engine::Matrix4x4 proj, const Engine::Matrix4x4& view, Engine::Vector2 offset,
                                                   int split, float scale, bool reversedZ)
{
    (void)split;
    // Negating the z row of the projection undoes a reversed depth direction before the remap to 0
    // to 1.
    if (reversedZ)
    {
        proj.m20 = -proj.m20;
        proj.m21 = -proj.m21;
        proj.m22 = -proj.m22;
        proj.m23 = -proj.m23;
    }
    Engine::Matrix4x4 m = proj * view;
    // Works column by column, which equals multiplying from the left by a bias and tile matrix;
    // row 3 is read but never changed. With offset.x 1 and scale 0.5, a clip x of -1 lands at (1 +
    // 0) * 0.5 = 0.5 and an x of 1 at 1.0, the right half of the atlas.
    for (int j = 0; j < 4; ++j)
    {
        const float w = m(3, j);
        m(0, j) = (offset.x * w + (m(0, j) + w) * 0.5f) * scale;
        m(1, j) = (offset.y * w + (m(1, j) + w) * 0.5f) * scale;
        m(2, j) = (m(2, j) + w) * 0.5f;
    }
    return m;
}

ShadowViewFrustum ShadowViewFrustum::Of(const Engine::Camera& camera)
{
    ShadowViewFrustum f;
    const Engine::Transform* t = camera.transform();
    // Without a transform the frustum keeps its default position and axes; the lens values are
    // still copied.
    if (t != nullptr)
    {
        f.position = t->position();
        f.forward = t->forward();
        f.right = t->right();
        f.up = t->up();
    }
    f.orthographic = camera.orthographic;
    f.fieldOfView = camera.fieldOfView;
    f.orthographicSize = camera.orthographicSize;
    f.aspect = camera.aspect();
    f.nearClip = camera.nearClipPlane;
    return f;
}

// Returns the far distance of each cascade in ascending order. With distance 100 and ratios 0.1,
// 0.25 and 0.5, four cascades end at 10, 25, 50 and 100; the last always ends at the shadow
// distance, whatever the ratios. The near clip must not exceed the shadow distance, or the clamp's
// bounds would be reversed; FitCascades ensures this before calling.
std::vector<float> ShadowPass::CascadeSplits(float nearClip, float shadowDistance, int cascades, Engine::Vector3 ratios)
{
    cascades = std::clamp(cascades, 1, ShadowSampleData::MaxCascades);
    const float ratio[3] = {ratios.x, ratios.y, ratios.z};
    std::vector<float> ends;
    float previous = nearClip;
    for (int i = 0; i < cascades; ++i)
    {
        float end = shadowDistance;
        if (i + 1 < cascades)
        {
            // Each inner cascade ends beyond the one before it and before the shadow distance.
            end = std::clamp(ratio[i] * shadowDistance, previous, shadowDistance);
        }
        ends.push_back(end);
        previous = end;
    }
    return ends;
}

namespace
{

/// Centre distance along the view axis and radius of the smallest sphere through both ends of
/// the slice [n, f] whose cross-section half-diagonal grows as `slope` per unit of distance (a
/// perspective view) or stays `halfDiagonal` (an orthographic one).
std::pair<float, float> SliceSphere(float n, float f, float slope, float halfDiagonal, bool orthographic)
{
    // Half-diagonals of the slice's near and far cross-sections.
    const float a = orthographic ? halfDiagonal : n * slope;
    const float b = orthographic ? halfDiagonal : f * slope;
    float z = 0.5f * (n + f);
    if (f > n)
    {
        // The point on the axis equally far from the near and far corners, from (z - n)² + a² = (f
        // - z)² + b². For n = 0, f = 10 and slope 0.5, a is 0 and b is 5, so z = 125 / 20 = 6.25,
        // and both distances are 6.25.
        z = (f * f + b * b - n * n - a * a) / (2.0f * (f - n));
    }
    // A wide view pushes the solution past the far end: slope 2 in the same slice gives z = 25,
    // which is held at 10. The two distances then differ (10 and 20), which is why the larger one
    // is returned.
    z = std::clamp(z, n, f);
    const float toNear = std::sqrt((z - n) * (z - n) + a * a);
    const float toFar = std::sqrt((f - z) * (f - z) + b * b);
    return {z, std::max(toNear, toFar)};
}

}  // namespace

// Fits one box in light space around each depth slice of the view. A sphere encloses the slice, so
// the box keeps its size when the camera merely turns; only its reach towards the light depends on
// the casters. The result has one entry per split, from near to far.
std::vector<ShadowCascade> ShadowPass::FitCascades(const ShadowViewFrustum& frustum, float shadowDistance, int cascades,
                                                   Engine::Vector3 ratios, Engine::Quaternion lightRotation, int tileSize,
                                                   const Engine::Bounds& casterBounds, float nearPlaneOffset)
{
    std::vector<ShadowCascade> out;
    const float nearClip = std::max(frustum.nearClip, 0.0f);
    // Keeps the range from being empty and gives CascadeSplits ordered bounds, even when the
    // shadow distance lies before the near plane.
    shadowDistance = std::max(shadowDistance, nearClip + 0.001f);
    tileSize = std::max(tileSize, 1);
    // The clamp keeps the angle off 0 and 180 degrees, where the tangent vanishes or blows up.
    const float tanHalf = std::tan(std::clamp(frustum.fieldOfView, 0.01f, 179.0f) * 0.5f * Engine::Mathf::Deg2Rad);
    const float aspect = std::max(frustum.aspect, 0.0001f);
    // Half-diagonal of the view per unit of distance: a 90 degree field with aspect 1 gives 1 *
    // sqrt(2), about 1.414.
    const float slope = tanHalf * std::sqrt(1.0f + aspect * aspect);
    const float orthoHalfDiagonal = frustum.orthographicSize * std::sqrt(1.0f + aspect * aspect);
    const Engine::Vector3 lightRight = lightRotation * Engine::Vector3::right;
    const Engine::Vector3 lightUp = lightRotation * Engine::Vector3::up;
    const Engine::Vector3 lightForward = lightRotation * Engine::Vector3::forward;
    float sliceNear = nearClip;
    for (float sliceFar : CascadeSplits(nearClip, shadowDistance, cascades, ratios))
    {
        ShadowCascade c;
        c.nearDistance = sliceNear;
        c.farDistance = sliceFar;
        auto [along, radius] = SliceSphere(sliceNear, sliceFar, slope, orthoHalfDiagonal, frustum.orthographic);
        radius = std::max(radius, 0.001f);
        // Whole texels of the tile: a radius rounded up to one and a centre on the texel grid of
        // the light's view keep the shadow edges in place from frame to frame.
        const float texel = 2.0f * radius / static_cast<float>(tileSize);
        // Makes room for the snapping below, which moves the centre by less than one texel along
        // each light axis. A radius of 10 on a tile of 1024 grows by 20 / 1024, about 0.0195. The
        // texel size is then taken again from the larger radius, since the grid must match the box
        // that is really drawn.
        radius += texel;
        const float texelSize = 2.0f * radius / static_cast<float>(tileSize);
        Engine::Vector3 centre = frustum.position + frustum.forward * along;
        const float x = std::floor(Engine::Vector3::Dot(centre, lightRight) / texelSize) * texelSize;
        const float y = std::floor(Engine::Vector3::Dot(centre, lightUp) / texelSize) * texelSize;
        const float z = Engine::Vector3::Dot(centre, lightForward);
        // Only the two axes across the light are snapped; a shift along the light's direction does
        // not move texels sideways, so z stays exact.
        centre = lightRight * x + lightUp * y + lightForward * z;
        c.cullingSphere = {centre.x, centre.y, centre.z, radius};

        // Towards the light the box reaches the furthest caster corner.
        float reach = radius;
        const Engine::Vector3 lo = casterBounds.min();
        const Engine::Vector3 hi = casterBounds.max();
        // The three bits of k choose low or high on x, y and z: k = 5 is the corner (hi.x, lo.y,
        // hi.z).
        for (int k = 0; k < 8; ++k)
        {
            const Engine::Vector3 corner{(k & 1) != 0 ? hi.x : lo.x, (k & 2) != 0 ? hi.y : lo.y, (k & 4) != 0 ? hi.z : lo.z};
            // The minus sign measures against the light's direction. Corners on the far side come
            // out negative and cannot shrink the reach, which starts at the radius.
            reach = std::max(reach, -Engine::Vector3::Dot(corner - centre, lightForward));
        }
        reach += std::max(nearPlaneOffset, 0.0f);
        // The inverse transform has the light looking along +z; the scale flips it to the -z view
        // direction that the projection expects.
        c.view = Engine::Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) *
                 Engine::Matrix4x4::TRS(centre, lightRotation, Engine::Vector3::one).inverse();
        // The near plane is negative because the view's origin is the slice's centre: with reach
        // 30 and radius 10 the box begins 30 units towards the light and ends 10 beyond the
        // centre.
        c.projection = Engine::Matrix4x4::Ortho(-radius, radius, -radius, radius, -reach, radius);
        c.planes = Engine::GeometryUtility::CalculateFrustumPlanes(c.projection * c.view);
        out.push_back(c);
        // The next slice starts where this one ends, so the cascades leave no gap in depth.
        sliceNear = sliceFar;
    }
    return out;
}

// Returns false and leaves the bounds untouched when there are no renderers. The first box is
// assigned rather than merged, since merging would drag in whatever the caller's box held before.
bool ShadowPass::GetShadowCasterBounds(std::span<const Engine::VisibleRenderer> renderers, Engine::Bounds& bounds)
{
    bool any = false;
    for (const Engine::VisibleRenderer& r : renderers)
    {
        if (!any)
        {
            bounds = r.worldBounds;
            any = true;
        }
        else
        {
            bounds.Encapsulate(r.worldBounds);
        }
    }
    return any;
}

namespace
{

const char* const kCasterShader = "Hidden/KRP/ShadowCaster";

// Depth only, from the light: the brick's position, nothing written to colour.
const char* kCasterVertex = R"(
layout(location = 0) in vec3 inPosition;
uniform mat4 _MatrixVP;
void main() { gl_Position = _MatrixVP * (ObjectToWorld() * vec4(inPosition, 1.0)); }
)";
const char* kCasterFragment = R"(
void main() {}
)";

void RegisterCasterShader()
{
    static std::once_flag once;
    // The library gets the shader a single time, even if several threads ask for it at once.
    std::call_once(once,
                   []
                   {
                       Engine::ShaderSource source;
                       source.name = kCasterShader;
                       Engine::RenderState state;
                       state.colorMask = 0;
                       // Back faces: a lit face is never compared with its own depth.
                       state.cull = Engine::CullMode::Front;
                       // The vertex code calls ObjectToWorld() without defining it, so the
                       // instancing source has to stand in front of it.
                       source.passes.push_back(
                           {"ShadowCaster", std::string(Engine::InstancedMatricesSource()) + kCasterVertex, kCasterFragment, state});
                       Engine::ShaderLibrary::Register(std::move(source));
                   });
}

}  // namespace

std::shared_ptr<Engine::Material> ShadowPass::CasterMaterial()
{
    // The source must be in the shader library before the engine is asked for a shader of that
    // name.
    RegisterCasterShader();
    auto shader = Engine::Shader::Find(kCasterShader);
    if (shader == nullptr)
    {
        shader = Engine::Shader::Register(kCasterShader);
    }
    auto material = std::make_shared<Engine::Material>(shader);
    material->name = kCasterShader;
    return material;
}

std::optional<TransientRenderPassData> ShadowPass::AddRenderPass(const RenderPassInputs& in)
{
    ShadowRenderPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass("Shadows", data);
    const uint32_t casters = RenderConstants::OPAQUE_LAYER().Bit() | RenderConstants::TRANSPARENT_LAYER().Bit() |
                             RenderConstants::OPAQUE_SELECTION_LAYER().Bit() | RenderConstants::TRANSPARENT_SELECTION_LAYER().Bit();
    // The casters are the opaque and transparent layers plus their selection counterparts. The
    // mask is set before culling parameters are taken from the camera; the light's sweep below
    // uses the same one.
    in.camera.cullingMask = casters;
    // Render also sets global shader values, an effect that is not a texture another pass reads,
    // so the graph must not drop this pass.
    builder.AllowPassCulling(false);

    Engine::GameObject* lightObject = in.krpCamera != nullptr ? in.krpCamera->MainLight() : nullptr;
    const Engine::Light* light = lightObject != nullptr ? lightObject->GetComponent<Engine::Light>() : nullptr;
    Engine::ScriptableCullingParameters cameraCulling;
    const bool haveAtlas = in.persistentResults != nullptr && in.persistentResults->ShadowMap.IsValid();
    if (light == nullptr || !haveAtlas || !Engine::TryGetCullingParameters(in.camera, cameraCulling))
    {
        // Nothing to draw: the atlas (when there is one) is cleared and "_ShadowParams" tells the
        // shaders there is no shadow.
        data->ShadowMap = haveAtlas ? builder.WriteTexture(in.persistentResults->ShadowMap) : Engine::TextureHandle{};
        data->shadowParams = kNeutralShadowParams;
        builder.SetRenderFunc<ShadowRenderPassData>([](ShadowRenderPassData& d, Engine::RenderGraphContext& context)
                                                    { Render(d, context); });
        // Hands the earlier results on unchanged, so the passes that follow still have their input
        // in a frame without shadows.
        if (in.previousResults != nullptr)
        {
            return *in.previousResults;
        }
        return std::nullopt;
    }

    const ShadowParameters& settings = in.pipelineSettings.ShadowParameters;
    // Nothing is visible beyond the far plane, so cascades reaching further would waste atlas
    // resolution.
    const float shadowDistance = std::min(settings.MaxDistance, in.camera.farClipPlane);
    const ShadowAtlasLayout layout = ShadowAtlasLayout::For(settings.CascadeCount, static_cast<int>(settings.AtlasSize));
    data->ShadowMap = builder.WriteTexture(in.persistentResults->ShadowMap);
    // A plain pointer that Render follows when the graph executes; the persistent data must still
    // exist then.
    data->persistent = in.persistentResults;
    data->parameters = settings;
    data->filter = settings.Filter;
    data->lightShadows = light->shadows;
    data->cascadeCount = layout.cascades;
    data->split = layout.split;
    data->tileSize = layout.tileSize;
    data->atlasSize = layout.atlasSize;
    // Kept so that Render can put the camera's matrices back after drawing from the light's view.
    data->cameraView = in.camera.worldToCameraMatrix();
    data->cameraProjection = in.camera.projectionMatrix();
    // Strength 0 for now; it is replaced further down once casters are found.
    data->shadowParams = {0.0f, 0.0f, light->shadowNormalBias, light->shadowNormalBias};

    // The main light among the lights the camera sees.
    const Engine::CullingResults seen = in.renderContext.Cull(cameraCulling);
    const auto [visibleLight, lightIndex] = LightingUtils::GetLightVisibilityData(seen.visibleLights(), light);

    // Casters: every brick in the light's sweep of the shadowed part of the view.
    Engine::Bounds casterBounds;
    bool haveCasters = false;
    const Engine::Quaternion lightRotation = lightObject->transform()->rotation();
    const ShadowViewFrustum frustum = ShadowViewFrustum::Of(in.camera);
    // If culling did not report the light as visible, no casters are gathered and Render only
    // clears the atlas.
    if (visibleLight.has_value())
    {
        // The casters are not known yet, so a point at the origin stands in for their box and
        // kCasterReach supplies the depth. With a single cascade the ratios are never used, hence
        // the empty vector.
        Engine::Bounds everywhere({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
        const auto whole = FitCascades(frustum, shadowDistance, 1, {}, lightRotation, layout.tileSize, everywhere,
                                       kCasterReach);
        // Starts from the camera's parameters and replaces the volume with the light's box, so
        // objects outside the view that cast shadows into it are found too.
        Engine::ScriptableCullingParameters sweep = cameraCulling;
        sweep.planes = whole.front().planes;
        sweep.worldToCamera = whole.front().view;
        sweep.projection = whole.front().projection;
        sweep.orthographic = true;
        sweep.cullingMask = casters;
        const Engine::CullingResults swept = in.renderContext.Cull(sweep);
        haveCasters = GetShadowCasterBounds(swept.visibleRenderers(), casterBounds);
        if (haveCasters)
        {
            // The second fit uses the real caster box, so each tile's depth range reaches only as
            // far towards the light as needed.
            const auto cascades = FitCascades(frustum, shadowDistance, layout.cascades, settings.CascadeRatios(), lightRotation,
                                              layout.tileSize, casterBounds, light->shadowNearPlane);
            if (_casterMaterial == nullptr)
            {
                _casterMaterial = CasterMaterial();
            }
            for (int i = 0; i < layout.cascades; ++i)
            {
                const ShadowCascade& cascade = cascades[static_cast<std::size_t>(i)];
                // The renderer list refers to this entry by address, so it lives in the pass
                // object rather than on the stack, with one entry per cascade so that tiles do not
                // overwrite each other.
                Engine::CullingData& tile = _cascadeCasters[static_cast<std::size_t>(i)];
                tile.parameters = sweep;
                tile.parameters.planes = cascade.planes;
                tile.parameters.worldToCamera = cascade.view;
                tile.parameters.projection = cascade.projection;
                // The entries are reused every frame; without clearing, last frame's renderers
                // would be drawn again.
                tile.renderers.clear();
                tile.lights.clear();
                for (const Engine::VisibleRenderer& r : swept.visibleRenderers())
                {
                    // A renderer that touches several cascades is added to each of them, as each
                    // tile is drawn separately.
                    if (Engine::GeometryUtility::TestPlanesAABB(cascade.planes, r.worldBounds))
                    {
                        tile.renderers.push_back(r);
                    }
                }
                Engine::RendererListDesc desc;
                desc.cullingResults = Engine::CullingResults(&tile);
                desc.camera = &in.camera;
                desc.drawing = Engine::DrawingSettings(kCasterPassTag, Engine::SortingCriteria::None);
                desc.drawing.overrideMaterial = _casterMaterial.get();
                desc.filtering.layerMask = casters;
                data->casterLists[static_cast<std::size_t>(i)] = builder.UseRendererList(in.graph.CreateRendererList(desc));
                data->views[static_cast<std::size_t>(i)] = cascade.view;
                data->projections[static_cast<std::size_t>(i)] = cascade.projection;
                // Sphere and matrix must come from the same cascade index as the tile drawn in
                // Render, since all are looked up by it.
                SetCascadeData(*in.persistentResults, i, cascade.cullingSphere, layout.tileSize, settings.Filter);
                in.persistentResults->ShadowSampleData.ShadowMatrices[static_cast<std::size_t>(i)] = ConvertToAtlasMatrix(
                    cascade.projection, cascade.view, GetTileOffset(i, layout.split), layout.split, layout.scale);
            }
        }
    }
    data->drawCasters = haveCasters;
    if (haveCasters)
    {
        // The camera pointer is not null here: casters are only gathered when a light was found,
        // and the light came from that camera. The third component serves as the slope bias in
        // Render.
        data->shadowParams = {light->shadowStrength * in.krpCamera->ShadowStrength, 0.0f, light->shadowBias, light->shadowNormalBias};
    }
    builder.SetRenderFunc<ShadowRenderPassData>([](ShadowRenderPassData& d, Engine::RenderGraphContext& context) { Render(d, context); });
    return data->AsTransientResult();
}

void ShadowPass::Render(ShadowRenderPassData& d, Engine::RenderGraphContext& context)
{
    Engine::CommandBuffer& cmd = context.cmd;
    if (d.ShadowMap.IsValid())
    {
        // The empty texture reference means no colour target. The clear comes before any tile
        // viewport is set and covers frames without casters too, so no old shadows remain.
        cmd.SetRenderTarget(Engine::TextureRef{}, d.ShadowMap);
        cmd.ClearRenderTarget(Engine::ClearFlag::Depth, {});
    }
    if (!d.drawCasters || d.persistent == nullptr)
    {
        // Only the parameters are updated on this path; the matrices and the other globals keep
        // their earlier values.
        cmd.SetGlobalVector("_ShadowParams", d.shadowParams);
        return;
    }
    const float slopeBias = d.shadowParams.z;
    for (int i = 0; i < d.cascadeCount; ++i)
    {
        const std::string sample = "Light0_Cascade_" + std::to_string(i);
        cmd.BeginSample(sample);
        const Engine::Vector2 offset = GetTileOffset(i, d.split);
        const float tile = static_cast<float>(d.tileSize);
        // Restricts drawing to the cascade's own tile: index 3 with split 2 and tiles of 1024
        // starts at (1024, 1024). It uses the same GetTileOffset as the atlas matrices, so drawing
        // and sampling agree.
        cmd.SetViewport({tile * offset.x, tile * offset.y, tile, tile});
        cmd.SetViewProjectionMatrices(d.views[static_cast<std::size_t>(i)], d.projections[static_cast<std::size_t>(i)]);
        cmd.SetGlobalDepthBias(0.0f, slopeBias);
        // A hard light takes the smallest filter whatever the settings say, a soft one the
        // configured filter; any other mode leaves the keywords as they are.
        if (d.lightShadows == Engine::LightShadows::Hard)
        {
            SetFilterKeyword(ShadowFilter::PCF2x2, cmd);
        }
        else if (d.lightShadows == Engine::LightShadows::Soft)
        {
            SetFilterKeyword(d.filter, cmd);
        }
        cmd.DrawRendererList(d.casterLists[static_cast<std::size_t>(i)]);
        // The bias is global state, so it is reset before anything else is drawn.
        cmd.SetGlobalDepthBias(0.0f, 0.0f);
        cmd.EndSample(sample);
    }
    const ShadowParameters& p = d.parameters;
    const float atlas = static_cast<float>(d.atlasSize);
    // With CascadeFade 0.1, fade is 0.9 and the third value below is 1 / (1 - 0.81), about 5.26.
    // The reciprocals rely on MaxDistance, DistanceFade and CascadeFade being non-zero.
    const float fade = 1.0f - p.CascadeFade;
    // The last cascade left the light's matrices active; later drawing needs the camera's again.
    cmd.SetViewProjectionMatrices(d.cameraView, d.cameraProjection);
    cmd.SetGlobalVector("_ShadowAtlasSize", {atlas, 1.0f / atlas, 0.0f, 0.0f});
    cmd.SetGlobalFloat("_ShadowDistance", p.MaxDistance);
    cmd.SetGlobalVector("_ShadowDistanceFade", {1.0f / p.MaxDistance, 1.0f / p.DistanceFade, 1.0f / (1.0f - fade * fade), 0.0f});
    // Read at execution time from the persistent data which AddRenderPass filled for this frame;
    // entries beyond the cascade count may be older, so "_CascadeCount" tells how many are
    // current.
    const ShadowSampleData& sample = d.persistent->ShadowSampleData;
    cmd.SetGlobalMatrixArray("_ShadowMatrices", sample.ShadowMatrices);
    cmd.SetGlobalInt("_CascadeCount", d.cascadeCount);
    cmd.SetGlobalVectorArray("_CascadeData", sample.CascadeData);
    cmd.SetGlobalVectorArray("_CascadeCullingSpheres", sample.CascadeCullingSpheres);
    cmd.SetGlobalVector("_ShadowParams", d.shadowParams);
    cmd.SetGlobalTexture("_ShadowMap", d.ShadowMap);
}

}  // namespace VEXO::ModelSDK
