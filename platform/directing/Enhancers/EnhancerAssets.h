#pragma once

// What the step enhancers draw with, registered by `EnhancerAssets::Register` (the directing
// area's registration):
//   shaders (GLSL, pass "VEXO_LitPass", no culling, depth test from the material's "_ZTest"):
//     "KRP/Unlit/Color" and "Unlit/Color": a line strip in one colour ("_BaseColor", else
//       "_Color"); the arrows' shader;
//     "KRP/Unlit/Line/Solid", ".../Dash", ".../Dot", ".../DashDot", ".../DashDotDot": a line strip
//       in one colour with its dash pattern, spaced in line widths along the strip by
//       "_AspectRatio" (length over width);
//     "KRP/Unlit/FunctionArrow": a function-arrow mesh: arrowheads of length "_Width" at the head
//       (uv v = 0) and, for "_Mode" 1 and 2, at the tail (v = 1), and between them chevrons
//       "_Spacing" apart along "_Length";
//   templates:
//     "Templets/Arrow": an explosion arrow (`ArrowConfigureRenderer` with its line renderer and
//       the four handles "HeadTip", "TailTip", "HeadTangent", "TailTangent"), saved inactive;
//     "Templets/Line": an alignment line (`LineConfigureRenderer` with its line renderer, the
//       handles "Start", "End", "StartTangent", "EndTangent" and one material per dash style),
//       saved inactive.

#include <memory>
#include <string>

#include "engine/scene/graphics/Color.h"

namespace Engine
{
class Material;
}

namespace ZORVPlatform::StepEnhancers
{

struct EnhancerAssets
{
    static constexpr const char* ArrowTemplet = "Templets/Arrow";
    static constexpr const char* LineTemplet = "Templets/Line";
    static constexpr const char* UnlitColor = "KRP/Unlit/Color";
    static constexpr const char* LegacyUnlitColor = "Unlit/Color";
    static constexpr const char* FunctionArrow = "KRP/Unlit/FunctionArrow";
    static constexpr const char* LineShaders[5] = {"KRP/Unlit/Line/Solid", "KRP/Unlit/Line/Dash", "KRP/Unlit/Line/Dot",
                                                   "KRP/Unlit/Line/DashDot", "KRP/Unlit/Line/DashDotDot"};

    // Registers the shaders and the two templates (idempotent).
    static void Register();
    // A new material of a registered shader.
    static std::shared_ptr<Engine::Material> MakeMaterial(const std::string& shaderName);
    // Sets the main colour by the pipeline's convention and "_Color" as well, so the line shaders
    // find it under either pipeline.
    static void SetColor(Engine::Material& material, const Engine::Color& color);
};

}  // namespace ZORVPlatform::StepEnhancers
