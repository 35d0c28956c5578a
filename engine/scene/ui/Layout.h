/*
 * Declares the components that arrange UI rectangles: an element that states its own sizes, groups
 * that place their children, and fitters that resize themselves. A group's input methods fill
 * per-axis totals, which its size getters report and its placing methods use, so input comes
 * before placing on an axis and the horizontal axis before the vertical. Elements and groups ask
 * for a rebuild from their hooks, while AspectRatioFitter resizes right inside its hooks. Settings
 * held in public fields mark nothing when written.
 */
#pragma once

#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{

/// Integer padding of a layout group.
struct RectOffset
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

// The order matters: LayoutGroup::GetAlignmentOnAxis takes value % 3 as the column and value / 3
// as the row, so inserting or moving an entry shifts the alignment.
enum class TextAnchor
{
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// Overrides of one element's layout sizes.
class LayoutElement : public Component, public ILayoutElement, public ILayoutIgnorer
{
public:
    std::string GetTypeName() const override { return "LayoutElement"; }
    bool ignoreLayout() const override { return _ignoreLayout; }
    void SetIgnoreLayout(bool value);
    float minWidth() const override { return _minWidth; }
    float minHeight() const override { return _minHeight; }
    float preferredWidth() const override { return _preferredWidth; }
    float preferredHeight() const override { return _preferredHeight; }
    float flexibleWidth() const override { return _flexibleWidth; }
    float flexibleHeight() const override { return _flexibleHeight; }
    int layoutPriority() const override { return _layoutPriority; }
    void SetMinWidth(float v) { Set(_minWidth, v); }
    void SetMinHeight(float v) { Set(_minHeight, v); }
    void SetPreferredWidth(float v) { Set(_preferredWidth, v); }
    void SetPreferredHeight(float v) { Set(_preferredHeight, v); }
    void SetFlexibleWidth(float v) { Set(_flexibleWidth, v); }
    void SetFlexibleHeight(float v) { Set(_flexibleHeight, v); }
    void SetLayoutPriority(int v)
    {
        _layoutPriority = v;
        Dirty();
    }

protected:
    // Turning the element on or off changes which sizes count, so both ask for a rebuild.
    void OnEnable() override { Dirty(); }
    void OnDisable() override { Dirty(); }

private:
    // Shared by the size setters; it asks for a rebuild even when the value stays the same.
    void Set(float& field, float value)
    {
        field = value;
        Dirty();
    }
    void Dirty();
    bool _ignoreLayout = false;
    // -1 stands apart from a real size, whereas 0 is a size an element could ask for.
    float _minWidth = -1.0f, _minHeight = -1.0f;
    float _preferredWidth = -1.0f, _preferredHeight = -1.0f;
    float _flexibleWidth = -1.0f, _flexibleHeight = -1.0f;
    // Starts above the 0 that layout groups, Image and Text return.
    int _layoutPriority = 1;
};

/// Base of the layout groups: padding, child alignment and the list of children taking part.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup
{
public:
    // Call SetDirty after changing this or the alignment, as a plain field cannot ask for a
    // rebuild.
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Derived groups call this before working out their totals, because it fills `_rectChildren`.
    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return _totalMin[0]; }
    float preferredWidth() const override { return _totalPreferred[0]; }
    float flexibleWidth() const override { return _totalFlexible[0]; }
    float minHeight() const override { return _totalMin[1]; }
    float preferredHeight() const override { return _totalPreferred[1]; }
    float flexibleHeight() const override { return _totalFlexible[1]; }
    int layoutPriority() const override { return 0; }

    /// Active child rectangles that do not ignore layout, in sibling order.
    const std::vector<RectTransform*>& rectChildren() const { return _rectChildren; }
    void SetDirty();

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
    void OnTransformChildrenChanged() override { SetDirty(); }
    // A new size changes the room the children share, so they have to be placed again.
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
    /// Places `rect` at `pos` along `axis` with `size`; `scale` is the child's own scale on that axis
    /// when the group counts it, so that the scaled child starts at `pos`.
    static void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size, float scale = 1.0f);
    float TotalMin(int axis) const { return _totalMin[axis]; }
    float TotalPreferred(int axis) const { return _totalPreferred[axis]; }
    float TotalFlexible(int axis) const { return _totalFlexible[axis]; }

    // Non-owning pointers, refreshed by the horizontal input pass and reused by the passes after
    // it.
    std::vector<RectTransform*> _rectChildren;

private:
    // Index 0 is the width and 1 the height. The totals include the padding and stay 0 until the
    // first input pass.
    float _totalMin[2] = {0, 0};
    float _totalPreferred[2] = {0, 0};
    float _totalFlexible[2] = {0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    // Gap between neighbours along the line; a negative value makes them overlap.
    float spacing = 0.0f;
    // Raises a child's flexible size to at least 1, so spare room is shared out instead of being
    // left to the alignment.
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;
    // When off, a child keeps its own size on that axis and is aligned inside its slot.
    bool childControlWidth = true;
    bool childControlHeight = true;
    // When on, the child's local scale counts in the room it takes; otherwise the unscaled size
    // does.
    bool childScaleWidth = false;
    bool childScaleHeight = false;
    bool reverseArrangement = false;

protected:
    // `isVertical` is the direction of the line of children, not the axis being worked on; the two
    // together tell whether sizes add up or the largest one counts.
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool forceExpand, float& min,
                       float& preferred, float& flexible) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    std::string GetTypeName() const override { return "HorizontalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    std::string GetTypeName() const override { return "VerticalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup
{
public:
    // SetCellsAlongAxis reads value % 2 as right and value / 2 as bottom, so the numbers must keep
    // this pattern.
    enum class Corner
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum class Axis
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class Constraint
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };
    std::string GetTypeName() const override { return "GridLayoutGroup"; }

    Corner startCorner = Corner::UpperLeft;
    // Horizontal fills a row before starting the next one, Vertical fills a column first.
    Axis startAxis = Axis::Horizontal;
    // Imposed on the children, whose own min and preferred sizes are not asked for.
    Vector2 cellSize{100.0f, 100.0f};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    // Has no effect while the constraint is Flexible; values below 1 count as 1.
    int constraintCount = 2;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    // Sets just the sizes. Both coordinates follow in the vertical pass, as a flexible grid needs
    // its final width and height to count cells.
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

private:
    void SetCellsAlongAxis(int axis);
};

/// Sizes its own rectangle to the min or preferred size of its content.
class ContentSizeFitter : public Component, public ILayoutSelfController
{
public:
    enum class FitMode
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };
    std::string GetTypeName() const override { return "ContentSizeFitter"; }
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    // Each axis follows its own mode, and Unconstrained leaves the size on that axis alone.
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }

protected:
    void OnEnable() override;

private:
    void Fit(int axis);
};

/// Keeps its rectangle at an aspect ratio (width / height).
class AspectRatioFitter : public Component, public ILayoutSelfController
{
public:
    // FitInParent gives the largest rectangle of the ratio inside the parent, EnvelopeParent the
    // smallest one that covers it. Both also stretch the anchors over the parent and centre the
    // anchored position on zero, while the two Controls modes change one side.
    enum class AspectMode
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };
    std::string GetTypeName() const override { return "AspectRatioFitter"; }
    AspectMode aspectMode = AspectMode::None;
    // Call UpdateRect after changing the mode or the ratio; writing the fields resizes nothing.
    float aspectRatio = 1.0f;
    // Empty because the fit is driven by the hooks below and not by layout passes.
    void SetLayoutHorizontal() override {}
    void SetLayoutVertical() override {}
    /// Applies the mode now.
    void UpdateRect();

protected:
    void OnEnable() override { UpdateRect(); }
    void OnRectTransformDimensionsChange() override { UpdateRect(); }
    void OnTransformParentChanged() override { UpdateRect(); }

private:
    // True while UpdateRect is resizing, so that the dimension hook it may set off does not start
    // a second fit.
    bool _updating = false;
};

}  // namespace Engine
