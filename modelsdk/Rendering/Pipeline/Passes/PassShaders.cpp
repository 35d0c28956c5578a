#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"

#include <mutex>
#include <vector>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/Pipeline/PipelineSettings.h"

namespace VEXO::ModelSDK
{

namespace
{

// Plastic (colour in "_BaseColor", the pipeline's material convention): wrapped Lambert from the
// main light, a sky/ground ambient and a Blinn highlight scaled by the global specular power.
const char* kLitColour = R"(
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 uv;
uniform vec4 _BaseColor;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec3 _WorldSpaceCameraPos;
uniform float _GlobalSpecularPower;
uniform float _GlobalEmissionFactor;
#ifdef _VEXO_ENABLE_SHADOWS
// The main light's cascaded shadow atlas: the first cascade whose sphere holds the point, a
// box of depth-compared (bilinear) taps by filter keyword, faded out towards the shadow distance
// and over the outer part of the last cascade. "_ShadowParams" is (strength, 0, bias, normal
// bias); strength 0 means no shadow.
uniform sampler2DShadow _ShadowMap;
uniform mat4 _ShadowMatrices[4];
uniform vec4 _CascadeCullingSpheres[4];
uniform vec4 _CascadeData[4];
uniform int _CascadeCount;
uniform vec4 _ShadowParams;
uniform vec4 _ShadowAtlasSize;
uniform vec4 _ShadowDistanceFade;
uniform mat4 _MatrixV;
float ShadowAttenuation(vec3 world, vec3 n)
{
    if (_ShadowParams.x <= 0.0) return 1.0;
    int cascade = -1;
    float fade = 1.0;
    for (int i = 0; i < 4 && i < _CascadeCount; ++i)
    {
        vec3 d = world - _CascadeCullingSpheres[i].xyz;
        float d2 = dot(d, d);
        if (d2 < _CascadeCullingSpheres[i].w)
        {
            cascade = i;
            if (i == _CascadeCount - 1)
                fade = clamp((1.0 - d2 / _CascadeCullingSpheres[i].w) * _ShadowDistanceFade.z, 0.0, 1.0);
            break;
        }
    }
    if (cascade < 0) return 1.0;
    float depth = -(_MatrixV * vec4(world, 1.0)).z;
    fade *= clamp((1.0 - depth * _ShadowDistanceFade.x) * _ShadowDistanceFade.y, 0.0, 1.0);
    // Along the normal by the filter's reach in world units, so a face does not shadow itself.
    float radius = sqrt(_CascadeCullingSpheres[cascade].w);
    vec3 offset = n * (_CascadeData[cascade].y * 2.0 * radius * _ShadowParams.w);
    vec4 p = _ShadowMatrices[cascade] * vec4(world + offset, 1.0);
    p.xyz /= p.w;
#if defined(_DIRECTIONAL_PCF7)
    const int taps = 4;
#elif defined(_DIRECTIONAL_PCF5)
    const int taps = 3;
#elif defined(_DIRECTIONAL_PCF3)
    const int taps = 2;
#else
    const int taps = 1;
#endif
    float lit = 0.0;
    float texel = _ShadowAtlasSize.y;
    for (int y = 0; y < taps; ++y)
    {
        for (int x = 0; x < taps; ++x)
        {
            vec2 o = (vec2(float(x), float(y)) - 0.5 * float(taps - 1)) * texel;
            lit += texture(_ShadowMap, vec3(p.xy + o, p.z));
        }
    }
    lit /= float(taps * taps);
    return mix(1.0, lit, clamp(_ShadowParams.x, 0.0, 1.0) * fade);
}
#else
float ShadowAttenuation(vec3 world, vec3 n) { return 1.0; }
#endif
// A paint material lays its paint map ("_PaintMap") over the plastic colour by the map's alpha. A
// material without one samples the backend's 1 x 1 white stand-in, which is told apart by its size.
uniform sampler2D _PaintMap;
uniform vec4 _PaintMap_TexelSize;
vec3 PlasticAlbedo()
{
    if (_PaintMap_TexelSize.z * _PaintMap_TexelSize.w <= 1.0) return _BaseColor.rgb;
    vec4 paint = texture(_PaintMap, uv);
    return mix(_BaseColor.rgb, paint.rgb, clamp(paint.a, 0.0, 1.0));
}
vec3 LitColourOf(vec3 albedo)
{
    vec3 n = normalize(worldNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 l = length(_WorldSpaceLightPos0.xyz) > 0.0 ? normalize(_WorldSpaceLightPos0.xyz) : vec3(0.0, 1.0, 0.0);
    vec3 v = normalize(_WorldSpaceCameraPos - worldPosition);
    float wrap = max((dot(n, l) + 0.2) / 1.2, 0.0);
    vec3 ambient = mix(vec3(0.28, 0.27, 0.26), vec3(0.42, 0.44, 0.48), n.y * 0.5 + 0.5);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.35 * max(_GlobalSpecularPower, 0.0);
    float shadow = ShadowAttenuation(worldPosition, n);
    vec3 colour = albedo * (ambient + _LightColor0.rgb * wrap * shadow) + _LightColor0.rgb * spec * shadow;
    return colour + albedo * _GlobalEmissionFactor;
}
vec3 LitColour() { return LitColourOf(PlasticAlbedo()); }
)";

// A selection material (stencil value written with "replace") marks its pixels for the outline
// instead of writing a stencil: the mark every pass that writes outline marks gives a pixel.
const char* kSelectionMark = R"(
uniform float _Stencil;
uniform float _StencilOp;
vec4 SelectionMark() { return vec4((_StencilOp == 2.0 && _Stencil > 0.0) ? 1.0 : 0.0); }
)";

// The opaque plastic, marking selected pixels (see kSelectionMark).
const char* kLitMain = R"(
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    outColor = vec4(LitColour(), _BaseColor.a);
    outMark = SelectionMark();
}
)";

// Decorations and stickers: the decoration image ("_BaseMap", tinted by "_BaseColor") lit like
// the plastic; the image's see-through texels (alpha below one half) are cut out so the brick
// below shows.
const char* kDecorationMain = R"(
uniform sampler2D _BaseMap;
uniform vec4 _BaseMap_ST;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    vec4 image = texture(_BaseMap, uv * _BaseMap_ST.xy + _BaseMap_ST.zw) * _BaseColor;
    if (image.a < 0.5) discard;
    outColor = vec4(LitColourOf(image.rgb), image.a);
    outMark = SelectionMark();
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
// outline colour, opaque by the colour's alpha; everything else shows the albedo, with its alpha.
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
    float weight = edge * _OutlineColor.a;
    outColor = vec4(mix(albedo.rgb, _OutlineColor.rgb, weight), mix(albedo.a, 1.0, weight));
}
)";

// One direction of a separable Gaussian over nine taps. "_BlurOffset" (texture units) times
// "_BlurTapSpacing" is the distance between taps (a spacing of 0 counts as 1): the final pass
// gives the full reach with a spacing of a quarter, the bloom the distance itself.
const char* kBlurFragment = R"(
in vec2 uv;
uniform sampler2D _MainTex;
uniform vec4 _BlurOffset;
uniform float _BlurTapSpacing;
out vec4 outColor;
void main()
{
    const float weights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);
    vec2 stepUV = _BlurOffset.xy * (_BlurTapSpacing > 0.0 ? _BlurTapSpacing : 1.0);
    vec4 sum = texture(_MainTex, uv) * weights[0];
    for (int i = 1; i < 5; ++i)
    {
        sum += texture(_MainTex, uv + stepUV * float(i)) * weights[i];
        sum += texture(_MainTex, uv - stepUV * float(i)) * weights[i];
    }
    outColor = vec4(sum.rgb, 1.0);
}
)";

// Depth peeling. Every layer keeps the nearest surface that is in front of the opaque depth
// ("_OpaqueDepth") and, for a peel, behind the previous layer's depth ("_PrevDepthTex"); the layer
// colour is premultiplied by its alpha. The depth pre-pass writes the nearest normal.
const char* kPeelCommon = R"(
uniform sampler2D _OpaqueDepth;
uniform sampler2D _PrevDepthTex;
bool BehindOpaque()
{
    vec2 uvScreen = gl_FragCoord.xy / vec2(textureSize(_OpaqueDepth, 0));
    return gl_FragCoord.z > texture(_OpaqueDepth, uvScreen).r + 1e-6;
}
bool AtOrInFrontOfPrevious()
{
    vec2 uvScreen = gl_FragCoord.xy / vec2(textureSize(_PrevDepthTex, 0));
    return gl_FragCoord.z <= texture(_PrevDepthTex, uvScreen).r + 1e-6;
}
)";

const char* kTransparentDepthFragment = R"(
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 uv;
layout(location = 0) out vec4 outNormal;
layout(location = 1) out vec4 outMark;
void main()
{
    if (BehindOpaque()) discard;
    outNormal = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
    outMark = SelectionMark();
}
)";

const char* kTransparentFirstFragment = R"(
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outReflection;
void main()
{
    if (BehindOpaque()) discard;
    float a = clamp(_BaseColor.a, 0.0, 1.0);
    outColor = vec4(LitColour() * a, a);
    outReflection = vec4(0.0);
}
)";

const char* kTransparentPeelFragment = R"(
layout(location = 0) out vec4 outColor;
void main()
{
    if (BehindOpaque() || AtOrInFrontOfPrevious()) discard;
    float a = clamp(_BaseColor.a, 0.0, 1.0);
    outColor = vec4(LitColour() * a, a);
}
)";

// Foil decorations without a visible shell: the decoration image ("_BaseMap", tinted by
// "_BaseColor") is drawn see-through by its alpha in the transparent layers; texels without
// coverage take no layer, so what lies behind them stays in the peels.
const char* kFoilCommon = R"(
uniform sampler2D _BaseMap;
uniform vec4 _BaseMap_ST;
vec4 FoilImage()
{
    vec4 image = texture(_BaseMap, uv * _BaseMap_ST.xy + _BaseMap_ST.zw) * _BaseColor;
    return vec4(image.rgb, clamp(image.a, 0.0, 1.0));
}
)";

const char* kFoilDepthFragment = R"(
layout(location = 0) out vec4 outNormal;
layout(location = 1) out vec4 outMark;
void main()
{
    if (BehindOpaque() || FoilImage().a < 0.004) discard;
    vec3 n = normalize(worldNormal);
    if (!gl_FrontFacing) n = -n;
    outNormal = vec4(n * 0.5 + 0.5, 1.0);
    outMark = SelectionMark();
}
)";

const char* kFoilFirstFragment = R"(
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outReflection;
void main()
{
    vec4 image = FoilImage();
    if (BehindOpaque() || image.a < 0.004) discard;
    outColor = vec4(LitColourOf(image.rgb) * image.a, image.a);
    outReflection = vec4(0.0);
}
)";

const char* kFoilPeelFragment = R"(
layout(location = 0) out vec4 outColor;
void main()
{
    vec4 image = FoilImage();
    if (BehindOpaque() || AtOrInFrontOfPrevious() || image.a < 0.004) discard;
    outColor = vec4(LitColourOf(image.rgb) * image.a, image.a);
}
)";

// Front to back: each layer is premultiplied; what shows of a layer is what the layers in front
// of it left uncovered, and the opaque colour takes the rest. The coverage adds up the same way,
// so a see-through background (a snapshot's) stays see-through where no layer covers it.
const char* kDepthPeelingBlendFragment = R"(
in vec2 uv;
uniform sampler2D _Layer0Tex;
uniform sampler2D _Layer1Tex;
uniform sampler2D _Layer2Tex;
uniform sampler2D _AlbedoTex;
uniform sampler2D _R0Tex;
out vec4 outColor;
void main()
{
    vec4 sum = texture(_Layer0Tex, uv);
    vec4 layer = texture(_Layer1Tex, uv);
    sum += (1.0 - sum.a) * layer;
    layer = texture(_Layer2Tex, uv);
    sum += (1.0 - sum.a) * layer;
    vec4 albedo = texture(_AlbedoTex, uv);
    outColor = vec4(sum.rgb + (1.0 - sum.a) * albedo.rgb, sum.a + (1.0 - sum.a) * albedo.a);
}
)";

// The silhouette shape: coverage 1 in the single float channel.
const char* kSilhouetteFragment = R"(
layout(location = 0) out vec4 outShape;
void main() { outShape = vec4(1.0); }
)";

// The ghost layer over the main scene: where a ghost surface lies in front of the main surface
// (or over the background) the tinted ghost colour shows at "_GhostAlpha".
const char* kGhostBlendFragment = R"(
in vec2 uv;
uniform sampler2D _Albedo;
uniform sampler2D _GhostTex;
uniform sampler2D _MainDepth;
uniform sampler2D _GhostDepth;
uniform float _GhostAlpha;
uniform vec4 _GhostTint;
out vec4 outColor;
void main()
{
    vec4 main = texture(_Albedo, uv);
    float mainDepth = texture(_MainDepth, uv).r;
    float ghostDepth = texture(_GhostDepth, uv).r;
    float shown = (ghostDepth < 1.0 && ghostDepth <= mainDepth) ? clamp(_GhostAlpha, 0.0, 1.0) : 0.0;
    vec3 ghost = texture(_GhostTex, uv).rgb * _GhostTint.rgb;
    outColor = vec4(mix(main.rgb, ghost, shown), 1.0);
}
)";

// Silhouettes over the main image (and the ghost layer with USE_GHOSTING): a silhouette in front
// of the scene takes the silhouette colour, one behind a surface shows through at
// "_SilhouetteAlpha".
const char* kSilhouetteBlendFragment = R"(
in vec2 uv;
uniform sampler2D _MainAlbedo;
uniform sampler2D _MainDepth;
uniform sampler2D _SilhouetteAlbedo;
uniform sampler2D _SilhouetteDepth;
uniform float _SilhouetteAlpha;
uniform vec4 _SilhouetteColor;
#ifdef USE_GHOSTING
uniform sampler2D _GhostAlbedo;
uniform sampler2D _GhostDepth;
uniform float _GhostAlpha;
uniform vec4 _GhostTint;
#endif
out vec4 outColor;
void main()
{
    vec3 base = texture(_MainAlbedo, uv).rgb;
    float sceneDepth = texture(_MainDepth, uv).r;
#ifdef USE_GHOSTING
    float ghostDepth = texture(_GhostDepth, uv).r;
    if (ghostDepth < 1.0 && ghostDepth <= sceneDepth)
    {
        base = mix(base, texture(_GhostAlbedo, uv).rgb * _GhostTint.rgb, clamp(_GhostAlpha, 0.0, 1.0));
        sceneDepth = ghostDepth;
    }
#endif
    float shape = texture(_SilhouetteAlbedo, uv).r;
    float silhouetteDepth = texture(_SilhouetteDepth, uv).r;
    float weight = 0.0;
    if (shape > 0.5)
    {
        weight = silhouetteDepth <= sceneDepth ? _SilhouetteColor.a : clamp(_SilhouetteAlpha, 0.0, 1.0);
    }
    outColor = vec4(mix(base, _SilhouetteColor.rgb, weight), 1.0);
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

const std::string& LitFragment()
{
    static const std::string fragment = std::string(kLitColour) + kSelectionMark + kLitMain;
    return fragment;
}

/// The lit passes receive the main light's shadows while the shadow pass takes part.
std::vector<std::string> ShadowKeywords()
{
    return {"_VEXO_ENABLE_SHADOWS", "_DIRECTIONAL_PCF3", "_DIRECTIONAL_PCF5", "_DIRECTIONAL_PCF7"};
}

void RegisterLit(const std::string& name)
{
    Engine::ShaderSource source;
    source.name = name;
    source.keywords = ShadowKeywords();
    source.passes.push_back({"VEXO_LitPass", Engine::MeshVertexSource(), LitFragment(), Opaque()});
    source.passes.push_back({"VEXO_StickerLitFillPass", Engine::MeshVertexSource(), kFillFragment, Opaque()});
    source.passes.push_back({"VEXO_SilhouettePass", Engine::MeshVertexSource(), kSilhouetteFragment, Opaque()});
    static const std::string depth = std::string(kPeelCommon) + kSelectionMark + kTransparentDepthFragment;
    static const std::string first = std::string(kPeelCommon) + kLitColour + kTransparentFirstFragment;
    static const std::string peel = std::string(kPeelCommon) + kLitColour + kTransparentPeelFragment;
    source.passes.push_back({"VEXO_TransparentDepthPass", Engine::MeshVertexSource(), depth, Opaque()});
    source.passes.push_back({"VEXO_TransparentFirstPass", Engine::MeshVertexSource(), first, Opaque()});
    source.passes.push_back({"VEXO_TransparentPeelingPass", Engine::MeshVertexSource(), peel, Opaque()});
    Engine::ShaderLibrary::Register(std::move(source));
}

void RegisterSticker(const std::string& name)
{
    Engine::ShaderSource source;
    source.name = name;
    source.keywords = ShadowKeywords();
    Engine::RenderState state = Opaque();
    state.zTest = Engine::CompareFunction::LessEqual;
    static const std::string decoration = std::string(kLitColour) + kSelectionMark + kDecorationMain;
    source.passes.push_back({"VEXO_StickerLitPass", Engine::MeshVertexSource(), decoration, state});
    source.passes.push_back({"VEXO_StickerLitFillPass", Engine::MeshVertexSource(), kFillFragment, state});
    Engine::ShaderLibrary::Register(std::move(source));
}

/// A foil shader: the transparent passes with the foil image. The double-sided one is drawn from
/// both sides, so a foil's front and back decorations both show through each other.
void RegisterFoil(const std::string& name, bool doubleSided)
{
    Engine::ShaderSource source;
    source.name = name;
    source.keywords = ShadowKeywords();
    Engine::RenderState state = Opaque();
    if (doubleSided)
        state.cull = Engine::CullMode::Off;
    static const std::string depth =
        std::string(kPeelCommon) + kLitColour + kFoilCommon + kSelectionMark + kFoilDepthFragment;
    static const std::string first = std::string(kPeelCommon) + kLitColour + kFoilCommon + kFoilFirstFragment;
    static const std::string peel = std::string(kPeelCommon) + kLitColour + kFoilCommon + kFoilPeelFragment;
    source.passes.push_back({"VEXO_TransparentDepthPass", Engine::MeshVertexSource(), depth, state});
    source.passes.push_back({"VEXO_TransparentFirstPass", Engine::MeshVertexSource(), first, state});
    source.passes.push_back({"VEXO_TransparentPeelingPass", Engine::MeshVertexSource(), peel, state});
    source.passes.push_back({"VEXO_SilhouettePass", Engine::MeshVertexSource(), kSilhouetteFragment, state});
    Engine::ShaderLibrary::Register(std::move(source));
}

void RegisterFullScreen(const std::string& name, const char* fragment, std::vector<std::string> keywords = {})
{
    Engine::ShaderSource source;
    source.name = name;
    source.keywords = std::move(keywords);
    source.passes.push_back({"SRPDefaultUnlit", Engine::FullScreenVertexSource(), fragment, FullScreen()});
    Engine::ShaderLibrary::Register(std::move(source));
}

}  // namespace

const char* PassShaders::SeparableBlurFragment()
{
    return kBlurFragment;
}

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
                       RegisterFoil(Constants::SN_KRP_FOIL_ONE_SIDED, false);
                       RegisterFoil(Constants::SN_KRP_FOIL_DOUBLE_SIDED, true);
                       RegisterFullScreen("Hidden/KRP/TextureClear", kTextureClearFragment);
                       RegisterFullScreen("Hidden/KRP/FinalPass", kFinalFragment);
                       RegisterFullScreen("Hidden/KRP/Blur", kBlurFragment);
                       RegisterFullScreen("Hidden/KRP/GhostBlend", kGhostBlendFragment);
                       RegisterFullScreen("Hidden/KRP/OIT/DepthPeelingBlend", kDepthPeelingBlendFragment, {"MOVE_VERTICES"});
                       RegisterFullScreen("Hidden/KRP/SilhouetteBlend", kSilhouetteBlendFragment, {"USE_GHOSTING"});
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

std::shared_ptr<Engine::Material> PassShaders::MakeMaterial(const PipelineSettings& settings, const std::string& shaderName)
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
