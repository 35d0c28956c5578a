#pragma once

namespace Engine
{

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

/// A vertex stage for full-screen passes: one triangle from gl_VertexID, `uv` out (0..1).
const char* FullScreenVertexSource();

}  // namespace Engine
