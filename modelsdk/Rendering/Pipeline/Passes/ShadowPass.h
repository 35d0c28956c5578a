#pragma once

// The cascaded shadow atlas of the camera's main (directional) light: the atlas tiling of the
// cascades, the per-cascade sampling data the lit shaders read, and the pass that publishes them.

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Culling.h"
#include "engine/render/Light.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class CommandBuffer;
class Material;
struct RenderGraphContext;
}

namespace VEXO::ModelSDK
{

/// One cascade's share of the camera's view and the light's view of it: the slice of the view
/// between two distances, the sphere around that slice (the receivers that sample this cascade),
/// and the light's orthographic box around the sphere, reaching towards the light far enough to
/// hold every caster.
struct ShadowCascade
{
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    /// Centre and radius (world units).
    Engine::Vector4 cullingSphere;
    Engine::Matrix4x4 view = Engine::Matrix4x4::identity;
    Engine::Matrix4x4 projection = Engine::Matrix4x4::identity;
    /// The box as culling planes (the casters drawn into this cascade's tile).
    std::array<Engine::Plane, 6> planes{};
};

/// What cascade fitting needs of the camera.
struct ShadowViewFrustum
{
    Engine::Vector3 position;
    Engine::Vector3 forward{0.0f, 0.0f, 1.0f};
    Engine::Vector3 right{1.0f, 0.0f, 0.0f};
    Engine::Vector3 up{0.0f, 1.0f, 0.0f};
    bool orthographic = false;
    float fieldOfView = 60.0f;  // vertical, degrees
    float orthographicSize = 5.0f;
    float aspect = 1.0f;
    float nearClip = 0.3f;

    static ShadowViewFrustum Of(const Engine::Camera& camera);
};

class ShadowRenderPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle ShadowMap;
    TransientRenderPassData AsTransientResult() const override;

    // What the render function draws and publishes.
    bool drawCasters = false;
    int cascadeCount = 0;
    int split = 1;
    int tileSize = 0;
    int atlasSize = 0;
    std::array<Engine::RendererListHandle, ShadowSampleData::MaxCascades> casterLists{};
    std::array<Engine::Matrix4x4, ShadowSampleData::MaxCascades> views{};
    std::array<Engine::Matrix4x4, ShadowSampleData::MaxCascades> projections{};
    Engine::Matrix4x4 cameraView = Engine::Matrix4x4::identity;
    Engine::Matrix4x4 cameraProjection = Engine::Matrix4x4::identity;
    Engine::LightShadows lightShadows = Engine::LightShadows::None;
    ShadowFilter filter = ShadowFilter::PCF2x2;
    ShadowParameters parameters;
    Engine::Vector4 shadowParams;
    const PersistentRenderData* persistent = nullptr;
};

/// How the cascades share the atlas. The cascade count is bounded to the four entries the sample
/// arrays hold before it sizes the tiles, and the atlas size to the supported sizes, so no tile
/// is ever 0 pixels wide.
struct ShadowAtlasLayout
{
    int cascades = 1;
    /// Tiles per atlas row: 1 for one cascade, 2 for two to four.
    int split = 1;
    int atlasSize = 1024;
    int tileSize = 1024;
    float scale = 1.0f;

    static ShadowAtlasLayout For(int cascadeCount, int atlasSize);
};

class ShadowPass final : public IRenderPass
{
public:
    static constexpr std::array<const char*, 3> directionalFilterKeywords{"_DIRECTIONAL_PCF3", "_DIRECTIONAL_PCF5",
                                                                           "_DIRECTIONAL_PCF7"};
    static constexpr const char* KeywordToggle = "_VEXO_ENABLE_SHADOWS";

    std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) override;
    RenderPassType GetPassType() const override { return RenderPassType::Shadows; }
    bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                               StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) override;
    std::string GetPassShaderKeywordToggle() const override { return KeywordToggle; }

    /// Enables the keyword of `filter` (PCF3x3 and up) and disables the other two; PCF2x2 disables all.
    static void SetFilterKeyword(ShadowFilter filter, Engine::CommandBuffer& buffer);
    /// Stores cascade `index`'s culling sphere (radius shrunk by the filter reach, squared) and
    /// sampling data; an index outside the arrays is ignored.
    static void SetCascadeData(PersistentRenderData& persistentResults, int index, Engine::Vector4 cullingSphere, int tileSize,
                               ShadowFilter filter);
    static Engine::Vector2 GetTileOffset(int index, int split);
    /// World space to the cascade's tile in atlas texture coordinates, depth in 0..1.
    static Engine::Matrix4x4 ConvertToAtlasMatrix(Engine::Matrix4x4 proj, const Engine::Matrix4x4& view, Engine::Vector2 offset,
                                                  int split, float scale, bool reversedZ = false);

    /// The view distances where the cascades end: ratio i of the shadow distance for the inner
    /// ones (kept increasing and inside the range), the shadow distance for the last.
    static std::vector<float> CascadeSplits(float nearClip, float shadowDistance, int cascades, Engine::Vector3 ratios);
    /// Splits the view up to `shadowDistance` into `cascades` slices and fits the light's box
    /// (looking along `lightRotation`'s forward axis) around each: a sphere around the slice, its
    /// centre moved in whole atlas texels so the shadows do not crawl while the camera moves, and a
    /// near plane that holds `casterBounds` (plus `nearPlaneOffset`).
    static std::vector<ShadowCascade> FitCascades(const ShadowViewFrustum& frustum, float shadowDistance, int cascades,
                                                  Engine::Vector3 ratios, Engine::Quaternion lightRotation, int tileSize,
                                                  const Engine::Bounds& casterBounds, float nearPlaneOffset);
    /// The box around every caster of `renderers`; false when there is none.
    static bool GetShadowCasterBounds(std::span<const Engine::VisibleRenderer> renderers, Engine::Bounds& bounds);
    /// The depth-only material the casters are drawn with.
    static std::shared_ptr<Engine::Material> CasterMaterial();

private:
    static void Render(ShadowRenderPassData& data, Engine::RenderGraphContext& context);
    /// The casters of each cascade (the lists of the frame point into them).
    std::array<Engine::CullingData, ShadowSampleData::MaxCascades> _cascadeCasters{};
    std::shared_ptr<Engine::Material> _casterMaterial;
};

}  // namespace VEXO::ModelSDK
