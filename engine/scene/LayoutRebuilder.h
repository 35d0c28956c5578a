#pragma once

// The layout protocol of UI rectangles: what elements report, what controllers place, and the
// rebuilds that a change of a rectangle marks. The layout components themselves live in
// engine/scene/ui/Layout.h.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"

namespace Engine
{

class GameObject;

/// What a UI element reports to layout: min, preferred and flexible sizes per axis (a negative
/// value means "not set"), computed bottom-up in `CalculateLayoutInput...`.
class ILayoutElement
{
public:
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1.0f; }
    virtual float preferredWidth() const { return -1.0f; }
    virtual float flexibleWidth() const { return -1.0f; }
    virtual float minHeight() const { return -1.0f; }
    virtual float preferredHeight() const { return -1.0f; }
    virtual float flexibleHeight() const { return -1.0f; }
    virtual int layoutPriority() const { return 1; }
};

/// Places rectangles, top-down: horizontally first, then vertically.
class ILayoutController
{
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

/// A controller of its children (layout groups).
class ILayoutGroup : public ILayoutController
{
};

/// A controller of its own rectangle (fitters).
class ILayoutSelfController : public ILayoutController
{
};

/// Excludes an element from layout when `ignoreLayout()` is true.
class ILayoutIgnorer
{
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

/// Computes layouts: immediate rebuilds of a subtree, and rebuilds marked for the frame's layout
/// step (after the deferred destroys, before rendering). Rebuild order: horizontal inputs
/// bottom-up, horizontal placement top-down, then both passes vertically.
class LayoutRebuilder
{
public:
    static void ForceRebuildLayoutImmediate(RectTransform* layoutRoot);
    /// Marks the outermost layout group above (or at) `rect` for the next layout step.
    static void MarkLayoutForRebuild(RectTransform* rect);
    /// Rebuilds every marked layout (the frame's layout step).
    static void RebuildMarked();
    static bool IsRebuildInProgress();
    static void Reset();

    static void SendDimensionsChanged(Component& component);
};

/// Size queries over every layout element of an object.
struct LayoutUtility
{
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform* rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform* rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform* rect) { return GetFlexibleSize(rect, 1); }
    /// Whether an active `ILayoutIgnorer` on `go` takes it out of its group's layout.
    static bool IgnoresLayout(GameObject& go);
};

}  // namespace Engine
