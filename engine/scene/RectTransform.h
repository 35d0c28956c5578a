#pragma once

#include <array>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Transform.h"

namespace Engine
{

/// A UI rectangle. Its rect follows from the parent rectangle and the anchors:
///   size = parentSize · (anchorMax − anchorMin) + sizeDelta,
///   offsetMin = anchoredPosition − sizeDelta · pivot,
///   offsetMax = anchoredPosition + sizeDelta · (1 − pivot),
/// and its local position is the anchor reference point (the anchors' box at the pivot) plus
/// `anchoredPosition`. A parent that is no rectangle counts as a zero-size rectangle.
class RectTransform : public Transform
{
public:
    enum class Axis
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class Edge
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };

    RectTransform() = default;
    std::string GetTypeName() const override { return "RectTransform"; }

    Vector2 anchorMin() const { return _anchorMin; }
    Vector2 anchorMax() const { return _anchorMax; }
    Vector2 pivot() const { return _pivot; }
    Vector2 anchoredPosition() const { return _anchoredPosition; }
    Vector3 anchoredPosition3D() const { return {_anchoredPosition.x, _anchoredPosition.y, _localZ}; }
    Vector2 sizeDelta() const { return _sizeDelta; }
    Vector2 offsetMin() const { return _anchoredPosition - Vector2::Scale(_sizeDelta, _pivot); }
    Vector2 offsetMax() const { return _anchoredPosition + Vector2::Scale(_sizeDelta, Vector2::one - _pivot); }

    void SetAnchorMin(Vector2 value);
    void SetAnchorMax(Vector2 value);
    /// Changing the pivot keeps `anchoredPosition` (the rectangle moves around the pivot).
    void SetPivot(Vector2 value);
    void SetAnchoredPosition(Vector2 value);
    void SetAnchoredPosition3D(Vector3 value);
    void SetSizeDelta(Vector2 value);
    void SetOffsetMin(Vector2 value);
    void SetOffsetMax(Vector2 value);

    /// The rectangle in local space (its position is −pivot · size).
    Rect rect() const;
    /// Size of the parent rectangle (zero when the parent is no rectangle).
    Vector2 ParentSize() const;
    /// Lower-left, upper-left, upper-right, lower-right, in local space.
    std::array<Vector3, 4> GetLocalCorners() const;
    /// The same corners in world space (pixels on an overlay canvas).
    std::array<Vector3, 4> GetWorldCorners() const;
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    Vector3 localPosition() const override;
    void SetLocalPosition(Vector3 value) override;

    /// Fires `OnRectTransformDimensionsChange` on this object and the rectangles below it whose
    /// rectangle changed since the last notification.
    void NotifyDimensionsIfChanged();

    // ---- engine internals ----
    void ParentChanged(bool worldPositionStays, const PoseSnapshot& pose) override;
    void HierarchyChanged() override;
    void CopyTransformFrom(const Transform& other) override;
    /// Sets the fields without notifications (layout and canvas code batch their changes).
    void SetRaw(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta, Vector2 pivot);

protected:
    void PoseChanged() override;

private:
    void Changed();
    Vector2 AnchorReference() const;

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition;
    Vector2 _sizeDelta{100.0f, 100.0f};
    float _localZ = 0.0f;
    Rect _lastRect;
    bool _notified = false;
};

}  // namespace Engine
