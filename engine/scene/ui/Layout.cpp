#include "engine/scene/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/scene/GameObject.h"

namespace Engine
{

namespace
{
struct RebuildState
{
    std::vector<Ref<RectTransform>> marked;
    int inProgress = 0;
};

RebuildState& State()
{
    static RebuildState state;
    return state;
}

template <class I>
std::vector<I*> InterfacesOn(GameObject& go)
{
    std::vector<I*> result;
    for (auto* c : go.GetComponents<Component>())
    {
        if (!c->isActiveAndEnabled())
        {
            continue;
        }
        if (auto* i = dynamic_cast<I*>(c))
        {
            result.push_back(i);
        }
    }
    return result;
}

bool IgnoresLayout(GameObject& go)
{
    for (auto* ignorer : InterfacesOn<ILayoutIgnorer>(go))
    {
        if (ignorer->ignoreLayout())
        {
            return true;
        }
    }
    return false;
}

void PostOrder(GameObject& go, const std::function<void(GameObject&)>& fn)
{
    if (!go.activeInHierarchy())
    {
        return;
    }
    for (int i = 0; i < go.childCount(); ++i)
    {
        PostOrder(*go.GetChild(i), fn);
    }
    fn(go);
}

void PreOrder(GameObject& go, const std::function<void(GameObject&)>& fn)
{
    if (!go.activeInHierarchy())
    {
        return;
    }
    fn(go);
    for (int i = 0; i < go.childCount(); ++i)
    {
        PreOrder(*go.GetChild(i), fn);
    }
}

void ControllersPass(GameObject& go, bool horizontal)
{
    // Self controllers before group controllers on the same object.
    auto controllers = InterfacesOn<ILayoutController>(go);
    std::stable_partition(controllers.begin(), controllers.end(),
                          [](ILayoutController* c) { return dynamic_cast<ILayoutSelfController*>(c) != nullptr; });
    for (auto* c : controllers)
    {
        if (horizontal)
        {
            c->SetLayoutHorizontal();
        }
        else
        {
            c->SetLayoutVertical();
        }
    }
}

float GetLayoutProperty(const RectTransform* rect, float (ILayoutElement::*property)() const, float defaultValue)
{
    if (rect == nullptr || rect->gameObject() == nullptr)
    {
        return 0.0f;
    }
    float best = defaultValue;
    int bestPriority = std::numeric_limits<int>::min();
    for (auto* element : InterfacesOn<ILayoutElement>(*rect->gameObject()))
    {
        const float value = (element->*property)();
        if (value < 0.0f)
        {
            continue;
        }
        const int priority = element->layoutPriority();
        if (priority > bestPriority)
        {
            bestPriority = priority;
            best = value;
        }
        else if (priority == bestPriority && value > best)
        {
            best = value;
        }
    }
    return best;
}
}  // namespace

// ---------------------------------------------------------------- rebuilder

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    if (layoutRoot == nullptr || layoutRoot->gameObject() == nullptr || !layoutRoot->gameObject()->activeInHierarchy())
    {
        return;
    }
    auto& state = State();
    ++state.inProgress;
    GameObject& root = *layoutRoot->gameObject();
    try
    {
        PostOrder(root, [](GameObject& go)
                  { for (auto* e : InterfacesOn<ILayoutElement>(go)) e->CalculateLayoutInputHorizontal(); });
        PreOrder(root, [](GameObject& go) { ControllersPass(go, true); });
        PostOrder(root, [](GameObject& go)
                  { for (auto* e : InterfacesOn<ILayoutElement>(go)) e->CalculateLayoutInputVertical(); });
        PreOrder(root, [](GameObject& go) { ControllersPass(go, false); });
    }
    catch (...)
    {
        --state.inProgress;
        throw;
    }
    --state.inProgress;
    layoutRoot->NotifyDimensionsIfChanged();
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (rect == nullptr || rect->gameObject() == nullptr || rect->gameObject()->scene() == nullptr)
    {
        return;
    }
    auto& state = State();
    if (state.inProgress > 0)
    {
        return;
    }
    // The outermost chain of layout groups decides; the object itself when none is above it.
    RectTransform* root = rect;
    GameObject* go = rect->gameObject();
    for (GameObject* p = go->parent(); p != nullptr; p = p->parent())
    {
        bool isGroup = !InterfacesOn<ILayoutGroup>(*p).empty();
        if (!isGroup)
        {
            break;
        }
        if (auto* prt = dynamic_cast<RectTransform*>(p->transform()))
        {
            root = prt;
        }
    }
    for (auto& m : state.marked)
    {
        if (m.Get() == root)
        {
            return;
        }
    }
    state.marked.emplace_back(root);
}

void LayoutRebuilder::RebuildMarked()
{
    auto& state = State();
    for (int round = 0; round < 4 && !state.marked.empty(); ++round)
    {
        auto marked = std::move(state.marked);
        state.marked.clear();
        for (auto& m : marked)
        {
            if (RectTransform* rect = m.Get())
            {
                ForceRebuildLayoutImmediate(rect);
            }
        }
    }
    state.marked.clear();
}

bool LayoutRebuilder::IsRebuildInProgress()
{
    return State().inProgress > 0;
}

void LayoutRebuilder::Reset()
{
    State().marked.clear();
    State().inProgress = 0;
}

void LayoutRebuilder::SendDimensionsChanged(Component& component)
{
    component.OnRectTransformDimensionsChange();
}

// ---------------------------------------------------------------- utility

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis)
{
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis)
{
    const float min = GetMinSize(rect, axis);
    const float preferred = GetLayoutProperty(
        rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0.0f);
    return std::max(min, preferred);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis)
{
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight,
                             0.0f);
}

// ---------------------------------------------------------------- layout element

void LayoutElement::SetIgnoreLayout(bool value)
{
    _ignoreLayout = value;
    Dirty();
}

void LayoutElement::Dirty()
{
    if (gameObject() != nullptr)
    {
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    }
}

// ---------------------------------------------------------------- layout group

void LayoutGroup::SetDirty()
{
    if (gameObject() != nullptr)
    {
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    }
}

void LayoutGroup::CalculateLayoutInputHorizontal()
{
    _rectChildren.clear();
    GameObject* go = gameObject();
    for (int i = 0; i < go->childCount(); ++i)
    {
        GameObject* child = go->GetChild(i);
        auto* rect = dynamic_cast<RectTransform*>(child->transform());
        if (rect == nullptr || !child->activeInHierarchy() || IgnoresLayout(*child))
        {
            continue;
        }
        _rectChildren.push_back(rect);
    }
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const
{
    const int a = static_cast<int>(childAlignment);
    if (axis == 0)
    {
        return static_cast<float>(a % 3) * 0.5f;
    }
    return static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const
{
    const float required =
        requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const float available = rectTransform()->rect().size()[axis];
    const float surplus = available - required;
    return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis)
{
    _totalMin[axis] = totalMin;
    _totalPreferred[axis] = totalPreferred;
    _totalFlexible[axis] = totalFlexible;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos)
{
    SetChildAlongAxis(rect, axis, pos, rect->sizeDelta()[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size)
{
    Vector2 anchorMin = rect->anchorMin();
    Vector2 anchorMax = rect->anchorMax();
    Vector2 sizeDelta = rect->sizeDelta();
    Vector2 anchored = rect->anchoredPosition();
    const Vector2 pivot = rect->pivot();
    // Children are anchored to the top-left corner of the group.
    anchorMin = Vector2::up;
    anchorMax = Vector2::up;
    sizeDelta[axis] = size;
    anchored[axis] = axis == 0 ? pos + size * pivot.x : -pos - size * (1.0f - pivot.y);
    rect->SetRaw(anchorMin, anchorMax, anchored, sizeDelta, pivot);
}

// ---------------------------------------------------------------- horizontal / vertical

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const
{
    if (!controlSize)
    {
        min = child->sizeDelta()[axis];
        preferred = min;
        flexible = 0.0f;
    }
    else
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand)
    {
        flexible = std::max(flexible, 1.0f);
    }
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : _rectChildren)
    {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
        if (useScale)
        {
            const float scale = child->localScale()[axis];
            min *= scale;
            preferred *= scale;
            flexible *= scale;
        }
        if (alongOtherAxis)
        {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + spacing;
            totalPreferred += preferred + spacing;
            totalFlexible += flexible;
        }
    }
    if (!alongOtherAxis && !_rectChildren.empty())
    {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const float size = rectTransform()->rect().size()[axis];
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const float paddingOnAxis = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    std::vector<RectTransform*> children = _rectChildren;
    if (reverseArrangement)
    {
        std::reverse(children.begin(), children.end());
    }
    if (alongOtherAxis)
    {
        const float innerSize = size - paddingOnAxis;
        for (RectTransform* child : children)
        {
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            const float scale = useScale ? child->localScale()[axis] : 1.0f;
            const float required = std::clamp(innerSize, min, flexible > 0.0f ? size : preferred);
            const float startOffset = GetStartOffset(axis, required * scale);
            if (controlSize)
            {
                SetChildAlongAxis(child, axis, startOffset, required);
            }
            else
            {
                const float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell * scale);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float itemFlexibleMultiplier = 0.0f;
    const float surplus = size - TotalPreferred(axis);
    if (surplus > 0.0f)
    {
        if (TotalFlexible(axis) == 0.0f)
        {
            pos = GetStartOffset(axis, TotalPreferred(axis) - paddingOnAxis);
        }
        else if (TotalFlexible(axis) > 0.0f)
        {
            itemFlexibleMultiplier = surplus / TotalFlexible(axis);
        }
    }
    float minMaxLerp = 0.0f;
    if (TotalMin(axis) != TotalPreferred(axis))
    {
        minMaxLerp = std::clamp((size - TotalMin(axis)) / (TotalPreferred(axis) - TotalMin(axis)), 0.0f, 1.0f);
    }
    for (RectTransform* child : children)
    {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const float scale = useScale ? child->localScale()[axis] : 1.0f;
        float childSize = min + (preferred - min) * minMaxLerp;
        childSize += flexible * itemFlexibleMultiplier;
        if (controlSize)
        {
            SetChildAlongAxis(child, axis, pos, childSize);
        }
        else
        {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        pos += childSize * scale + spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void HorizontalLayoutGroup::CalculateLayoutInputVertical()
{
    CalcAlongAxis(1, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

void VerticalLayoutGroup::CalculateLayoutInputVertical()
{
    CalcAlongAxis(1, true);
}

// ---------------------------------------------------------------- grid

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(_rectChildren.size());
    int minColumns = 0;
    int preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount)
    {
        minColumns = preferredColumns = constraintCount;
    }
    else if (constraint == Constraint::FixedRowCount)
    {
        minColumns = preferredColumns = (count + constraintCount - 1) / std::max(1, constraintCount);
    }
    else
    {
        minColumns = 1;
        preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    const float h = static_cast<float>(padding.horizontal());
    SetLayoutInputForAxis(h + (cellSize.x + spacing.x) * minColumns - spacing.x,
                          h + (cellSize.x + spacing.x) * preferredColumns - spacing.x, -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int count = static_cast<int>(_rectChildren.size());
    int minRows;
    if (constraint == Constraint::FixedColumnCount)
    {
        minRows = (count + constraintCount - 1) / std::max(1, constraintCount);
    }
    else if (constraint == Constraint::FixedRowCount)
    {
        minRows = constraintCount;
    }
    else
    {
        const float width = rectTransform()->rect().size().x;
        const int cellCountX = std::max(
            1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        minRows = (count + cellCountX - 1) / cellCountX;
    }
    const float v = static_cast<float>(padding.vertical());
    const float minSpace = v + (cellSize.y + spacing.y) * minRows - spacing.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis)
{
    const int count = static_cast<int>(_rectChildren.size());
    if (axis == 0)
    {
        // Only the sizes are set in the horizontal pass; positions follow in the vertical one.
        for (RectTransform* child : _rectChildren)
        {
            Vector2 sizeDelta = cellSize;
            child->SetRaw(Vector2::up, Vector2::up, child->anchoredPosition(), sizeDelta, child->pivot());
        }
        return;
    }
    const Vector2 size = rectTransform()->rect().size();
    int cellCountX = 1;
    int cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount)
    {
        cellCountX = std::max(1, constraintCount);
        cellCountY = std::max(1, (count + cellCountX - 1) / cellCountX);
    }
    else if (constraint == Constraint::FixedRowCount)
    {
        cellCountY = std::max(1, constraintCount);
        cellCountX = std::max(1, (count + cellCountY - 1) / cellCountY);
    }
    else
    {
        cellCountX = cellSize.x + spacing.x <= 0.0f
                         ? std::max(1, count)
                         : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) /
                                                                   (cellSize.x + spacing.x))));
        cellCountY = cellSize.y + spacing.y <= 0.0f
                         ? std::max(1, count)
                         : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) /
                                                                   (cellSize.y + spacing.y))));
    }
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualCellCountX, actualCellCountY;
    if (startAxis == Axis::Horizontal)
    {
        cellsPerMainAxis = cellCountX;
        actualCellCountX = std::clamp(cellCountX, 1, std::max(1, count));
        actualCellCountY = std::clamp(cellCountY, 1, std::max(1, (count + cellsPerMainAxis - 1) / cellsPerMainAxis));
    }
    else
    {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = std::clamp(cellCountY, 1, std::max(1, count));
        actualCellCountX = std::clamp(cellCountX, 1, std::max(1, (count + cellsPerMainAxis - 1) / cellsPerMainAxis));
    }
    const Vector2 requiredSpace(actualCellCountX * cellSize.x + (actualCellCountX - 1) * spacing.x,
                                actualCellCountY * cellSize.y + (actualCellCountY - 1) * spacing.y);
    const Vector2 startOffset(GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y));
    for (int i = 0; i < count; ++i)
    {
        int positionX, positionY;
        if (startAxis == Axis::Horizontal)
        {
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        }
        else
        {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        if (cornerX == 1)
        {
            positionX = actualCellCountX - 1 - positionX;
        }
        if (cornerY == 1)
        {
            positionY = actualCellCountY - 1 - positionY;
        }
        SetChildAlongAxis(_rectChildren[static_cast<size_t>(i)], 0,
                          startOffset.x + (cellSize.x + spacing.x) * positionX, cellSize.x);
        SetChildAlongAxis(_rectChildren[static_cast<size_t>(i)], 1,
                          startOffset.y + (cellSize.y + spacing.y) * positionY, cellSize.y);
    }
}

// ---------------------------------------------------------------- fitters

void ContentSizeFitter::OnEnable()
{
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void ContentSizeFitter::Fit(int axis)
{
    FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    RectTransform* rect = rectTransform();
    if (mode == FitMode::Unconstrained || rect == nullptr)
    {
        return;
    }
    const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                                : LayoutUtility::GetPreferredSize(rect, axis);
    Vector2 sizeDelta = rect->sizeDelta();
    sizeDelta[axis] = size - rect->ParentSize()[axis] * (rect->anchorMax()[axis] - rect->anchorMin()[axis]);
    rect->SetRaw(rect->anchorMin(), rect->anchorMax(), rect->anchoredPosition(), sizeDelta, rect->pivot());
}

void AspectRatioFitter::UpdateRect()
{
    RectTransform* rect = rectTransform();
    if (_updating || rect == nullptr || !isActiveAndEnabled() || aspectRatio <= 0.0f)
    {
        return;
    }
    _updating = true;
    const Vector2 parentSize = rect->ParentSize();
    switch (aspectMode)
    {
        case AspectMode::None:
            break;
        case AspectMode::WidthControlsHeight:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->rect().width / aspectRatio);
            break;
        case AspectMode::HeightControlsWidth:
            rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->rect().height * aspectRatio);
            break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent:
        {
            Vector2 size(parentSize.x, parentSize.x / aspectRatio);
            const bool parentWider = parentSize.y * aspectRatio < parentSize.x;
            const bool useHeight = (aspectMode == AspectMode::FitInParent) ? parentWider : !parentWider;
            if (useHeight)
            {
                size = Vector2(parentSize.y * aspectRatio, parentSize.y);
            }
            rect->SetRaw(Vector2::zero, Vector2::one, Vector2::zero, size - parentSize, rect->pivot());
            rect->NotifyDimensionsIfChanged();
            break;
        }
    }
    _updating = false;
}

}  // namespace Engine
