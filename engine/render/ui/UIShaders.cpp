// The UI's GLSL: the default and text shaders the renderer draws graphics with, and the shaders
// the design system's drawing components make their materials from. Every one shares the UI
// vertex stage and the clip, soft-mask and depth passes; each fragment stage computes `content`
// (colour and alpha before clipping) from its properties.
#include <string>

#include "engine/render/ShaderLibrary.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/graphics/Material.h"

namespace Engine
{

namespace
{

const char* UIVertex()
{
    return R"(
layout(location = 0) in vec3 position;
layout(location = 2) in vec2 uv0;
layout(location = 3) in vec4 color;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
out vec2 vUv;
out vec4 vColor;
out vec2 vWorld;
void main()
{
    vec4 world = _ObjectToWorld * vec4(position, 1.0);
    vWorld = position.xy;  // canvas coordinates: clip rectangles and soft masks are given in them
    vUv = uv0;
    vColor = color;
    gl_Position = _MatrixVP * world;
}
)";
}

/// What every UI fragment stage starts with: the inputs, the clip rectangle and the soft mask.
const char* UIPrelude()
{
    return R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vWorld;
uniform sampler2D _MainTex;
uniform vec4 _ClipRect;  // x min, y min, x max, y max in canvas coordinates
uniform vec4 _ClipSoftness;
uniform float _UseClipRect;
uniform sampler2D _SoftMaskTex;
uniform vec4 _SoftMaskRect;    // the soft mask's rectangle in canvas coordinates
uniform vec4 _SoftMaskUV;      // u min, v min, u max, v max of its sprite
uniform vec4 _SoftMaskParams;  // on, softness, alpha
out vec4 fragColor;
float ClipFactor()
{
    if (_UseClipRect < 0.5)
    {
        return 1.0;
    }
    vec2 inside = min(vWorld - _ClipRect.xy, _ClipRect.zw - vWorld);
    vec2 soft = max(_ClipSoftness.xy, vec2(0.0001));
    vec2 f = clamp(inside / soft, 0.0, 1.0);
    return f.x * f.y;
}
// The soft mask's alpha at this point: its sprite's alpha over its rectangle times its colour's
// alpha, with the ramp narrowed around one half by the softness (1: as drawn, 0: a hard edge).
float SoftMaskFactor()
{
    if (_SoftMaskParams.x < 0.5)
    {
        return 1.0;
    }
    vec2 f = (vWorld - _SoftMaskRect.xy) / max(_SoftMaskRect.zw - _SoftMaskRect.xy, vec2(0.0001));
    if (f.x < 0.0 || f.y < 0.0 || f.x > 1.0 || f.y > 1.0)
    {
        return 0.0;
    }
    float a = texture(_SoftMaskTex, mix(_SoftMaskUV.xy, _SoftMaskUV.zw, f)).a * _SoftMaskParams.z;
    return clamp((a - 0.5) / max(_SoftMaskParams.y, 0.0001) + 0.5, 0.0, 1.0);
}
// Signed distance to a box of half size `h` centred at the origin with corners rounded by `r`.
float RoundedBox(vec2 p, vec2 h, float r)
{
    r = clamp(r, 0.0, min(h.x, h.y));
    vec2 q = abs(p) - h + vec2(r);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
// Coverage of a shape with signed distance `d` (antialiased over one pixel).
float Coverage(float d)
{
    float w = max(fwidth(d), 0.0001);
    return clamp(0.5 - d / w, 0.0, 1.0);
}
)";
}

const char* UIEpilogue()
{
    return R"(
    content.a *= ClipFactor() * SoftMaskFactor();
    if (content.a <= 0.0)
    {
        discard;
    }
    fragColor = content;
}
)";
}

/// A UI shader whose fragment body (uniform declarations, then `void main() { ... vec4 content
/// = ...;`) is `body`.
ShaderSource UIShader(const char* name, const std::string& body)
{
    ShaderSource source;
    source.name = name;
    RenderState overlay;
    overlay.srcBlend = BlendMode::SrcAlpha;
    overlay.dstBlend = BlendMode::OneMinusSrcAlpha;
    overlay.zWrite = false;
    overlay.zTest = CompareFunction::Always;
    overlay.cull = CullMode::Off;
    RenderState depth = overlay;
    depth.zTest = CompareFunction::LessEqual;
    const std::string fragment = std::string(UIPrelude()) + body + UIEpilogue();
    source.passes.push_back(ShaderPassSource{"UIOverlay", UIVertex(), fragment, overlay});
    source.passes.push_back(ShaderPassSource{"UIDepth", UIVertex(), fragment, depth});
    return source;
}

struct Program
{
    const char* name;
    const char* body;
};

// Rounding values are the design system's token radii, which arrive doubled: the corner radius is
// half of "_Rounding". Sizes ("_WidthHeight") are in rectangle units; the graphic's uv runs 0..1
// over its rectangle, bottom up.
const Program Programs[] = {
    {UIDefaultShaderName, R"(
void main()
{
    vec4 content = texture(_MainTex, vUv) * vColor;
)"},
    {UITextShaderName, R"(
void main()
{
    vec4 content = vec4(vColor.rgb, vColor.a * texture(_MainTex, vUv).a);
)"},
    // A rounded rectangle inset by "_Insets" (left, right, top, bottom), filled from "_Color" at
    // the top to "_SecondaryColor" at the bottom; a white secondary colour means the primary alone.
    {"Sdf/Rectangle", R"(
uniform vec4 _Color;
uniform vec4 _SecondaryColor;
uniform float _Rounding;
uniform vec4 _WidthHeight;
uniform vec4 _Insets;
void main()
{
    vec2 size = max(_WidthHeight.xy, vec2(0.0001));
    vec2 p = vUv * size;
    vec2 lo = vec2(_Insets.x, _Insets.w);
    vec2 hi = size - vec2(_Insets.y, _Insets.z);
    vec2 h = max((hi - lo) * 0.5, vec2(0.0));
    float d = RoundedBox(p - (lo + hi) * 0.5, h, _Rounding * 0.5);
    bool derived = all(greaterThanEqual(_SecondaryColor, vec4(0.999)));
    vec4 fill = derived ? _Color : mix(_SecondaryColor, _Color, clamp(vUv.y, 0.0, 1.0));
    vec4 content = fill * vColor;
    content.a *= Coverage(d);
)"},
    // A soft shadow: the panel's box lies inside the shadow rectangle "_WidthHeight" and fades out
    // over the extents "_ShadowSize" = (x, y, z, w) around it, placed as the panel places its
    // shadow rectangle: x beyond the right edge, y beyond the left, z above, w below. The
    // secondary colour carries the spread (x, the share of the extent that stays full) and the
    // strength (y, times a quarter of the colour's alpha).
    {"Sdf/SoftShadow", R"(
uniform vec4 _Color;
uniform vec4 _SecondaryColor;
uniform float _Rounding;
uniform vec4 _WidthHeight;
uniform vec4 _ShadowSize;
void main()
{
    vec2 size = max(_WidthHeight.xy, vec2(0.0001));
    vec2 p = vUv * size;
    vec2 lo = vec2(_ShadowSize.y, _ShadowSize.w);
    vec2 hi = size - vec2(_ShadowSize.x, _ShadowSize.z);
    vec2 h = max((hi - lo) * 0.5, vec2(0.0));
    float d = RoundedBox(p - (lo + hi) * 0.5, h, _Rounding * 0.5);
    vec2 pick = vec2(p.x < (lo.x + hi.x) * 0.5 ? _ShadowSize.y : _ShadowSize.x,
                     p.y < (lo.y + hi.y) * 0.5 ? _ShadowSize.w : _ShadowSize.z);
    float extent = max(max(pick.x, pick.y), 0.5);
    float spread = clamp(_SecondaryColor.x, 0.0, 0.99) * extent;
    float fade = 1.0 - smoothstep(spread, extent, max(d, 0.0));
    vec4 content = vec4(_Color.rgb, _Color.a * 0.25 * _SecondaryColor.y * fade) * vColor;
)"},
    // The image cut to rounded corners.
    {"Sdf/CornerRounding", R"(
uniform float _Rounding;
uniform vec4 _WidthHeight;
void main()
{
    vec2 size = max(_WidthHeight.xy, vec2(0.0001));
    float d = RoundedBox(vUv * size - size * 0.5, size * 0.5, _Rounding * 0.5);
    vec4 content = texture(_MainTex, vUv) * vColor;
    content.a *= Coverage(d);
)"},
    // A rounded outline "_OutlineWidth" wide inside the rectangle's edge.
    {"Sdf/Outline", R"(
uniform vec4 _Color;
uniform float _Rounding;
uniform vec4 _WidthHeight;
uniform float _OutlineWidth;
void main()
{
    vec2 size = max(_WidthHeight.xy, vec2(0.0001));
    float d = RoundedBox(vUv * size - size * 0.5, size * 0.5, _Rounding * 0.5);
    float ring = max(d, -d - max(_OutlineWidth, 0.0));
    vec4 content = _Color * vColor;
    content.a *= Coverage(ring);
)"},
    // A two-colour gradient from "_GradientStart" to "_GradientEnd" along "_GradientDirection":
    // 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top.
    {"Sdf/LinearGradient", R"(
uniform vec4 _Color1;
uniform vec4 _Color2;
uniform float _GradientStart;
uniform float _GradientEnd;
uniform float _GradientDirection;
void main()
{
    int direction = int(_GradientDirection + 0.5);
    float t = direction == 0 ? vUv.x : direction == 2 ? 1.0 - vUv.x : direction == 3 ? vUv.y : 1.0 - vUv.y;
    float span = _GradientEnd - _GradientStart;
    float f = abs(span) < 0.0001 ? step(_GradientStart, t) : clamp((t - _GradientStart) / span, 0.0, 1.0);
    vec4 content = mix(_Color1, _Color2, f) * texture(_MainTex, vUv) * vColor;
)"},
    // A two-colour radial gradient around "_Center" (uv, bottom up) with radii "_GradientSize",
    // reaching "_Color2" at "_GradientEnd" of the radius.
    {"Sdf/RadialGradientCSS", R"(
uniform vec4 _Color1;
uniform vec4 _Color2;
uniform vec4 _Center;
uniform vec4 _GradientSize;
uniform float _GradientEnd;
void main()
{
    vec2 radius = max(_GradientSize.xy, vec2(0.0001));
    float t = length((vUv - _Center.xy) / radius);
    float f = clamp(t / max(_GradientEnd, 0.0001), 0.0, 1.0);
    vec4 content = mix(_Color1, _Color2, f) * texture(_MainTex, vUv) * vColor;
)"},
    // Hue, saturation and brightness: "_HSBC" = (hue shift in turns, saturation offset,
    // brightness offset, colorize amount: towards the hue shift as an absolute hue), blended over
    // the original by "_Blend".
    {"VEXO/HSB", R"(
uniform vec4 _HSBC;
uniform float _Blend;
vec3 ToHsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 ToRgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
void main()
{
    vec4 texel = texture(_MainTex, vUv) * vColor;
    vec3 hsv = ToHsv(texel.rgb);
    vec3 shifted = vec3(fract(hsv.x + _HSBC.x), clamp(hsv.y + _HSBC.y, 0.0, 1.0), clamp(hsv.z + _HSBC.z, 0.0, 1.0));
    shifted.x = mix(shifted.x, fract(_HSBC.x), clamp(_HSBC.w, 0.0, 1.0));
    vec4 content = vec4(mix(texel.rgb, ToRgb(shifted), clamp(_Blend, 0.0, 1.0)), texel.a);
)"},
    // The graphic cut to corners of radius "_WidthHeightRadius".z (rectangle units, not doubled).
    {"UI/RoundedCorners", R"(
uniform vec4 _WidthHeightRadius;
void main()
{
    vec2 size = max(_WidthHeightRadius.xy, vec2(0.0001));
    float d = RoundedBox(vUv * size - size * 0.5, size * 0.5, _WidthHeightRadius.z);
    vec4 content = texture(_MainTex, vUv) * vColor;
    content.a *= Coverage(d);
)"},
};

}  // namespace

void RegisterUIShaders()
{
    for (const Program& program : Programs)
    {
        if (ShaderLibrary::Find(program.name) == nullptr)
        {
            ShaderLibrary::Register(UIShader(program.name, program.body));
        }
        if (Shader::Find(program.name) == nullptr)
        {
            Shader::Register(program.name, {}, 3000);
        }
    }
}

}  // namespace Engine
