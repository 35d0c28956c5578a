#pragma once

#include <string>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace Engine
{

enum class Space
{
    World = 0,
    Self = 1,
};

/// Position, rotation and scale of a scene object, local to its parent and in the world, with
/// the hierarchy calls (they act on the object's place among its siblings).
class Transform : public Component
{
public:
    Transform() = default;
    std::string GetTypeName() const override { return "Transform"; }

    // ---- local pose ----
    virtual Vector3 localPosition() const { return _localPosition; }
    virtual void SetLocalPosition(Vector3 value);
    Quaternion localRotation() const { return _localRotation; }
    void SetLocalRotation(Quaternion value);
    Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 value) { SetLocalRotation(Quaternion::Euler(value)); }
    Vector3 localScale() const { return _localScale; }
    void SetLocalScale(Vector3 value);

    // ---- world pose ----
    Vector3 position() const;
    void SetPosition(Vector3 value);
    Quaternion rotation() const;
    void SetRotation(Quaternion value);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 value) { SetRotation(Quaternion::Euler(value)); }
    /// World scale, exact for unrotated or uniformly scaled chains.
    Vector3 lossyScale() const;
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 point) const;
    Vector3 InverseTransformPoint(Vector3 point) const;
    Vector3 TransformDirection(Vector3 direction) const { return rotation() * direction; }
    Vector3 InverseTransformDirection(Vector3 direction) const;
    Vector3 TransformVector(Vector3 vector) const;
    Vector3 InverseTransformVector(Vector3 vector) const;

    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up);
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up) { LookAt(target.position(), worldUp); }

    // ---- hierarchy ----
    Transform* parent() const;
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    int childCount() const;
    Transform* GetChild(int index) const;
    /// A descendant by '/'-separated path of child names, inactive included.
    Transform* Find(const std::string& path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    bool IsChildOf(const Transform* ancestor) const;
    void DetachChildren();

    // ---- engine internals ----
    struct PoseSnapshot
    {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    PoseSnapshot CaptureWorldPose() const;
    /// After a re-parent: keep the world pose (`worldPositionStays`) or the local one.
    virtual void ParentChanged(bool worldPositionStays, const PoseSnapshot& pose);
    /// Children or activity changed below or at this object (layout hooks).
    virtual void HierarchyChanged() {}
    /// Copies the whole transform state (Instantiate).
    virtual void CopyTransformFrom(const Transform& other);
    void CopyLocalPoseFrom(const Transform& other);

protected:
    bool CanBeDisabled() const override { return false; }
    /// Local pose changed (layout and UI hooks).
    virtual void PoseChanged() {}

    Vector3 _localPosition;
    Quaternion _localRotation = Quaternion::identity;
    Vector3 _localScale = Vector3::one;
};

}  // namespace Engine
