/*
 * Builds and draws explosion arrows as a line whose changing width forms the heads. Arrow data
 * fixes the colour, the ends and the tips. The controller clones a template, hands the data to its
 * renderer, places the handles and files the renderer under an id. Showing the arrow then prepares
 * the material, reads the handle positions back to sample a Hermite curve, and derives width keys
 * from the measured length. Data must therefore be assigned and the handles placed before the
 * curve is built.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/Arrows.h"

#include <algorithm>

#include "engine/scene/Resources.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Enhancers/EnhancerAssets.h"

namespace ZORVPlatform::StepEnhancers
{

namespace
{
// Ordered by ArrowColor value minus 2, so reordering entries or enum values changes which colour
// an arrow gets.
constexpr std::array<Engine::Color32, 9> kPalette = {
    Engine::Color32(36, 148, 70, 255),   Engine::Color32(161, 192, 73, 255), Engine::Color32(241, 202, 0, 255),
    Engine::Color32(0, 157, 224, 255),   Engine::Color32(255, 255, 255, 255), Engine::Color32(19, 98, 170, 255),
    Engine::Color32(196, 0, 121, 255),   Engine::Color32(213, 123, 22, 255), Engine::Color32(30, 30, 28, 255)};
constexpr Engine::Color32 kDefault(194, 0, 18, 255);
// Only fills the base constructor's colour argument; both ArrowData constructors overwrite it in
// their bodies.
constexpr Engine::Color kYellow(1.0f, 0.92156863f, 0.015686275f, 1.0f);
}  // namespace

Engine::Color32 ArrowData::ArrowColorToColor(ArrowColor arrowColor)
{
    const int value = static_cast<int>(arrowColor);
    // Green (2) reads entry 0 and Black (10) reads entry 8. Default (0) and Red (1) have no entry,
    // so they take kDefault, and the range check also keeps an arbitrary cast integer from
    // indexing outside the array.
    return value >= 2 && value <= 10 ? kPalette[static_cast<std::size_t>(value - 2)] : kDefault;
}

Engine::Color ArrowData::PaletteColor(int32_t arrowColor)
{
    const Engine::Color32 c = ArrowColorToColor(static_cast<ArrowColor>(arrowColor));
    // LightBlue (5) is 0, 157, 224 and becomes about 0, 0.616, 0.878. Alpha is set to 1 directly,
    // not taken from the entry.
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
}

ArrowData::ArrowData(Engine::Vector3 start_, Engine::Vector3 end_, Engine::Vector3 startTangent_,
                     Engine::Vector3 endTangent_, float startOffset, float endOffset, bool startTip_, bool endTip_,
                     ArrowColor arrowColor, VEXO::QUIBLib::Part* partReference, bool depthAware)
    : LineData(start_, end_, startTangent_, endTangent_, startOffset, endOffset, LINE_WIDTH, kYellow, LineStyle::Solid,
               depthAware),
      startTip(startTip_),
      endTip(endTip_),
      Part(partReference)
{
    color = PaletteColor(static_cast<int32_t>(arrowColor));
}

// Takes a ready colour and bypasses the palette; everything else matches the constructor above.
ArrowData::ArrowData(Engine::Vector3 start_, Engine::Vector3 end_, Engine::Vector3 startTangent_,
                     Engine::Vector3 endTangent_, float startOffset, float endOffset, bool startTip_, bool endTip_,
                     Engine::Color32 color32, VEXO::QUIBLib::Part* partReference, bool depthAware)
    : LineData(start_, end_, startTangent_, endTangent_, startOffset, endOffset, LINE_WIDTH, kYellow, LineStyle::Solid,
               depthAware),
      startTip(startTip_),
      endTip(endTip_),
      Part(partReference)
{
    color = color32.ToColor();
}

Engine::GameObject* ArrowController::AddLine(int id, std::shared_ptr<LineData> lineData, Engine::Transform* parent)
{
    // The template stays with the resources, which load it once (a cache entry would outlive a reset).
    Engine::GameObject* templet = Engine::Resources::LoadTemplate(EnhancerAssets::ArrowTemplet);
    if (!templet)
    {
        // The templates are built in code: registered again after a resources reset.
        EnhancerAssets::Register();
        templet = Engine::Resources::LoadTemplate(EnhancerAssets::ArrowTemplet);
    }
    Engine::GameObject* container = _container.Get();
    // An explicit parent wins over the container; with neither, the parent stays null.
    if (!parent && container)
        parent = container->transform();
    // Still null after the one registration attempt: nothing is created or filed under the id.
    if (!templet)
        return nullptr;
    Engine::GameObject* arrow = Engine::Instantiate(templet, parent);
    arrow->layer = VEXO::ModelSDK::RenderConstants::ARROW_LAYER().GetMask();
    auto* renderer = arrow->GetComponent<BaseConfigureRenderer>();
    // Without a renderer the clone is returned, but it gets no data and is not filed under the id.
    if (!renderer)
        return arrow;
    renderer->Data = std::move(lineData);
    // Reads Data, so it has to follow the assignment above.
    renderer->SetupTransforms();
    File(id, renderer);
    return arrow;
}

}  // namespace ZORVPlatform::StepEnhancers

namespace ZORVPlatform::Rendering::Core
{

using StepEnhancers::ArrowData;

void ArrowConfigureRenderer::Show()
{
    // The cast gives null both for missing data and for a line that is not an arrow. Returning
    // here leaves the object's active state and its previous curve as they were.
    const auto* data = dynamic_cast<const ArrowData*>(Data.get());
    if (!data || !data->isValidArrowData)
        return;
    if (curveRenderer)
    {
        // A material is made only when the renderer has none, so later calls reuse it and just
        // update colour and depth test.
        if (!curveRenderer->sharedMaterial())
        {
            const char* shader = VEXO::ModelSDK::Model::MaterialFactory::IsKRP() ? StepEnhancers::EnhancerAssets::UnlitColor
                                                                          : StepEnhancers::EnhancerAssets::LegacyUnlitColor;
            curveRenderer->SetSharedMaterial(StepEnhancers::EnhancerAssets::MakeMaterial(shader));
        }
        if (std::shared_ptr<Engine::Material> material = curveRenderer->sharedMaterial())
        {
            StepEnhancers::EnhancerAssets::SetColor(*material, data->color);
            material->EnableKeyword("_USEOUTLINE");
            material->SetFloat(VEXO::ModelSDK::Constants::SHADER_Z_TEST, data->DepthAware ? 4.0f : 8.0f);
        }
    }
    // The curve is rebuilt on each call, so handles moved since the last one take effect before
    // the object is activated.
    SetupCurveGradient();
    gameObject()->SetActive(true);
}

void ArrowConfigureRenderer::SetupTransforms()
{
    const auto* data = dynamic_cast<const ArrowData*>(Data.get());
    if (!data)
        return;
    if (headTangent)
        headTangent->SetPosition(data->startTangent);
    if (tailTangent)
        tailTangent->SetPosition(data->endTangent);
    if (headTip)
        headTip->SetPosition(data->start);
    if (tailTip)
        tailTip->SetPosition(data->end);
}

VEXO::QUIBLib::Part* ArrowConfigureRenderer::GetExplodedPart() const
{
    const auto* data = dynamic_cast<const ArrowData*>(Data.get());
    return data ? data->Part : nullptr;
}

// Samples the curve between the tips and adds a straight run for each arrowhead, so the head keeps
// its direction while the middle bends. The length returned is the sum of those runs and the
// sampled chords, which WidthKeys needs to turn tip sizes into shares of the line.
bool ArrowConfigureRenderer::BuildPoints(std::vector<Engine::Vector3>& points, float& length) const
{
    const auto* data = dynamic_cast<const ArrowData*>(Data.get());
    if (!data || !headTip || !tailTip || !headTangent || !tailTangent)
        return false;
    // 0.9 for the head plus 5% of it for the shoulder, 0.945 in all.
    constexpr float tipAllowance = ARROW_TIP_SIZE + ARROW_TIP_SIZE * ROUNDNESS_PERCENT;
    const Engine::Vector3 h = headTip->position();
    const Engine::Vector3 t = tailTip->position();
    // The tangents point from each handle to its tip, so the line leaves the head away from
    // headTangent and reaches the tail away from tailTangent.
    const Engine::Vector3 m0 = h - headTangent->position();
    const Engine::Vector3 m1 = t - tailTangent->position();
    points.clear();
    float allowance = 0.0f;
    Engine::Vector3 s = h;
    if (data->startTip)
    {
        const Engine::Vector3 d = ArrowUtils::SafeNormalize(m0);
        const Engine::Vector3 p1 = h + d * ARROW_TIP_SIZE;
        points.push_back(h);
        points.push_back(p1);
        s = p1 + d * (ARROW_TIP_SIZE * ROUNDNESS_PERCENT);
        points.push_back(s);
        allowance = tipAllowance;
    }
    Engine::Vector3 e = t;
    const Engine::Vector3 tailDirection = ArrowUtils::SafeNormalize(m1);
    if (data->endTip)
    {
        // The curve stops 0.945 short of the tail tip; the two points added after the loop
        // complete the straight run.
        e = t - tailDirection * tipAllowance;
        allowance += tipAllowance;
    }
    float curve = 0.0f;
    for (int i = 0; i < NUMBER_OF_POINTS; ++i)
    {
        const float u = static_cast<float>(i) / static_cast<float>(NUMBER_OF_POINTS - 1);
        const Engine::Vector3 point = ArrowUtils::Hermite(s, m0, e, m1, u);
        // The first sample has no chord to measure, and without a start tip the list is still
        // empty, so back() must not be called.
        if (i > 0)
            curve += Engine::Vector3::Distance(points.back(), point);
        points.push_back(point);
    }
    if (data->endTip)
    {
        points.push_back(t - tailDirection * ARROW_TIP_SIZE);
        points.push_back(t);
    }
    length = allowance + curve;
    return true;
}

// For length 9.45 with two tips, share is 0.1 and base about 0.095: width grows from 0 to 0.35 at
// 0.095, drops to size at 0.1, holds until 0.9, jumps to 0.35 at about 0.905 and ends at 0.
std::vector<Engine::Keyframe> ArrowConfigureRenderer::WidthKeys(float length, bool startTip, bool endTip, float size)
{
    constexpr float tipAllowance = ARROW_TIP_SIZE + ARROW_TIP_SIZE * ROUNDNESS_PERCENT;
    // Share of the length one tip takes (the base of the head at 0.9 of its 0.945).
    const float limit = startTip && endTip ? 0.5f : 1.0f;
    const float share = length > 0.0f ? std::min(tipAllowance / length, limit) : limit;
    const float base = share * (ARROW_TIP_SIZE / tipAllowance);
    std::vector<Engine::Keyframe> keys;
    auto add = [&](float time, float value)
    {
        // Equal times (tips that meet) keep the first key.
        if (!keys.empty() && time <= keys.back().time)
            return;
        keys.emplace_back(time, value);
    };
    if (startTip)
    {
        add(0.0f, 0.0f);
        add(base, ARROW_BASE_WIDTH);
        add(share, size);
    }
    else
    {
        add(0.0f, size);
    }
    if (endTip)
    {
        // With two tips on a length of 0.945, share is capped at 0.5, so this key falls on the
        // start tip's last one and is dropped.
        add(1.0f - share, size);
        add(1.0f - base, ARROW_BASE_WIDTH);
        add(1.0f, 0.0f);
    }
    else
    {
        add(1.0f, size);
    }
    return keys;
}

void ArrowConfigureRenderer::SetupCurveGradient()
{
    const auto* data = dynamic_cast<const ArrowData*>(Data.get());
    std::vector<Engine::Vector3> points;
    float length = 0.0f;
    if (!data || !curveRenderer || !BuildPoints(points, length))
        return;
    curveRenderer->SetPositionCount(static_cast<int>(points.size()));
    curveRenderer->SetPositions(points);
    // Uses the length measured with these same points; a length from an earlier build would shift
    // the heads along the line.
    curveRenderer->SetWidthCurve(Engine::AnimationCurve(WidthKeys(length, data->startTip, data->endTip, data->size)));
    curveRenderer->textureMode = Engine::LineTextureMode::Stretch;
}

// Ignores the tip flags and size for the width, though BuildPoints still adds the tip points. A
// later Show replaces this profile with the tapered one.
void ArrowConfigureRenderer::SetupCurveCones()
{
    std::vector<Engine::Vector3> points;
    float length = 0.0f;
    if (!curveRenderer || !BuildPoints(points, length))
        return;
    curveRenderer->SetPositionCount(static_cast<int>(points.size()));
    curveRenderer->SetPositions(points);
    curveRenderer->SetWidthCurve(Engine::AnimationCurve(
        {Engine::Keyframe(0.0f, ARROW_BASE_WIDTH), Engine::Keyframe(1.0f, ARROW_BASE_WIDTH)}));
    curveRenderer->textureMode = Engine::LineTextureMode::RepeatPerSegment;
}

// Points the copied references at the clone's own objects. AddLine moves the handles right after
// cloning, so a reference left on the template would move the template's handles instead. A new
// pointer to a child object needs a line here too.
void ArrowConfigureRenderer::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(curveRenderer);
    map.Remap(headTip);
    map.Remap(tailTip);
    map.Remap(headTangent);
    map.Remap(tailTangent);
}

}  // namespace ZORVPlatform::Rendering::Core
