#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTypes.h"

namespace Engine
{

class Material;

/// One pass of a shader: the tag renderer lists select it by ("SRPDefaultUnlit", a pipeline's
/// own pass names), its GLSL stages and its default render state.
///
/// GLSL conventions (the GL backend prepends "#version 430 core" and one "#define KEYWORD" line
/// per enabled keyword the shader declares): vertex inputs at locations 0 position, 1 normal,
/// 2 uv0, 3 colour, 4 tangent (5 to 12: the per-instance matrices of instanced draws, see
/// `InstancedMatricesSource`); per draw the uniforms `_ObjectToWorld`, `_WorldToObject`; per
/// camera `_MatrixV`, `_MatrixP`, `_MatrixVP`, `_WorldSpaceCameraPos`; any other uniform is
/// looked up by name in the draw's property block, then the material, then the globals set by
/// command lists, then `Shader`'s globals. A `sampler2D` uniform `X` also gets `X_TexelSize`
/// (1/w, 1/h, w, h) when declared, and a `vec4 X_ST` without a value is (1, 1, 0, 0). Front faces
/// are clockwise on screen (the scene's left-handed convention). Full-screen passes get no vertex
/// input: draw the triangle from `gl_VertexID` (see `BuiltinShaders.h`, `FullScreenVertexSource`).
/// The per-instance object-to-world input of instanced draws (declared by
/// `InstancedMatricesSource`): a vertex stage naming it can be drawn instanced.
inline constexpr const char* InstanceMatricesName = "_InstanceObjectToWorld";

struct ShaderPassSource
{
    std::string tag = "SRPDefaultUnlit";
    std::string vertex;
    std::string fragment;
    RenderState state;
};

/// A compute kernel: its name and GLSL compute source (local size declared in the source).
struct ComputeKernelSource
{
    std::string name;
    std::string source;
};

/// The GLSL behind a shader name: its keywords (each a variant switch), passes and compute
/// kernels. Programs are compiled per name and set of enabled keywords.
struct ShaderSource
{
    std::string name;
    std::vector<std::string> keywords;
    std::vector<ShaderPassSource> passes;
    std::vector<ComputeKernelSource> kernels;

    /// Index of the first pass with that tag, −1 when none.
    int FindPass(std::string_view tag) const;
    int FindKernel(std::string_view kernelName) const;
};

/// The process-wide table of shader sources by name. Registering a name again replaces its
/// source (programs built from the old one are rebuilt: `version()` changes).
class ShaderLibrary
{
public:
    static void Register(ShaderSource source);
    /// The source of that name, or null. The pointer stays valid until the name is registered
    /// again or the library is cleared.
    static const ShaderSource* Find(std::string_view name);
    /// The source of a material's shader, or null (no shader, or not registered).
    static const ShaderSource* ForMaterial(const Material& material);
    static void Clear();
    static uint64_t version();
    /// Whether the pass's vertex stage reads its object matrices through `ObjectToWorld()` and
    /// `WorldToObject()` of `InstancedMatricesSource` (BuiltinShaders.h), so the GL backend may
    /// draw neighbouring identical draws as one instanced draw. Such a pass reads the matrices
    /// nowhere else: in an instanced draw the uniforms hold the first instance's.
    static bool VertexStageIsInstanced(const ShaderPassSource& pass);

    /// A pass's render state with the material's overrides: "_SrcBlend", "_DstBlend", "_ZWrite",
    /// "_ZTest", "_Cull", "_ColorMask", "_Stencil", "_StencilComp", "_StencilOp",
    /// "_StencilReadMask", "_StencilWriteMask" (numbers of the enums in RenderTypes.h), each when
    /// the material has it; then the same names among the draw's own `properties` (floats or
    /// ints), which win.
    static RenderState ResolveRenderState(const ShaderPassSource& pass, const Material* material,
                                          std::span<const ShaderPropertyValue> properties = {});
};

}  // namespace Engine
