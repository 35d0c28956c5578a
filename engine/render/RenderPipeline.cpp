/*
 * Drives a frame from the camera list to the backend. The Render phase hook calls `RenderFrame`,
 * which gathers the cameras, makes one `ScriptableRenderContext` on the stack, lets the pipeline
 * draw through it and then adds the overlay pass. The context forwards command lists to the
 * backend and caches scene walks between two `Submit` calls. The manager's static methods share
 * one `ManagerState`, whose overlay graph holds textures of the current backend and so has to be
 * cleaned up before that backend is swapped or released.
 */
#include "engine/render/RenderPipeline.h"

#include <algorithm>
#include <limits>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderGraph.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderRegistry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"

namespace Engine
{

// ---- ScriptableRenderContext ----

ScriptableRenderContext::ScriptableRenderContext(IRenderBackend& backend) : _backend(&backend) {}

namespace
{
// Culling storage outlives the contexts (one per frame): a frame's cull reuses the vectors of an
// earlier one instead of allocating (and faulting in) them anew.
std::vector<std::unique_ptr<CullingData>>& SpareCullingData()
{
    static std::vector<std::unique_ptr<CullingData>> spare;
    return spare;
}
}  // namespace

// Hands the culling storage on, so a `CullingResults` from this context must not be used after it:
// the next context overwrites the same objects.
ScriptableRenderContext::~ScriptableRenderContext()
{
    auto& spare = SpareCullingData();
    for (auto& data : _culling)
    {
        spare.push_back(std::move(data));
    }
}

namespace
{
// Bit for bit: the matrices' own == allows a small difference per column (a far plane some units
// further off compares equal), and the planes may be set apart from the matrices.
bool SameFrustum(const ScriptableCullingParameters& a, const ScriptableCullingParameters& b)
{
    // The culling mask is left out of the comparison on purpose: `Cull` looks for a walk with the
    // same view and applies the mask itself afterwards.
    for (int i = 0; i < 16; ++i)
    {
        if (a.worldToCamera[i] != b.worldToCamera[i] || a.projection[i] != b.projection[i])
        {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.planes.size(); ++i)
    {
        const Plane& p = a.planes[i];
        const Plane& q = b.planes[i];
        if (p.normal.x != q.normal.x || p.normal.y != q.normal.y || p.normal.z != q.normal.z ||
            p.distance != q.distance)
        {
            return false;
        }
    }
    return a.orthographic == b.orthographic && a.cameraPosition.x == b.cameraPosition.x &&
           a.cameraPosition.y == b.cameraPosition.y && a.cameraPosition.z == b.cameraPosition.z &&
           a.cameraForward.x == b.cameraForward.x && a.cameraForward.y == b.cameraForward.y &&
           a.cameraForward.z == b.cameraForward.z;
}
}  // namespace

// Entries below `_cullingUsed` are in use since the last `Submit`; those from it on are free. The
// data sits behind `unique_ptr`, so references given out earlier survive growth of the vector. A
// reused entry still holds its old contents, which the caller has to overwrite.
CullingData& ScriptableRenderContext::NextCullingData()
{
    if (_cullingUsed == _culling.size())
    {
        auto& spare = SpareCullingData();
        if (spare.empty())
        {
            _culling.push_back(std::make_unique<CullingData>());
        }
        else
        {
            _culling.push_back(std::move(spare.back()));
            spare.pop_back();
        }
    }
    return *_culling[_cullingUsed++];
}

CullingResults ScriptableRenderContext::Cull(const ScriptableCullingParameters& parameters)
{
    // The passes of one camera cull the same frustum with other layer masks: the scene is walked
    // once per frustum (every layer) until Submit, and each cull keeps the renderers of its layers.
    const CullingData* everyLayer = nullptr;
    for (const CullingData* walked : _everyLayer)
    {
        if (SameFrustum(walked->parameters, parameters))
        {
            everyLayer = walked;
            break;
        }
    }
    // The first cull of a frustum takes two entries, the full walk and the filtered copy; a second
    // cull with another mask takes just one more.
    if (everyLayer == nullptr)
    {
        CullingData& walked = NextCullingData();
        ScriptableCullingParameters all = parameters;
        // Without the full mask the walk would hold just the first caller's layers, and later
        // culls of the same frustum would miss renderers.
        all.cullingMask = 0xFFFFFFFFu;
        CullScene(all, walked);
        _everyLayer.push_back(&walked);
        everyLayer = &walked;
    }
    CullingData& data = NextCullingData();
    data.parameters = parameters;
    data.renderers.clear();
    for (const VisibleRenderer& renderer : everyLayer->renderers)
    {
        // Tests the layer's bit: with mask 0x20, layer 5 gives 0x20 >> 5 = 1 and is kept, layer 4
        // gives 2, whose low bit is 0, and is dropped. The `& 31u` keeps the shift within the 32
        // bits, as a larger one would be undefined.
        if (((parameters.cullingMask >> (static_cast<unsigned>(renderer.layer) & 31u)) & 1u) != 0)
        {
            data.renderers.push_back(renderer);
        }
    }
    // Lights are copied whole; the layer mask of this cull does not filter them.
    data.lights = everyLayer->lights;
    return CullingResults(&data);
}

void ScriptableRenderContext::SetupCameraProperties(const Camera& camera)
{
    _cameraCommands.Clear();
    const Matrix4x4 view = camera.worldToCameraMatrix();
    const Matrix4x4 projection = camera.projectionMatrix();
    _cameraCommands.SetViewProjectionMatrices(view, projection);
    // A camera without a transform counts as standing at the origin.
    const Vector3 position = camera.transform() != nullptr ? camera.transform()->position() : Vector3();
    _cameraCommands.SetGlobalVector("_WorldSpaceCameraPos", Vector4(position.x, position.y, position.z, 1.0f));
    // At least 1, since both sizes are divisors below. For 1920 x 1080 the vector ends in 1 +
    // 1/1920 and 1 + 1/1080.
    const auto w = static_cast<float>(std::max(1, camera.pixelWidth()));
    const auto h = static_cast<float>(std::max(1, camera.pixelHeight()));
    _cameraCommands.SetGlobalVector("_ScreenParams", Vector4(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    // Holds near, far and 1/far after the leading 1: a far plane of 1000 gives 0.001. The lower
    // bound on the divisor prevents a division by zero.
    _cameraCommands.SetGlobalVector(
        "_ProjectionParams",
        Vector4(1.0f, camera.nearClipPlane, camera.farClipPlane, 1.0f / std::max(camera.farClipPlane, 1e-6f)));
    _backend->Execute(_cameraCommands);
}

void ScriptableRenderContext::ExecuteCommandBuffer(const CommandBuffer& commands)
{
    _backend->Execute(commands);
}

void ScriptableRenderContext::Submit()
{
    _backend->Submit();
    // The entries stay allocated and are handed out again from the first. The walk list has to be
    // emptied with them, or a later `Cull` could match a pointer to overwritten data or to a scene
    // state from before the submit.
    _cullingUsed = 0;
    _everyLayer.clear();
}

// ---- RenderPipelineManager ----

namespace
{
struct ManagerState
{
    // The backend first, so that it goes last: a pipeline still set at exit (a command that ends
    // without taking its pipeline down) frees its textures on the backend as it goes.
    std::shared_ptr<IRenderBackend> backend;
    std::shared_ptr<IRenderPipeline> pipeline;
    // The maximum stands for "not hooked", so the first comparison with the loop's reset count
    // differs and registers the system.
    uint64_t hookedAt = std::numeric_limits<uint64_t>::max();
    SystemHandle hook = 0;
    // Set while `RenderFrame` runs, so that a nested call returns at once.
    bool rendering = false;
    RenderPipelineManager::FrameOverlay overlay;
    std::unique_ptr<RenderGraph> overlayGraph;  // its pool lives on `backend`
    CommandBuffer overlayCommands{"Overlay"};
};
ManagerState& State()
{
    static ManagerState state;
    return state;
}

// Registers at most once per life of the loop: repeated calls see the same reset count and do
// nothing, while a loop reset changes the count and lets the next call register again.
void HookRenderPhase()
{
    auto& state = State();
    if (state.hookedAt != PlayerLoop::ResetCount())
    {
        state.hookedAt = PlayerLoop::ResetCount();
        state.hook = PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::Render, 0, [] { RenderPipelineManager::RenderFrame(); });
    }
}

/// Frees the overlay graph's textures on the backend that made them.
void DropOverlayGraph()
{
    // Callers run this before they replace or release `state.backend`, because the cleanup still
    // needs it.
    auto& state = State();
    if (state.overlayGraph)
    {
        state.overlayGraph->Cleanup();
        state.overlayGraph.reset();
    }
}

/// The overlay pass: into the backbuffer after every camera.
void DrawOverlay(ScriptableRenderContext& context, bool screenDrawn)
{
    auto& state = State();
    // A screen size of 0 becomes 1, so the depth texture has a valid size.
    const int width = std::max(1, Screen::width());
    const int height = std::max(1, Screen::height());
    if (!state.overlayGraph)
    {
        state.overlayGraph = std::make_unique<RenderGraph>("Overlay");
    }
    RenderGraph& graph = *state.overlayGraph;
    CommandBuffer& cmd = state.overlayCommands;
    cmd.Clear();
    struct OverlayData
    {
        TextureHandle color;
        TextureHandle depth;
    };
    {
        // Recording only declares the pass; it runs when this block closes. `builder` is declared
        // after `scope` and so is destroyed first, which closes the pass before the graph compiles
        // it. `cmd` is filled only after the block, hence its execution below.
        auto scope = graph.RecordAndExecute({cmd.name, &cmd, &context, Time::frameCount()});
        OverlayData* data = nullptr;
        auto builder = graph.AddRenderPass("UI Overlay", data);
        data->color = builder.UseColorBuffer(graph.ImportBackbuffer(width, height), 0);
        TextureDesc depth;
        depth.name = "UIDepthStencil";
        depth.width = width;
        depth.height = height;
        depth.format = GraphicsFormat::D24_UNorm_S8_UInt;
        depth.clearBuffer = true;
        data->depth = builder.UseDepthBuffer(graph.CreateTexture(depth), DepthAccess::ReadWrite);
        builder.AllowPassCulling(false);
        builder.SetRenderFunc<OverlayData>(
            [screenDrawn, width, height](OverlayData&, RenderGraphContext& ctx)
            {
                // Depth and stencil need no clear here, as the texture's `clearBuffer` covers
                // them.
                if (!screenDrawn)
                {
                    ctx.cmd.ClearRenderTarget(ClearFlag::Color, Color(0.0f, 0.0f, 0.0f, 1.0f));
                }
                if (auto& overlay = State().overlay)
                {
                    overlay(ctx.cmd, width, height);
                }
            });
    }
    context.ExecuteCommandBuffer(cmd);
    context.Submit();
    // Comes after the submit, when the frame's commands no longer wait for the pool textures that
    // may be destroyed here.
    graph.EndFrame();
}
}  // namespace

void RenderPipelineManager::SetCurrentPipeline(std::shared_ptr<IRenderPipeline> pipeline)
{
    auto& state = State();
    state.pipeline = std::move(pipeline);
    // Null leaves an existing hook in place; `RenderFrame` then returns early unless an overlay is
    // set.
    if (state.pipeline)
    {
        HookRenderPhase();
    }
}

void RenderPipelineManager::SetFrameOverlay(FrameOverlay overlay)
{
    auto& state = State();
    state.overlay = std::move(overlay);
    if (state.overlay)
    {
        HookRenderPhase();
    }
}

bool RenderPipelineManager::HasFrameOverlay()
{
    return static_cast<bool>(State().overlay);
}

std::shared_ptr<IRenderPipeline> RenderPipelineManager::currentPipeline()
{
    return State().pipeline;
}

void RenderPipelineManager::SetBackend(std::shared_ptr<IRenderBackend> backend)
{
    // Setting the same backend again keeps the overlay graph and its pool. For another one, the
    // graph must go while the old backend is still held.
    if (backend != State().backend)
    {
        DropOverlayGraph();
    }
    State().backend = std::move(backend);
}

std::shared_ptr<IRenderBackend> RenderPipelineManager::backend()
{
    auto& state = State();
    if (!state.backend)
    {
        state.backend = std::make_shared<RecordingBackend>();
    }
    return state.backend;
}

std::vector<Camera*> RenderPipelineManager::AllCameras()
{
    std::vector<Camera*> cameras;
    for (const RenderRegistry::Entry& entry : RenderRegistry::Entries(RenderRegistry::Kind::Camera))
    {
        auto* camera = static_cast<Camera*>(entry.component);
        if (entry.gameObject->activeInHierarchy() && camera->enabled())
        {
            cameras.push_back(camera);
        }
    }
    // Stable, so equal depths keep registry order: A(0), B(-1), C(0) becomes B, A, C.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

void RenderPipelineManager::RenderFrame()
{
    auto& state = State();
    // A local copy keeps the pipeline alive even if its own `Render` sets another one.
    std::shared_ptr<IRenderPipeline> pipeline = state.pipeline;
    if ((!pipeline && !state.overlay) || state.rendering)
    {
        return;
    }
    // The context stores a plain pointer to the backend, so this reference must be declared before
    // it and outlive it.
    std::shared_ptr<IRenderBackend> target = backend();
    const std::vector<Camera*> cameras = AllCameras();
    ScriptableRenderContext context(*target);
    state.rendering = true;
    try
    {
        if (pipeline)
        {
            pipeline->Render(context, cameras);
        }
        if (state.overlay)
        {
            // What the cameras drew, not what they were meant to: a screen camera that could not
            // be culled or failed leaves the screen as an older frame left it, which the overlay
            // then clears.
            DrawOverlay(context, context.ScreenDrawn());
        }
    }
    catch (...)
    {
        // Without this, one failed frame would leave the flag set and make later frames return
        // early.
        state.rendering = false;
        throw;
    }
    state.rendering = false;
}

// Uses a context of its own, so its submits do not invalidate culling results of a frame in
// progress. It neither checks nor sets `rendering`, and the camera is drawn without a test for
// being enabled or active.
bool RenderPipelineManager::RenderCamera(Camera& camera)
{
    std::shared_ptr<IRenderPipeline> pipeline = State().pipeline;
    if (!pipeline)
    {
        return false;
    }
    std::shared_ptr<IRenderBackend> target = backend();
    ScriptableRenderContext context(*target);
    Camera* one[] = {&camera};
    pipeline->Render(context, one);
    return true;
}

Event<ScriptableRenderContext&, std::span<Camera* const>>& RenderPipelineManager::beginFrameRendering()
{
    // One event object for the whole run, so subscribers are kept across frames; `Reset` does not
    // clear them.
    static Event<ScriptableRenderContext&, std::span<Camera* const>> e;
    return e;
}

Event<ScriptableRenderContext&, std::span<Camera* const>>& RenderPipelineManager::endFrameRendering()
{
    static Event<ScriptableRenderContext&, std::span<Camera* const>> e;
    return e;
}

Event<ScriptableRenderContext&, Camera&>& RenderPipelineManager::beginCameraRendering()
{
    static Event<ScriptableRenderContext&, Camera&> e;
    return e;
}

Event<ScriptableRenderContext&, Camera&>& RenderPipelineManager::endCameraRendering()
{
    static Event<ScriptableRenderContext&, Camera&> e;
    return e;
}

// This and the three senders below are for the pipeline to call from its `Render`; `RenderFrame`
// raises none of them.
void RenderPipelineManager::BeginFrameRendering(ScriptableRenderContext& context, std::span<Camera* const> cameras)
{
    beginFrameRendering().Invoke(context, cameras);
}

void RenderPipelineManager::EndFrameRendering(ScriptableRenderContext& context, std::span<Camera* const> cameras)
{
    endFrameRendering().Invoke(context, cameras);
}

void RenderPipelineManager::BeginCameraRendering(ScriptableRenderContext& context, Camera& camera)
{
    beginCameraRendering().Invoke(context, camera);
}

void RenderPipelineManager::EndCameraRendering(ScriptableRenderContext& context, Camera& camera)
{
    endCameraRendering().Invoke(context, camera);
}

void RenderPipelineManager::Reset()
{
    auto& state = State();
    // After a loop reset the handle belongs to a registration that is gone, so it is unregistered
    // only while the counts match.
    if (state.hook != 0 && state.hookedAt == PlayerLoop::ResetCount())
    {
        PlayerLoop::Instance().UnregisterSystem(state.hook);
    }
    state.hook = 0;
    state.hookedAt = std::numeric_limits<uint64_t>::max();
    DropOverlayGraph();
    state.overlay = nullptr;
    // The pipeline goes before the backend, so that it can still free its textures there.
    state.pipeline.reset();
    state.backend.reset();
}

}  // namespace Engine
