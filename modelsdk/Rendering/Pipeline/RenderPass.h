#pragma once

// What every render pass shares: the pass interface, the record of graph textures one pass hands
// to the next within a frame, the two records of shared textures that outlive a frame, the gates
// that decide which passes take part, and the factory of pass objects per pass kind.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderTypes.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"
#include "modelsdk/Rendering/Pipeline/RTUtils.h"

namespace Engine
{
class Camera;
class RenderGraph;
class ScriptableRenderContext;
}  // namespace Engine

namespace VEXO::ModelSDK
{

class KRPCamera;

/// The graph textures of one frame and camera as the passes hand them on.
class TransientRenderPassData
{
public:
    Resolution PresentationResolution{0, 0};
    Resolution RenderResolution{0, 0};
    Engine::TextureHandle ResultColorBuffer;
    Engine::TextureHandle ResultDepthBuffer;
    /// The outline marks (written by the opaque and transparent passes, read by the final pass).
    Engine::TextureHandle ResultAuxiliaryBuffer;
    Engine::TextureHandle ResultShadowMap;
    /// The main scene's colour while a ghosting pass has replaced the colour with the ghost layer.
    Engine::TextureHandle ResultAuxiliaryColorBuffer;
    Engine::TextureHandle ResultAuxiliaryDepthBuffer;
    bool GhostingEnabled = true;

    Engine::Vector2 GetRenderScale() const;
    /// Takes every valid texture of `newData`; null textures, the resolutions and
    /// `GhostingEnabled` stay as they are.
    void Merge(const TransientRenderPassData& newData);
};

/// A pass's data record: what it reports to the passes after it.
class IRenderPassData
{
public:
    virtual ~IRenderPassData() = default;
    virtual TransientRenderPassData AsTransientResult() const = 0;
};

struct ShadowSampleData
{
    static constexpr int MaxDirLights = 1;
    static constexpr int MaxCascades = 4;
    Engine::Matrix4x4 ShadowMatrix = Engine::Matrix4x4::identity;
    std::array<Engine::Matrix4x4, MaxDirLights * MaxCascades> ShadowMatrices{};
    std::array<Engine::Vector4, MaxCascades> CascadeCullingSpheres{};
    std::array<Engine::Vector4, MaxCascades> CascadeData{};
};

/// The main depth-peeling camera's textures kept between frames (its last image, marks, depth and
/// shadow map), which allow re-presenting the last result while nothing changes.
class PersistentRenderData
{
public:
    Engine::TextureHandle ColorBuffer;
    Engine::TextureHandle MarkTex;
    Engine::TextureHandle DepthBuffer;
    Engine::TextureHandle ShadowMap;
    ::VEXO::ModelSDK::ShadowSampleData ShadowSampleData;
    bool IsSetup = false;
    Resolution RenderResolution{0, 0};

    /// True when the textures were (re)made in this call; the shadow map is made once.
    bool CreateOrUpdate(Engine::RenderGraph& graph, const Engine::Camera& camera, Resolution renderResolution, int shadowAtlasSize);
    void Cleanup(Engine::RenderGraph& graph);
    TransientRenderPassData AsTransientData() const;
};

/// The transparency and ghosting textures shared by every camera.
class StaticAllocatedRenderData
{
public:
    Engine::TextureHandle TransparentColorBuffer;
    Engine::TextureHandle TransparentDepthBuffer;
    Engine::TextureHandle DPReflections;
    Engine::TextureHandle DPColor0;
    Engine::TextureHandle DPColor1;
    Engine::TextureHandle DPColor2;
    Engine::TextureHandle DPDepth0;
    Engine::TextureHandle DPDepth1;
    Engine::TextureHandle DPDepth2;
    Engine::TextureHandle GhostColorBuffer;
    Engine::TextureHandle GhostDepthBuffer;
    bool IsSetup = false;
    Resolution RenderResolution{0, 0};

    bool CreateOrUpdate(Engine::RenderGraph& graph, const Engine::Camera& camera, Resolution renderResolution);
    void Cleanup(Engine::RenderGraph& graph);
};

/// Everything `AddRenderPass` is given.
struct RenderPassInputs
{
    Engine::ScriptableRenderContext& renderContext;
    Engine::Camera& camera;
    KRPCamera* krpCamera = nullptr;
    Engine::RenderGraph& graph;
    PipelineSettings& pipelineSettings;
    /// The results so far this frame; none in the reuse mode.
    const TransientRenderPassData* previousResults = nullptr;
    /// Given only while the frame uses the camera's persistent data.
    PersistentRenderData* persistentResults = nullptr;
    StaticAllocatedRenderData* staticRenderData = nullptr;
    bool isLast = false;
};

class IRenderPass
{
public:
    virtual ~IRenderPass() = default;
    /// Declares the pass in the graph; none when it records nothing.
    virtual std::optional<TransientRenderPassData> AddRenderPass(const RenderPassInputs& inputs) = 0;
    virtual RenderPassType GetPassType() const = 0;
    virtual bool IsEnabledAndSupported(Engine::Camera& camera, KRPCamera* krpCamera, PipelineSettings& pipelineSettings,
                                       StaticAllocatedRenderData* staticAllocatedRenderData, bool isUsingPersistentData) = 0;
    /// A global keyword on while the pass takes part and off while it does not ("" for none).
    virtual std::string GetPassShaderKeywordToggle() const { return {}; }
};

/// What the gates of the pass kinds look at.
struct RenderPassGateInputs
{
    KRPCamera* krpCamera = nullptr;
    const PipelineSettings* settings = nullptr;
    bool staticDataPresent = true;
    bool isUsingPersistentData = false;
    PipelineQualityTier tier = PipelineQualityTier::Ultra;
    bool perspectiveCamera = true;
    /// Single-channel float render targets.
    bool floatTexturesSupported = true;
    /// The shadow pass's hardware and main-light conditions.
    bool shadowsSupported = true;
};

/// Sets the camera's culling mask, takes its culling parameters and culls (invalid results when the
/// camera gives none).
Engine::CullingResults CullWithMask(Engine::ScriptableRenderContext& context, Engine::Camera& camera, uint32_t mask);

/// A renderer list of the culled renderers: the shader pass tag, the order, the queue range and
/// the layers it takes.
Engine::RendererListHandle MakeRendererList(Engine::RenderGraph& graph, const Engine::CullingResults& culling,
                                            const Engine::Camera& camera, const char* passTag, Engine::SortingCriteria sorting,
                                            Engine::RenderQueueRange range, uint32_t layerMask,
                                            Engine::PerObjectData perObjectData = Engine::PerObjectData::None);

/// The gate of each pass kind: whether it takes part in this frame.
bool RenderPassGate(RenderPassType type, const RenderPassGateInputs& inputs);
/// The gate inputs of a frame: the quality seam's target tier, the camera's projection.
RenderPassGateInputs MakeGateInputs(const Engine::Camera& camera, KRPCamera* krpCamera, const PipelineSettings& settings,
                                    const StaticAllocatedRenderData* staticData, bool isUsingPersistentData);

class RenderPassUtils
{
public:
    /// One new pass per entry, in order, duplicates included; logs "No camera configuration
    /// found!" and gives none without a list or without its pass array.
    static std::optional<std::vector<std::unique_ptr<IRenderPass>>> CreateRenderPassList(const ConfigurableRenderPassList* passList);
    /// Throws std::logic_error "Unable to create render pass {0}" for a value without a kind.
    static std::unique_ptr<IRenderPass> CreateRenderPass(RenderPassType type);
};

}  // namespace VEXO::ModelSDK
