#pragma once
// The math types of the instruction model: the engine's row-vector types of the model
// frame (see engine/math/ModelMath.h).
#include "engine/math/ModelMath.h"

namespace VEXO::QUIBLib
{
using Vector2 = Engine::float2;
using Vector3 = Engine::float3;
using Quaternion = Engine::quaternion;
using Matrix4x4 = Engine::float4x4;

// General inverse (all NaN for a singular matrix).
inline Matrix4x4 Inverse(const Matrix4x4& m)
{
    Matrix4x4 result;
    Matrix4x4::Invert(m, result);
    return result;
}
}  // namespace VEXO::QUIBLib
