#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/render/Culling.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderTypes.h"

namespace Engine
{

class Camera;
class CommandBuffer;
class RenderGraph;
class RenderTexture;
class ScriptableRenderContext;
class Texture;

/// What a render function gets: the command list to fill, the render context and the graph.
struct RenderGraphContext
{
    CommandBuffer& cmd;
    ScriptableRenderContext* renderContext = nullptr;
    RenderGraph& graph;
    const std::string& passName;
};

/// The parameters of one record-and-execute scope.
struct RenderGraphParameters
{
    std::string executionName;
    CommandBuffer* commandBuffer = nullptr;
    ScriptableRenderContext* scriptableRenderContext = nullptr;
    int currentFrameIndex = 0;
};

/// A graph texture as the backend sees it while it runs the commands.
struct ResolvedTexture
{
    BackendTextureId id = 0;         // a pool or shared texture
    Texture* external = nullptr;     // an imported texture (a RenderTexture target, a Texture2D)
    bool backbuffer = false;         // the screen
    const TextureDesc* desc = nullptr;
};

/// One step of the allocation sequence of the last executed frame (tests and logs): a graph
/// texture got a pool slot (new or reused) at its first pass, or gave it back after its last.
struct TextureAllocationEvent
{
    enum class Kind : uint8_t
    {
        Create,   // a new backend texture
        Reuse,    // a pooled texture whose description matches
        Release,  // back to the pool
    };
    Kind kind = Kind::Create;
    std::string pass;
    std::string texture;
    int slot = -1;  // index of the pool texture
    int width = 0;
    int height = 0;
};

namespace detail
{
/// Type-erased storage for one pass's data record, reused across frames while the type stays.
class PassDataStorage
{
public:
    PassDataStorage() = default;
    PassDataStorage(const PassDataStorage&) = delete;
    PassDataStorage& operator=(const PassDataStorage&) = delete;
    PassDataStorage(PassDataStorage&& other) noexcept;
    PassDataStorage& operator=(PassDataStorage&& other) noexcept;
    ~PassDataStorage() { Reset(); }

    template <class T>
    T* Acquire()
    {
        if (_type == &typeid(T))
        {
            *static_cast<T*>(_ptr) = T{};
        }
        else
        {
            Reset();
            _ptr = new T{};
            _type = &typeid(T);
            _destroy = [](void* p) { delete static_cast<T*>(p); };
        }
        return static_cast<T*>(_ptr);
    }
    void* get() const { return _ptr; }
    const std::type_info* type() const { return _type; }
    void Reset();

private:
    void* _ptr = nullptr;
    const std::type_info* _type = nullptr;
    void (*_destroy)(void*) = nullptr;
};
}  // namespace detail

/// Declares one pass: what it creates, reads and writes and its render function. The pass is
/// closed when the builder is destroyed (also when an exception leaves the declaration).
class RenderGraphBuilder
{
public:
    RenderGraphBuilder(RenderGraph& graph, int pass) : _graph(&graph), _pass(pass) {}
    RenderGraphBuilder(const RenderGraphBuilder&) = delete;
    RenderGraphBuilder& operator=(const RenderGraphBuilder&) = delete;
    RenderGraphBuilder(RenderGraphBuilder&& other) noexcept : _graph(other._graph), _pass(other._pass)
    {
        other._graph = nullptr;
    }
    ~RenderGraphBuilder();

    /// A texture that lives inside this pass only.
    TextureHandle CreateTransientTexture(const TextureDesc& desc);
    TextureHandle ReadTexture(TextureHandle texture);
    TextureHandle WriteTexture(TextureHandle texture);
    TextureHandle ReadWriteTexture(TextureHandle texture);
    /// Writes `texture` as colour target `index` (0..3); the graph binds the declared targets
    /// before the render function runs.
    TextureHandle UseColorBuffer(TextureHandle texture, int index);
    TextureHandle UseDepthBuffer(TextureHandle texture, DepthAccess access);
    RendererListHandle UseRendererList(RendererListHandle list);
    /// Off: the pass runs even when nobody reads what it writes (writes to imported and shared
    /// textures count as read by the world outside the frame anyway).
    void AllowPassCulling(bool value);
    void EnableSideEffects() { AllowPassCulling(false); }

    template <class PassData, class F>
    void SetRenderFunc(F function)
    {
        SetRenderFuncErased(&typeid(PassData), [function](void* data, RenderGraphContext& context)
                            { function(*static_cast<PassData*>(data), context); });
    }

private:
    void SetRenderFuncErased(const std::type_info* type, std::function<void(void*, RenderGraphContext&)> function);
    RenderGraph* _graph;
    int _pass;
};

/// A render graph of our own: passes declare their resources, the graph culls passes whose
/// results nobody reads, gives transient textures pool slots (reusing a slot once its texture's
/// last pass ran, when the descriptions match) and runs the passes' render functions into the
/// scope's command list. See docs/architecture.md ("Render graph").
class RenderGraph
{
public:
    explicit RenderGraph(std::string name);
    ~RenderGraph();
    RenderGraph(const RenderGraph&) = delete;
    RenderGraph& operator=(const RenderGraph&) = delete;

    const std::string& name() const { return _name; }

    /// Opens recording; `EndRecordingAndExecute` compiles and runs the recorded passes into the
    /// parameters' command list (which the caller then executes on its context).
    void BeginRecording(const RenderGraphParameters& parameters);
    void EndRecordingAndExecute();
    bool IsRecording() const { return _recording; }

    /// The scope form: compiles and runs the passes when it ends; when an exception leaves it, the
    /// passes recorded so far are dropped instead (not run) and the graph can record again.
    class RecordAndExecuteScope
    {
    public:
        RecordAndExecuteScope(RenderGraph& graph, const RenderGraphParameters& parameters);
        ~RecordAndExecuteScope() noexcept(false);
        RecordAndExecuteScope(const RecordAndExecuteScope&) = delete;
        RecordAndExecuteScope& operator=(const RecordAndExecuteScope&) = delete;

    private:
        RenderGraph& _graph;
        int _exceptions;
    };
    RecordAndExecuteScope RecordAndExecute(const RenderGraphParameters& parameters)
    {
        return RecordAndExecuteScope(*this, parameters);
    }

    // ---- textures ----
    /// A texture of this frame; it lives from the first to the last pass that uses it.
    TextureHandle CreateTexture(const TextureDesc& desc);
    /// The screen, of the given size (the backbuffer).
    TextureHandle ImportBackbuffer(int width, int height);
    /// A texture from outside (a RenderTexture to draw into, a Texture2D to read).
    TextureHandle ImportTexture(Texture* texture);
    /// The camera's target texture, else the backbuffer at the screen's size.
    TextureHandle ImportCameraTarget(const Camera& camera);
    const TextureDesc& GetTextureDesc(TextureHandle texture) const;

    /// A texture that outlives frames; kept until `ReleaseSharedTexture` (or `Cleanup`).
    TextureHandle CreateSharedTexture(const TextureDesc& desc);
    /// Gives the shared texture a new description (reallocated when the allocation differs).
    void RefreshSharedTextureDesc(TextureHandle texture, const TextureDesc& desc);
    void ReleaseSharedTexture(TextureHandle texture);

    // ---- renderer lists ----
    RendererListHandle CreateRendererList(const RendererListDesc& desc);
    /// The skybox of the camera as a list (drawn with `RenderSettings::skybox`, when set).
    RendererListHandle CreateSkyboxRendererList(const Camera& camera);

    template <class PassData>
    RenderGraphBuilder AddRenderPass(std::string_view passName, PassData*& passData)
    {
        const int pass = BeginPass(passName);
        passData = PassStorage(pass).template Acquire<PassData>();
        return RenderGraphBuilder(*this, pass);
    }

    /// Ends a frame: pool textures unused for a few frames are destroyed. From inside one of the
    /// graph's passes it does nothing (the frame that runs ends itself).
    void EndFrame();
    /// Destroys every pool and shared texture (the backend must still be alive).
    void Cleanup();

    // ---- used by backends while they run commands of this graph ----
    ResolvedTexture Resolve(TextureHandle texture) const;
    const std::vector<DrawItem>& ResolveRendererList(RendererListHandle list) const;
    const RendererListDesc& GetRendererListDesc(RendererListHandle list) const;
    bool IsSkyboxList(RendererListHandle list) const;

    // ---- what the last executed frame did (tests, logs) ----
    struct PassInfo
    {
        std::string name;
        bool culled = false;
    };
    std::vector<PassInfo> LastFramePasses() const;
    const std::vector<TextureAllocationEvent>& LastAllocationSequence() const { return _allocationLog; }
    /// Backend textures in the pool (transient slots) and shared textures alive.
    int PoolSize() const;
    int SharedTextureCount() const;

    struct Impl;

private:
    friend class RenderGraphBuilder;
    int BeginPass(std::string_view passName);
    detail::PassDataStorage& PassStorage(int pass);

    std::string _name;
    bool _recording = false;
    std::vector<TextureAllocationEvent> _allocationLog;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Engine
