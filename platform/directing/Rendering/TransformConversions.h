#pragma once

// Conversions between a model file's transformation (a 3 × 3 rotation and a translation, in the
// model's right-handed frame) and the scene's left-handed position and rotation (x mirrored).

#include <string>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace ZORVPlatform::Rendering
{

class KordlToPluvo
{
public:
    /// Twelve comma-separated numbers: the three rotation rows, then the translation, as a matrix
    /// filled row by row. Throws std::invalid_argument for fewer than 12 numbers.
    static Engine::Matrix4x4 ParseMatrix(const std::string& damatrix);
    /// (−m30, m31, m32): the translation with its x mirrored.
    static Engine::Vector3 GetPosition(const Engine::Matrix4x4& m);
    /// The rotation of the upper 3 × 3 as a quaternion with x negated.
    static Engine::Quaternion GetRotation(const Engine::Matrix4x4& m);
};

class PluvoToKordl
{
public:
    /// The model-file notation of a world position and rotation: twelve numbers joined by ", ".
    static std::string GetBoneTransformationString(Engine::Vector3 position, Engine::Quaternion rotation, float xOffset);
};

}  // namespace ZORVPlatform::Rendering
