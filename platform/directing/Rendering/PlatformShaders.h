#pragma once

// The GLSL of the platform's rendering helpers, registered by name with the engine's shader
// library and `Engine::Shader`:
//   "Hidden/KRP/ViewportClear": pass 0 fills the target with "_Color"; pass 1 only the viewport
//     rectangle "_Viewport" (x, y, width, height in 0..1) — how a sprite sheet clears each sprite.
//   "Hidden/KRP/SpritePrimitive": the sprite-sheet mark-up over "_MainTex": the outline of "_Rect"
//     (x min, y min, x max, y max in target pixels) in "_RectColor" and a "_Data.zw" pixel square at
//     the pivot "_Data.xy" in "_PivotColor".
//   "Hidden/KRP/StepCameraArea": the step camera's padding overlay over "_MainTex": the framed box
//     "_Rect1" outlined in "_Color1", the screen outside the padding "_Rect2" tinted with "_Color2",
//     the band of extra padding between "_Rect2" and "_Rect3" tinted with "_Color3" (rectangles as
//     x min, y min, x max, y max in viewport space).
//   "Sdf/RadialGradientCSS": a two-colour radial gradient, "_Color1" at "_Center" (x, y from the top)
//     to "_Color2" at "_GradientEnd" of the ellipse of radii "_GradientSize"; pass 0 full screen
//     (a camera's background material), passes "UIOverlay" and "UIDepth" on a UI graphic (times the
//     vertex colour).
//   "Hidden/EncodeXyy": pass 0 encodes a flat environment image's luminance Y into the blue channel
//     as b = 1 − exp(−Y) (so −ln(1 − b) gives it back) beside the chromaticity x, y in red and green.
//   "Zorv/GroundPlane": the ground plane, unlit "_Color" times "_MainTex" (pass "VEXO_LitPass").
//   "Zorv/ModelEnvironment": the environment around a model, "_EnvironmentMap" as a panorama seen
//     from the object's centre (pass "VEXO_LitPass", no culling).

#include <memory>
#include <string>

namespace Engine
{
class Material;
}

namespace ZORVPlatform::Rendering
{

struct PlatformShaders
{
    static constexpr const char* ViewportClear = "Hidden/KRP/ViewportClear";
    static constexpr const char* SpritePrimitive = "Hidden/KRP/SpritePrimitive";
    static constexpr const char* StepCameraArea = "Hidden/KRP/StepCameraArea";
    static constexpr const char* RadialGradient = "Sdf/RadialGradientCSS";
    static constexpr const char* EncodeXyy = "Hidden/EncodeXyy";
    static constexpr const char* GroundPlane = "Zorv/GroundPlane";
    static constexpr const char* ModelEnvironment = "Zorv/ModelEnvironment";

    /// Registers the sources that are not registered yet (a library reset by tests gets them again).
    static void Register();
    /// A new material on the named shader (registered first).
    static std::shared_ptr<Engine::Material> MakeMaterial(const std::string& shaderName);
};

}  // namespace ZORVPlatform::Rendering
