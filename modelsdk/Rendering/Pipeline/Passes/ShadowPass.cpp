#include "modelsdk/Rendering/Pipeline/Passes/ShadowPass.h"

#include <algorithm>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderGraph.h"
#include "engine/scene/graphics/Camera.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace VEXO::ModelSDK
{

namespace
{

constexpr int kMinAtlasSize = 256;
constexpr int kMaxAtlasSize = 4096;

const Engine::Vector4 kNeutralShadowParams{0.0f, 0.0f, 0.01f, 0.05f};

}  // namespace

TransientRenderPassData ShadowRenderPassData::AsTransientResult() const
{
    TransientRenderPassData result;
    result.ResultShadowMap = ShadowMap;
    return result;
}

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

void ShadowPass::SetCascadeData(PersistentRenderData& persistentResults, int index, Engine::Vector4 cullingSphere, int tileSize,
                                ShadowFilter filter)
{
    if (index < 0 || index >= ShadowSampleData::MaxCascades || tileSize <= 0)
    {
        return;
    }
    const float filterSize = static_cast<float>(static_cast<int>(filter) + 1) / static_cast<float>(tileSize);
    const float radius = cullingSphere.w - filterSize;
    cullingSphere.w = radius * radius;
    ShadowSampleData& sample = persistentResults.ShadowSampleData;
    sample.CascadeCullingSpheres[static_cast<size_t>(index)] = cullingSphere;
    sample.CascadeData[static_cast<size_t>(index)] = {1.0f / cullingSphere.w, filterSize * 1.4142136f, 0.0f, 0.0f};
}

Engine::Vector2 ShadowPass::GetTileOffset(int index, int split)
{
    split = std::max(split, 1);
    return {static_cast<float>(index % split), static_cast<float>(index / split)};
}

Engine::Matrix4x4 ShadowPass::ConvertToAtlasMatrix(Engine::Matrix4x4 proj, const Engine::Matrix4x4& view, Engine::Vector2 offset,
                                                   int split, float scale, bool reversedZ)
{
    (void)split;
    if (reversedZ)
    {
        proj.m20 = -proj.m20;
        proj.m21 = -proj.m21;
        proj.m22 = -proj.m22;
        proj.m23 = -proj.m23;
    }
    Engine::Matrix4x4 m = proj * view;
    for (int j = 0; j < 4; ++j)
    {
        const float w = m(3, j);
        m(0, j) = (offset.x * w + (m(0, j) + w) * 0.5f) * scale;
        m(1, j) = (offset.y * w + (m(1, j) + w) * 0.5f) * scale;
        m(2, j) = (m(2, j) + w) * 0.5f;
    }
    return m;
}

std::optional<TransientRenderPassData> ShadowPass::AddRenderPass(const RenderPassInputs& in)
{
    ShadowRenderPassData* data = nullptr;
    auto builder = in.graph.AddRenderPass("Shadows", data);
    const uint32_t casters = RenderConstants::OPAQUE_LAYER().Bit() | RenderConstants::TRANSPARENT_LAYER().Bit() |
                             RenderConstants::OPAQUE_SELECTION_LAYER().Bit() | RenderConstants::TRANSPARENT_SELECTION_LAYER().Bit();
    in.camera.cullingMask = casters;
    // The GL backend draws no shadow casters yet, so every frame takes the neutral path: the atlas
    // (when there is one) is cleared and "_ShadowParams" tells the shaders there is no shadow.
    Engine::TextureHandle atlas;
    if (in.persistentResults != nullptr && in.persistentResults->ShadowMap.IsValid())
    {
        atlas = builder.WriteTexture(in.persistentResults->ShadowMap);
    }
    data->ShadowMap = atlas;
    builder.AllowPassCulling(false);
    builder.SetRenderFunc<ShadowRenderPassData>(
        [](ShadowRenderPassData& d, Engine::RenderGraphContext& context)
        {
            if (d.ShadowMap.IsValid())
            {
                context.cmd.SetRenderTarget(Engine::TextureRef{}, d.ShadowMap);
                context.cmd.ClearRenderTarget(Engine::ClearFlag::Depth, {});
            }
            context.cmd.SetGlobalVector("_ShadowParams", kNeutralShadowParams);
        });
    if (in.previousResults != nullptr)
    {
        return *in.previousResults;
    }
    return std::nullopt;
}

}  // namespace VEXO::ModelSDK
