/*
 * Records rendering operations into a flat list for later execution; nothing is drawn here. Each
 * recording method takes a slot from `Push` and fills in the fields its command type uses, while
 * property values and array elements go to two side stores that commands address by start and
 * count. Indices stay valid when those stores grow, which pointers would not. Clearing rewinds the
 * list but keeps its storage, and the pool at the end hands such warmed-up buffers out again under
 * a mutex.
 */
#include "engine/render/CommandBuffer.h"

#include <mutex>
#include <stdexcept>

#include "engine/scene/graphics/Material.h"

namespace Engine
{

namespace
{
// `Shader::PropertyToID` is given a std::string, so the view is copied into a temporary. Code that
// sets the same value often can resolve the id once and use the int overloads where they exist.
int IdOf(std::string_view name)
{
    return Shader::PropertyToID(std::string(name));
}
}  // namespace

// ---- MaterialPropertyBlock ----

ShaderPropertyValue& MaterialPropertyBlock::Slot(int nameId, ShaderPropertyValue::Kind kind)
{
    // A linear search keeps one entry per name id, so setting a name twice replaces its value
    // instead of adding a second.
    for (auto& v : _values)
    {
        if (v.nameId == nameId)
        {
            // The kind follows the latest setter, while fields written under an earlier kind stay
            // as they were. Readers must therefore pick the field by `kind`.
            v.kind = kind;
            return v;
        }
    }
    // The reference lasts until the vector next grows, so the setters write through it at once and
    // do not keep it.
    auto& v = _values.emplace_back();
    v.nameId = nameId;
    v.kind = kind;
    return v;
}

void MaterialPropertyBlock::SetFloat(std::string_view name, float value) { SetFloat(IdOf(name), value); }
void MaterialPropertyBlock::SetFloat(int nameId, float value)
{
    Slot(nameId, ShaderPropertyValue::Kind::Float).floatValue = value;
}
void MaterialPropertyBlock::SetInt(std::string_view name, int value)
{
    // Integers share `floatValue`, which represents them exactly up to 16777216 in magnitude;
    // `kind` tells a reader that an integer was meant.
    Slot(IdOf(name), ShaderPropertyValue::Kind::Int).floatValue = static_cast<float>(value);
}
void MaterialPropertyBlock::SetVector(std::string_view name, const Vector4& value) { SetVector(IdOf(name), value); }
void MaterialPropertyBlock::SetVector(int nameId, const Vector4& value)
{
    Slot(nameId, ShaderPropertyValue::Kind::Vector).vector = value;
}
void MaterialPropertyBlock::SetColor(std::string_view name, const Color& value)
{
    // Colours are stored as kind Vector with r, g, b, a in x, y, z, w order, so a reader can't
    // tell them from vectors.
    SetVector(name, Vector4(value.r, value.g, value.b, value.a));
}
void MaterialPropertyBlock::SetMatrix(std::string_view name, const Matrix4x4& value)
{
    Slot(IdOf(name), ShaderPropertyValue::Kind::Matrix).matrix = value;
}
void MaterialPropertyBlock::SetTexture(std::string_view name, TextureRef value) { SetTexture(IdOf(name), value); }
void MaterialPropertyBlock::SetTexture(int nameId, TextureRef value)
{
    Slot(nameId, ShaderPropertyValue::Kind::Texture).texture = value;
}

const ShaderPropertyValue* MaterialPropertyBlock::Find(int nameId) const
{
    for (const auto& v : _values)
    {
        if (v.nameId == nameId)
        {
            // Points into the block's own storage: it is invalidated by `Clear` or by a setter
            // that adds a new name.
            return &v;
        }
    }
    return nullptr;
}

// ---- CommandBuffer ----

const char* RenderCommandTypeName(RenderCommandType type)
{
    switch (type)
    {
    case RenderCommandType::BeginSample: return "BeginSample";
    case RenderCommandType::EndSample: return "EndSample";
    case RenderCommandType::SetRenderTarget: return "SetRenderTarget";
    case RenderCommandType::SetViewport: return "SetViewport";
    case RenderCommandType::ClearRenderTarget: return "ClearRenderTarget";
    case RenderCommandType::DrawRendererList: return "DrawRendererList";
    case RenderCommandType::DrawMesh: return "DrawMesh";
    case RenderCommandType::Blit: return "Blit";
    case RenderCommandType::SetGlobalFloat: return "SetGlobalFloat";
    case RenderCommandType::SetGlobalInt: return "SetGlobalInt";
    case RenderCommandType::SetGlobalVector: return "SetGlobalVector";
    case RenderCommandType::SetGlobalMatrix: return "SetGlobalMatrix";
    case RenderCommandType::SetGlobalTexture: return "SetGlobalTexture";
    case RenderCommandType::SetGlobalVectorArray: return "SetGlobalVectorArray";
    case RenderCommandType::EnableKeyword: return "EnableKeyword";
    case RenderCommandType::DisableKeyword: return "DisableKeyword";
    case RenderCommandType::SetViewProjection: return "SetViewProjection";
    case RenderCommandType::DispatchCompute: return "DispatchCompute";
    case RenderCommandType::SetGlobalMatrixArray: return "SetGlobalMatrixArray";
    case RenderCommandType::SetGlobalDepthBias: return "SetGlobalDepthBias";
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new enumerator has no name here.
    return "?";
}

CommandBuffer::CommandBuffer(std::string bufferName) : name(std::move(bufferName)) {}

RenderCommand& CommandBuffer::Push(RenderCommandType type)
{
    // Slots past `_commandCount` are left over from earlier recordings. After ten commands and a
    // `Clear`, the next ten calls reuse those slots and the eleventh appends. Appending may move
    // the vector, so a returned reference is good only until the next `Push`.
    if (_commandCount == _commands.size())
    {
        _commands.emplace_back();
    }
    RenderCommand& c = _commands[_commandCount++];
    // Reset in place: the strings keep their storage.
    c.type = type;
    // Every field a command type may leave unset needs a reset here, or it would show the slot's
    // previous use. The exceptions are `matrix` and `matrix2`, which have meaning only for the
    // commands that write them.
    c.colorCount = 0;
    c.clearFlags = ClearFlag::None;
    c.colors = {};
    c.depth = {};
    c.source = {};
    c.rect = Rect();
    c.color = Color();
    c.depthValue = 1.0f;
    c.stencilValue = 0;
    c.rendererList = {};
    c.mesh = nullptr;
    c.material = nullptr;
    c.subMesh = 0;
    c.shaderPass = 0;
    c.groups = {1, 1, 1};
    c.name.clear();
    c.name2.clear();
    // The range starts at the current end of the store: with 3 values stored, a draw with 2
    // properties gets start 3 and count 2, and the next command starts at 5.
    c.propertyStart = static_cast<uint32_t>(_properties.size());
    c.propertyCount = 0;
    return c;
}

ShaderPropertyValue& CommandBuffer::PushProperty(RenderCommand& command)
{
    // Ranges are contiguous, so `command` must be the one pushed last; adding to an older command
    // would make its range run into a later command's values.
    ++command.propertyCount;
    return _properties.emplace_back();
}

void CommandBuffer::CopyProperties(RenderCommand& command, const MaterialPropertyBlock* properties)
{
    if (properties == nullptr)
    {
        return;
    }
    for (const auto& v : properties->values())
    {
        // Values are copied, so the caller may change or clear the block as soon as recording
        // returns.
        PushProperty(command) = v;
    }
}

void CommandBuffer::BeginSample(std::string_view sampleName)
{
    Push(RenderCommandType::BeginSample).name.assign(sampleName);
}

void CommandBuffer::EndSample(std::string_view sampleName)
{
    Push(RenderCommandType::EndSample).name.assign(sampleName);
}

void CommandBuffer::SetRenderTarget(TextureRef color, TextureRef depth)
{
    RenderCommand& c = Push(RenderCommandType::SetRenderTarget);
    // A none colour leaves `colorCount` at 0, which records a depth-only target.
    if (!color.IsNone())
    {
        c.colors[0] = color;
        c.colorCount = 1;
    }
    c.depth = depth;
}

void CommandBuffer::SetRenderTarget(std::span<const TextureRef> colors, TextureRef depth)
{
    // Checked before `Push`, so a rejected call leaves no half-filled command behind. The limit
    // matches the size of `RenderCommand::colors`, which the loop below would otherwise overrun.
    if (colors.size() > 4)
    {
        throw std::invalid_argument("SetRenderTarget: at most 4 colour targets");
    }
    RenderCommand& c = Push(RenderCommandType::SetRenderTarget);
    for (const auto& ref : colors)
    {
        // Unlike the single-colour overload, a none reference in the span is counted too, so each
        // target keeps its index.
        c.colors[c.colorCount++] = ref;
    }
    c.depth = depth;
}

void CommandBuffer::SetViewport(const Rect& pixelRect)
{
    Push(RenderCommandType::SetViewport).rect = pixelRect;
}

void CommandBuffer::ClearRenderTarget(ClearFlag flags, const Color& color, float depth, uint32_t stencil)
{
    RenderCommand& c = Push(RenderCommandType::ClearRenderTarget);
    c.clearFlags = flags;
    c.color = color;
    c.depthValue = depth;
    c.stencilValue = stencil;
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth)
{
    ClearFlag flags = ClearFlag::None;
    if (clearDepth)
    {
        flags = flags | ClearFlag::Depth;
    }
    if (clearColor)
    {
        flags = flags | ClearFlag::Color;
    }
    // Stencil is not among the flags this overload can set. With both arguments false a command is
    // still recorded, with flags None.
    ClearRenderTarget(flags, color, depth);
}

void CommandBuffer::DrawRendererList(RendererListHandle list)
{
    Push(RenderCommandType::DrawRendererList).rendererList = list;
}

void CommandBuffer::DrawMesh(const Mesh& mesh, const Matrix4x4& matrix, const Material& material, int subMesh,
                             int shaderPass, const MaterialPropertyBlock* properties)
{
    RenderCommand& c = Push(RenderCommandType::DrawMesh);
    // Mesh and material are held by address, not copied, so both must stay alive until the buffer
    // has been executed or cleared. The properties, in contrast, are copied.
    c.mesh = &mesh;
    c.matrix = matrix;
    c.material = &material;
    c.subMesh = subMesh;
    c.shaderPass = shaderPass;
    CopyProperties(c, properties);
}

void CommandBuffer::Blit(TextureRef source, TextureRef destination, const Material* material, int pass,
                         const MaterialPropertyBlock* properties, const Rect& destinationRect)
{
    RenderCommand& c = Push(RenderCommandType::Blit);
    c.source = source;
    // The destination takes the first colour slot and `colorCount` is always 1, even for a none
    // reference.
    c.colors[0] = destination;
    c.rect = destinationRect;
    c.colorCount = 1;
    c.material = material;
    c.shaderPass = pass;
    CopyProperties(c, properties);
}

ShaderPropertyValue& CommandBuffer::PushGlobal(RenderCommandType type, std::string_view propertyName,
                                               ShaderPropertyValue::Kind kind)
{
    RenderCommand& c = Push(type);
    c.name.assign(propertyName);
    // `c` stays valid across this call because properties grow a different vector from commands.
    // The command keeps the name as text and the value keeps its id, so a consumer can use either.
    ShaderPropertyValue& v = PushProperty(c);
    v.nameId = IdOf(propertyName);
    v.kind = kind;
    return v;
}

void CommandBuffer::SetGlobalFloat(std::string_view propertyName, float value)
{
    PushGlobal(RenderCommandType::SetGlobalFloat, propertyName, ShaderPropertyValue::Kind::Float).floatValue = value;
}

void CommandBuffer::SetGlobalInt(std::string_view propertyName, int value)
{
    PushGlobal(RenderCommandType::SetGlobalInt, propertyName, ShaderPropertyValue::Kind::Int).floatValue =
        static_cast<float>(value);
}

void CommandBuffer::SetGlobalVector(std::string_view propertyName, const Vector4& value)
{
    PushGlobal(RenderCommandType::SetGlobalVector, propertyName, ShaderPropertyValue::Kind::Vector).vector = value;
}

void CommandBuffer::SetGlobalColor(std::string_view propertyName, const Color& value)
{
    // Recorded as a SetGlobalVector command; there is no separate command type for colours.
    SetGlobalVector(propertyName, Vector4(value.r, value.g, value.b, value.a));
}

void CommandBuffer::SetGlobalMatrix(std::string_view propertyName, const Matrix4x4& value)
{
    PushGlobal(RenderCommandType::SetGlobalMatrix, propertyName, ShaderPropertyValue::Kind::Matrix).matrix = value;
}

void CommandBuffer::SetGlobalTexture(std::string_view propertyName, TextureRef value)
{
    PushGlobal(RenderCommandType::SetGlobalTexture, propertyName, ShaderPropertyValue::Kind::Texture).texture = value;
}

void CommandBuffer::SetGlobalVectorArray(std::string_view propertyName, std::span<const Vector4> values)
{
    ShaderPropertyValue& v =
        PushGlobal(RenderCommandType::SetGlobalVectorArray, propertyName, ShaderPropertyValue::Kind::VectorArray);
    // The start is read before the insert, while the store's size is still the index of the first
    // new element. `v` lives in `_properties`, so growing `_vectors` does not disturb it. `values`
    // must not view this buffer's own `vectors()`, since the insert may move them.
    v.arrayStart = static_cast<uint32_t>(_vectors.size());
    v.arrayCount = static_cast<uint32_t>(values.size());
    _vectors.insert(_vectors.end(), values.begin(), values.end());
}

void CommandBuffer::SetGlobalMatrixArray(std::string_view propertyName, std::span<const Matrix4x4> values)
{
    ShaderPropertyValue& v =
        PushGlobal(RenderCommandType::SetGlobalMatrixArray, propertyName, ShaderPropertyValue::Kind::MatrixArray);
    v.arrayStart = static_cast<uint32_t>(_vectors.size());
    // Counts matrices, though each takes four vectors. Column k of matrix i sits at arrayStart + 4
    // * i + k: with start 2 and three matrices, 12 vectors are added and column 1 of matrix 2 is
    // at 11.
    v.arrayCount = static_cast<uint32_t>(values.size());
    for (const Matrix4x4& m : values)
    {
        for (int column = 0; column < 4; ++column)
        {
            _vectors.push_back(m.GetColumn(column));
        }
    }
}

void CommandBuffer::SetGlobalDepthBias(float bias, float slopeBias)
{
    RenderCommand& c = Push(RenderCommandType::SetGlobalDepthBias);
    // The two bias values travel in the red and green channels of `color`, which this command type
    // does not otherwise need.
    c.color = Color(bias, slopeBias, 0.0f, 0.0f);
}

void CommandBuffer::EnableShaderKeyword(std::string_view keyword)
{
    Push(RenderCommandType::EnableKeyword).name.assign(keyword);
}

void CommandBuffer::DisableShaderKeyword(std::string_view keyword)
{
    Push(RenderCommandType::DisableKeyword).name.assign(keyword);
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection)
{
    RenderCommand& c = Push(RenderCommandType::SetViewProjection);
    // View and projection stay separate; their product is not formed here.
    c.matrix = view;
    c.matrix2 = projection;
}

void CommandBuffer::DispatchCompute(std::string_view shader, std::string_view kernel, int groupsX, int groupsY,
                                    int groupsZ, const MaterialPropertyBlock* properties)
{
    RenderCommand& c = Push(RenderCommandType::DispatchCompute);
    c.name.assign(shader);
    c.name2.assign(kernel);
    // Group counts are stored as given, replacing the 1, 1, 1 that `Push` sets.
    c.groups = {groupsX, groupsY, groupsZ};
    CopyProperties(c, properties);
}

void CommandBuffer::Clear()
{
    // Only the count is rewound, so the old slots and their strings can be reused. The two stores
    // must be emptied in the same step, because new commands take their ranges from the stores'
    // sizes. The name and graph are left alone.
    _commandCount = 0;
    _properties.clear();
    _vectors.clear();
}

// ---- CommandBufferPool ----

namespace
{
// Guards every access to the vector that `Pool()` returns; `Pool()` itself does not lock.
std::mutex g_poolMutex;
std::vector<std::unique_ptr<CommandBuffer>>& Pool()
{
    // Built on first use, so it is ready even if called while other globals are being initialised.
    static std::vector<std::unique_ptr<CommandBuffer>> pool;
    return pool;
}
}  // namespace

std::unique_ptr<CommandBuffer> CommandBufferPool::Get(std::string_view bufferName)
{
    std::unique_ptr<CommandBuffer> buffer;
    {
        // The lock covers just the pop; creating and resetting the buffer happen outside it, when
        // no other thread can reach the buffer. The buffer released last is taken first.
        std::lock_guard lock(g_poolMutex);
        if (!Pool().empty())
        {
            buffer = std::move(Pool().back());
            Pool().pop_back();
        }
    }
    if (!buffer)
    {
        buffer = std::make_unique<CommandBuffer>();
    }
    buffer->Clear();
    buffer->SetGraph(nullptr);
    buffer->name.assign(bufferName);
    return buffer;
}

void CommandBufferPool::Release(std::unique_ptr<CommandBuffer> buffer)
{
    if (!buffer)
    {
        return;
    }
    // Reset before pooling so that an idle buffer doesn't hold on to a graph pointer that may
    // outlive its graph. This runs ahead of the lock because the buffer still belongs to this call
    // alone.
    buffer->Clear();
    buffer->SetGraph(nullptr);
    std::lock_guard lock(g_poolMutex);
    Pool().push_back(std::move(buffer));
}

}  // namespace Engine
