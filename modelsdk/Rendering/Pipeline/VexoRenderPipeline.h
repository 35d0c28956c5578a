#pragma once

// The system's render pipeline: every frame, for each camera that carries a `KRPCamera`, the
// camera kind's pass list is recorded into the render graph at the size the quality tier and the
// camera's render scale give, then executed and submitted.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Object.h"
#include "modelsdk/Rendering/Pipeline/RenderPass.h"

namespace Engine
{
class Camera;
class Material;
}  // namespace Engine

namespace VEXO::ModelSDK
{

class KRPCamera;
class VexoRenderPipelineAsset;

class VexoRenderPipeline final : public Engine::IRenderPipeline
{
public:
    explicit VexoRenderPipeline(VexoRenderPipelineAsset& pipelineAsset);
    ~VexoRenderPipeline() override;

    void Render(Engine::ScriptableRenderContext& context, std::span<Engine::Camera* const> cameras) override;
    /// The camera's pass list (made on first use of its kind and kept, none included); none when
    /// the camera is not to be drawn.
    std::vector<std::unique_ptr<IRenderPass>>* GetCameraRenderPasses(Engine::Camera& camera, KRPCamera* krpCamera,
                                                                     const PipelineSettings& settings);
    /// Releases the shared textures and the graph; a second call does nothing.
    void Dispose();

    /// The render size of a camera: its target texture's size, else its pixel size times the
    /// smaller of the tier's factor (when the camera allows reduction) and its render scale,
    /// rounded half to even, never below 1.
    static Resolution RenderResolution(const Engine::Camera& camera, KRPCamera* krpCamera);
    /// The size the camera's image is presented at: its target texture's, else its pixel size.
    /// An image drawn at a reduced render scale is brought up to it (by the upscaling pass, else
    /// by the final copy).
    static Resolution PresentationResolution(const Engine::Camera& camera);

    /// The engine's current pipeline when it is this kind, else null.
    static VexoRenderPipeline* Instance();
    /// Renders one camera at once through the engine's current pipeline.
    static void RenderCameraNow(Engine::Camera& camera);

    Engine::RenderGraph* renderGraph() { return _renderGraph.get(); }
    PersistentRenderData* persistentRenderData() { return _persistentRenderData.get(); }
    StaticAllocatedRenderData* staticAllocatedRenderData() { return _staticAllocatedRenderData.get(); }
    const std::shared_ptr<Engine::Material>& errorMaterial() const { return _errorMaterial; }

    static bool IsSceneCamera(const Engine::Camera&) { return false; }

private:
    void RenderCamera(Engine::ScriptableRenderContext& context, Engine::Camera& camera, bool anyTargetTexture);

    std::unique_ptr<Engine::RenderGraph> _renderGraph;
    std::map<KRPCameraType, std::optional<std::vector<std::unique_ptr<IRenderPass>>>> _renderPassCameraConfiguration;
    std::unique_ptr<PersistentRenderData> _persistentRenderData;
    std::unique_ptr<StaticAllocatedRenderData> _staticAllocatedRenderData;
    bool _previousPrepareResults = true;
    /// The camera whose finished picture the persistent colour holds: none while the textures
    /// are new or since a frame of any depth-peeling camera drew into them without keeping its
    /// picture there (cameras of that kind share the textures).
    Engine::Ref<Engine::Camera> _persistentImageCamera;
    /// The global keywords passes of this pipeline have switched on. A full frame of a camera
    /// switches them off before its passes run, so one whose list lacks such a pass (a snapshot
    /// camera after the main one) does not draw with another camera's keyword; `Dispose`
    /// switches them off for good.
    std::vector<std::string> _passKeywords;
    float _lastFrameTime = 0.0f;
    VexoRenderPipelineAsset* _pipelineAsset = nullptr;
    std::shared_ptr<Engine::Material> _errorMaterial;
};

}  // namespace VEXO::ModelSDK
