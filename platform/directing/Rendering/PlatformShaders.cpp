/*
 * Holds the GLSL of the platform's own shaders and registers it under the names declared on
 * PlatformShaders. Register builds a ShaderSource for each name, whose passes pair a vertex and a
 * fragment source with a render state, and Add enters it in the source library and the shader
 * registry unless it is already there. MakeMaterial runs Register itself, so a caller needs no
 * separate set-up step before asking for a material.
 */
#include "platform/directing/Rendering/PlatformShaders.h"

#include <utility>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Material.h"

namespace ZORVPlatform::Rendering
{
namespace
{

// First pass of the viewport clear shader, filling the whole target; the rectangle version below
// is the second.
const char* kViewportClearAll = R"(
in vec2 uv;
uniform vec4 _Color;
out vec4 outColor;
void main()
{
    outColor = _Color;
}
)";

// "_Viewport" is x, y, width, height in 0..1 of the target.
const char* kViewportClearRect = R"(
in vec2 uv;
uniform vec4 _Color;
uniform vec4 _Viewport;
out vec4 outColor;
void main()
{
    vec2 lo = _Viewport.xy;
    vec2 hi = _Viewport.xy + _Viewport.zw;
    if (uv.x < lo.x || uv.y < lo.y || uv.x >= hi.x || uv.y >= hi.y)
        discard;
    outColor = _Color;
}
)";

// Everything but the mark-up is left as it is.
const char* kSpritePrimitive = R"(
in vec2 uv;
uniform vec4 _Rect;
uniform vec4 _Data;
uniform vec4 _RectColor;
uniform vec4 _PivotColor;
out vec4 outColor;
void main()
{
    vec2 p = gl_FragCoord.xy;
    if (all(lessThanEqual(abs(p - _Data.xy), _Data.zw * 0.5)))
    {
        outColor = _PivotColor;
        return;
    }
    bool inside = p.x >= _Rect.x && p.y >= _Rect.y && p.x <= _Rect.z && p.y <= _Rect.w;
    bool edge = p.x < _Rect.x + 1.0 || p.y < _Rect.y + 1.0 || p.x > _Rect.z - 1.0 || p.y > _Rect.w - 1.0;
    if (!inside || !edge)
        discard;
    outColor = _RectColor;
}
)";

// Tints the image 35 percent towards _Color2 outside _Rect2, and towards _Color3 between _Rect2
// and _Rect3. The outline of _Rect1 is drawn last so that it stays on top of the tints. It reaches
// 1.5 texels to each side of the edge, about three pixels in all, and the image's alpha passes
// through unchanged.
const char* kStepCameraArea = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Color1;
uniform vec4 _Color2;
uniform vec4 _Color3;
uniform vec4 _Rect1;
uniform vec4 _Rect2;
uniform vec4 _Rect3;
out vec4 outColor;
bool Inside(vec2 p, vec4 r) { return p.x >= r.x && p.y >= r.y && p.x <= r.z && p.y <= r.w; }
void main()
{
    vec4 c = texture(_MainTex, uv);
    if (!Inside(uv, _Rect2))
        c.rgb = mix(c.rgb, _Color2.rgb, 0.35);
    else if (!Inside(uv, _Rect3))
        c.rgb = mix(c.rgb, _Color3.rgb, 0.35);
    vec2 line = _MainTex_TexelSize.xy * 1.5;
    bool nearBox = Inside(uv, vec4(_Rect1.xy - line, _Rect1.zw + line));
    bool withinBox = Inside(uv, vec4(_Rect1.xy + line, _Rect1.zw - line));
    if (nearBox && !withinBox)
        c.rgb = _Color1.rgb;
    outColor = c;
}
)";

// p runs from the top left like the gradient's centre; `Gradient` is shared by the passes.
const char* kRadialGradient = R"(
uniform vec4 _Color1;
uniform vec4 _Color2;
uniform vec4 _Center;
uniform vec4 _GradientSize;
uniform float _GradientEnd;
vec4 Gradient(vec2 bottomUp)
{
    vec2 p = vec2(bottomUp.x, 1.0 - bottomUp.y);
    vec2 radii = max(abs(_GradientSize.xy), vec2(1e-4));
    float d = length((p - _Center.xy) / radii);
    float t = clamp(d / max(_GradientEnd, 1e-4), 0.0, 1.0);
    return mix(_Color1, _Color2, t);
}
)";

// Needs kRadialGradient put in front of it, which supplies Gradient and its uniforms. With centre
// (0.5, 0.5), size (0.5, 0.5) and end 1, the point (0.75, 0.5) has distance 0.5 and gets an even
// mix of both colours.
const char* kRadialGradientFullScreen = R"(
in vec2 uv;
out vec4 outColor;
void main()
{
    outColor = Gradient(uv);
}
)";

// The attribute locations have to agree with the layout of the UI mesh, and the names vUv and
// vColor with the inputs of kRadialGradientUI.
const char* kUIVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 2) in vec2 uv0;
layout(location = 3) in vec4 color;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
out vec2 vUv;
out vec4 vColor;
void main()
{
    vUv = uv0;
    vColor = color;
    gl_Position = _MatrixVP * (_ObjectToWorld * vec4(position, 1.0));
}
)";

// The vertex colour tints and fades the gradient. Partly transparent pixels rely on the blend
// state chosen in Register.
const char* kRadialGradientUI = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main()
{
    vec4 c = Gradient(vUv) * vColor;
    if (c.a <= 0.0)
        discard;
    outColor = c;
}
)";

// Linear RGB to CIE XYZ (sRGB primaries, D65); Y is the luminance.
const char* kEncodeXyy = R"(
in vec2 uv;
uniform sampler2D _MainTex;
out vec4 outColor;
void main()
{
    vec3 rgb = max(texture(_MainTex, uv).rgb, vec3(0.0));
    vec3 xyz = mat3(0.4124, 0.2126, 0.0193,
                    0.3576, 0.7152, 0.1192,
                    0.1805, 0.0722, 0.9505) * rgb;
    float sum = max(xyz.x + xyz.y + xyz.z, 1e-6);
    outColor = vec4(xyz.x / sum, xyz.y / sum, 1.0 - exp(-xyz.y), 1.0);
}
)";

// The second output is the outline mark target of the opaque pass: the ground is never marked.
const char* kGroundPlane = R"(
in vec3 vWorld;
in vec2 vUV;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_ST;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    outColor = _Color * texture(_MainTex, vUV * _MainTex_ST.xy + _MainTex_ST.zw);
    outMark = vec4(0.0);
}
)";

// Turns the direction from the object's origin into a position on a longitude-latitude picture:
// the angle around y gives u, the height gives v. Direction +x lands on (0.5, 0.5), +z on u =
// 0.75, and straight up on v = 1. The tiny offset keeps normalize from receiving a zero vector at
// the origin itself.
const char* kModelEnvironment = R"(
in vec3 vWorld;
in vec2 vUV;
uniform mat4 _ObjectToWorld;
uniform sampler2D _EnvironmentMap;
uniform vec4 _Color;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    vec3 d = normalize(vWorld - _ObjectToWorld[3].xyz + vec3(0.0, 1e-6, 0.0));
    float u = atan(d.z, d.x) / 6.2831853 + 0.5;
    float v = asin(clamp(d.y, -1.0, 1.0)) / 3.1415927 + 0.5;
    outColor = texture(_EnvironmentMap, vec2(u, v));
    outMark = vec4(0.0);
}
)";

// The two registries are checked separately, so a name known to only one of them is completed. The
// first source under a name stays; a later one is ignored.
void Add(Engine::ShaderSource source)
{
    // Copied before the source is moved away, because the second check still needs the name.
    const std::string name = source.name;
    if (Engine::ShaderLibrary::Find(name) == nullptr)
        Engine::ShaderLibrary::Register(std::move(source));
    if (Engine::Shader::Find(name) == nullptr)
        Engine::Shader::Register(name);
}

Engine::ShaderSource FullScreen(const char* name, std::initializer_list<std::string> fragments)
{
    Engine::ShaderSource source;
    source.name = name;
    // The order of the list becomes the order of the passes, all with the same vertex stage and
    // render state.
    for (const std::string& fragment : fragments)
        source.passes.push_back({"SRPDefaultUnlit", Engine::FullScreenVertexSource(), fragment, Engine::FullScreenRenderState()});
    return source;
}

}  // namespace

void PlatformShaders::Register()
{
    Add(FullScreen(ViewportClear, {kViewportClearAll, kViewportClearRect}));
    Add(FullScreen(SpritePrimitive, {kSpritePrimitive}));
    Add(FullScreen(StepCameraArea, {kStepCameraArea}));
    Add(FullScreen(EncodeXyy, {kEncodeXyy}));
    {
        // The full-screen fill is the first pass; the two UI passes are appended after it, so
        // reordering them changes their indices.
        Engine::ShaderSource gradient = FullScreen(RadialGradient, {std::string(kRadialGradient) + kRadialGradientFullScreen});
        Engine::RenderState overlay;
        overlay.srcBlend = Engine::BlendMode::SrcAlpha;
        overlay.dstBlend = Engine::BlendMode::OneMinusSrcAlpha;
        // Blended pixels must not write depth, or they would hide what is drawn behind them later.
        overlay.zWrite = false;
        overlay.zTest = Engine::CompareFunction::Always;
        overlay.cull = Engine::CullMode::Off;
        Engine::RenderState depth = overlay;
        // Differs from the overlay only in the depth test, so nearer geometry can cover this
        // version.
        depth.zTest = Engine::CompareFunction::LessEqual;
        const std::string ui = std::string(kRadialGradient) + kRadialGradientUI;
        gradient.passes.push_back({"UIOverlay", kUIVertex, ui, overlay});
        gradient.passes.push_back({"UIDepth", kUIVertex, ui, depth});
        Add(std::move(gradient));
    }
    {
        Engine::ShaderSource ground;
        ground.name = GroundPlane;
        Engine::RenderState state;
        // Drawn from both sides, so the ground does not vanish when seen from below.
        state.cull = Engine::CullMode::Off;
        ground.passes.push_back({"VEXO_LitPass", Engine::FlatMeshVertexSource(), kGroundPlane, state});
        Add(std::move(ground));
    }
    {
        Engine::ShaderSource environment;
        environment.name = ModelEnvironment;
        // Seen from inside; the sphere's winding does not matter.
        Engine::RenderState inside;
        inside.cull = Engine::CullMode::Off;
        environment.passes.push_back({"VEXO_LitPass", Engine::FlatMeshVertexSource(), kModelEnvironment, inside});
        Add(std::move(environment));
    }
}

// Each call returns a new material over a shared shader, so callers can set properties without
// affecting one another.
std::shared_ptr<Engine::Material> PlatformShaders::MakeMaterial(const std::string& shaderName)
{
    Register();
    auto shader = Engine::Shader::Find(shaderName);
    // A name that Register does not cover is still entered by name, so the material is built on a
    // registered shader.
    if (shader == nullptr)
        shader = Engine::Shader::Register(shaderName);
    return std::make_shared<Engine::Material>(shader);
}

}  // namespace ZORVPlatform::Rendering
