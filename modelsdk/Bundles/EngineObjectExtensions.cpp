/*
 * Places and measures UI rectangles, fades canvas groups and carries materials and curvature data
 * across object hierarchies. The rectangle helpers keep no state of their own: setters write
 * through the RectTransform they are given, queries only read it. The fade is a coroutine, so its
 * work is spread over the frames in which it is resumed. The hierarchy helpers assign shared
 * materials and write into shared meshes, so other users of the same mesh see the change; the
 * curvature values themselves come from GeometryUtils::ProcessMesh.
 */
#include "modelsdk/Bundles/EngineObjectExtensions.h"

#include <algorithm>
#include <array>

#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO
{

using Engine::Vector2;

void RectTransformExtensions::SetLeft(Engine::RectTransform& source, float left)
{
    source.SetOffsetMin(Vector2(left, source.offsetMin().y));
}

// The inset is positive inwards while offsetMax grows outwards, hence the negation: a right inset
// of 10 is stored as offsetMax.x = -10. SetTop does the same with y.
void RectTransformExtensions::SetRight(Engine::RectTransform& source, float right)
{
    source.SetOffsetMax(Vector2(-right, source.offsetMax().y));
}

void RectTransformExtensions::SetTop(Engine::RectTransform& source, float top)
{
    source.SetOffsetMax(Vector2(source.offsetMax().x, -top));
}

void RectTransformExtensions::SetBottom(Engine::RectTransform& source, float bottom)
{
    source.SetOffsetMin(Vector2(source.offsetMin().x, bottom));
}

void RectTransformExtensions::SetAnchor(Engine::RectTransform& source, AnchorPresets align, int offsetX, int offsetY)
{
    source.SetAnchoredPosition(Vector2(static_cast<float>(offsetX), static_cast<float>(offsetY)));
    // Indexed by the numeric value of AnchorPresets, each entry holding the minimum and then the
    // maximum anchor, so enum and table must change together: HorizontalStretchTop is 13 and
    // selects (0, 1) to (1, 1).
    static const std::array<std::pair<Vector2, Vector2>, 17> anchors = {{
        {{0, 1}, {0, 1}},     {{0.5f, 1}, {0.5f, 1}}, {{1, 1}, {1, 1}},         {{0, 0.5f}, {0, 0.5f}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}}, {{1, 0.5f}, {1, 0.5f}}, {{0, 0}, {0, 0}}, {{0.5f, 0}, {0.5f, 0}},
        {{1, 0}, {1, 0}},     {{0, 0}, {0, 0}} /* BottomStretch: unused */, {{0, 0}, {0, 1}}, {{1, 0}, {1, 1}},
        {{0.5f, 0}, {0.5f, 1}}, {{0, 1}, {1, 1}},     {{0, 0.5f}, {1, 0.5f}},   {{0, 0}, {1, 0}},
        {{0, 0}, {1, 1}},
    }};
    const int index = static_cast<int>(align);
    // Returning here keeps the old anchors, but the anchored position has already been replaced.
    if (index < 0 || index >= static_cast<int>(anchors.size()) || align == AnchorPresets::BottomStretch)
        return;
    source.SetAnchorMin(anchors[static_cast<size_t>(index)].first);
    source.SetAnchorMax(anchors[static_cast<size_t>(index)].second);
}

void RectTransformExtensions::SetPivot(Engine::RectTransform& source, PivotPresets preset)
{
    static const std::array<Vector2, 9> pivots = {{{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f},
                                                   {0, 0}, {0.5f, 0}, {1, 0}}};
    const int index = static_cast<int>(preset);
    if (index >= 0 && index < static_cast<int>(pivots.size()))
        source.SetPivot(pivots[static_cast<size_t>(index)]);
}

Engine::Rect RectTransformExtensions::GetScreenSpaceRect(const Engine::RectTransform& rectTransform)
{
    const Engine::Vector3 scale = rectTransform.lossyScale();
    const Engine::Rect r = rectTransform.rect();
    const float w = r.width * scale.x;
    const float h = r.height * scale.y;
    const Engine::Vector3 p = rectTransform.position();
    const Vector2 pivot = rectTransform.pivot();
    // x steps back by the pivot's share of the width, y by the complementary share of the height:
    // with h = 100 and pivot.y = 0.25, y is p.y - 75.
    return Engine::Rect(p.x - w * pivot.x, p.y - h * (1.0f - pivot.y), w, h);
}

bool RectTransformExtensions::Overlaps(const Engine::RectTransform& a, const Engine::RectTransform& b)
{
    // Two opposite corners describe each element, which fits unrotated rectangles. The comparisons
    // are strict, so elements that merely share an edge do not overlap.
    const auto ca = a.GetWorldCorners();
    const auto cb = b.GetWorldCorners();
    // Corner 0 is the lower left, corner 2 the upper right.
    return ca[0].x < cb[2].x && cb[0].x < ca[2].x && ca[0].y < cb[2].y && cb[0].y < ca[2].y;
}

}  // namespace VEXO

namespace VEXO
{

bool RectTransformExtensions::IsPartlyVisible(const Engine::RectTransform& rectTransform)
{
    const Engine::Rect r = ModelSDK::GeometryUtils::GetScreenRect(rectTransform);
    // The screen range is half-open: at a width of 1920 a corner at x = 0 counts, one at x = 1920
    // does not.
    const float sw = static_cast<float>(Engine::Screen::width());
    const float sh = static_cast<float>(Engine::Screen::height());
    const float xs[2] = {r.x - r.width, r.x + r.width};
    const float ys[2] = {r.y - r.height, r.y + r.height};
    for (float px : xs)
        for (float py : ys)
            if (px >= 0.0f && px < sw && py >= 0.0f && py < sh)
                return true;
    return false;
}

}  // namespace VEXO

namespace VEXO::ModelSDK
{

Engine::Routine CanvasGroupExtensions::AnimateAlpha(Engine::CanvasGroup* canvasGroup, float startValue, float endValue,
                                                    Engine::AnimationCurve animationCurve, float animationTime)
{
    // The fade usually runs on another component than the group's (a presenter fading a panel):
    // held weakly, a group destroyed meanwhile ends the fade.
    const Engine::Ref<Engine::CanvasGroup> group(canvasGroup);
    if (!group)
        co_return;
    float elapsed = 0.0f;
    // A zero or negative animationTime skips the loop, so nothing is divided by it and the alpha
    // goes straight to endValue.
    while (elapsed < animationTime)
    {
        // The blend is not clamped: fading from 0.2 to 1.0, a curve value of 0.5 gives 0.6 and one
        // above 1 overshoots endValue.
        group->alpha =
            startValue + (endValue - startValue) * animationCurve.Evaluate(elapsed / animationTime);
        elapsed += Engine::SceneRuntime::Instance().deltaTime();
        co_yield nullptr;
        if (!group)
            co_return;
    }
    // Needed because the last pass of the loop lies short of animationTime, and the curve need not
    // end at 1.
    group->alpha = endValue;
}

void ScenodeExtensions::MatchObjectsMaterials(Engine::GameObject& left, Engine::GameObject& right)
{
    const auto l = left.GetComponentsInChildren<Engine::MeshRenderer>(false);
    const auto r = right.GetComponentsInChildren<Engine::MeshRenderer>(false);
    if (l.size() != r.size())
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Entities,
                               "Objects '" + left.name + "' and '" + right.name +
                                   "' have a different structure of mesh renderers");
        return;
    }
    // Equal counts allow pairing by position; the name check then skips pairs that do not
    // correspond.
    for (size_t i = 0; i < l.size(); ++i)
    {
        if (l[i]->name() == r[i]->name() && l[i]->sharedMaterial() != r[i]->sharedMaterial())
            r[i]->SetSharedMaterial(l[i]->sharedMaterial());
    }
}

void ScenodeExtensions::AddCurvatureRadius(Engine::GameObject& templet, float maxRadius)
{
    for (auto* filter : templet.GetComponentsInChildren<Engine::MeshFilter>(false))
    {
        // A filled UV channel 3 marks a mesh as done. Filters sharing a mesh bake it once, and a
        // later call with another maxRadius leaves it unchanged.
        if (filter->sharedMesh && filter->sharedMesh->GetUVs(3).empty())
            GeometryUtils::ProcessMesh(*filter->sharedMesh, maxRadius);
    }
}

}  // namespace VEXO::ModelSDK
