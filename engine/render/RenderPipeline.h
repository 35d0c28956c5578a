#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Event.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Culling.h"
#include "engine/render/RenderBackend.h"

namespace Engine
{

class Camera;
struct CullingData;

/// One frame's (or one on-demand camera's) link to the backend: culling, camera properties,
/// command-list execution and submission.
class ScriptableRenderContext
{
public:
    explicit ScriptableRenderContext(IRenderBackend& backend);
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    IRenderBackend& backend() const { return *_backend; }

    /// Culls the loaded scenes' active renderers and lights with the parameters. The results stay
    /// valid until `Submit`. Culls of one frustum before `Submit` share one cull (the first's),
    /// whatever their layer masks.
    CullingResults Cull(const ScriptableCullingParameters& parameters);
    /// Sets the camera's view and projection and its globals (`_WorldSpaceCameraPos`,
    /// `_ScreenParams`, `_ProjectionParams`) at once on the backend.
    void SetupCameraProperties(const Camera& camera);
    /// Runs the commands on the backend now.
    void ExecuteCommandBuffer(const CommandBuffer& commands);
    /// Ends the work queued so far; culling results made before become invalid.
    void Submit();
    /// Whether a pass that writes the screen ran on this context (render graphs note it).
    bool ScreenDrawn() const { return _screenDrawn; }
    void NoteScreenDrawn() { _screenDrawn = true; }

private:
    IRenderBackend* _backend;
    bool _screenDrawn = false;
    CullingData& NextCullingData();

    std::vector<std::unique_ptr<CullingData>> _culling;
    std::size_t _cullingUsed = 0;
    std::vector<const CullingData*> _everyLayer;  // the scene walks since Submit, one per frustum
    CommandBuffer _cameraCommands{"SetupCameraProperties"};
};

/// A render pipeline: the engine hands it the render context and the cameras to draw, once per
/// frame in the Render phase (cameras by depth) and for each on-demand camera render.
class IRenderPipeline
{
public:
    virtual ~IRenderPipeline() = default;
    virtual void Render(ScriptableRenderContext& context, std::span<Camera* const> cameras) = 0;
};

/// The current-pipeline slot and the backend frames go to. Setting a pipeline hooks the Render
/// phase of the frame loop (`PlayerLoop::Reset` drops the hook: set the pipeline again after it);
/// without a pipeline the phase draws nothing.
class RenderPipelineManager
{
public:
    static void SetCurrentPipeline(std::shared_ptr<IRenderPipeline> pipeline);
    static std::shared_ptr<IRenderPipeline> currentPipeline();

    /// The backend frames execute on; a recording backend is made on first use when none was set.
    static void SetBackend(std::shared_ptr<IRenderBackend> backend);
    static std::shared_ptr<IRenderBackend> backend();

    /// The enabled cameras on active objects of the loaded scenes, by `depth` (scene order among
    /// equals), from the camera list of `RenderRegistry`.
    static std::vector<Camera*> AllCameras();
    /// What the Render phase runs: the pipeline renders every camera of `AllCameras`.
    static void RenderFrame();
    /// Renders one camera at once through the current pipeline (false without one).
    static bool RenderCamera(Camera& camera);

    /// What draws into the screen after every camera of a frame: the overlay UI. It records into
    /// a pass whose colour target is the backbuffer at the screen's size and whose depth target
    /// is a cleared depth-and-stencil texture of its own (the pipeline's targets have no stencil
    /// plane; UI masks need one). When no camera drew into the screen this frame, the screen is
    /// cleared to black first. Setting one hooks the Render phase as a pipeline does, so the
    /// overlay draws with or without a pipeline; null removes it. `RenderCamera` draws no overlay.
    using FrameOverlay = std::function<void(CommandBuffer& cmd, int width, int height)>;
    static void SetFrameOverlay(FrameOverlay overlay);
    static bool HasFrameOverlay();

    /// Notifications the pipeline sends (`BeginFrameRendering` ... `EndFrameRendering`).
    static Event<ScriptableRenderContext&, std::span<Camera* const>>& beginFrameRendering();
    static Event<ScriptableRenderContext&, std::span<Camera* const>>& endFrameRendering();
    static Event<ScriptableRenderContext&, Camera&>& beginCameraRendering();
    static Event<ScriptableRenderContext&, Camera&>& endCameraRendering();
    static void BeginFrameRendering(ScriptableRenderContext& context, std::span<Camera* const> cameras);
    static void EndFrameRendering(ScriptableRenderContext& context, std::span<Camera* const> cameras);
    static void BeginCameraRendering(ScriptableRenderContext& context, Camera& camera);
    static void EndCameraRendering(ScriptableRenderContext& context, Camera& camera);

    /// Drops the pipeline, the overlay and the backend (tests).
    static void Reset();
};

}  // namespace Engine
