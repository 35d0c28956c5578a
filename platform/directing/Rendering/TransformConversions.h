#pragma once

// Conversions between a model file's transformation (a 3 × 3 rotation and a translation, in the
// model's right-handed frame) and the scene's left-handed position and rotation (x mirrored).

#include <string>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace Engine
{
class Transform;
}

namespace ZORVPlatform::Rendering
{

/// A developer component: when it starts it logs (debug, "ModelSDK.Utils") the scene position and
/// rotation of `damatrix`, a transformation in the model file's notation.
class KordlToPluvo : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "KordlToPluvo"; }
    std::string damatrix;

    /// Twelve comma-separated numbers: the three rotation rows, then the translation, as a matrix
    /// filled row by row. Throws std::invalid_argument for fewer than 12 numbers.
    static Engine::Matrix4x4 ParseMatrix(const std::string& damatrix);
    /// (−m30, m31, m32): the translation with its x mirrored.
    static Engine::Vector3 GetPosition(const Engine::Matrix4x4& m);
    /// The rotation of the upper 3 × 3 as a quaternion with x negated.
    static Engine::Quaternion GetRotation(const Engine::Matrix4x4& m);

protected:
    /// A `damatrix` of fewer than 12 numbers is logged as an error.
    void Start() override;
};

/// A developer component: when it is enabled it takes `target`'s world position and rotation (its
/// own transform without a target) and logs (debug, "ModelSDK.Utils") them in model-file notation.
class PluvoToKordl : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "PluvoToKordl"; }
    /// Another object's transform, which may be destroyed first: held by a checked handle.
    Engine::Ref<Engine::Transform> target;

    /// The captured pose with `xOffset` added to the mirrored x.
    std::string GetBoneTransformationString(float xOffset) const
    {
        return GetBoneTransformationString(_position, Engine::Quaternion::Euler(_rotation), xOffset);
    }
    Engine::Vector3 Position() const { return _position; }
    /// Euler angles in degrees.
    Engine::Vector3 Rotation() const { return _rotation; }

    /// The model-file notation of a world position and rotation: twelve numbers joined by ", ".
    static std::string GetBoneTransformationString(Engine::Vector3 position, Engine::Quaternion rotation, float xOffset);

protected:
    void OnEnable() override;
    void OnCloned(const Engine::CloneMap& map) override { map.Remap(target); }

private:
    Engine::Vector3 _position;
    Engine::Vector3 _rotation;
};

}  // namespace ZORVPlatform::Rendering
