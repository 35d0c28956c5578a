/*
 * Keeps a pose local to the parent and derives each world value on demand by recursing up the
 * parent chain, so a moved parent shows in its descendants at the next read. World setters convert
 * their value into the parent's space and pass it to the local setters, which store it, notify
 * RenderRegistry and then run the PoseChanged hook. Hierarchy calls go to the GameObject, which
 * holds the tree. For a re-parent, a world pose captured beforehand is turned back into a local
 * one under the new parent.
 */
#include "engine/scene/Transform.h"

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/RenderRegistry.h"

namespace Engine
{

namespace
{
// An axis scaled to zero cannot be undone, so it yields 0 instead of infinity or NaN: (6, 4, 5) by
// (2, 0, 5) gives (3, 0, 1).
Vector3 Divide(Vector3 a, Vector3 b)
{
    return {b.x != 0.0f ? a.x / b.x : 0.0f, b.y != 0.0f ? a.y / b.y : 0.0f, b.z != 0.0f ? a.z / b.z : 0.0f};
}
}  // namespace

void Transform::SetLocalPosition(Vector3 value)
{
    _localPosition = value;
    RenderRegistry::PoseChanged(gameObject());
    PoseChanged();
}

void Transform::SetLocalRotation(Quaternion value)
{
    // Normalized on every set, since rounding in repeated products, as in Rotate, would otherwise
    // let the length drift from 1.
    _localRotation = Quaternion::Normalize(value);
    RenderRegistry::PoseChanged(gameObject());
    PoseChanged();
}

void Transform::SetLocalScale(Vector3 value)
{
    _localScale = value;
    RenderRegistry::PoseChanged(gameObject());
    PoseChanged();
}

Transform* Transform::parent() const
{
    GameObject* go = gameObject();
    return go != nullptr && go->parent() != nullptr ? go->parent()->transform() : nullptr;
}

Vector3 Transform::position() const
{
    Transform* p = parent();
    // Read through the virtual localPosition(), not the field, so a subclass can supply its own
    // position.
    return p != nullptr ? p->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 value)
{
    Transform* p = parent();
    // With an unrotated parent at (10, 0, 0) and scale 2, world (14, 0, 0) is stored as local (2,
    // 0, 0).
    SetLocalPosition(p != nullptr ? p->InverseTransformPoint(value) : value);
}

Quaternion Transform::rotation() const
{
    Transform* p = parent();
    return p != nullptr ? p->rotation() * _localRotation : _localRotation;
}

void Transform::SetRotation(Quaternion value)
{
    Transform* p = parent();
    // World is parent times local, so the parent's inverse goes on the left; quaternion products
    // do not commute.
    SetLocalRotation(p != nullptr ? Quaternion::Inverse(p->rotation()) * value : value);
}

Vector3 Transform::lossyScale() const
{
    Transform* p = parent();
    return p != nullptr ? Vector3::Scale(p->lossyScale(), _localScale) : _localScale;
}

void Transform::SetPositionAndRotation(Vector3 positionValue, Quaternion rotationValue)
{
    // Both conversions read only the parent, so neither needs the other's result; the change
    // notifications go out once for each.
    SetPosition(positionValue);
    SetRotation(rotationValue);
}

Matrix4x4 Transform::localToWorldMatrix() const
{
    Matrix4x4 local = Matrix4x4::TRS(localPosition(), _localRotation, _localScale);
    Transform* p = parent();
    return p != nullptr ? p->localToWorldMatrix() * local : local;
}

Vector3 Transform::TransformPoint(Vector3 point) const
{
    // Scale, then rotation, then translation: unrotated at (1, 0, 0) with scale 2, point (3, 0, 0)
    // becomes (7, 0, 0) in the parent's space.
    Vector3 local = localPosition() + _localRotation * Vector3::Scale(_localScale, point);
    Transform* p = parent();
    return p != nullptr ? p->TransformPoint(local) : local;
}

Vector3 Transform::InverseTransformPoint(Vector3 point) const
{
    Transform* p = parent();
    // Ancestors are undone first, from the root down, then this transform's own steps in reverse:
    // (7, 0, 0) less (1, 0, 0), divided by 2, is (3, 0, 0) again.
    Vector3 inParent = p != nullptr ? p->InverseTransformPoint(point) : point;
    return Divide(Quaternion::Inverse(_localRotation) * (inParent - localPosition()), _localScale);
}

Vector3 Transform::InverseTransformDirection(Vector3 direction) const
{
    return Quaternion::Inverse(rotation()) * direction;
}

Vector3 Transform::TransformVector(Vector3 vector) const
{
    // A vector is a displacement, so position is left out while scale and rotation apply.
    Vector3 local = _localRotation * Vector3::Scale(_localScale, vector);
    Transform* p = parent();
    return p != nullptr ? p->TransformVector(local) : local;
}

Vector3 Transform::InverseTransformVector(Vector3 vector) const
{
    Transform* p = parent();
    Vector3 inParent = p != nullptr ? p->InverseTransformVector(vector) : vector;
    return Divide(Quaternion::Inverse(_localRotation) * inParent, _localScale);
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    if (relativeTo == Space::World)
    {
        SetPosition(position() + translation);
    }
    else
    {
        // The offset is turned but not scaled, so it counts in world units: under an unrotated
        // parent of scale 2, moving by 2 changes the local position by 1.
        SetPosition(position() + TransformDirection(translation));
    }
}

void Transform::Rotate(Vector3 eulers, Space relativeTo)
{
    Quaternion q = Quaternion::Euler(eulers);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right turns about the object's own axes; on the left, as below, about
        // the world's.
        SetLocalRotation(_localRotation * q);
    }
    else
    {
        SetRotation(q * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    if (relativeTo == Space::Self)
    {
        SetLocalRotation(_localRotation * Quaternion::AngleAxis(angle, axis));
    }
    else
    {
        SetRotation(Quaternion::AngleAxis(angle, axis) * rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    Quaternion q = Quaternion::AngleAxis(angle, axis);
    Vector3 offset = position() - point;
    SetPosition(point + q * offset);
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    Vector3 forwardDirection = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is kept.
    if (forwardDirection.sqrMagnitude() < 1e-12f)
    {
        return;
    }
    SetRotation(Quaternion::LookRotation(forwardDirection, worldUp));
}

Transform* Transform::root() const
{
    const Transform* t = this;
    while (Transform* p = t->parent())
    {
        t = p;
    }
    return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays)
{
    gameObject()->SetParent(newParent != nullptr ? newParent->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const
{
    return gameObject()->childCount();
}

Transform* Transform::GetChild(int index) const
{
    return gameObject()->GetChild(index)->transform();
}

Transform* Transform::Find(const std::string& path) const
{
    GameObject* found = gameObject()->FindChild(path);
    return found != nullptr ? found->transform() : nullptr;
}

int Transform::GetSiblingIndex() const
{
    return gameObject()->GetSiblingIndex();
}

void Transform::SetSiblingIndex(int index)
{
    gameObject()->SetSiblingIndex(index);
}

void Transform::SetAsFirstSibling()
{
    gameObject()->SetAsFirstSibling();
}

void Transform::SetAsLastSibling()
{
    gameObject()->SetAsLastSibling();
}

bool Transform::IsChildOf(const Transform* ancestor) const
{
    return ancestor != nullptr && gameObject()->IsChildOf(ancestor->gameObject());
}

void Transform::DetachChildren()
{
    // The children as they are now, each moved once: a hook may put one back, and the children
    // of an object being destroyed stay where they are.
    GameObject* self = gameObject();
    std::vector<Ref<GameObject>> children;
    children.reserve(static_cast<size_t>(childCount()));
    for (int i = 0; i < childCount(); ++i)
    {
        children.emplace_back(self->GetChild(i));
    }
    for (auto& child : children)
    {
        if (child && child->parent() == self)
        {
            child->SetParent(nullptr, true);
        }
    }
}

Transform::PoseSnapshot Transform::CaptureWorldPose() const
{
    // Reads through the current parents, so it has to be taken before the parent link changes.
    return {position(), rotation(), lossyScale()};
}

void Transform::ParentChanged(bool worldPositionStays, const PoseSnapshot& pose)
{
    RenderRegistry::PoseChanged(gameObject());
    if (!worldPositionStays)
    {
        // The local values stay, but the world pose may differ under the new parent, so the hook
        // still runs.
        PoseChanged();
        return;
    }
    Transform* p = parent();
    if (p == nullptr)
    {
        // Rotation and scale are written straight to the fields, so the hook runs once, from
        // SetLocalPosition, with the whole pose in place.
        _localRotation = pose.rotation;
        _localScale = pose.scale;
        SetLocalPosition(pose.position);
        return;
    }
    _localRotation = Quaternion::Normalize(Quaternion::Inverse(p->rotation()) * pose.rotation);
    // World scale 6 under a parent of 2 becomes local 3; an axis the parent flattens to 0 becomes
    // 0.
    _localScale = Divide(pose.scale, p->lossyScale());
    SetLocalPosition(p->InverseTransformPoint(pose.position));
}

void Transform::CopyTransformFrom(const Transform& other)
{
    CopyLocalPoseFrom(other);
}

void Transform::CopyLocalPoseFrom(const Transform& other)
{
    RenderRegistry::PoseChanged(gameObject());
    _localRotation = other._localRotation;
    _localScale = other._localScale;
    // Comes last and through the virtual setter: an override receives the position, and the hook
    // sees the copied rotation and scale.
    SetLocalPosition(other.localPosition());
}

}  // namespace Engine
