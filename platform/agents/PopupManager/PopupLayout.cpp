/*
 * Sizes a popup's picture, texts and scroll view to the space the outer rectangle leaves. The
 * controller sets the scroll area's height, then hands the visual content its height limit, and in
 * portrait the panel width, for that component's next recompute. The new heights can change the
 * content height the controller reads next time, so it repeats the work each frame and counts
 * equal results to tell when the layout has settled.
 */
#include "platform/agents/PopupManager/PopupLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{
// The tolerance is a millionth of the larger magnitude: 300 and 300.0002 are equal (0.0002 <
// 0.0003). The tiny floor lets two zeros pass the strict test.
bool Approximately(float a, float b)
{
    return std::fabs(a - b) <
           std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::min() * 8.0f);
}

float Height(const Engine::RectTransform* rect)
{
    return rect != nullptr ? rect->rect().height : 0.0f;
}
}  // namespace

void ComputePopUpVisualContentHeight::Recompute()
{
    auto* rect = GetComponent<Engine::RectTransform>();
    if (rect == nullptr)
        return;
    auto* image = GetComponent<Engine::Image>();
    auto* element = GetComponent<Engine::LayoutElement>();
    float aspect = _aspectRatio;
    // Without a usable sprite the last known ratio stays in force, at first 1.
    if (image != nullptr && image->sprite && image->sprite->rect().height > 0.0f)
    {
        aspect = image->sprite->rect().width / image->sprite->rect().height;
        _aspectRatio = aspect;
    }
    if (panelWidth > 0.0f && element != nullptr)
        element->SetMinWidth(noMargin ? panelWidth + 4.0f : panelWidth - 48.0f);
    if (noMargin && element != nullptr)
        element->SetEnabled(true);
    const float width = rect->rect().width;
    // Derived once, and only if no minimum was set: width 300 at aspect 1.5 gives 0.3 * 300 / 1.5
    // = 60.
    if (_minHeight == 0.0f && !_minHeightDerived && aspect > 0.0f)
    {
        _minHeight = 0.3f * width / aspect;
        _minHeightDerived = true;
    }
    // The minimum comes last, so it wins over both limits. Width 300 at aspect 1.5 gives 200, a
    // maxHeight of 150 cuts that to 150, and an image limit of 120 to 120; an image limit of 0 is
    // ignored.
    const float a = std::min(maxHeight, aspect > 0.0f ? width / aspect : 0.0f);
    const float c = _maxImageHeight > 0.0f && _maxImageHeight < a ? _maxImageHeight : a;
    const float height = std::max(c, _minHeight);
    if (element != nullptr)
        element->SetPreferredHeight(height);
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, height);
}

void ComputeTextHeight::Recompute()
{
    auto* rect = GetComponent<Engine::RectTransform>();
    auto* text = GetComponent<Engine::Text>();
    if (rect == nullptr || text == nullptr)
        return;
    const float height = text->GetPreferredValues(text->text(), rect->rect().width).y;
    rect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, height);
    if (auto* element = GetComponent<Engine::LayoutElement>())
        element->SetPreferredHeight(height);
}

// A new pointer field needs its own line here, or a clone would keep working on the template's
// object.
void PopUpLayoutContentController::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(popUpVisualContentControl);
    map.Remap(contentRectTransform);
    map.Remap(rectTransform);
    map.Remap(rightSideRectTransform);
    map.Remap(parentLayoutGroup);
    map.Remap(outerParent);
}

// Inactive children take neither height nor spacing. Active siblings of 40 and 60, padding 10 + 10
// and spacing 8 give 100 + 20 + 2 * 8 = 136.
float PopUpLayoutContentController::OccupiedExcept(Engine::RectTransform* group, const Engine::Transform* except) const
{
    if (group == nullptr)
        return 0.0f;
    float occupied = 0.0f;
    int counted = 0;
    for (int i = 0; i < group->childCount(); ++i)
    {
        Engine::Transform* child = group->GetChild(i);
        if (child == except || !child->gameObject()->activeSelf())
            continue;
        if (auto* rect = dynamic_cast<Engine::RectTransform*>(child))
            occupied += rect->rect().height;
        ++counted;
    }
    if (auto* layout = group->GetComponent<Engine::VerticalLayoutGroup>())
    {
        occupied += static_cast<float>(layout->padding.top + layout->padding.bottom);
        // spacing between the counted children and the excluded one
        occupied += layout->spacing * static_cast<float>(counted);
    }
    return occupied;
}

float PopUpLayoutContentController::GetScrollMaxHeight() const
{
    float height = Height(outerParent);
    if (parentLayoutGroup != nullptr)
    {
        auto* parent = dynamic_cast<Engine::RectTransform*>(parentLayoutGroup->parent());
        if (parent != nullptr && parent != outerParent)
        {
            if (auto* group = parent->GetComponent<Engine::HorizontalOrVerticalLayoutGroup>())
                height -= static_cast<float>(group->padding.top + group->padding.bottom);
        }
        height -= OccupiedExcept(parentLayoutGroup, rectTransform);
    }
    return std::max(0.0f, height);
}

void PopUpLayoutContentController::UpdateScrollHeight()
{
    if (rectTransform == nullptr)
        return;
    const float maxHeight = GetScrollMaxHeight();
    float h = std::min(maxHeight, Height(contentRectTransform));
    const float occupied = OccupiedExcept(parentLayoutGroup, rectTransform);
    // Landscape only: stretches a short scroll area so the column reaches minHeight. With h 50 and
    // 136 occupied, 186 is under 234, so h becomes 98, even if that exceeds maxHeight.
    if (!portrait && minHeight > h + occupied)
        h = minHeight - occupied;
    rectTransform->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, h);
    if (popUpVisualContentControl != nullptr)
    {
        auto* visual = popUpVisualContentControl->GetComponent<Engine::RectTransform>();
        if (portrait)
        {
            auto* contentGroup = visual != nullptr ? dynamic_cast<Engine::RectTransform*>(visual->parent()) : nullptr;
            // This can fall below zero when the siblings fill the space; the visual then takes its
            // minimum height.
            popUpVisualContentControl->maxHeight = maxHeight - OccupiedExcept(contentGroup, visual);
            popUpVisualContentControl->panelWidth = parentLayoutGroup != nullptr ? parentLayoutGroup->rect().width : 0.0f;
        }
        else
        {
            float limit = Height(parentLayoutGroup);
            auto* visualParent = visual != nullptr ? dynamic_cast<Engine::RectTransform*>(visual->parent()) : nullptr;
            if (visualParent != nullptr && visualParent != rightSideRectTransform)
                limit -= visualParent->offsetMin().y * -1.0f + visualParent->offsetMax().y * -1.0f;
            popUpVisualContentControl->maxHeight = limit;
        }
    }
    if (rightSideRectTransform != nullptr)
        rightSideRectTransform->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, Height(parentLayoutGroup));
}

void PopUpLayoutContentController::Step()
{
    UpdateScrollHeight();
    const float height = Height(rectTransform);
    // The start value of -1 matches no real height, so the first step gives 0; at a steady 200 the
    // count reaches 3, and HasStabilized turns true, on the fourth step.
    if (Approximately(height, _previousFrameHeight))
        ++_sameHeightFrameCount;
    else
        _sameHeightFrameCount = 0;
    _previousFrameHeight = height;
}

}  // namespace ZORVPlatform::Agents::PopupManager
