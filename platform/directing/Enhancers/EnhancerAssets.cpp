/*
 * Registers the shaders and the two line templates the step enhancers use, and makes materials
 * from those shaders. Shader text is assembled into a source by Source and entered by Add, which
 * leaves names already known as they are. The template builders go in as callbacks; BuildLine
 * calls back into MakeMaterial, which in turn runs Register when a shader name is not found. So
 * materials can be asked for before or after registration.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/EnhancerAssets.h"

#include <string>

#include "engine/render/BuiltinShaders.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/LineRenderer.h"
#include "engine/scene/graphics/Material.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "platform/directing/Enhancers/Arrows.h"
#include "platform/directing/Enhancers/Lines.h"

namespace ZORVPlatform::StepEnhancers
{

namespace
{

// _BaseColor wins whenever its alpha is above zero; at alpha zero the shader falls back to _Color.
// A material that sets only one of the two still draws in that colour as long as _BaseColor is not
// left opaque.
const char* kColorFragment = R"(
in vec3 vWorld;
in vec2 vUV;
uniform vec4 _BaseColor;
uniform vec4 _Color;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    outColor = _BaseColor.a > 0.0 ? _BaseColor : _Color;
    outMark = vec4(0.0);
}
)";

// One dash pattern per style: the share of a period drawn, in line widths along the strip.
std::string LineFragment(int style)
{
    // The style is written in as a constant ahead of the shared text, so each style becomes a
    // shader of its own. For style 3 the period is 6: drawn from 0 to 3, gap to 4, drawn to 5, gap
    // to 6. With _AspectRatio 12 the strip holds two such periods.
    return "const int STYLE = " + std::to_string(style) + ";\n" + R"(
in vec3 vWorld;
in vec2 vUV;
uniform vec4 _BaseColor;
uniform vec4 _Color;
uniform float _AspectRatio;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
bool Drawn(float s)
{
    if (STYLE == 1) return mod(s, 4.0) < 2.5;
    if (STYLE == 2) return mod(s, 2.0) < 1.0;
    if (STYLE == 3) { float p = mod(s, 6.0); return p < 3.0 || (p >= 4.0 && p < 5.0); }
    if (STYLE == 4) { float p = mod(s, 8.0); return p < 3.0 || (p >= 4.0 && p < 5.0) || (p >= 6.0 && p < 7.0); }
    return true;
}
void main()
{
    if (!Drawn(vUV.y * max(_AspectRatio, 0.0)))
        discard;
    outColor = _BaseColor.a > 0.0 ? _BaseColor : _Color;
    outMark = vec4(0.0);
}
)";
}

// u runs across the strip, v along it from the head (0) to the tail (1). The arrowheads are
// triangles of length _Width; the body carries chevrons pointing at the head. _Mode 0 points the
// head, 2 both ends, 1 only the tail: that arrow is drawn as a head-only one turned end for end.
const char* kFunctionArrowFragment = R"(
in vec3 vWorld;
in vec2 vUV;
uniform vec4 _BaseColor;
uniform vec4 _Color;
uniform float _Length;
uniform float _Width;
uniform float _Spacing;
uniform float _Mode;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outMark;
void main()
{
    bool tailOnly = _Mode > 0.5 && _Mode < 1.5;
    float along = (tailOnly ? 1.0 - vUV.y : vUV.y) * _Length;
    float side = abs(vUV.x - 0.5) * 2.0;
    float tip = max(_Width, 1e-4);
    bool tail = _Mode > 1.5;
    if (along < tip)
    {
        if (side > along / tip)
            discard;
    }
    else if (tail && _Length - along < tip)
    {
        if (side > (_Length - along) / tip)
            discard;
    }
    else
    {
        float period = tip * 0.5 + _Spacing;
        float phase = mod(along - tip - side * tip * 0.25, period);
        if (phase > tip * 0.5 || side > 0.8)
            discard;
    }
    outColor = _BaseColor.a > 0.0 ? _BaseColor : _Color;
    outMark = vec4(0.0);
}
)";

void Add(Engine::ShaderSource source)
{
    // The name is copied first because the source is moved from below, while the second check
    // still needs it.
    const std::string name = source.name;
    if (Engine::ShaderLibrary::Find(name) == nullptr)
        Engine::ShaderLibrary::Register(std::move(source));
    // The library of sources and the list of shaders are checked separately, so a name present in
    // just one of them is completed in the other.
    if (Engine::Shader::Find(name) == nullptr)
        Engine::Shader::Register(name);
}

Engine::ShaderSource Source(const char* name, const char* vertex, const std::string& fragment)
{
    Engine::ShaderSource source;
    source.name = name;
    Engine::RenderState state;
    // Without culling, strips and flat meshes show from both sides.
    state.cull = Engine::CullMode::Off;
    source.passes.push_back({"VEXO_LitPass", vertex, fragment, state});
    return source;
}

Engine::GameObject* Handle(Engine::GameObject& root, const char* name)
{
    return Engine::GameObject::Create(name, root.transform());
}

// Wires the renderer to a line on the same object and to four child handles.
void BuildArrow(Engine::GameObject& root)
{
    auto* line = root.AddComponent<Engine::LineRenderer>();
    auto* arrow = root.AddComponent<Rendering::Core::ArrowConfigureRenderer>();
    arrow->curveRenderer = line;
    arrow->headTip = Handle(root, "HeadTip")->transform();
    arrow->tailTip = Handle(root, "TailTip")->transform();
    arrow->headTangent = Handle(root, "HeadTangent")->transform();
    arrow->tailTangent = Handle(root, "TailTangent")->transform();
    root.SetActive(false);
}

void BuildLine(Engine::GameObject& root)
{
    auto* line = root.AddComponent<Engine::LineRenderer>();
    auto* renderer = root.AddComponent<Rendering::Core::LineConfigureRenderer>();
    renderer->curveRenderer = line;
    renderer->start = Handle(root, "Start")->transform();
    renderer->end = Handle(root, "End")->transform();
    renderer->startTangent = Handle(root, "StartTangent")->transform();
    renderer->endTangent = Handle(root, "EndTangent")->transform();
    // The order must match LineShaders, whose index is also the STYLE number: slot 2 is
    // dotMaterial, gets the Dot shader, and draws half of every period of 2.
    std::shared_ptr<Engine::Material>* slots[5] = {&renderer->solidMaterial, &renderer->dashMaterial,
                                                   &renderer->dotMaterial, &renderer->dashDotMaterial,
                                                   &renderer->dashDotDotMaterial};
    for (int i = 0; i < 5; ++i)
        *slots[i] = EnhancerAssets::MakeMaterial(EnhancerAssets::LineShaders[i]);
    // The line starts out solid.
    line->SetSharedMaterial(renderer->solidMaterial);
    root.SetActive(false);
}

}  // namespace

void EnhancerAssets::Register()
{
    Add(Source(UnlitColor, Engine::LineStripVertexSource(), kColorFragment));
    Add(Source(LegacyUnlitColor, Engine::LineStripVertexSource(), kColorFragment));
    // The loop index doubles as the dash style passed to LineFragment.
    for (int i = 0; i < 5; ++i)
        Add(Source(LineShaders[i], Engine::LineStripVertexSource(), LineFragment(i)));
    Add(Source(FunctionArrow, Engine::FlatMeshVertexSource(), kFunctionArrowFragment));
    if (!Engine::Resources::HasTemplate(ArrowTemplet))
        Engine::Resources::RegisterTemplate(ArrowTemplet, &BuildArrow, Engine::TemplateRoot::Object);
    if (!Engine::Resources::HasTemplate(LineTemplet))
        Engine::Resources::RegisterTemplate(LineTemplet, &BuildLine, Engine::TemplateRoot::Object);
}

std::shared_ptr<Engine::Material> EnhancerAssets::MakeMaterial(const std::string& shaderName)
{
    // The first lookup normally succeeds; a miss triggers the full registration once and a second
    // lookup.
    auto shader = Engine::Shader::Find(shaderName);
    if (shader == nullptr)
    {
        Register();
        shader = Engine::Shader::Find(shaderName);
    }
    // A name that Register does not cover is still entered as a shader by name alone, so the
    // material gets a shader object even though no source was added here.
    if (shader == nullptr)
        shader = Engine::Shader::Register(shaderName);
    auto material = std::make_shared<Engine::Material>(shader);
    material->name = shaderName;
    return material;
}

void EnhancerAssets::SetColor(Engine::Material& material, const Engine::Color& color)
{
    // The fragments above read _Color only while _BaseColor has zero alpha, so both are kept at
    // the same value.
    VEXO::ModelSDK::MaterialExtensions::SetMainColor(material, color);
    material.SetColor("_Color", color);
}

}  // namespace ZORVPlatform::StepEnhancers
