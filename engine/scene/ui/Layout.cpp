/*
 * Measures and places UI rectangles one axis at a time: the input methods gather what the children
 * ask for into totals, and the placing methods turn those totals and the group's current size into
 * child positions. The horizontal input pass must come first, as it also rebuilds the child list
 * that later passes read. Horizontal and vertical groups share one pair of routines, told apart by
 * an axis and a direction flag, while the grid counts columns and rows. The two fitters resize
 * their own rectangle instead. Elements and groups answer a change by marking their rectangle for
 * LayoutRebuilder.
 */
#include "engine/scene/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"

namespace Engine
{

// ---------------------------------------------------------------- layout element

void LayoutElement::SetIgnoreLayout(bool value)
{
    _ignoreLayout = value;
    Dirty();
}

void LayoutElement::Dirty()
{
    // Without a game object there is no rectangle to mark, so a setter called before the component
    // is attached just stores its value.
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

// Rebuilds the list from the direct children. The vertical input pass and both placing passes
// reuse it, so a child added or toggled later is not noticed until this runs again.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    _rectChildren.clear();
    GameObject* go = gameObject();
    for (int i = 0; i < go->childCount(); ++i)
    {
        GameObject* child = go->GetChild(i);
        auto* rect = dynamic_cast<RectTransform*>(child->transform());
        // Skipped children take neither room nor spacing, and the group leaves their rectangles as
        // they are.
        if (rect == nullptr || !child->activeInHierarchy() || LayoutUtility::IgnoresLayout(*child))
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

// Adds the padding itself, so the caller must leave it out. With a width of 200, 10 of padding on
// either side and content of 100, the surplus is 200 - 120 = 80 and centred content starts at 10 +
// 40 = 50. Oversized content gives a negative surplus: aligned left or top it still starts at the
// padding, centred it spills out on both sides.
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

// Moves the child and keeps its size: sizeDelta equals the size on an axis whose two anchors
// coincide.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos)
{
    SetChildAlongAxis(rect, axis, pos, rect->sizeDelta()[axis]);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size, float scale)
{
    Vector2 anchorMin = rect->anchorMin();
    Vector2 anchorMax = rect->anchorMax();
    Vector2 sizeDelta = rect->sizeDelta();
    Vector2 anchored = rect->anchoredPosition();
    const Vector2 pivot = rect->pivot();
    // Children are anchored to the top-left corner of the group.
    anchorMin = Vector2::up;
    anchorMax = Vector2::up;
    // With both anchors on one point, sizeDelta is the size itself. The other axis keeps its
    // values.
    sizeDelta[axis] = size;
    // `pos` counts from the left or top edge, but the anchored position refers to the pivot and
    // its y grows upwards, hence the minus signs and 1 - pivot.y. With pos 10, size 40, pivot 0.5
    // and scale 1, x is 10 + 20 = 30 and y is -10 - 20 = -30. Scaling happens about the pivot, so
    // the pivot's distance from the edge is scaled too.
    anchored[axis] = axis == 0 ? pos + size * pivot.x * scale : -pos - size * (1.0f - pivot.y) * scale;
    rect->SetRaw(anchorMin, anchorMax, anchored, sizeDelta, pivot);
}

// ---------------------------------------------------------------- horizontal / vertical

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool forceExpand, float& min, float& preferred,
                                                    float& flexible) const
{
    // An uncontrolled child asks for the size it has; with min equal to preferred, a tight group
    // cannot squeeze it.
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
    // This holds for uncontrolled children too: they get a larger slot without being resized and
    // are aligned inside it.
    if (forceExpand)
    {
        flexible = std::max(flexible, 1.0f);
    }
}

// Adds the children up along their line and takes the largest across it. Three children preferring
// 50, with spacing 10 and 20 of padding in total, prefer 20 + 3 * 60 - 10 = 190 along the line but
// 50 + 20 = 70 across it.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical)
{
    const float combinedPadding = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    // True for the axis across the line: the height of a horizontal group or the width of a
    // vertical one.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : _rectChildren)
    {
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
        const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
        if (useScale)
        {
            // Scaling the flexible size as well makes the shares of the surplus add up to the
            // whole surplus when SetChildrenAlongAxis multiplies the slots by the same scale.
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
    // The loop adds spacing after each child, one gap too many. An empty group added none, so
    // nothing may be taken off there.
    if (!alongOtherAxis && !_rectChildren.empty())
    {
        totalMin -= spacing;
        totalPreferred -= spacing;
    }
    // Keeps preferred at or above min, so the divisor of the interpolation in SetChildrenAlongAxis
    // is not negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Relies on the totals CalcAlongAxis stored for the same axis, and on the group's own size being
// settled before the call.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical)
{
    const float size = rectTransform()->rect().size()[axis];
    const bool controlSize = axis == 0 ? childControlWidth : childControlHeight;
    const bool forceExpand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool useScale = axis == 0 ? childScaleWidth : childScaleHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const float paddingOnAxis = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    // Reversing a copy changes the placing order and leaves `_rectChildren` in sibling order.
    std::vector<RectTransform*> children = _rectChildren;
    if (reverseArrangement)
    {
        std::reverse(children.begin(), children.end());
    }
    if (alongOtherAxis)
    {
        // Across the line, each child is measured against the inner size alone. With 100 inside, a
        // child of min 20 and preferred 60 gets 60, or 100 if it is flexible; a min of 120 gives
        // 120 and overflows.
        const float innerSize = size - paddingOnAxis;
        for (RectTransform* child : children)
        {
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
            const float scale = useScale ? child->localScale()[axis] : 1.0f;
            // The minimum first: a flexible child in a group smaller than its minimum keeps the
            // minimum (std::clamp needs the bounds in order, which a minimum above `size` breaks).
            const float required =
                innerSize < min ? min : std::min(innerSize, flexible > 0.0f ? size : preferred);
            const float startOffset = GetStartOffset(axis, required * scale);
            if (controlSize)
            {
                SetChildAlongAxis(child, axis, startOffset, required, scale);
            }
            else
            {
                // The child keeps its size and is aligned within the slot: 60 in a slot of 100 at
                // alignment 0.5 moves in by 20.
                const float offsetInCell = (required - child->sizeDelta()[axis]) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell * scale, child->sizeDelta()[axis],
                                  scale);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
    float itemFlexibleMultiplier = 0.0f;
    const float surplus = size - TotalPreferred(axis);
    if (surplus > 0.0f)
    {
        // No child wants the extra room, so the whole line shifts by the alignment. The padding
        // comes off because GetStartOffset adds it back.
        if (TotalFlexible(axis) == 0.0f)
        {
            pos = GetStartOffset(axis, TotalPreferred(axis) - paddingOnAxis);
        }
        else if (TotalFlexible(axis) > 0.0f)
        {
            // A surplus of 90 over a total flexibility of 3 gives 30 per unit, so a child with
            // flexible 2 grows by 60.
            itemFlexibleMultiplier = surplus / TotalFlexible(axis);
        }
    }
    float minMaxLerp = 0.0f;
    // Equal totals would divide by zero; the factor then stays 0 and children start from their
    // min.
    if (TotalMin(axis) != TotalPreferred(axis))
    {
        // A group of 150 with totals of 100 and 200 gives 0.5, so a child of min 20 and preferred
        // 60 becomes 40. The clamp holds children at min in a smaller group, which they then
        // overflow.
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
            SetChildAlongAxis(child, axis, pos, childSize, scale);
        }
        else
        {
            const float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell, child->sizeDelta()[axis], scale);
        }
        // Advances by the slot rather than the child's own size, so a small uncontrolled child
        // does not pull the next one closer.
        pos += childSize * scale + spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
{
    // Must come first: CalcAlongAxis loops over the list this fills.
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
    // Width runs across the line here, so the widest child decides instead of a sum.
    CalcAlongAxis(0, true);
}

void VerticalLayoutGroup::CalculateLayoutInputVertical()
{
    CalcAlongAxis(1, true);
}

// ---------------------------------------------------------------- grid

namespace
{
/// How many cells of `step` (cell size plus spacing) fit along `room` (the inner size plus one
/// spacing), at least 1 and at most `count`: cells that take no room all fit. Counted in floats
/// first, as a tiny step fits more cells than an int holds.
int CellsThatFit(float room, float step, int count)
{
    // At least 1 even for an empty grid, because callers divide by the result.
    const int most = std::max(1, count);
    if (step <= 0.0f)
    {
        return most;
    }
    // The small addition keeps an exact fit from being lost to rounding. A width of 320 with cells
    // of 100 and spacing 10 gives room 330 and step 110, so 3 fit.
    const float fit = std::floor((room + 0.001f) / step);
    if (!(fit >= 1.0f))
    {
        return 1;  // none fits, or the room is no number
    }
    return fit >= static_cast<float>(most) ? most : static_cast<int>(fit);
}
/// How many lines of `perLine` cells (at least 1 each) `count` cells fill; `count + perLine - 1`
/// would pass the largest int for a count of lines near it.
int LinesFor(int count, int perLine)
{
    // Rounds up: 7 cells in lines of 3 fill 3 lines, and 0 cells fill none.
    return count / perLine + (count % perLine != 0 ? 1 : 0);
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int count = static_cast<int>(_rectChildren.size());
    const int fixedCount = std::max(1, constraintCount);  // as the cells are placed
    int minColumns = 0;
    int preferredColumns = 0;
    if (constraint == Constraint::FixedColumnCount)
    {
        minColumns = preferredColumns = fixedCount;
    }
    else if (constraint == Constraint::FixedRowCount)
    {
        minColumns = preferredColumns = LinesFor(count, fixedCount);
    }
    else
    {
        // A flexible grid accepts one column but prefers a near square: 10 children give
        // ceil(3.16) = 4 columns, which at cells of 100, spacing 10 and no padding is 4 * 110 - 10
        // = 430 wide.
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
    const int fixedCount = std::max(1, constraintCount);  // as the cells are placed
    int minRows;
    if (constraint == Constraint::FixedColumnCount)
    {
        minRows = LinesFor(count, fixedCount);
    }
    else if (constraint == Constraint::FixedRowCount)
    {
        minRows = fixedCount;
    }
    else
    {
        // The rows depend on the width the grid has now, so horizontal placing must be finished
        // before this pass. At width 350 with cells of 100, spacing 10 and no padding, 360 / 110
        // gives 3 columns; 10 cells then need 4 rows, 430 high.
        const float width = rectTransform()->rect().size().x;
        // As the cells are placed: cells that take no room all fit in one row.
        const int cellCountX = CellsThatFit(width - static_cast<float>(padding.horizontal()) + spacing.x,
                                            cellSize.x + spacing.x, count);
        minRows = LinesFor(count, cellCountX);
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
            // The child's own size is not consulted. Its anchors are made to coincide, so the cell
            // size goes into sizeDelta unchanged.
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
        cellCountY = std::max(1, LinesFor(count, cellCountX));
    }
    else if (constraint == Constraint::FixedRowCount)
    {
        cellCountY = std::max(1, constraintCount);
        cellCountX = std::max(1, LinesFor(count, cellCountY));
    }
    else
    {
        // Counts columns just as CalculateLayoutInputVertical does; if the two differed, the
        // height asked for would not match the rows placed.
        cellCountX = CellsThatFit(size.x - static_cast<float>(padding.horizontal()) + spacing.x,
                                  cellSize.x + spacing.x, count);
        cellCountY = CellsThatFit(size.y - static_cast<float>(padding.vertical()) + spacing.y,
                                  cellSize.y + spacing.y, count);
    }
    // The remainder picks left or right and the quotient top or bottom: LowerLeft is 2, giving 0
    // and 1.
    const int cornerX = static_cast<int>(startCorner) % 2;
    const int cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualCellCountX, actualCellCountY;
    if (startAxis == Axis::Horizontal)
    {
        cellsPerMainAxis = cellCountX;
        // Limits the counts to the cells in use, so that alignment moves the filled block and not
        // empty room. With space for 5 columns and 3 children, 3 columns and 1 row count.
        actualCellCountX = std::clamp(cellCountX, 1, std::max(1, count));
        actualCellCountY = std::clamp(cellCountY, 1, std::max(1, LinesFor(count, cellsPerMainAxis)));
    }
    else
    {
        // Here a line is a column. With 3 fixed columns and 4 children there are 2 rows, so lines
        // of 2 fill just 2 columns.
        cellsPerMainAxis = cellCountY;
        actualCellCountY = std::clamp(cellCountY, 1, std::max(1, count));
        actualCellCountX = std::clamp(cellCountX, 1, std::max(1, LinesFor(count, cellsPerMainAxis)));
    }
    // One gap fewer than cells on either axis; GetStartOffset adds the padding.
    const Vector2 requiredSpace(actualCellCountX * cellSize.x + (actualCellCountX - 1) * spacing.x,
                                actualCellCountY * cellSize.y + (actualCellCountY - 1) * spacing.y);
    const Vector2 startOffset(GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y));
    for (int i = 0; i < count; ++i)
    {
        int positionX, positionY;
        if (startAxis == Axis::Horizontal)
        {
            // In lines of 3, index 4 lands in column 4 % 3 = 1 of row 4 / 3 = 1.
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
            // Mirrors within the columns in use: of 3, column 0 becomes 2.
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
    // The part spanned by the anchors already counts towards the size. In a parent of 400 with
    // anchors at 0 and 0.5, a wanted size of 300 leaves 300 - 200 = 100 for sizeDelta.
    sizeDelta[axis] = size - rect->ParentSize()[axis] * (rect->anchorMax()[axis] - rect->anchorMin()[axis]);
    rect->SetRaw(rect->anchorMin(), rect->anchorMax(), rect->anchoredPosition(), sizeDelta, rect->pivot());
}

void AspectRatioFitter::UpdateRect()
{
    RectTransform* rect = rectTransform();
    // A ratio that is no positive finite number (0 / 0 of a picture without pixels) has no size to
    // give: the rectangle keeps the one it has.
    if (_updating || rect == nullptr || !isActiveAndEnabled() || !(aspectRatio > 0.0f) ||
        !std::isfinite(aspectRatio))
    {
        return;
    }
    // The rectangle's hooks may destroy this fitter's object at once: it stays in memory until the
    // fit is over.
    SceneRuntime::WalkGuard guard;
    // Resizing can raise OnRectTransformDimensionsChange, which calls back into this method; the
    // flag makes that nested call return at once.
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
            // Starts from the parent's full width and switches to its full height where the mode
            // needs it. For a 400 by 200 parent and ratio 1, 200 * 1 < 400 means the parent is
            // wider: FitInParent takes the height and gets 200 by 200, EnvelopeParent keeps the
            // width and gets 400 by 400.
            Vector2 size(parentSize.x, parentSize.x / aspectRatio);
            const bool parentWider = parentSize.y * aspectRatio < parentSize.x;
            const bool useHeight = (aspectMode == AspectMode::FitInParent) ? parentWider : !parentWider;
            if (useHeight)
            {
                size = Vector2(parentSize.y * aspectRatio, parentSize.y);
            }
            // The anchors span the whole parent, so sizeDelta is the difference from the parent's
            // size: (-200, 0) for the fitted 200 by 200 above.
            rect->SetRaw(Vector2::zero, Vector2::one, Vector2::zero, size - parentSize, rect->pivot());
            rect->NotifyDimensionsIfChanged();
            break;
        }
    }
    // Written after the hooks have run, which is why the object has to stay in memory until here.
    _updating = false;
}

}  // namespace Engine
