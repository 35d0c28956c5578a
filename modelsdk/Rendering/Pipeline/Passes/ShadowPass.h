#pragma once

// The cascaded shadow atlas of the camera's main (directional) light: the atlas tiling of the
// cascades, the per-cascade sampling data the lit shaders read, and the pass that publishes them.

#include <array>
#include <optional>
#include <string>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class CommandBuffer;
}

namespace VEXO::ModelSDK
{

class ShadowRenderPassData final : public IRenderPassData
{
public:
    Engine::TextureHandle ShadowMap;
    TransientRenderPassData AsTransientResult() const override;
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
};

}  // namespace VEXO::ModelSDK
