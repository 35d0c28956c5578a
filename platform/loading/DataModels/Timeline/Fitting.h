#pragma once

// The boxes a step camera frames and the screen padding kept free around them. The step camera
// computation (timelines and transitions) fills and moves them; views and sub-builds hold them.

#include <array>
#include <memory>
#include <vector>

// The scene headers come before the instruction model: its math declares a function named
// Transform, which would hide the scene's Transform class.
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Transform.h"
#include "instructions/Model/Model.h"

namespace ZORVPlatform::Directing::Timeline
{

/// Bit values, so that a filter can combine them. There is no value 0 or 1.
enum class FittingType : int
{
    InBricks = 2,
    SubBuilds = 4,
    Range = 8,
    Visible = 16,
    Custom = 32,
    Actual = 64,
};

struct FittingData
{
    FittingType type = FittingType::InBricks;
    float fallbackThreshold = -1.0f;
};

/// A box to frame, held by reference: several fields may share one fitting. `min` and `max` are
/// the corners as given (not sorted); `corners` are the sorted base corner (0), the ends of its
/// three edges along x, y and z (1 to 3) and the opposite corner (4). Changes of space move the
/// corners with `min` and `max` and leave `size` alone.
class Fitting
{
public:
    static constexpr float err = 0.1f;

    Engine::Vector3 min;
    Engine::Vector3 max;
    std::vector<Engine::Vector3> corners;
    Engine::Vector3 size;

    /// The box's corners in engine coordinates.
    explicit Fitting(const VEXO::QUIBLib::Box& box);
    Fitting(Engine::Vector3 p1, Engine::Vector3 p2);
    Fitting(const Fitting& other) = default;
    Fitting& operator=(const Fitting& other) = default;

    Engine::Vector3 Center() const { return (min + max) / 2.0f; }
    /// The diagonal is longer than `err`.
    bool IsValid() const { return Engine::Vector3::Distance(min, max) > err; }
    Engine::Vector3 AbsMin() const { return corners.empty() ? Engine::Vector3::zero : corners[0]; }
    Engine::Vector3 AbsMax() const { return corners.size() > 4 ? corners[4] : Engine::Vector3::zero; }

    void ComputeCorners();
    /// All eight corners of the box, from corner 0 and the ends of its three edges (so a box turned
    /// into another space keeps its shape); bit 4 of the index takes the first edge, 2 the second,
    /// 1 the third.
    std::array<Engine::Vector3, 8> BoxCorners() const;
    void WorldToLocal(const Engine::Transform& transform);
    void LocalToWorld(const Engine::Transform& transform);
    /// The rotation whose axes are the directions from corner 0 to corners 1, 2 and 3.
    Engine::Quaternion GetRotation() const;
    /// The two points span about the same diagonal around about the same centre. A fitting whose
    /// corners coincide matches only a pair of coinciding points at its centre.
    bool TestThreshold(Engine::Vector3 p1, Engine::Vector3 p2, float threshold) const;
    /// Widens the fitting by the box (or takes the box when this fitting is not valid); a box not
    /// longer than `err` changes nothing. The corners are recomputed in every case.
    void Combine(const VEXO::QUIBLib::Box& other);

    static Engine::Vector3 ToEngine(const VEXO::QUIBLib::Position3D& position);
};

/// Pixels kept free at each side of the viewport.
class Padding
{
public:
    float Left = 0.0f;
    float Bottom = 0.0f;
    float Right = 0.0f;
    float Top = 0.0f;

    Padding() = default;
    Padding(float left, float bottom, float right, float top) : Left(left), Bottom(bottom), Right(right), Top(top) {}
    explicit Padding(Engine::Vector4 v) : Left(v.x), Bottom(v.y), Right(v.z), Top(v.w) {}

    Engine::Vector4 ToVector4() const { return {Left, Bottom, Right, Top}; }
    float SqrMagnitude() const { return Left * Left + Bottom * Bottom + Right * Right + Top * Top; }
    friend Padding operator+(const Padding& a, Engine::Vector4 b)
    {
        return Padding(a.Left + b.x, a.Bottom + b.y, a.Right + b.z, a.Top + b.w);
    }
};

}  // namespace ZORVPlatform::Directing::Timeline
