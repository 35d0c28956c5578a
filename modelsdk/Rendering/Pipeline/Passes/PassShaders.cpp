#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"

#include <mutex>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

namespace VEXO::ModelSDK
{

namespace
{

const char* kLitVertex = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUV;
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
uniform mat4 _MatrixVP;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void main()
{
    vec4 world = _ObjectToWorld * vec4(inPosition, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(transpose(mat3(_WorldToObject)) * inNormal);
    vUV = inUV;
    gl_Position = _MatrixVP * world;
}
)";

// Plastic (colour in "_BaseColor", the pipeline's material convention): wrapped Lambert from the main light, a sky/ground ambient and a Blinn highlight scaled
// by the global specular power. A selection material (stencil value written with "replace")
// marks its pixels for the outline instead of writing a stencil.
const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
uniform vec4 _BaseColor;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec3 _WorldSpaceCameraPos;
uniform float _GlobalSpecularPower;
uniform float _GlobalEmissionFactor;
uniform float _Stencil;
uniform float _StencilOp;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = length(_WorldSpaceLightPos0.xyz) > 0.0 ? normalize(_WorldSpaceLightPos0.xyz) : vec3(0.0, 1.0, 0.0);
    vec3 v = normalize(_WorldSpaceCameraPos - vWorld);
    float wrap = max((dot(n, l) + 0.2) / 1.2, 0.0);
    vec3 ambient = mix(vec3(0.28, 0.27, 0.26), vec3(0.42, 0.44, 0.48), n.y * 0.5 + 0.5);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.35 * max(_GlobalSpecularPower, 0.0);
    vec3 colour = _BaseColor.rgb * (ambient + _LightColor0.rgb * wrap) + _LightColor0.rgb * spec;
    colour += _BaseColor.rgb * _GlobalEmissionFactor;
    outColor = vec4(colour, _BaseColor.a);
    float marked = (_StencilOp == 2.0 && _Stencil > 0.0) ? 1.0 : 0.0;
    outMark = vec4(marked, marked, marked, marked);
}
)";

const char* kFillFragment = R"(
layout(location = 0) out vec4 outMark;
void main() { outMark = vec4(1.0); }
)";

const char* kTextureClearFragment = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform vec4 _BkgColor;
uniform vec4 _OverlayColor;
uniform float _TextureToColorRatio;
uniform vec4 _TexTransform;
out vec4 outColor;
void main()
{
    vec4 tex = texture(_MainTex, uv * _TexTransform.xy);
    vec4 base = mix(_BkgColor, tex * _OverlayColor, clamp(_TextureToColorRatio, 0.0, 1.0));
    outColor = vec4(base.rgb, 1.0);
}
)";

// Outline: a pixel outside the marks with a marked neighbour within the texel size takes the
// outline colour; everything else shows the albedo.
const char* kFinalFragment = R"(
in vec2 uv;
uniform sampler2D _Albedo;
uniform sampler2D _MarkTex;
uniform vec4 _TexelSize;
uniform vec4 _OutlineColor;
out vec4 outColor;
void main()
{
    vec4 albedo = texture(_Albedo, uv);
    float centre = texture(_MarkTex, uv).r;
    float around = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        float a = 6.2831853 * float(i) / 8.0;
        vec2 offset = vec2(cos(a), sin(a)) * _TexelSize.xy * 0.5;
        around = max(around, texture(_MarkTex, uv + offset).r);
        around = max(around, texture(_MarkTex, uv + offset * 0.5).r);
    }
    float edge = clamp(around - centre, 0.0, 1.0);
    outColor = vec4(mix(albedo.rgb, _OutlineColor.rgb, edge * _OutlineColor.a), 1.0);
}
)";

// One direction of a separable Gaussian; "_BlurOffset" is the full reach in texture units.
const char* kBlurFragment = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform vec4 _BlurOffset;
out vec4 outColor;
void main()
{
    const float weights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec2 stepUV = _BlurOffset.xy / 4.0;
    vec4 sum = texture(_MainTex, uv) * weights[0];
    for (int i = 1; i < 5; ++i)
    {
        sum += texture(_MainTex, uv + stepUV * float(i)) * weights[i];
        sum += texture(_MainTex, uv - stepUV * float(i)) * weights[i];
    }
    outColor = vec4(sum.rgb, 1.0);
}
)";

Engine::RenderState Opaque()
{
    return {};
}

Engine::RenderState FullScreen()
{
    Engine::RenderState state;
    state.zWrite = false;
    state.zTest = Engine::CompareFunction::Always;
    state.cull = Engine::CullMode::Off;
    return state;
}

void RegisterLit(const std::string& name)
{
    Engine::ShaderSource source;
    source.name = name;
    source.passes.push_back({"VEXO_LitPass", kLitVertex, kLitFragment, Opaque()});
    source.passes.push_back({"VEXO_StickerLitFillPass", kLitVertex, kFillFragment, Opaque()});
    Engine::ShaderLibrary::Register(std::move(source));
}

void RegisterSticker(const std::string& name)
{
    Engine::ShaderSource source;
    source.name = name;
    Engine::RenderState state = Opaque();
    state.zTest = Engine::CompareFunction::LessEqual;
    source.passes.push_back({"VEXO_StickerLitPass", kLitVertex, kLitFragment, state});
    source.passes.push_back({"VEXO_StickerLitFillPass", kLitVertex, kFillFragment, state});
    Engine::ShaderLibrary::Register(std::move(source));
}

void RegisterFullScreen(const std::string& name, const char* fragment)
{
    Engine::ShaderSource source;
    source.name = name;
    source.passes.push_back({"SRPDefaultUnlit", Engine::FullScreenVertexSource(), fragment, FullScreen()});
    Engine::ShaderLibrary::Register(std::move(source));
}

}  // namespace

void PassShaders::Register()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       Engine::RegisterBuiltinShaders();
                       // The plastic templates of the material library and the plain fallback.
                       for (const char* name : {"Custom/KRP_Lit", "Standard"})
                       {
                           RegisterLit(name);
                       }
                       for (const char* name : {"Custom/KRP_Decoration", "Custom/Decoration", "Standard/Decoration"})
                       {
                           RegisterSticker(name);
                       }
                       RegisterFullScreen("Hidden/KRP/TextureClear", kTextureClearFragment);
                       RegisterFullScreen("Hidden/KRP/FinalPass", kFinalFragment);
                       RegisterFullScreen("Hidden/KRP/Blur", kBlurFragment);
                   });
}

std::shared_ptr<Engine::Material> PassShaders::MakeMaterial(const std::string& shaderName)
{
    Register();
    auto shader = Engine::Shader::Find(shaderName);
    if (shader == nullptr)
    {
        shader = Engine::Shader::Register(shaderName);
    }
    auto material = std::make_shared<Engine::Material>(shader);
    material->name = shaderName;
    return material;
}

std::shared_ptr<Engine::Material> PassShaders::MakeMaterial(const PipelineSettings& settings, const char* shaderName)
{
    Register();
    auto shader = settings.GetShader(shaderName);
    if (shader == nullptr)
    {
        return MakeMaterial(shaderName);
    }
    auto material = std::make_shared<Engine::Material>(shader);
    material->name = shaderName;
    return material;
}

}  // namespace VEXO::ModelSDK
