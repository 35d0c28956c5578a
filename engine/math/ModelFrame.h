#pragma once

#include "engine/math/Matrix4x4.h"
#include "engine/math/ModelMath.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

// Conversions between the instruction model's frame (the model file's coordinates, row-vector
// matrices) and the engine scene's frame. The scene is the mirror image of the model across the
// plane X = 0: a position has its X negated, a rotation quaternion its Y and Z (X and W kept).
// The copies (`ToVector3`, `ToQuaternion`) change no frame; only the mirror functions do.
namespace Engine::ModelFrame
{

/// Component-by-component copy, no change of frame.
inline Vector3 ToVector3(float3 v) { return {v.X, v.Y, v.Z}; }
inline Vector2 ToVector2(float2 v) { return {v.X, v.Y}; }
inline Quaternion ToQuaternion(quaternion q) { return {q.X, q.Y, q.Z, q.W}; }
inline float3 FromVector3(Vector3 v) { return {v.x, v.y, v.z}; }
inline quaternion FromQuaternion(Quaternion q) { return {q.x, q.y, q.z, q.w}; }

/// A model-frame position in the engine frame: (-X, Y, Z).
inline float3 MirrorPosition(float3 p) { return {-p.X, p.Y, p.Z}; }
/// A model-frame rotation in the engine frame: (X, -Y, -Z, W).
inline quaternion MirrorRotation(quaternion q) { return {q.X, -q.Y, -q.Z, q.W}; }

/// The engine position of a model-frame position.
inline Vector3 ToEnginePosition(float3 p) { return ToVector3(MirrorPosition(p)); }
/// The engine rotation of a model-frame rotation.
inline Quaternion ToEngineRotation(quaternion q) { return ToQuaternion(MirrorRotation(q)); }

/// The engine translation-rotation matrix (unit scale) of a model-frame placement: the engine's
/// TRS of the mirrored position and the mirrored rotation.
Matrix4x4 ToTRSMatrix4x4(float3 modelPosition, quaternion modelRotation);

/// A model-frame row-vector matrix as the engine column-vector matrix of the same map seen in
/// the engine frame: S * transpose(m) * S with S the mirror diag(-1, 1, 1, 1). For a rigid m
/// this equals `ToTRSMatrix4x4` of its translation and rotation.
Matrix4x4 ToEngineMatrix(const float4x4& m);

}  // namespace Engine::ModelFrame
