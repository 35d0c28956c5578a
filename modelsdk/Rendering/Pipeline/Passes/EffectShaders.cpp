#include "modelsdk/Rendering/Pipeline/Passes/EffectShaders.h"

#include <mutex>
#include <utility>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

namespace VEXO::ModelSDK
{

namespace
{

// ---- Ambient occlusion: depth only, at half resolution ----

// The farthest of the four full-resolution depths under a half-resolution pixel (a crease keeps
// its far side, so thin near edges do not spread occlusion).
const char* kDownsampleDepth = R"(
in vec2 uv;
uniform sampler2D _DepthTex;
uniform vec4 _TexelSize;
out vec4 outColor;
void main()
{
    vec2 o = _TexelSize.xy * 0.5;
    float d = max(max(texture(_DepthTex, uv + vec2(-o.x, -o.y)).r, texture(_DepthTex, uv + vec2(o.x, -o.y)).r),
                  max(texture(_DepthTex, uv + vec2(-o.x, o.y)).r, texture(_DepthTex, uv + vec2(o.x, o.y)).r));
    outColor = vec4(d, 0.0, 0.0, 1.0);
}
)";

// Hemisphere samples around the pixel's depth-derived normal; a sample counts when the depth
// buffer lies in front of the pixel's plane there by more than the falloff and less than the
// area (farther fronts are other objects, not creases). The result is the light left: 1 - strength * occlusion.
const char* kComputeAO = R"(
in vec2 uv;
uniform sampler2D _DepthTex;
uniform sampler2D _RandomTexture;
uniform float _SSAOFactor;
uniform float _SSAORadius;
uniform float _SSAOFalloff;
uniform float _SSAOArea;
uniform float _SSAODepthFalloff;
uniform vec4 _TexelSize;
out vec4 outColor;
float Hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }
void main()
{
    const vec3 kernel[12] = vec3[](vec3(0.2024, 0.5405, 0.3208), vec3(-0.5310, 0.2140, 0.4120), vec3(0.3521, -0.4030, 0.2501),
                                   vec3(-0.1410, -0.6240, 0.5310), vec3(0.7030, 0.1920, 0.1610), vec3(-0.7340, -0.2210, 0.2020),
                                   vec3(0.1040, 0.8220, 0.1150), vec3(0.4640, 0.5520, 0.6530), vec3(-0.4210, 0.6330, 0.1300),
                                   vec3(0.6110, -0.6940, 0.1420), vec3(-0.3250, -0.2250, 0.8710), vec3(0.0310, -0.1440, 0.3030));
    float depth = texture(_DepthTex, uv).r;
    if (depth >= 1.0)
    {
        outColor = vec4(1.0);
        return;
    }
    float dx = texture(_DepthTex, uv + vec2(_TexelSize.x, 0.0)).r - depth;
    float dy = texture(_DepthTex, uv + vec2(0.0, _TexelSize.y)).r - depth;
    vec3 normal = normalize(vec3(-dx * _SSAODepthFalloff, -dy * _SSAODepthFalloff, 0.002));
    vec3 noise = texture(_RandomTexture, uv / _TexelSize.xy / 4.0).xyz * 2.0 - 1.0;
    vec3 random = normalize(noise + vec3(Hash(gl_FragCoord.xy), Hash(gl_FragCoord.yx + 7.0), 0.5) * 2.0 - 1.0);
    float radius = _SSAORadius / max(depth, 0.05);
    float occlusion = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        vec3 ray = radius * reflect(kernel[i], random);
        vec3 dir = sign(dot(ray, normal)) * ray;
        vec2 at = clamp(uv + dir.xy, vec2(0.0), vec2(1.0));
        // Measured from the pixel's own plane, so a flat face does not occlude itself.
        float planeDepth = depth + dot(vec2(dx, dy) / _TexelSize.xy, at - uv);
        float diff = planeDepth - texture(_DepthTex, at).r;
        occlusion += step(_SSAOFalloff * 0.01, diff) * (1.0 - smoothstep(_SSAOFalloff * 0.01, _SSAOArea * 0.1, diff));
    }
    float light = clamp(1.0 - _SSAOFactor * occlusion / 12.0, 0.0, 1.0);
    outColor = vec4(light, 0.0, 0.0, 1.0);
}
)";

// One direction of a depth-aware Gaussian at half resolution: taps across a depth edge count less.
const char* kSSAOBlur = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform sampler2D _DepthTex;
uniform vec4 _BlurOffset;
out vec4 outColor;
void main()
{
    const float weights[4] = float[](0.3989, 0.2420, 0.0540, 0.0044);
    float centre = texture(_DepthTex, uv).r;
    float sum = texture(_MainTex, uv).r * weights[0];
    float total = weights[0];
    for (int i = 1; i < 4; ++i)
    {
        for (int s = -1; s <= 1; s += 2)
        {
            vec2 at = uv + _BlurOffset.xy * float(i * s);
            float w = weights[i] * (1.0 - clamp(abs(texture(_DepthTex, at).r - centre) * 200.0, 0.0, 1.0));
            sum += texture(_MainTex, at).r * w;
            total += w;
        }
    }
    outColor = vec4(sum / total, 0.0, 0.0, 1.0);
}
)";

const char* kSSAOUpsample = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform sampler2D _SSAOTex;
uniform vec4 _TexelSize;
uniform vec4 _TargetResolution;
out vec4 outColor;
void main()
{
    vec4 albedo = texture(_MainTex, uv);
    float light = texture(_SSAOTex, uv).r;
    outColor = vec4(albedo.rgb * light, albedo.a);
}
)";

// ---- Bloom ----

// The colour targets hold display (sRGB-encoded) values, while the threshold arrives in linear
// light: the extract and the combine decode to linear, work there, and the combine encodes again.
const char* kBloomColourSpace = R"(
vec3 ToLinear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c)); }
vec3 ToDisplay(vec3 c) { return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c)); }
)";

// A box of four full-resolution texels into one half-resolution texel, then the soft-knee curve
// on the linear brightness b: soft = clamp(b - t + k, 0, 2k)^2 / (4k + eps); the kept share is
// max(soft, b - t) / b. "_BloomThreshold" is (t, k - t, 2k, 0.25 / (k + eps)).
const char* kBloomExtract = R"(
in vec2 uv;
uniform sampler2D _Albedo;
uniform vec4 _TexelSize;
uniform vec4 _BloomThreshold;
out vec4 outColor;
void main()
{
    vec2 o = _TexelSize.xy * 0.5;
    vec3 c = (ToLinear(texture(_Albedo, uv + vec2(-o.x, -o.y)).rgb) + ToLinear(texture(_Albedo, uv + vec2(o.x, -o.y)).rgb) +
              ToLinear(texture(_Albedo, uv + vec2(-o.x, o.y)).rgb) + ToLinear(texture(_Albedo, uv + vec2(o.x, o.y)).rgb)) * 0.25;
    float brightness = max(c.r, max(c.g, c.b));
    float soft = clamp(brightness + _BloomThreshold.y, 0.0, _BloomThreshold.z);
    soft = soft * soft * _BloomThreshold.w;
    float share = max(soft, brightness - _BloomThreshold.x) / max(brightness, 0.00001);
    outColor = vec4(c * share, 1.0);
}
)";

// The glow added to the scene in linear light.
const char* kBloomUpsample = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform sampler2D _BloomTex;
uniform vec4 _TexelSize;
uniform vec4 _TargetResolution;
uniform float _Intensity;
out vec4 outColor;
void main()
{
    vec4 albedo = texture(_MainTex, uv);
    vec3 glow = texture(_BloomTex, uv).rgb * _Intensity;
    outColor = vec4(ToDisplay(clamp(ToLinear(albedo.rgb) + glow, 0.0, 1.0)), albedo.a);
}
)";

// ---- Tone curves: each defines Curve(vec3 linear) -> vec3 linear ----

const char* kToneFrame = R"(
in vec2 uv;
uniform sampler2D _MainTex;
out vec4 outColor;
vec3 Curve(vec3 x);
void main()
{
    vec4 c = texture(_MainTex, uv);
    outColor = vec4(clamp(Curve(max(c.rgb, vec3(0.0))), 0.0, 1.0), c.a);
}
)";

const char* kAces = R"(
vec3 Curve(vec3 x) { return (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14); }
)";
// Hejl and Burgess-Dawson; the curve bakes in the display gamma, taken out again here.
const char* kFilmic = R"(
vec3 Curve(vec3 c)
{
    vec3 x = max(vec3(0.0), c - 0.004);
    return pow((x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06), vec3(2.2));
}
)";
const char* kLottes = R"(
vec3 Curve(vec3 x)
{
    const float a = 1.6, d = 0.977, hdrMax = 8.0, midIn = 0.18, midOut = 0.267;
    float b = (-pow(midIn, a) + pow(hdrMax, a) * midOut) / ((pow(hdrMax, a * d) - pow(midIn, a * d)) * midOut);
    float c = (pow(hdrMax, a * d) * pow(midIn, a) - pow(hdrMax, a) * pow(midIn, a * d) * midOut) /
              ((pow(hdrMax, a * d) - pow(midIn, a * d)) * midOut);
    return pow(x, vec3(a)) / (pow(x, vec3(a * d)) * b + c);
}
)";
const char* kReinhard = R"(
vec3 Curve(vec3 x) { return x / (1.0 + x); }
)";
// Reinhard with a white point of 4: inputs of 4 and above map to 1.
const char* kReinhard2 = R"(
vec3 Curve(vec3 x)
{
    const float white = 4.0;
    return (x * (1.0 + x / (white * white))) / (1.0 + x);
}
)";
const char* kUchimura = R"(
vec3 Curve(vec3 x)
{
    const float P = 1.0, a = 1.0, m = 0.22, l = 0.4, c = 1.33, b = 0.0;
    float l0 = ((P - m) * l) / a;
    float S0 = m + l0;
    float S1 = m + a * l0;
    float C2 = (a * P) / (P - S1);
    float CP = -C2 / P;
    vec3 w0 = 1.0 - smoothstep(0.0, m, x);
    vec3 w2 = step(m + l0, x);
    vec3 w1 = 1.0 - w0 - w2;
    vec3 T = m * pow(x / m, vec3(c)) + b;
    vec3 S = P - (P - S1) * exp(CP * (x - S0));
    vec3 L = m + a * (x - m);
    return T * w0 + L * w1 + S * w2;
}
)";
const char* kUncharted2 = R"(
vec3 Hable(vec3 x)
{
    const float A = 0.15, B = 0.50, C = 0.10, D = 0.20, E = 0.02, F = 0.30;
    return ((x * (A * x + C * B) + D * E) / (x * (A * x + B) + D * F)) - E / F;
}
vec3 Curve(vec3 x) { return Hable(2.0 * x) / Hable(vec3(11.2)); }
)";
// The engine-style fit; like the filmic curve it bakes in the display gamma.
const char* kUnreal = R"(
vec3 Curve(vec3 x) { return pow(x / (x + 0.155) * 1.019, vec3(2.2)); }
)";

// ---- Image scaling ----

// Filters over texel fetches, so the source's own sampling does not matter. `Resize(p, mode)`
// gives the colour of destination pixel p: 0 nearest, 1 bilinear, 2 Lanczos (a = 2).
const char* kResizeFilters = R"(
uniform sampler2D _SrcImage;
uniform int _DstWidth;
uniform int _DstHeight;
uniform int _SrcWidth;
uniform int _SrcHeight;
vec4 Fetch(ivec2 p, ivec2 size) { return texelFetch(_SrcImage, clamp(p, ivec2(0), size - 1), 0); }
float Lanczos2(float x)
{
    x = abs(x);
    if (x < 1e-5) return 1.0;
    if (x >= 2.0) return 0.0;
    const float pi = 3.14159265;
    return 2.0 * sin(pi * x) * sin(pi * x / 2.0) / (pi * pi * x * x);
}
vec4 Resize(ivec2 p, int mode)
{
    ivec2 size = mode == 2 ? ivec2(_SrcWidth, _SrcHeight) : textureSize(_SrcImage, 0);
    size = max(size, ivec2(1));
    vec2 scale = vec2(size) / vec2(max(_DstWidth, 1), max(_DstHeight, 1));
    vec2 at = (vec2(p) + 0.5) * scale - 0.5;
    if (mode == 0)
        return Fetch(ivec2(floor(at + 0.5)), size);
    if (mode == 1)
    {
        ivec2 i = ivec2(floor(at));
        vec2 f = at - vec2(i);
        return mix(mix(Fetch(i, size), Fetch(i + ivec2(1, 0), size), f.x),
                   mix(Fetch(i + ivec2(0, 1), size), Fetch(i + ivec2(1, 1), size), f.x), f.y);
    }
    ivec2 i = ivec2(floor(at));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int y = -1; y <= 2; ++y)
        for (int x = -1; x <= 2; ++x)
        {
            float w = Lanczos2(at.x - float(i.x + x)) * Lanczos2(at.y - float(i.y + y));
            sum += Fetch(i + ivec2(x, y), size) * w;
            total += w;
        }
    return clamp(sum / total, 0.0, 1.0);
}
)";

std::string ResizeKernel(int mode)
{
    return std::string("layout(local_size_x = 16, local_size_y = 16) in;\n") +
           "layout(rgba8) writeonly uniform image2D _PixelValueWrite;\n" + kResizeFilters + "void main()\n{\n"
           "    ivec2 p = ivec2(gl_GlobalInvocationID.xy);\n"
           "    if (p.x >= _DstWidth || p.y >= _DstHeight) return;\n"
           "    imageStore(_PixelValueWrite, p, Resize(p, " + std::to_string(mode) + "));\n}\n";
}

// Where compute shaders are missing: the same filters drawn over the destination ("_Mode").
const char* kResizeFragmentMain = R"(
uniform int _Mode;
out vec4 outColor;
void main() { outColor = Resize(ivec2(gl_FragCoord.xy), _Mode); }
)";

void RegisterFullScreen(const std::string& name, const std::string& fragment)
{
    Engine::ShaderSource source;
    source.name = name;
    source.passes.push_back({"SRPDefaultUnlit", Engine::FullScreenVertexSource(), fragment, Engine::FullScreenRenderState()});
    Engine::ShaderLibrary::Register(std::move(source));
}

}  // namespace

void EffectShaders::Register()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       PassShaders::Register();
                       RegisterFullScreen("Hidden/KRP/SSAO/DownsampleDepth", kDownsampleDepth);
                       RegisterFullScreen("Hidden/KRP/SSAO/ComputeAO", kComputeAO);
                       RegisterFullScreen("Hidden/KRP/SSAO/Blur", kSSAOBlur);
                       RegisterFullScreen("Hidden/KRP/SSAO/Upsample", kSSAOUpsample);
                       RegisterFullScreen("Hidden/KRP/Bloom/BloomExtract", std::string(kBloomColourSpace) + kBloomExtract);
                       RegisterFullScreen("Hidden/KRP/Bloom/BloomBlur", PassShaders::SeparableBlurFragment());
                       RegisterFullScreen("Hidden/KRP/Bloom/UpsampleBloom", std::string(kBloomColourSpace) + kBloomUpsample);
                       const std::pair<const char*, const char*> curves[] = {
                           {"ACES", kAces},           {"Filmic", kFilmic},     {"Lottes", kLottes},
                           {"Reinhard", kReinhard},   {"Reinhard2", kReinhard2}, {"Uchimura", kUchimura},
                           {"Uncharted2", kUncharted2}, {"Unreal", kUnreal},
                       };
                       for (const auto& [name, curve] : curves)
                       {
                           RegisterFullScreen(std::string("Hidden/KRP/Tonemapping/") + name, std::string(kToneFrame) + curve);
                       }
                       Engine::ShaderSource scaling;
                       scaling.name = ImageScalingShader;
                       scaling.kernels = {{"ResizeNearest", ResizeKernel(0)}, {"ResizeBilinear", ResizeKernel(1)},
                                          {"ResizeLanczos", ResizeKernel(2)}};
                       Engine::ShaderLibrary::Register(std::move(scaling));
                       RegisterFullScreen(ImageScalingFallbackShader, std::string(kResizeFilters) + kResizeFragmentMain);
                   });
}

std::shared_ptr<Engine::Material> EffectShaders::MakeMaterial(const PipelineSettings& settings, const char* shaderName)
{
    Register();
    return PassShaders::MakeMaterial(settings, shaderName);
}

}  // namespace VEXO::ModelSDK
