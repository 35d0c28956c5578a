/*
 * Records the passes of a frame together with the textures they read and write, drops the passes
 * whose results nobody uses, and runs the rest in the order they were recorded. A recording scope
 * calls BeginRecording, the builder adds versions and references as passes declare their textures,
 * and EndRecordingAndExecute culls, works out lifetimes and runs the render functions. Frame
 * textures get real storage from a pool while passes run; shared textures keep theirs between
 * frames. Handles carry a generation, so one from an earlier recording or a released shared
 * texture is refused. EndFrame ages the pool, and Cleanup gives the textures back to the backend.
 */
#include "engine/render/RenderGraph.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/RenderTexture.h"

namespace Engine
{

namespace detail
{
// Ownership moves with the pointer: the source is emptied so that its later Reset finds nothing to
// destroy and the data is freed once.
PassDataStorage::PassDataStorage(PassDataStorage&& other) noexcept
    : _ptr(other._ptr), _type(other._type), _destroy(other._destroy)
{
    other._ptr = nullptr;
    other._type = nullptr;
    other._destroy = nullptr;
}

PassDataStorage& PassDataStorage::operator=(PassDataStorage&& other) noexcept
{
    if (this != &other)
    {
        // The old data has to go before the swaps. With this object already emptied, swapping
        // leaves the source empty too, instead of handing it data it never owned.
        Reset();
        std::swap(_ptr, other._ptr);
        std::swap(_type, other._type);
        std::swap(_destroy, other._destroy);
    }
    return *this;
}

// Destroys the held data through the stored function and returns to the empty state, so a second
// call does nothing.
void PassDataStorage::Reset()
{
    if (_ptr != nullptr && _destroy != nullptr)
    {
        _destroy(_ptr);
    }
    _ptr = nullptr;
    _type = nullptr;
    _destroy = nullptr;
}
}  // namespace detail

namespace
{
// Number of ended frames an idle pool texture survives; EndFrame compares against it with a strict
// greater-than.
constexpr int kPoolKeepFrames = 3;

// Decides where Resolve finds the texture and whether culling treats a write to it as visible
// outside the frame. Shared textures are not listed, because they live in their own table.
enum class EntryKind : uint8_t
{
    Transient,
    Imported,
    Backbuffer,
};

/// One version of a texture: made by a write (or the texture's state at the start of the frame).
struct VersionNode
{
    int texture = -1;        // frame texture index, or -(shared index + 2)
    int producer = -1;       // pass that wrote it, -1 for the initial version
    // Reads recorded against this version, plus one during execution if it is the newest version
    // of a texture that outlives the frame. A version at zero no longer justifies the pass that
    // produced it.
    int refCount = 0;
};

// Ties a declared read or write to the version that was current at that moment, so a later write
// of the same texture does not change what an earlier pass depends on.
struct Access
{
    TextureHandle handle;
    int version = -1;  // VersionNode index
};
}  // namespace

struct RenderGraph::Impl
{
    struct FrameTexture
    {
        TextureDesc desc;
        EntryKind kind = EntryKind::Transient;
        Texture* external = nullptr;
        int ownerPass = -1;  // pass-local transient
        int currentVersion = -1;
        // First and last index among the passes that survive culling, both inclusive. They stay -1
        // when no such pass uses the texture, and it then never gets a pool slot.
        int firstUse = -1;
        int lastUse = -1;
        int slot = -1;
        std::uint64_t slotSerial = 0;  // the pool texture the slot held when it was given out
        bool cleared = false;
    };
    struct SharedTexture
    {
        TextureDesc desc;
        // Zero means no storage yet; the texture is made by the first running pass that writes it
        // or by Resolve.
        BackendTextureId id = 0;
        // Raised on release, so handles to the former occupant of this entry stop matching.
        uint32_t generation = 1;
        bool alive = false;
        int currentVersion = -1;  // this frame
        // Value of the frame counter for which currentVersion holds. Version indices from another
        // recording point into a list that has since been cleared.
        int versionFrame = -1;
    };
    struct PoolSlot
    {
        TextureDesc desc;
        BackendTextureId id = 0;
        bool inUse = false;
        // Counted in frameCounter units, not in recordings.
        int lastFrame = 0;
        std::uint64_t serial = 0;  // one per texture the pool made; slots shift as old ones go
    };
    struct Pass
    {
        std::string name;
        detail::PassDataStorage data;
        std::function<void(void*, RenderGraphContext&)> func;
        const std::type_info* funcType = nullptr;
        std::vector<Access> reads;
        std::vector<Access> writes;
        std::vector<int> lists;
        std::array<TextureHandle, 4> colors{};
        int colorCount = 0;
        TextureHandle depth;
        bool allowCulling = true;
        bool culled = false;
        // Number of textures the pass writes, plus one if it has to be kept. Culling takes one
        // away for each written version found to be unused, and the pass goes at zero.
        int refCount = 0;
    };
    struct List
    {
        RendererListDesc desc;
        bool skybox = false;
        // Items are collected on the first ResolveRendererList, which sets this flag.
        bool built = false;
        std::vector<DrawItem> items;
    };

    // Entries up to textureCount belong to the current recording; those beyond it are left over
    // for reuse, which saves rebuilding them each time. The passes and lists below work the same
    // way with their own counts.
    std::vector<FrameTexture> textures;
    std::size_t textureCount = 0;
    std::vector<SharedTexture> shared;
    std::vector<PoolSlot> pool;
    std::uint64_t poolSerial = 0;
    std::vector<Pass> passes;
    std::size_t passCount = 0;
    std::vector<List> lists;
    std::size_t listCount = 0;
    std::vector<VersionNode> versions;
    std::vector<int> stack;
    // Raised by each BeginRecording and stamped into frame texture and renderer list handles as
    // their generation. It runs ahead of frameCounter when one frame holds several recordings.
    uint32_t frame = 0;
    int frameCounter = 0;  // frames ended (`EndFrame`); a frame may run many record-and-execute scopes
    RenderGraphParameters params;
    IRenderBackend* backend = nullptr;
    // Ids handed out when there is no backend. They start at 1 because 0 stands for a texture
    // without storage.
    BackendTextureId syntheticId = 1;
    bool executing = false;  // the recorded passes are running

    BackendTextureId NewTexture(const TextureDesc& desc)
    {
        if (backend != nullptr)
        {
            return backend->CreateTexture(desc);
        }
        return syntheticId++;
    }
    void DestroyTexture(BackendTextureId id)
    {
        if (backend != nullptr && id != 0)
        {
            backend->DestroyTexture(id);
        }
    }

    // Turns a handle into its entry. The generation check matters because entries are reused:
    // index 0 exists in nearly every recording but names a different texture each time.
    FrameTexture& Frame(TextureHandle h)
    {
        if (h.kind != TextureHandle::Kind::Frame || h.index < 0 || static_cast<std::size_t>(h.index) >= textureCount ||
            h.generation != frame)
        {
            throw std::logic_error("render graph texture handle of another frame or graph");
        }
        return textures[static_cast<std::size_t>(h.index)];
    }
    // A shared handle has to match both a live entry and its generation, since a released entry
    // can be taken by a new texture at the same index.
    SharedTexture& Shared(TextureHandle h)
    {
        if (h.kind != TextureHandle::Kind::Shared || h.index < 0 ||
            static_cast<std::size_t>(h.index) >= shared.size() ||
            !shared[static_cast<std::size_t>(h.index)].alive ||
            shared[static_cast<std::size_t>(h.index)].generation != h.generation)
        {
            throw std::logic_error("render graph shared texture handle released or unknown");
        }
        return shared[static_cast<std::size_t>(h.index)];
    }

    /// The version node a texture is at now (made on first sight this frame).
    int& CurrentVersion(TextureHandle h)
    {
        if (h.kind == TextureHandle::Kind::Shared)
        {
            SharedTexture& s = Shared(h);
            // Resetting on first sight saves a walk over all shared textures at the start of each
            // recording.
            if (s.versionFrame != static_cast<int>(frame))
            {
                s.versionFrame = static_cast<int>(frame);
                s.currentVersion = -1;
            }
            return s.currentVersion;
        }
        return Frame(h).currentVersion;
    }
    // Packs both kinds of texture into one int. Frame textures keep their index, while shared
    // index 0 becomes -2 and index 3 becomes -5, which leaves -1 free for "none".
    int NodeTexture(TextureHandle h) const { return h.kind == TextureHandle::Kind::Shared ? -(h.index + 2) : h.index; }

    // Returns the version a reader depends on. If nothing has touched the texture in this
    // recording, it makes an initial version with no producer, so such a read keeps no pass alive.
    int ReadVersion(TextureHandle h)
    {
        // The reference points into the texture entry, not into versions, so it stays valid when
        // the push below makes that vector grow.
        int& current = CurrentVersion(h);
        if (current < 0)
        {
            versions.push_back({NodeTexture(h), -1, 0});
            current = static_cast<int>(versions.size()) - 1;
        }
        return current;
    }
    // Every write starts a new version, even if nobody read the previous one. For a transient
    // texture overwritten without a read, the earlier version stays unreferenced and its producer
    // can be culled.
    int WriteVersion(TextureHandle h, int pass)
    {
        int& current = CurrentVersion(h);
        versions.push_back({NodeTexture(h), pass, 0});
        current = static_cast<int>(versions.size()) - 1;
        return current;
    }

    /// Whether the outside world sees the texture after the frame (imports, the screen, shared).
    bool Outlives(int nodeTexture) const
    {
        // Negative values are shared textures, whose content can be read in a later recording.
        if (nodeTexture < 0)
        {
            return true;
        }
        return textures[static_cast<std::size_t>(nodeTexture)].kind != EntryKind::Transient;
    }

    // Returns the counts to zero but keeps the Pass objects and the capacity of their vectors for
    // the next recording. The functions are cleared here so that what they captured is let go.
    void ResetFrame()
    {
        for (std::size_t i = 0; i < passCount; ++i)
        {
            Pass& p = passes[i];
            p.func = nullptr;
            p.funcType = nullptr;
            p.reads.clear();
            p.writes.clear();
            p.lists.clear();
            p.colorCount = 0;
            p.depth = {};
            p.allowCulling = true;
            p.culled = false;
            p.refCount = 0;
        }
        passCount = 0;
        textureCount = 0;
        listCount = 0;
        versions.clear();
    }
};

// ---- builder ----

RenderGraphBuilder::~RenderGraphBuilder() = default;

TextureHandle RenderGraphBuilder::CreateTransientTexture(const TextureDesc& desc)
{
    TextureHandle h = _graph->CreateTexture(desc);
    _graph->_impl->Frame(h).ownerPass = _pass;
    return h;
}

// Adds a reference to the current version and records it in the pass. Reading a texture twice adds
// two of each, which stays balanced because culling the pass gives back one reference per recorded
// read.
TextureHandle RenderGraphBuilder::ReadTexture(TextureHandle texture)
{
    if (!texture.IsValid())
    {
        throw std::invalid_argument("ReadTexture of the null texture");
    }
    auto& impl = *_graph->_impl;
    const int v = impl.ReadVersion(texture);
    impl.versions[static_cast<std::size_t>(v)].refCount++;
    impl.passes[static_cast<std::size_t>(_pass)].reads.push_back({texture, v});
    return texture;
}

// Starts a new version of the texture with this pass as its producer; passes recorded later read
// that version.
TextureHandle RenderGraphBuilder::WriteTexture(TextureHandle texture)
{
    if (!texture.IsValid())
    {
        throw std::invalid_argument("WriteTexture of the null texture");
    }
    auto& impl = *_graph->_impl;
    auto& pass = impl.passes[static_cast<std::size_t>(_pass)];
    for (const Access& w : pass.writes)
    {
        if (w.handle == texture)
        {
            return texture;  // written once per pass
        }
    }
    const int v = impl.WriteVersion(texture, _pass);
    pass.writes.push_back({texture, v});
    // Has to stay equal to the number of entries in writes, because culling counts it down once
    // per written version. The early return above keeps a repeated write from breaking this.
    pass.refCount++;
    return texture;
}

// The read has to come first so that it refers to the version left by earlier passes. The other
// way round, the pass would hold a reference to its own output and could never be culled.
TextureHandle RenderGraphBuilder::ReadWriteTexture(TextureHandle texture)
{
    ReadTexture(texture);
    return WriteTexture(texture);
}

TextureHandle RenderGraphBuilder::UseColorBuffer(TextureHandle texture, int index)
{
    if (index < 0 || index > 3)
    {
        throw std::out_of_range("UseColorBuffer: index must be 0..3");
    }
    WriteTexture(texture);
    auto& pass = _graph->_impl->passes[static_cast<std::size_t>(_pass)];
    pass.colors[static_cast<std::size_t>(index)] = texture;
    // Highest bound index plus one, whatever the order of calls: binding 1 and then 0 leaves 2.
    pass.colorCount = std::max(pass.colorCount, index + 1);
    return texture;
}

// As in ReadWriteTexture, the read is declared before the write. With Read alone the depth is
// still bound for the pass but counts as no output, so a pass that writes nothing else is culled
// unless culling is turned off for it.
TextureHandle RenderGraphBuilder::UseDepthBuffer(TextureHandle texture, DepthAccess access)
{
    if (access == DepthAccess::Read || access == DepthAccess::ReadWrite)
    {
        ReadTexture(texture);
    }
    if (access == DepthAccess::Write || access == DepthAccess::ReadWrite)
    {
        WriteTexture(texture);
    }
    _graph->_impl->passes[static_cast<std::size_t>(_pass)].depth = texture;
    return texture;
}

RendererListHandle RenderGraphBuilder::UseRendererList(RendererListHandle list)
{
    auto& impl = *_graph->_impl;
    if (!list.IsValid() || static_cast<std::size_t>(list.index) >= impl.listCount || list.generation != impl.frame)
    {
        throw std::logic_error("UseRendererList: a renderer list of another frame");
    }
    impl.passes[static_cast<std::size_t>(_pass)].lists.push_back(list.index);
    return list;
}

void RenderGraphBuilder::AllowPassCulling(bool value)
{
    _graph->_impl->passes[static_cast<std::size_t>(_pass)].allowCulling = value;
}

// The function later receives the pass data as a void pointer and has to cast it back, so a
// mismatch of types is refused here, where the pass can still be named in the message.
void RenderGraphBuilder::SetRenderFuncErased(const std::type_info* type,
                                             std::function<void(void*, RenderGraphContext&)> function)
{
    auto& pass = _graph->_impl->passes[static_cast<std::size_t>(_pass)];
    if (pass.data.type() != type)
    {
        throw std::logic_error("SetRenderFunc: the function takes another pass data type than the pass \"" +
                               pass.name + "\"");
    }
    pass.func = std::move(function);
    pass.funcType = type;
}

// ---- graph ----

RenderGraph::RenderGraph(std::string name) : _name(std::move(name)), _impl(std::make_unique<Impl>()) {}

RenderGraph::~RenderGraph()
{
    // Textures of a backend that may be gone are not destroyed here: call Cleanup first.
}

// Starts a new recording and makes all frame texture and renderer list handles of the previous one
// invalid. Both refusals come before anything is changed, so a nested attempt leaves the outer
// recording as it was.
void RenderGraph::BeginRecording(const RenderGraphParameters& parameters)
{
    if (_recording)
    {
        throw std::logic_error("RenderGraph::BeginRecording while recording");
    }
    Impl& impl = *_impl;
    if (impl.executing)
    {
        // A new frame would reset the passes being run, the running render function among them.
        throw std::logic_error("RenderGraph::BeginRecording from inside a pass of the graph");
    }
    impl.ResetFrame();
    impl.frame++;
    impl.params = parameters;
    IRenderBackend* backend =
        parameters.scriptableRenderContext != nullptr ? &parameters.scriptableRenderContext->backend() : nullptr;
    if (backend != impl.backend && impl.backend != nullptr && backend != nullptr)
    {
        // Another backend: the old one's textures are not ours to use any more.
        impl.pool.clear();
        for (auto& s : impl.shared)
        {
            s.id = 0;
        }
    }
    // Recording without a context keeps the backend used before, so textures it made can still be
    // destroyed through it.
    if (backend != nullptr)
    {
        impl.backend = backend;
    }
    _recording = true;
}

// Takes the next Pass entry, reusing an old one where there is one. Growing the vector moves the
// entries, so the builder refers to a pass by index, and a reference from PassStorage does not
// outlast the next new pass.
int RenderGraph::BeginPass(std::string_view passName)
{
    if (!_recording)
    {
        throw std::logic_error("RenderGraph::AddRenderPass outside a record-and-execute scope");
    }
    Impl& impl = *_impl;
    if (impl.passCount == impl.passes.size())
    {
        impl.passes.emplace_back();
    }
    auto& pass = impl.passes[impl.passCount];
    pass.name.assign(passName);
    return static_cast<int>(impl.passCount++);
}

detail::PassDataStorage& RenderGraph::PassStorage(int pass)
{
    return _impl->passes[static_cast<std::size_t>(pass)].data;
}

namespace
{
/// Each side from 1 to the largest render target (what the GL backend can allocate): a texture
/// outside that range would be accepted here and then fail to allocate on the backend.
void CheckTextureSize(const TextureDesc& desc, const char* what)
{
    if (desc.width <= 0 || desc.height <= 0 || desc.width > RenderTexture::MaxSize ||
        desc.height > RenderTexture::MaxSize)
    {
        throw std::invalid_argument(std::string(what) + " \"" + desc.name + "\" of size " +
                                    std::to_string(desc.width) + "x" + std::to_string(desc.height));
    }
}
}  // namespace

// Only describes a texture; no storage is made until the first surviving pass that uses it starts.
// Each field that steers versions, lifetimes and slots is set again because the entry may hold
// values from an earlier recording.
TextureHandle RenderGraph::CreateTexture(const TextureDesc& desc)
{
    if (!_recording)
    {
        throw std::logic_error("RenderGraph::CreateTexture outside a record-and-execute scope");
    }
    CheckTextureSize(desc, "render graph texture");
    Impl& impl = *_impl;
    if (impl.textureCount == impl.textures.size())
    {
        impl.textures.emplace_back();
    }
    auto& t = impl.textures[impl.textureCount];
    t.desc = desc;
    t.kind = EntryKind::Transient;
    t.external = nullptr;
    t.ownerPass = -1;
    t.currentVersion = -1;
    t.firstUse = t.lastUse = -1;
    t.slot = -1;
    t.cleared = false;
    return TextureHandle{static_cast<int32_t>(impl.textureCount++), TextureHandle::Kind::Frame, impl.frame};
}

// Sizes are raised to at least 1, since a screen size of 0 would otherwise fail the size check in
// CreateTexture.
TextureHandle RenderGraph::ImportBackbuffer(int width, int height)
{
    TextureDesc desc;
    desc.name = "<backbuffer>";
    desc.width = std::max(1, width);
    desc.height = std::max(1, height);
    TextureHandle h = CreateTexture(desc);
    _impl->Frame(h).kind = EntryKind::Backbuffer;
    return h;
}

// Wraps an existing texture so that passes can declare it. Each call makes a separate entry with
// its own versions: import a texture once and share the handle, or a pass reading one handle will
// not depend on a pass writing the other.
TextureHandle RenderGraph::ImportTexture(Texture* texture)
{
    if (texture == nullptr)
    {
        throw std::invalid_argument("RenderGraph::ImportTexture of no texture");
    }
    TextureDesc desc;
    if (auto* t2d = dynamic_cast<Texture2D*>(texture))
    {
        desc.name = t2d->name;
    }
    if (desc.name.empty())
    {
        desc.name = "<imported " + texture->GetTypeName() + ">";
    }
    desc.width = std::max(1, texture->width());
    desc.height = std::max(1, texture->height());
    TextureHandle h = CreateTexture(desc);
    auto& entry = _impl->Frame(h);
    entry.kind = EntryKind::Imported;
    // A bare pointer, so the caller has to keep the texture alive until the recorded passes have
    // run.
    entry.external = texture;
    return h;
}

// Chooses between the camera's own target texture and the screen, so callers can write to the
// returned handle without knowing which it is. Both kinds outlive the frame, so passes writing to
// it are kept.
TextureHandle RenderGraph::ImportCameraTarget(const Camera& camera)
{
    if (camera.targetTexture)
    {
        TextureHandle h = ImportTexture(camera.targetTexture.get());
        if (camera.gameObject() != nullptr)
        {
            _impl->Frame(h).desc.name = camera.gameObject()->name + "_Target";
        }
        return h;
    }
    return ImportBackbuffer(Screen::width(), Screen::height());
}

// The reference points into a vector of the graph and may dangle once another texture is created;
// copy the description to keep it.
const TextureDesc& RenderGraph::GetTextureDesc(TextureHandle texture) const
{
    if (texture.kind == TextureHandle::Kind::Shared)
    {
        return _impl->Shared(texture).desc;
    }
    return _impl->Frame(texture).desc;
}

// Takes the first released entry or appends one. The entry keeps the generation that the release
// raised, so a handle of generation 1 stays invalid when the same index is handed out again with
// generation 2.
TextureHandle RenderGraph::CreateSharedTexture(const TextureDesc& desc)
{
    CheckTextureSize(desc, "shared texture");
    Impl& impl = *_impl;
    std::size_t index = impl.shared.size();
    for (std::size_t i = 0; i < impl.shared.size(); ++i)
    {
        if (!impl.shared[i].alive)
        {
            index = i;
            break;
        }
    }
    if (index == impl.shared.size())
    {
        impl.shared.emplace_back();
    }
    auto& s = impl.shared[index];
    s.desc = desc;
    s.id = 0;
    s.alive = true;
    // Makes CurrentVersion start afresh, even if the entry's former texture was used in this same
    // recording.
    s.versionFrame = -1;
    return TextureHandle{static_cast<int32_t>(index), TextureHandle::Kind::Shared, s.generation};
}

// Changes the description while the handle stays valid. Storage is dropped only if the new
// description needs a different allocation, and is then made again at the next use, with the old
// contents lost. A refused size leaves the texture unchanged.
void RenderGraph::RefreshSharedTextureDesc(TextureHandle texture, const TextureDesc& desc)
{
    auto& s = _impl->Shared(texture);
    CheckTextureSize(desc, "shared texture");
    if (!s.desc.SameAllocation(desc))
    {
        _impl->DestroyTexture(s.id);
        s.id = 0;
    }
    s.desc = desc;
}

void RenderGraph::ReleaseSharedTexture(TextureHandle texture)
{
    auto& s = _impl->Shared(texture);
    _impl->DestroyTexture(s.id);
    s.id = 0;
    s.alive = false;
    s.generation++;
}

// Stores the description only. The drawable items are gathered on first request, so a list nobody
// asks for costs no scene walk.
RendererListHandle RenderGraph::CreateRendererList(const RendererListDesc& desc)
{
    if (!_recording)
    {
        throw std::logic_error("RenderGraph::CreateRendererList outside a record-and-execute scope");
    }
    Impl& impl = *_impl;
    if (impl.listCount == impl.lists.size())
    {
        impl.lists.emplace_back();
    }
    auto& list = impl.lists[impl.listCount];
    list.desc = desc;
    list.skybox = false;
    list.built = false;
    list.items.clear();
    return RendererListHandle{static_cast<int32_t>(impl.listCount++), impl.frame};
}

RendererListHandle RenderGraph::CreateSkyboxRendererList(const Camera& camera)
{
    RendererListDesc desc;
    // Kept as a pointer, so the camera has to outlive the use of the list.
    desc.camera = &camera;
    RendererListHandle h = CreateRendererList(desc);
    _impl->lists[static_cast<std::size_t>(h.index)].skybox = true;
    // Marked as built so that ResolveRendererList returns the empty item list instead of gathering
    // objects for it.
    _impl->lists[static_cast<std::size_t>(h.index)].built = true;
    return h;
}

void RenderGraph::EndRecordingAndExecute()
{
    if (!_recording)
    {
        throw std::logic_error("RenderGraph::EndRecordingAndExecute without BeginRecording");
    }
    // Cleared before any pass runs. Render functions therefore cannot add passes or textures, and
    // a function that throws does not leave the graph stuck in recording.
    _recording = false;
    Impl& impl = *_impl;
    _allocationLog.clear();
    const int passCount = static_cast<int>(impl.passCount);

    // 1. Cull: a pass nobody needs (no version it wrote is read later, none outlives the frame)
    //    goes, and with it the reads it made.
    for (auto& node : impl.versions)
    {
        (void)node;
    }
    // The newest version of every texture that outlives the frame is read by the world outside.
    for (std::size_t i = 0; i < impl.textureCount; ++i)
    {
        const auto& t = impl.textures[i];
        if (t.kind != EntryKind::Transient && t.currentVersion >= 0)
        {
            // Without this reference the final version, which often no pass reads, would count as
            // unused.
            impl.versions[static_cast<std::size_t>(t.currentVersion)].refCount++;
        }
    }
    for (auto& s : impl.shared)
    {
        if (s.alive && s.versionFrame == static_cast<int>(impl.frame) && s.currentVersion >= 0)
        {
            impl.versions[static_cast<std::size_t>(s.currentVersion)].refCount++;
        }
    }
    // Every write of a texture that outlives the frame is a side effect, as is a pass that may not
    // be culled.
    for (int p = 0; p < passCount; ++p)
    {
        auto& pass = impl.passes[static_cast<std::size_t>(p)];
        bool keep = !pass.allowCulling;
        for (const Access& w : pass.writes)
        {
            // Applies to every version, not just the newest: if two passes write the backbuffer
            // and the second never reads it, both still run.
            keep = keep || impl.Outlives(impl.versions[static_cast<std::size_t>(w.version)].texture);
        }
        if (keep)
        {
            pass.refCount++;
        }
    }
    impl.stack.clear();
    // Has to run before the passes without writes are culled below. Those push the versions they
    // bring to zero, and a scan after them would push the same versions again and count their
    // producers down twice.
    for (std::size_t v = 0; v < impl.versions.size(); ++v)
    {
        if (impl.versions[v].refCount == 0 && impl.versions[v].producer >= 0)
        {
            impl.stack.push_back(static_cast<int>(v));
        }
    }
    // Marks a pass as culled and gives back its reads. A version that loses its last reader goes
    // on the stack, which carries the culling back to earlier passes.
    auto cullPass = [&](int p)
    {
        auto& pass = impl.passes[static_cast<std::size_t>(p)];
        pass.culled = true;
        for (const Access& r : pass.reads)
        {
            auto& node = impl.versions[static_cast<std::size_t>(r.version)];
            if (--node.refCount == 0 && node.producer >= 0)
            {
                impl.stack.push_back(r.version);
            }
        }
    };
    // A count of zero here means a cullable pass that writes nothing. No version leads back to it,
    // so the loop over the stack would never reach it.
    for (int p = 0; p < passCount; ++p)
    {
        if (impl.passes[static_cast<std::size_t>(p)].refCount == 0)
        {
            cullPass(p);
        }
    }
    // Say pass 0 writes A, pass 1 reads A and writes B, and pass 2 writes the backbuffer. Nobody
    // reads B, so pass 1 drops from 1 to 0 and is culled; A then loses its only reader and pass 0
    // goes as well. Pass 2 stands at 2, one for its write and one for being kept, and runs.
    while (!impl.stack.empty())
    {
        const int v = impl.stack.back();
        impl.stack.pop_back();
        const int producer = impl.versions[static_cast<std::size_t>(v)].producer;
        auto& pass = impl.passes[static_cast<std::size_t>(producer)];
        if (!pass.culled && --pass.refCount == 0)
        {
            cullPass(producer);
        }
    }

    // 2. Lifetimes of the frame textures over the passes that run.
    for (int p = 0; p < passCount; ++p)
    {
        const auto& pass = impl.passes[static_cast<std::size_t>(p)];
        if (pass.culled)
        {
            continue;
        }
        auto use = [&](const Access& a)
        {
            // Shared textures have storage of their own and take no pool slot, so they need no
            // lifetime.
            if (a.handle.kind != TextureHandle::Kind::Frame)
            {
                return;
            }
            auto& t = impl.textures[static_cast<std::size_t>(a.handle.index)];
            if (t.firstUse < 0)
            {
                t.firstUse = p;
            }
            t.lastUse = p;
        };
        for (const Access& a : pass.reads)
        {
            use(a);
        }
        for (const Access& a : pass.writes)
        {
            use(a);
        }
    }

    // 3. Run the passes, giving transient textures pool slots at their first pass and back after
    //    their last.
    CommandBuffer* cmd = impl.params.commandBuffer;
    CommandBuffer fallback;
    if (cmd == nullptr)
    {
        cmd = &fallback;
    }
    cmd->SetGraph(this);
    // A render function that throws ends the frame: the pool textures its transients held go back
    // (else each such frame would keep them in use for good, and the pool would grow by them).
    struct ReleaseOnThrow
    {
        decltype(impl.pool)& pool;
        // Counting from the number at entry tells a throw out of this run from an exception that
        // was already being handled when the run began.
        int exceptions = std::uncaught_exceptions();
        ~ReleaseOnThrow()
        {
            if (std::uncaught_exceptions() > exceptions)
            {
                // All slots can be freed without checking whose they are, because BeginRecording
                // refuses a second run while this one is going on.
                for (auto& slot : pool)
                {
                    slot.inUse = false;
                }
            }
        }
    } releaseOnThrow{impl.pool};
    // Raises the flag for the rest of the function, including the submission at the end, and
    // lowers it even when a pass throws.
    struct Executing
    {
        bool& flag;
        explicit Executing(bool& f) : flag(f) { flag = true; }
        ~Executing() { flag = false; }
        Executing(const Executing&) = delete;
        Executing& operator=(const Executing&) = delete;
    } executing{impl.executing};
    for (int p = 0; p < passCount; ++p)
    {
        auto& pass = impl.passes[static_cast<std::size_t>(p)];
        if (pass.culled)
        {
            continue;
        }
        // Slots are handed out before the pass runs and returned after it. Textures used in passes
        // 0 to 1 and 2 to 3 can share a slot, but with uses 0 to 2 and 2 to 3 they cannot, since
        // both are needed in pass 2.
        for (std::size_t i = 0; i < impl.textureCount; ++i)
        {
            auto& t = impl.textures[i];
            if (t.firstUse != p || t.kind != EntryKind::Transient)
            {
                continue;
            }
            int slot = -1;
            for (std::size_t s = 0; s < impl.pool.size(); ++s)
            {
                if (!impl.pool[s].inUse && impl.pool[s].desc.SameAllocation(t.desc))
                {
                    slot = static_cast<int>(s);
                    break;
                }
            }
            TextureAllocationEvent::Kind kind = TextureAllocationEvent::Kind::Reuse;
            if (slot < 0)
            {
                kind = TextureAllocationEvent::Kind::Create;
                // Serials start at 1 and are never reused, so Resolve can tell a pool texture from
                // another that later moved into the same index.
                impl.pool.push_back({t.desc, impl.NewTexture(t.desc), false, 0, ++impl.poolSerial});
                slot = static_cast<int>(impl.pool.size()) - 1;
            }
            auto& ps = impl.pool[static_cast<std::size_t>(slot)];
            ps.inUse = true;
            // Stamped on every handout, so a texture in regular use never reaches the age limit in
            // EndFrame.
            ps.lastFrame = impl.frameCounter;
            ps.desc.name = t.desc.name;
            t.slot = slot;
            t.slotSerial = ps.serial;
            _allocationLog.push_back({kind, pass.name, t.desc.name, slot, t.desc.width, t.desc.height});
        }
        for (const Access& w : pass.writes)
        {
            if (w.handle.kind == TextureHandle::Kind::Shared)
            {
                auto& s = impl.Shared(w.handle);
                if (s.id == 0)
                {
                    // Storage for shared textures the pass writes is made before its commands; one
                    // that is only read gets it in Resolve.
                    s.id = impl.NewTexture(s.desc);
                }
            }
        }

        cmd->BeginSample(pass.name);
        // Textures asked to be cleared are cleared at their first pass.
        for (const Access& w : pass.writes)
        {
            if (w.handle.kind != TextureHandle::Kind::Frame)
            {
                continue;
            }
            auto& t = impl.textures[static_cast<std::size_t>(w.handle.index)];
            // Only written textures are looked at, and only in their first pass. A texture first
            // used by a pass that merely reads it is therefore not cleared by a later writer.
            if (t.desc.clearBuffer && !t.cleared && t.firstUse == p)
            {
                t.cleared = true;
                const bool depth = IsDepthFormat(t.desc.format);
                if (depth)
                {
                    cmd->SetRenderTarget(TextureRef(), w.handle);
                }
                else
                {
                    cmd->SetRenderTarget(w.handle);
                }
                cmd->ClearRenderTarget(depth ? ClearFlag::DepthStencil : ClearFlag::Color, t.desc.clearColor, 1.0f);
            }
        }
        // Has to follow the clears, because each of them sets its own render target. A pass that
        // declares neither color nor depth keeps the target that was set last.
        if (pass.colorCount > 0 || pass.depth.IsValid())
        {
            std::array<TextureRef, 4> colors{};
            for (int c = 0; c < pass.colorCount; ++c)
            {
                colors[static_cast<std::size_t>(c)] = pass.colors[static_cast<std::size_t>(c)];
            }
            cmd->SetRenderTarget(std::span<const TextureRef>(colors.data(), static_cast<std::size_t>(pass.colorCount)),
                                 pass.depth);
        }
        // The function is optional: a pass without one still gets its textures allocated, cleared
        // and bound.
        if (pass.func)
        {
            RenderGraphContext context{*cmd, impl.params.scriptableRenderContext, *this, pass.name};
            pass.func(pass.data.get(), context);
        }
        if (impl.params.scriptableRenderContext != nullptr)
        {
            for (const Access& w : pass.writes)
            {
                if (w.handle.kind == TextureHandle::Kind::Frame &&
                    impl.textures[static_cast<std::size_t>(w.handle.index)].kind == EntryKind::Backbuffer)
                {
                    // Goes by the declared write, not by what the function drew, and is reported
                    // once per pass.
                    impl.params.scriptableRenderContext->NoteScreenDrawn();
                    break;
                }
            }
        }
        cmd->EndSample(pass.name);

        for (std::size_t i = 0; i < impl.textureCount; ++i)
        {
            auto& t = impl.textures[i];
            // The slot becomes free for later passes, but t.slot is kept so that Resolve can still
            // find the texture after its last pass.
            if (t.lastUse == p && t.kind == EntryKind::Transient && t.slot >= 0)
            {
                impl.pool[static_cast<std::size_t>(t.slot)].inUse = false;
                _allocationLog.push_back(
                    {TextureAllocationEvent::Kind::Release, pass.name, t.desc.name, t.slot, t.desc.width, t.desc.height});
            }
        }
    }
    // Renderer lists are built when a backend asks for them (lists of culled passes never are).
    if (impl.params.commandBuffer == nullptr && impl.params.scriptableRenderContext != nullptr)
    {
        impl.params.scriptableRenderContext->ExecuteCommandBuffer(fallback);
    }
}

// If BeginRecording throws, the scope was never constructed and its destructor does not run, so a
// refused nested scope cannot end the recording around it.
RenderGraph::RecordAndExecuteScope::RecordAndExecuteScope(RenderGraph& graph, const RenderGraphParameters& parameters)
    : _graph(graph), _exceptions(std::uncaught_exceptions())
{
    _graph.BeginRecording(parameters);
}

// Runs the recorded passes, which is why it may throw: errors from render functions leave through
// this destructor. During unwinding it must not run them, since a second exception there would
// terminate the program.
RenderGraph::RecordAndExecuteScope::~RecordAndExecuteScope() noexcept(false)
{
    if (std::uncaught_exceptions() > _exceptions)
    {
        // Leaving by an exception: drop what was recorded.
        _graph._recording = false;
        _graph._impl->ResetFrame();
        return;
    }
    _graph.EndRecordingAndExecute();
}

// Closes a frame, which may have held several recordings, and destroys pool textures that have
// been idle too long.
void RenderGraph::EndFrame()
{
    Impl& impl = *_impl;
    if (impl.executing)
    {
        // From inside a pass (a nested render of a camera ends its frame even when its own
        // recording was refused): the running passes hold pool slots by index, so the pool stays
        // as it is and the frame that runs ends it.
        return;
    }
    // Ages count frames, not scopes: a frame of many cameras keeps what its first camera used.
    for (std::size_t s = impl.pool.size(); s-- > 0;)
    {
        // A texture last used in frame 10 is kept at the ends of frames 11 to 13, where the
        // difference is at most 3, and destroyed at the end of frame 14.
        if (!impl.pool[s].inUse && impl.frameCounter - impl.pool[s].lastFrame > kPoolKeepFrames)
        {
            impl.DestroyTexture(impl.pool[s].id);
            impl.pool.erase(impl.pool.begin() + static_cast<std::ptrdiff_t>(s));
        }
    }
    impl.frameCounter++;
}

// Destroys pool and shared textures through the current backend, so call it while that backend
// still exists. Shared handles and those of the last recording are invalid afterwards; the graph
// can record again.
void RenderGraph::Cleanup()
{
    Impl& impl = *_impl;
    for (auto& slot : impl.pool)
    {
        impl.DestroyTexture(slot.id);
    }
    impl.pool.clear();
    for (auto& s : impl.shared)
    {
        if (s.alive)
        {
            impl.DestroyTexture(s.id);
            s.id = 0;
            s.alive = false;
            s.generation++;
        }
    }
    impl.ResetFrame();
}

// Turns a handle into what a backend can bind: an id, an outside texture or the backbuffer mark.
// The desc pointer in the result points into the graph's own tables, so use it before more
// textures are created.
ResolvedTexture RenderGraph::Resolve(TextureHandle texture) const
{
    ResolvedTexture r;
    if (texture.kind == TextureHandle::Kind::Shared)
    {
        auto& s = _impl->Shared(texture);
        // A shared texture that no pass has written yet gets its storage here, so reading it
        // before the first write still yields a texture.
        if (s.id == 0)
        {
            s.id = _impl->NewTexture(s.desc);
        }
        r.id = s.id;
        r.desc = &s.desc;
        return r;
    }
    auto& t = _impl->Frame(texture);
    r.desc = &t.desc;
    switch (t.kind)
    {
    case EntryKind::Backbuffer: r.backbuffer = true; break;
    case EntryKind::Imported: r.external = t.external; break;
    case EntryKind::Transient:
        // Without a slot there is no storage: either no surviving pass declared the texture, or
        // its first pass has not started yet.
        if (t.slot < 0)
        {
            throw std::logic_error("render graph texture \"" + t.desc.name +
                                   "\" used by a command but declared by no pass that ran");
        }
        // Asked for after its frame ended, the frame's end may have let older pool textures go and
        // the slots moved: the slot no longer holds this texture.
        if (static_cast<std::size_t>(t.slot) >= _impl->pool.size() ||
            _impl->pool[static_cast<std::size_t>(t.slot)].serial != t.slotSerial)
        {
            throw std::logic_error("render graph texture \"" + t.desc.name +
                                   "\" asked for after its frame ended");
        }
        r.id = _impl->pool[static_cast<std::size_t>(t.slot)].id;
        break;
    }
    return r;
}

// Gathers the items on the first call and returns the same ones for the rest of the recording, so
// scene changes after that call do not show in the list.
const std::vector<DrawItem>& RenderGraph::ResolveRendererList(RendererListHandle list) const
{
    if (!list.IsValid() || static_cast<std::size_t>(list.index) >= _impl->listCount || list.generation != _impl->frame)
    {
        throw std::logic_error("renderer list of another frame");
    }
    auto& entry = _impl->lists[static_cast<std::size_t>(list.index)];
    if (!entry.built)
    {
        BuildRendererList(entry.desc, entry.items);
        entry.built = true;
    }
    return entry.items;
}

const RendererListDesc& RenderGraph::GetRendererListDesc(RendererListHandle list) const
{
    if (!list.IsValid() || static_cast<std::size_t>(list.index) >= _impl->listCount || list.generation != _impl->frame)
    {
        throw std::logic_error("renderer list of another frame");
    }
    return _impl->lists[static_cast<std::size_t>(list.index)].desc;
}

bool RenderGraph::IsSkyboxList(RendererListHandle list) const
{
    // Called for its handle check alone, which throws before the index is used below.
    GetRendererListDesc(list);
    return _impl->lists[static_cast<std::size_t>(list.index)].skybox;
}

// The counts are reset by the next BeginRecording, not at the end of execution, so the result
// stays available between recordings. Culled passes are listed too, with their flag set.
std::vector<RenderGraph::PassInfo> RenderGraph::LastFramePasses() const
{
    std::vector<PassInfo> out;
    out.reserve(_impl->passCount);
    for (std::size_t i = 0; i < _impl->passCount; ++i)
    {
        out.push_back({_impl->passes[i].name, _impl->passes[i].culled});
    }
    return out;
}

// Counts idle textures waiting for reuse as well as those in use.
int RenderGraph::PoolSize() const
{
    return static_cast<int>(_impl->pool.size());
}

int RenderGraph::SharedTextureCount() const
{
    int n = 0;
    for (const auto& s : _impl->shared)
    {
        // Released entries stay in the vector for reuse, so its size would count too many.
        n += s.alive ? 1 : 0;
    }
    return n;
}

}  // namespace Engine
