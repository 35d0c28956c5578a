#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

/// Pixel formats of render-graph textures. The depth formats make depth targets; `ShadowMap` is a
/// 32-bit depth target sampled with depth comparison.
enum class GraphicsFormat : uint8_t
{
    None = 0,
    R8G8B8A8_UNorm,
    R8G8B8A8_SRGB,
    R16G16B16A16_SFloat,
    R32_SFloat,
    R8G8_UNorm,
    D32_SFloat,
    D24_UNorm_S8_UInt,
    ShadowMap,
    R32G32B32A32_SFloat,
};

bool IsDepthFormat(GraphicsFormat format);
const char* GraphicsFormatName(GraphicsFormat format);

/// What a render-graph texture is: its name (for logs, recordings and the GL debug label), size,
/// format and sampling. Two descriptions with equal `SameAllocation` can share one allocation
/// (the name and the clear settings do not count).
struct TextureDesc
{
    std::string name;
    int width = 1;
    int height = 1;
    GraphicsFormat format = GraphicsFormat::R8G8B8A8_UNorm;
    int msaaSamples = 1;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    bool enableRandomWrite = false;
    bool useMipMap = false;
    bool autoGenerateMips = false;
    /// Cleared to `clearColor` (colour) or depth 1 (depth formats) at the start of its first pass.
    bool clearBuffer = false;
    Color clearColor{0.0f, 0.0f, 0.0f, 0.0f};

    bool SameAllocation(const TextureDesc& other) const;
};

/// A texture of a render graph. The null handle (`index` −1) names nothing. Frame textures
/// (transient and imported) are valid during the frame that made them; shared textures until they
/// are released. Using a handle of an earlier frame throws std::logic_error.
struct TextureHandle
{
    enum class Kind : uint8_t
    {
        Frame = 0,
        Shared = 1,
    };
    int32_t index = -1;
    Kind kind = Kind::Frame;
    uint32_t generation = 0;

    bool IsValid() const { return index >= 0; }
    static TextureHandle nullHandle() { return {}; }
    friend bool operator==(const TextureHandle& a, const TextureHandle& b)
    {
        return a.index == b.index && a.kind == b.kind && a.generation == b.generation;
    }
    friend bool operator!=(const TextureHandle& a, const TextureHandle& b) { return !(a == b); }
};

/// A renderer list of a render graph (valid during the frame that made it).
struct RendererListHandle
{
    int32_t index = -1;
    uint32_t generation = 0;
    bool IsValid() const { return index >= 0; }
};

/// A texture as a command names it: a render-graph texture or a texture from outside the graph
/// (a `Texture2D` to sample, a `RenderTexture` to draw into; the caller keeps it alive until the
/// commands ran). Converts implicitly from both.
struct TextureRef
{
    TextureHandle handle;
    Texture* external = nullptr;

    TextureRef() = default;
    TextureRef(TextureHandle h) : handle(h) {}  // NOLINT(google-explicit-constructor)
    TextureRef(Texture* texture) : external(texture) {}  // NOLINT(google-explicit-constructor)

    bool IsNone() const { return !handle.IsValid() && external == nullptr; }
};

/// What a clear touches (flags combine).
enum class ClearFlag : uint8_t
{
    None = 0,
    Color = 1,
    Depth = 2,
    Stencil = 4,
    DepthStencil = Depth | Stencil,
    All = Color | Depth | Stencil,
};
inline ClearFlag operator|(ClearFlag a, ClearFlag b)
{
    return static_cast<ClearFlag>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
inline bool HasFlag(ClearFlag flags, ClearFlag flag)
{
    return (static_cast<uint8_t>(flags) & static_cast<uint8_t>(flag)) != 0;
}

/// How a pass uses its depth target.
enum class DepthAccess : uint8_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};

/// Render-queue bounds, both inclusive.
struct RenderQueueRange
{
    int lowerBound = 0;
    int upperBound = 5000;

    static RenderQueueRange all() { return {0, 5000}; }
    static RenderQueueRange opaque() { return {0, 2500}; }
    static RenderQueueRange transparent() { return {2501, 5000}; }
    bool Contains(int queue) const { return queue >= lowerBound && queue <= upperBound; }
};

/// How the renderers of a list are ordered (flags combine; the common sets have the values the
/// pipelines store).
enum class SortingCriteria : uint32_t
{
    None = 0,
    SortingLayer = 1,
    RenderQueue = 2,
    BackToFront = 4,
    QuantizedFrontToBack = 8,
    OptimizeStateChanges = 16,
    CanvasOrder = 32,
    RendererPriority = 64,
    CommonOpaque = SortingLayer | RenderQueue | QuantizedFrontToBack | OptimizeStateChanges | CanvasOrder,  // 59
    CommonTransparent = SortingLayer | RenderQueue | BackToFront | OptimizeStateChanges,                    // 23
};
inline bool HasFlag(SortingCriteria flags, SortingCriteria flag)
{
    return (static_cast<uint32_t>(flags) & static_cast<uint32_t>(flag)) != 0;
}

/// Per-object data a list asks the renderers for; kept as data (the built-in shaders read none).
enum class PerObjectData : uint32_t
{
    None = 0,
    LightProbe = 1,
    ReflectionProbes = 2,
    LightProbeProxyVolume = 4,
    Lightmaps = 8,
    LightData = 16,
    MotionVectors = 32,
    LightIndices = 64,
};

/// Blend factors, depth comparisons and face culling of a shader pass (the numbers materials store
/// in "_SrcBlend", "_DstBlend", "_ZTest", "_Cull", ...).
enum class BlendMode : uint8_t
{
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

enum class CompareFunction : uint8_t
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class CullMode : uint8_t
{
    Off = 0,
    Front = 1,
    Back = 2,
};

/// What a stencil test that passes does to the stencil value (the numbers "_StencilOp" takes).
enum class StencilOp : uint8_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

/// The fixed-function state of one draw. The pipeline's targets have no stencil plane, so there
/// the stencil state has no effect (a missing stencil plane passes every test and keeps nothing);
/// the overlay UI's target has one, for masks.
struct RenderState
{
    BlendMode srcBlend = BlendMode::One;
    BlendMode dstBlend = BlendMode::Zero;
    bool zWrite = true;
    CompareFunction zTest = CompareFunction::LessEqual;
    CullMode cull = CullMode::Back;
    uint8_t colorMask = 0xF;  // bit 0 red .. bit 3 alpha
    int stencilRef = 0;
    CompareFunction stencilComp = CompareFunction::Always;
    int stencilPass = 0;  // a StencilOp
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;

    bool blending() const { return !(srcBlend == BlendMode::One && dstBlend == BlendMode::Zero); }
    friend bool operator==(const RenderState&, const RenderState&) = default;
};

}  // namespace Engine
