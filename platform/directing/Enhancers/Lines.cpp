/*
 * Draws a step's alignment lines as curves between neighbouring points and keeps them grouped by
 * integer id. CreateAlignmentLines takes one id per polyline and calls AddLine for its segments;
 * AddLine clones the line template, gives the clone its data, places its handles, files it and
 * shows the group. The drawn component reads its curve from the handles and not from the data, so
 * SetupTransforms has to run before Show. The controller keeps raw pointers beside checked handles
 * in two parallel maps, and its methods drop lines destroyed elsewhere before they walk or return
 * them.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/Lines.h"

#include <atomic>
#include <cmath>

#include "engine/scene/Resources.h"
#include "modelsdk/Rendering/Constants.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Enhancers/EnhancerAssets.h"

namespace ZORVPlatform::Rendering::Core
{

Engine::Vector3 ArrowUtils::SafeNormalize(Engine::Vector3 v)
{
    const float length = v.magnitude();
    if (std::isfinite(length))
        return length <= 0.00001f ? Engine::Vector3::zero : v / length;
    // A component that is not a finite number gives no direction (divided through, it would turn
    // the point it moves into not-a-number even for an offset of 0); a huge vector still has one,
    // only its squares overflow.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return Engine::Vector3::zero;
    // A double holds the square of any finite float, so (1e30, 0, 0) gives (1, 0, 0) here although
    // its square is too large for a float.
    const double x = v.x, y = v.y, z = v.z;
    const double exact = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / exact), static_cast<float>(y / exact), static_cast<float>(z / exact)};
}

float ArrowUtils::ComputeSplineLength(Engine::Vector3 start, Engine::Vector3 startTangent, Engine::Vector3 end,
                                      Engine::Vector3 endTangent)
{
    static constexpr float nodes[5][2] = {{0.0f, 0.5688889f},
                                          {-0.5384693f, 0.47862867f},
                                          {0.5384693f, 0.47862867f},
                                          {-0.90617985f, 0.23692688f},
                                          {0.90617985f, 0.23692688f}};
    // The curve's derivative is startTangent + a * u + b * u^2, which is what the loop measures.
    // For a straight line with both tangents equal to end - start, a and b are zero and the speed
    // is constant.
    const Engine::Vector3 a = (end - start) * 6.0f - startTangent * 4.0f - endTangent * 2.0f;
    const Engine::Vector3 b = (start - end) * 6.0f + (startTangent + endTangent) * 3.0f;
    float sum = 0.0f;
    for (const auto& [x, weight] : nodes)
    {
        // The nodes lie on -1 to 1 and are moved to 0 to 1. That interval is half as long, hence
        // the final factor 0.5: a constant speed of 3 sums to 6, as the weights add up to 2, and
        // returns 3.
        const float u = (x + 1.0f) * 0.5f;
        sum += weight * (startTangent + a * u + b * (u * u)).magnitude();
    }
    return sum * 0.5f;
}

Engine::Vector3 ArrowUtils::Hermite(Engine::Vector3 start, Engine::Vector3 startTangent, Engine::Vector3 end,
                                    Engine::Vector3 endTangent, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    // At u = 0 only the start has a weight, at u = 1 only the end, so the curve meets both. With
    // zero tangents the points stay on the straight segment but crowd towards its ends: u = 0.25
    // lands at 0.156 of the way.
    return start * (2.0f * u3 - 3.0f * u2 + 1.0f) + startTangent * (u3 - 2.0f * u2 + u) + end * (3.0f * u2 - 2.0f * u3) +
           endTangent * (u3 - u2);
}

// ---- the drawn alignment line -------------------------------------------------------------------

void LineConfigureRenderer::Show()
{
    // Without data nothing is drawn and the object's active state stays as it is. Otherwise it is
    // switched on last, once material and points are set.
    if (!Data)
        return;
    SetMaterial(Data->style, Data->color, Data->DepthAware);
    SetupCurveGradient();
    gameObject()->SetActive(true);
}

// Copies the data's points to the handles that SetupCurveGradient reads; a point changed in Data
// later does not move the curve until this runs again.
void LineConfigureRenderer::SetupTransforms()
{
    if (!Data)
        return;
    if (startTangent)
        startTangent->SetPosition(Data->startTangent);
    if (endTangent)
        endTangent->SetPosition(Data->endTangent);
    if (start)
        start->SetPosition(Data->start);
    if (end)
        end->SetPosition(Data->end);
}

void LineConfigureRenderer::SetMaterial(Directing::Timeline::LineStyle style, Engine::Color color, bool depthAware)
{
    if (!Data || !curveRenderer)
        return;
    using Directing::Timeline::LineStyle;
    std::shared_ptr<Engine::Material> chosen;
    switch (style)
    {
    case LineStyle::Solid: chosen = solidMaterial; break;
    case LineStyle::Dash: chosen = dashMaterial; break;
    case LineStyle::Dot: chosen = dotMaterial; break;
    case LineStyle::DashDot: chosen = dashDotMaterial; break;
    case LineStyle::DashDotDot: chosen = dashDotDotMaterial; break;
    }
    // A style outside the five cases leaves `chosen` empty, and the renderer keeps the material it
    // has. CreateAlignmentLines casts the style from an int, so the switch alone does not rule
    // that out.
    if (chosen)
        curveRenderer->SetSharedMaterial(chosen);
    // Fetched after the style's material is set, so that the colour and the values below go to the
    // material now in use.
    std::shared_ptr<Engine::Material> own = curveRenderer->material();
    if (!own)
        return;
    StepEnhancers::EnhancerAssets::SetColor(*own, color);
    // A line of no width has no aspect: its pattern is not spaced (the ratio would be infinite).
    const float length = Engine::Vector3::Distance(Data->start, Data->end);
    own->SetFloat("_AspectRatio", Data->size != 0.0f ? length / Data->size : 0.0f);
    own->SetFloat(VEXO::ModelSDK::Constants::SHADER_Z_TEST, depthAware ? 4.0f : 8.0f);
}

void LineConfigureRenderer::SetupCurveGradient()
{
    if (!Data || !curveRenderer || !start || !end || !startTangent || !endTangent)
        return;
    const Engine::Vector3 p0 = start->position();
    const Engine::Vector3 p1 = end->position();
    // The handles are positions while Hermite needs vectors, hence the differences. With both
    // handles on their end points the tangents are zero and the line is straight.
    const Engine::Vector3 m0 = p0 - startTangent->position();
    const Engine::Vector3 m1 = p1 - endTangent->position();
    std::vector<Engine::Vector3> points;
    points.reserve(NUMBER_OF_POINTS);
    for (int i = 0; i < NUMBER_OF_POINTS; ++i)
    {
        // Dividing by the count less one makes the last t exactly 1, so the line reaches its end.
        const float t = static_cast<float>(i) / static_cast<float>(NUMBER_OF_POINTS - 1);
        points.push_back(ArrowUtils::Hermite(p0, m0, p1, m1, t));
    }
    curveRenderer->SetPositionCount(static_cast<int>(points.size()));
    curveRenderer->SetPositions(points);
    curveRenderer->SetWidthCurve(Engine::AnimationCurve({Engine::Keyframe(0.0f, Data->size), Engine::Keyframe(1.0f, Data->size)}));
    curveRenderer->textureMode = Engine::LineTextureMode::Stretch;
}

// The copied pointers would otherwise still name the template's parts, and a clone would move and
// draw the template's curve. The materials are left out, so clones share them with the template.
void LineConfigureRenderer::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(curveRenderer);
    map.Remap(start);
    map.Remap(end);
    map.Remap(startTangent);
    map.Remap(endTangent);
}

}  // namespace ZORVPlatform::Rendering::Core

namespace ZORVPlatform::Directing::Timeline
{

LineData::LineData(Engine::Vector3 start_, Engine::Vector3 end_, Engine::Vector3 startTangent_,
                   Engine::Vector3 endTangent_, float startOffset, float endOffset, float size_, Engine::Color color_,
                   LineStyle style_, bool depthAware)
    : start(start_), end(end_), startTangent(startTangent_), endTangent(endTangent_)
{
    using Rendering::Core::ArrowUtils;
    // Judged on the points as given, so it must come before the offsets move them.
    isValidArrowData = IsValidArrowData(startOffset, endOffset);
    const Engine::Vector3 d1 = ArrowUtils::SafeNormalize(startTangent - start);
    start = start + d1 * startOffset;
    // Point and handle move by the same amount, which keeps the tangent vector: a start at 0 with
    // its handle at 2 and an offset of 0.5 become 0.5 and 2.5. A handle lying on its point gives
    // no direction, and neither moves.
    startTangent = startTangent + d1 * startOffset;
    const Engine::Vector3 d2 = ArrowUtils::SafeNormalize(endTangent - end);
    end = end + d2 * endOffset;
    endTangent = endTangent + d2 * endOffset;
    size = size_;
    color = color_;
    style = style_;
    DepthAware = depthAware;
}

// For length 3, start offset 0.5 and end offset 1 the tests read 3.5 >= 0, 2.5 > 0 and 3 >= 1, so
// the data is valid. A line of no length without offsets fails the strict middle test, and a
// length that is not a number fails them all.
bool LineData::IsValidArrowData(float startOffset, float endOffset) const
{
    const float length =
        Rendering::Core::ArrowUtils::ComputeSplineLength(start, startTangent - start, end, endTangent - end);
    return length + startOffset >= 0.0f && length - endOffset + startOffset > 0.0f && length >= endOffset;
}

}  // namespace ZORVPlatform::Directing::Timeline

namespace ZORVPlatform::StepEnhancers
{

int NextLineId()
{
    static std::atomic<int> next{1};
    // fetch_add returns the value before the increase, so the first id is 1, and two threads
    // cannot get the same one.
    return next.fetch_add(1);
}

LineController::LineController(Engine::Transform* root, const std::string& name)
{
    auto* container = Engine::GameObject::Create(name);
    if (root)
        container->transform()->SetParent(root, true);
    _container = container;
}

// Both maps grow together: entry i of an id must be the same line in each, because ForgetDestroyed
// judges by the handle and moves the pointer along with it.
void LineController::File(int id, BaseConfigureRenderer* renderer)
{
    _objects[id].push_back(renderer);
    _handles[id].emplace_back(renderer);
}

// Closes the gaps in place and keeps the filing order: of three lines with the second destroyed,
// the third moves to index 1 and both lists shrink to 2. It is const, working on mutable maps, so
// that GetLines can call it.
void LineController::ForgetDestroyed() const
{
    for (auto it = _handles.begin(); it != _handles.end();)
    {
        std::vector<BaseConfigureRenderer*>& lines = _objects[it->first];
        std::vector<Engine::Ref<BaseConfigureRenderer>>& handles = it->second;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < handles.size(); ++i)
        {
            if (!handles[i].Get())
                continue;
            handles[kept] = handles[i];
            lines[kept] = lines[i];
            ++kept;
        }
        handles.resize(kept);
        lines.resize(kept);
        if (kept == 0)
        {
            // The key is read from the iterator, so this erase must come before the one that ends
            // the iterator's entry.
            _objects.erase(it->first);
            it = _handles.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Switches the container on even for an unknown id, and leaves lines of other ids as they are.
void LineController::Show(int lineToShow)
{
    if (Engine::GameObject* container = _container.Get())
        container->SetActive(true);
    ForgetDestroyed();
    auto found = _objects.find(lineToShow);
    if (found == _objects.end())
        return;
    for (BaseConfigureRenderer* line : found->second)
        line->Show();
}

// Switches off the lines one by one and leaves the container alone, so a later Show brings back a
// single id.
void LineController::HideAll()
{
    ForgetDestroyed();
    for (auto& [id, lines] : _objects)
        for (BaseConfigureRenderer* line : lines)
            line->gameObject()->SetActive(false);
}

// Switches only the container; the lines keep their own active flags for when it comes back on.
void LineController::Toggle(bool on)
{
    if (Engine::GameObject* container = _container.Get())
        container->SetActive(on);
}

// Keeps the container, so that AddLine works again afterwards. Dropping dead lines first matters,
// as their raw pointers must not be followed.
void LineController::Clear()
{
    ForgetDestroyed();
    for (auto& [id, lines] : _objects)
        for (BaseConfigureRenderer* line : lines)
            Engine::Destroy(line->gameObject());
    _objects.clear();
    _handles.clear();
}

// The pointer leads into the controller's own map: a later call that drops the id's last line, or
// Clear, ends its life, so it should not be stored.
const std::vector<BaseConfigureRenderer*>* LineController::GetLines(int lineToShow) const
{
    ForgetDestroyed();
    auto found = _objects.find(lineToShow);
    return found == _objects.end() ? nullptr : &found->second;
}

Engine::GameObject* AlignmentLineController::AddLine(int id, std::shared_ptr<LineData> lineData, Engine::Transform*)
{
    // The template stays with the resources, which load it once (a cache entry would outlive a reset).
    Engine::GameObject* templet = Engine::Resources::LoadTemplate(EnhancerAssets::LineTemplet);
    if (!templet)
    {
        // The templates are built in code: registered again after a resources reset.
        EnhancerAssets::Register();
        templet = Engine::Resources::LoadTemplate(EnhancerAssets::LineTemplet);
    }
    Engine::GameObject* container = _container.Get();
    if (!templet || !container)
        return nullptr;
    Engine::GameObject* line = Engine::Instantiate(templet, container->transform());
    using VEXO::ModelSDK::RenderConstants;
    // Read before lineData is moved into the renderer below. Missing data counts as not depth
    // aware.
    line->layer = (lineData && lineData->DepthAware ? RenderConstants::LINE_LAYER() : RenderConstants::TOP_LINE_LAYER()).GetMask();
    auto* renderer = line->GetComponent<BaseConfigureRenderer>();
    // Without a renderer the object is still returned but not filed, so Show and GetLines do not
    // know it.
    if (!renderer)
        return line;
    renderer->Data = std::move(lineData);
    renderer->SetupTransforms();
    File(id, renderer);
    // Shows the whole group, so the id's earlier lines are set up again and the container is
    // switched on.
    Show(id);
    return line;
}

// Adds lines without removing those of an earlier step; Cleanup does that.
void AlignmentLinesManager::CreateAlignmentLines(const DataModels::BiStep& step)
{
    if (!step.MiscData || !step.MiscData->lines)
        return;
    for (const ZORVPlatform::LineModel& model : *step.MiscData->lines)
    {
        // One id serves the whole polyline, so its segments are shown together. A model without
        // points uses up an id too.
        const int id = NextLineId();
        if (!model.points)
            continue;
        const auto& points = *model.points;
        // Written as k + 1 < size because size - 1 would wrap round for an empty list. Four points
        // give three segments; one point gives none.
        for (std::size_t k = 0; k + 1 < points.size(); ++k)
        {
            // The end points serve as their own tangent handles, which makes each segment
            // straight.
            auto data = std::make_shared<AlignmentLineData>(points[k], points[k + 1], points[k], points[k + 1], 0.0f, 0.0f,
                                                            model.size, model.color,
                                                            static_cast<LineStyle>(static_cast<int>(model.style)),
                                                            model.depthAware);
            _lineController.AddLine(id, std::move(data), nullptr);
        }
    }
}

}  // namespace ZORVPlatform::StepEnhancers
