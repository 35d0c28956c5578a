#pragma once

#include <memory>

#include "engine/render/RenderTypes.h"

namespace Engine
{

class Mesh;

/// The renderer's own shaders, registered with `ShaderLibrary` (GLSL) and `Shader` (name):
///   "Engine/Lit": pass "SRPDefaultUnlit" and "ForwardLit", Lambert over `_Color` (times
///     `_MainTex` when `_USE_MAINTEX` is on) lit by "_WorldSpaceLightPos0"/"_LightColor0" and
///     the ambient "_AmbientColor".
///   "Engine/Unlit": pass "SRPDefaultUnlit", `_Color` times `_MainTex`.
///   "Hidden/Engine/Blit": a full-screen copy of `_MainTex` (what a blit without material uses).
///   "Hidden/InternalErrorShader": magenta.
/// Idempotent.
void RegisterBuiltinShaders();

inline constexpr const char* LitShaderName = "Engine/Lit";
inline constexpr const char* UnlitShaderName = "Engine/Unlit";
inline constexpr const char* BlitShaderName = "Hidden/Engine/Blit";
inline constexpr const char* ErrorShaderName = "Hidden/InternalErrorShader";

/// The vertex stage of the lit and unlit mesh shaders: position, normal and uv at attribute
/// locations 0, 1 and 2; the object matrices of `InstancedMatricesSource` and "_MatrixVP";
/// `worldPosition`, `worldNormal` (through the inverse transpose) and `uv` out.
const char* MeshVertexSource();
/// GLSL declaring "_ObjectToWorld" and "_WorldToObject" and the functions `ObjectToWorld()` and
/// `WorldToObject()`: the uniforms for a single draw; in the variant the GL backend compiles for
/// instanced draws (ENGINE_INSTANCED defined), the per-instance inputs "_InstanceObjectToWorld"
/// (attribute locations 5 to 8) and "_InstanceWorldToObject" (9 to 12). A vertex stage that reads
/// its matrices through them lets renderer lists batch identical neighbouring draws.
const char* InstancedMatricesSource();
/// The vertex stage of line shaders: the strip mesh of a `LineRenderer` (position, direction in
/// the normal stream, uv, width and side in the colour stream) widened across the direction and
/// the line of sight by half the width on each side; "_ObjectToWorld", "_MatrixVP",
/// "_WorldSpaceCameraPos"; `vWorld` and `vUV` out.
const char* LineStripVertexSource();
/// The vertex stage of flat mesh shaders: position and uv at attribute locations 0 and 2,
/// "_ObjectToWorld" and "_MatrixVP"; `vWorld` (world position) and `vUV` out.
const char* FlatMeshVertexSource();
/// A vertex stage for full-screen passes: one triangle from gl_VertexID, `uv` out (0..1).
const char* FullScreenVertexSource();
/// The state of a full-screen pass: no depth test or write, no culling.
RenderState FullScreenRenderState();

/// A unit cube (side 1, centred on the origin) with a normal per face; front faces clockwise seen
/// from outside.
std::shared_ptr<Mesh> CreateCubeMesh();

}  // namespace Engine
