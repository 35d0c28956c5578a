#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/render/RenderTypes.h"

namespace Engine
{

class Material;
class Mesh;
class RenderGraph;

/// One named value of a property block or a global: a float, int, vector, matrix or texture.
struct ShaderPropertyValue
{
    enum class Kind : uint8_t
    {
        Float,
        Int,
        Vector,
        Matrix,
        Texture,
        VectorArray,
        /// Matrices as four column vectors each in the owner's vector store; `arrayCount` matrices.
        MatrixArray,
    };
    int nameId = 0;  // Shader::PropertyToID
    Kind kind = Kind::Float;
    float floatValue = 0.0f;
    Vector4 vector;
    Matrix4x4 matrix;
    TextureRef texture;
    /// VectorArray: [arrayStart, arrayStart + arrayCount) of the owner's vector store.
    uint32_t arrayStart = 0;
    uint32_t arrayCount = 0;
};

/// Values set for one draw or blit on top of its material's (the material's own values lose).
/// Recording into a block allocates only while it grows.
class MaterialPropertyBlock
{
public:
    void SetFloat(std::string_view name, float value);
    void SetFloat(int nameId, float value);
    void SetInt(std::string_view name, int value);
    void SetVector(std::string_view name, const Vector4& value);
    void SetVector(int nameId, const Vector4& value);
    void SetColor(std::string_view name, const Color& value);
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    void SetTexture(std::string_view name, TextureRef value);
    void SetTexture(int nameId, TextureRef value);
    void Clear() { _values.clear(); }
    bool empty() const { return _values.empty(); }
    std::span<const ShaderPropertyValue> values() const { return _values; }
    /// The value of that name, or null.
    const ShaderPropertyValue* Find(int nameId) const;

private:
    ShaderPropertyValue& Slot(int nameId, ShaderPropertyValue::Kind kind);
    std::vector<ShaderPropertyValue> _values;
};

/// The operations a command list holds.
enum class RenderCommandType : uint8_t
{
    BeginSample,          // name: a profiling sample; the graph brackets each pass in one
    EndSample,
    SetRenderTarget,      // colors[0..colorCount), depth
    SetViewport,          // rect in pixels
    ClearRenderTarget,    // clearFlags, color, depth, stencil
    DrawRendererList,     // rendererList
    DrawMesh,             // mesh, matrix, material, subMesh, shaderPass, properties
    Blit,                 // source -> colors[0] through material (null: copy) pass, properties
    SetGlobalFloat,
    SetGlobalInt,
    SetGlobalVector,
    SetGlobalMatrix,
    SetGlobalTexture,
    SetGlobalVectorArray,
    EnableKeyword,        // name, a global shader keyword
    DisableKeyword,
    SetViewProjection,    // matrix (view), matrix2 (projection)
    DispatchCompute,      // name (shader), name2 (kernel), groups, properties
    SetGlobalMatrixArray,
    SetGlobalDepthBias,   // color.r: constant bias, color.g: slope bias
};

const char* RenderCommandTypeName(RenderCommandType type);

/// One recorded operation. Property values live in the command list's stores (`properties`,
/// `vectors`), so recording allocates nothing once the list's storage has grown.
struct RenderCommand
{
    RenderCommandType type = RenderCommandType::BeginSample;
    uint8_t colorCount = 0;
    ClearFlag clearFlags = ClearFlag::None;
    std::array<TextureRef, 4> colors{};
    TextureRef depth;
    TextureRef source;
    Rect rect;
    Color color;
    float depthValue = 1.0f;
    uint32_t stencilValue = 0;
    RendererListHandle rendererList;
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    int subMesh = 0;
    int shaderPass = 0;  // -1: every pass of the shader
    Matrix4x4 matrix;
    Matrix4x4 matrix2;
    std::array<int, 3> groups{1, 1, 1};
    /// Sample, keyword, compute shader or pass names; property name for globals.
    std::string name;
    std::string name2;
    /// [propertyStart, propertyStart + propertyCount) of `CommandBuffer::properties()`; globals use
    /// one entry.
    uint32_t propertyStart = 0;
    uint32_t propertyCount = 0;
};

/// A list of rendering operations filled by a pass's render function and executed by a backend
/// (`ScriptableRenderContext::ExecuteCommandBuffer`). The render graph that ran the passes is set
/// on it so backends can resolve graph textures and renderer lists.
class CommandBuffer
{
public:
    explicit CommandBuffer(std::string name = {});

    std::string name;

    void BeginSample(std::string_view sampleName);
    void EndSample(std::string_view sampleName);
    /// Binds the colour target(s) and depth target (the none reference for no depth) and sets the
    /// viewport to the whole of the first target.
    void SetRenderTarget(TextureRef color, TextureRef depth = {});
    void SetRenderTarget(std::span<const TextureRef> colors, TextureRef depth);
    void SetViewport(const Rect& pixelRect);
    void ClearRenderTarget(ClearFlag flags, const Color& color, float depth = 1.0f, uint32_t stencil = 0);
    void ClearRenderTarget(bool clearDepth, bool clearColor, const Color& color, float depth = 1.0f);
    void DrawRendererList(RendererListHandle list);
    void DrawMesh(const Mesh& mesh, const Matrix4x4& matrix, const Material& material, int subMesh = 0,
                  int shaderPass = -1, const MaterialPropertyBlock* properties = nullptr);
    /// Draws a full-screen triangle into `destination` sampling `source` as "_MainTex" (also
    /// "_MainTex_TexelSize"); a null material copies. A none source draws the material alone. A
    /// non-empty `destinationRect` (pixels, kept in the command's `rect`) confines the drawing to
    /// that part of the destination, which then receives the whole source; an empty one means the
    /// whole destination.
    void Blit(TextureRef source, TextureRef destination, const Material* material = nullptr, int pass = 0,
              const MaterialPropertyBlock* properties = nullptr, const Rect& destinationRect = Rect());
    void SetGlobalFloat(std::string_view name, float value);
    void SetGlobalInt(std::string_view name, int value);
    void SetGlobalVector(std::string_view name, const Vector4& value);
    void SetGlobalColor(std::string_view name, const Color& value);
    void SetGlobalMatrix(std::string_view name, const Matrix4x4& value);
    void SetGlobalTexture(std::string_view name, TextureRef value);
    void SetGlobalVectorArray(std::string_view name, std::span<const Vector4> values);
    void SetGlobalMatrixArray(std::string_view name, std::span<const Matrix4x4> values);
    /// The depth offset of the draws that follow (constant units and slope factor); 0, 0 for none.
    void SetGlobalDepthBias(float bias, float slopeBias);
    void EnableShaderKeyword(std::string_view keyword);
    void DisableShaderKeyword(std::string_view keyword);
    void SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection);
    /// A compute dispatch of `kernel` of the compute shader `shader` (a registered source) over the
    /// given thread groups, with its textures and values in `properties`.
    void DispatchCompute(std::string_view shader, std::string_view kernel, int groupsX, int groupsY, int groupsZ,
                         const MaterialPropertyBlock* properties = nullptr);

    /// Forgets every command (keeps the storage).
    void Clear();
    std::span<const RenderCommand> commands() const { return {_commands.data(), _commandCount}; }
    std::span<const ShaderPropertyValue> properties() const { return _properties; }
    std::span<const Vector4> vectors() const { return _vectors; }
    std::size_t size() const { return _commandCount; }

    /// The graph whose textures and lists the commands name (set by the graph while it runs passes).
    const RenderGraph* graph() const { return _graph; }
    void SetGraph(const RenderGraph* graph) { _graph = graph; }

private:
    RenderCommand& Push(RenderCommandType type);
    ShaderPropertyValue& PushProperty(RenderCommand& command);
    ShaderPropertyValue& PushGlobal(RenderCommandType type, std::string_view propertyName,
                                    ShaderPropertyValue::Kind kind);
    void CopyProperties(RenderCommand& command, const MaterialPropertyBlock* properties);

    // Commands are reused in place: `_commandCount` of `_commands` are live.
    std::vector<RenderCommand> _commands;
    std::size_t _commandCount = 0;
    std::vector<ShaderPropertyValue> _properties;
    std::vector<Vector4> _vectors;
    const RenderGraph* _graph = nullptr;
};

/// Command lists handed out by name and given back after use.
class CommandBufferPool
{
public:
    static std::unique_ptr<CommandBuffer> Get(std::string_view name);
    static void Release(std::unique_ptr<CommandBuffer> buffer);
};

}  // namespace Engine
