/*
 * Derives a UI rectangle's size and position on demand from its anchors, pivot and deltas, reading
 * up through the parent rectangles, so nothing derived has to be refreshed when a parent changes.
 * The public setters store their fields and end in Changed(), which first notifies of changed
 * dimensions and then marks the layout for rebuild. SetRaw and CopyTransformFrom write fields
 * without that step.
 */
#include "engine/scene/RectTransform.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/SceneRuntime.h"

namespace Engine
{

Vector2 RectTransform::ParentSize() const
{
    if (auto* p = dynamic_cast<RectTransform*>(parent()))
    {
        return p->rect().size();
    }
    return Vector2::zero;
}

Rect RectTransform::rect() const
{
    // With a parent width of 800, anchors 0.25 to 0.75 and a size delta of -20, the width is 800 *
    // 0.5 - 20 = 380; a pivot of 0.5 then puts the left edge at -190.
    Vector2 size = Vector2::Scale(ParentSize(), _anchorMax - _anchorMin) + _sizeDelta;
    return Rect(-Vector2::Scale(_pivot, size), size);
}

Vector2 RectTransform::AnchorReference() const
{
    Vector2 parentMin = Vector2::zero;
    Vector2 parentSize = Vector2::zero;
    if (auto* p = dynamic_cast<RectTransform*>(parent()))
    {
        Rect r = p->rect();
        parentMin = r.position();
        parentSize = r.size();
    }
    Vector2 anchorAtPivot = _anchorMin + Vector2::Scale(_anchorMax - _anchorMin, _pivot);
    // For a parent spanning -400 to 400, anchors 0.25 to 0.75 and pivot 0.5, the reference is -400
    // + 800 * 0.5 = 0.
    return parentMin + Vector2::Scale(parentSize, anchorAtPivot);
}

Vector3 RectTransform::localPosition() const
{
    Vector2 p = AnchorReference() + _anchoredPosition;
    return {p.x, p.y, _localZ};
}

void RectTransform::SetLocalPosition(Vector3 value)
{
    // Inverse of localPosition(): the anchors stay put and the anchored position absorbs the move.
    _anchoredPosition = Vector2(value.x, value.y) - AnchorReference();
    _localZ = value.z;
    Changed();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const
{
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMax(), 0.0f),
            Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const
{
    auto corners = GetLocalCorners();
    for (auto& c : corners)
    {
        c = TransformPoint(c);
    }
    return corners;
}

void RectTransform::SetAnchorMin(Vector2 value)
{
    _anchorMin = value;
    Changed();
}

void RectTransform::SetAnchorMax(Vector2 value)
{
    _anchorMax = value;
    Changed();
}

void RectTransform::SetPivot(Vector2 value)
{
    _pivot = value;
    Changed();
}

void RectTransform::SetAnchoredPosition(Vector2 value)
{
    _anchoredPosition = value;
    Changed();
}

void RectTransform::SetAnchoredPosition3D(Vector3 value)
{
    _anchoredPosition = Vector2(value.x, value.y);
    _localZ = value.z;
    Changed();
}

void RectTransform::SetSizeDelta(Vector2 value)
{
    _sizeDelta = value;
    Changed();
}

void RectTransform::SetOffsetMin(Vector2 value)
{
    Vector2 offset = value - offsetMin();
    _sizeDelta = _sizeDelta - offset;
    // Keeps the opposite corner fixed. With size delta 100, pivot 0.25 and position 0, the offsets
    // are -25 and 75; a new minimum of -5 gives offset 20, size delta 80 and position 15, so the
    // maximum stays 15 + 80 * 0.75 = 75.
    _anchoredPosition = _anchoredPosition + Vector2::Scale(offset, Vector2::one - _pivot);
    Changed();
}

void RectTransform::SetOffsetMax(Vector2 value)
{
    Vector2 offset = value - offsetMax();
    _sizeDelta = _sizeDelta + offset;
    _anchoredPosition = _anchoredPosition + Vector2::Scale(offset, _pivot);
    Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int i = static_cast<int>(axis);
    // Solves the size formula for the delta: 300 wide in an 800 parent with anchors 0 to 1 gives
    // -500.
    _sizeDelta[i] = size - ParentSize()[i] * (_anchorMax[i] - _anchorMin[i]);
    Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    _anchorMin[axis] = anchor;
    _anchorMax[axis] = anchor;
    _sizeDelta[axis] = size;
    // A right inset of 10 with size 100 and pivot 0.25 gives -10 - 75 = -85, so the right edge
    // lands 10 inside the parent's.
    _anchoredPosition[axis] = end ? -inset - size * (1.0f - _pivot[axis]) : inset + size * _pivot[axis];
    Changed();
}

void RectTransform::SetRaw(Vector2 anchorMin, Vector2 anchorMax, Vector2 anchoredPosition, Vector2 sizeDelta,
                           Vector2 pivot)
{
    _anchorMin = anchorMin;
    _anchorMax = anchorMax;
    _anchoredPosition = anchoredPosition;
    _sizeDelta = sizeDelta;
    _pivot = pivot;
}

void RectTransform::PoseChanged()
{
    Changed();
}

void RectTransform::Changed()
{
    // A dimensions hook may destroy this rectangle's object at once: the guard keeps it in memory
    // until this returns, and a destroyed rectangle marks no layout.
    SceneRuntime::WalkGuard guard;
    const Ref<RectTransform> self(this);
    NotifyDimensionsIfChanged();
    if (self)
    {
        LayoutRebuilder::MarkLayoutForRebuild(this);
    }
}

void RectTransform::NotifyDimensionsIfChanged()
{
    GameObject* go = gameObject();
    if (go == nullptr || go->scene() == nullptr)
    {
        return;
    }
    go->Walk(
        [](GameObject& object)
        {
            auto* rt = dynamic_cast<RectTransform*>(object.transform());
            if (rt == nullptr)
            {
                return true;
            }
            Rect now = rt->rect();
            // The compared rectangle depends on size and pivot only, so a pure move sends nothing.
            if (rt->_notified && now == rt->_lastRect)
            {
                return true;
            }
            // Stored before the hooks run, so a hook that re-enters here compares against the new
            // rectangle.
            rt->_lastRect = now;
            const bool first = !rt->_notified;
            rt->_notified = true;
            // The first visit only records a baseline, and inactive objects update theirs
            // silently.
            if (!first && object.activeInHierarchy())
            {
                // A hook may destroy other components of the object, or the object, at once (the
                // walk's guard keeps them in memory): those hear no more.
                for (auto* c : object.GetComponents<Component>())
                {
                    if (IsAlive(c))
                    {
                        LayoutRebuilder::SendDimensionsChanged(*c);
                    }
                }
            }
            return true;
        });
}

void RectTransform::ParentChanged(bool worldPositionStays, const PoseSnapshot& pose)
{
    Transform::ParentChanged(worldPositionStays, pose);
    Changed();
}

void RectTransform::HierarchyChanged()
{
    // Only layout is marked here; no dimension hooks are sent.
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::CopyTransformFrom(const Transform& other)
{
    if (auto* rt = dynamic_cast<const RectTransform*>(&other))
    {
        // The notification state isn't copied, so this rectangle keeps its own baseline.
        _anchorMin = rt->_anchorMin;
        _anchorMax = rt->_anchorMax;
        _pivot = rt->_pivot;
        _anchoredPosition = rt->_anchoredPosition;
        _sizeDelta = rt->_sizeDelta;
        _localZ = rt->_localZ;
        _localRotation = rt->_localRotation;
        _localScale = rt->_localScale;
        return;
    }
    Transform::CopyTransformFrom(other);
}

}  // namespace Engine
