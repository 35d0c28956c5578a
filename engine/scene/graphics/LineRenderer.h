#pragma once

#include <memory>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/animation/AnimationCurve.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace Engine
{

class Mesh;

/// How a line's texture runs along it.
enum class LineTextureMode
{
    Stretch = 0,               // once over the whole line (v from 0 to 1)
    Tile = 1,                  // once per world unit of length divided by the width
    DistributePerSegment = 2,  // once over the whole line, the points taken as evenly spaced
    RepeatPerSegment = 3,      // once per segment between two points
};

/// Draws a polyline through its positions as a strip that faces the camera. The strip is kept as a
/// mesh of two vertices per point (both at the point): the normal stream carries the line's
/// direction there, the colour stream the width (x) and the side (y, −1 or +1), the first uv
/// channel (side 0 or 1, distance along the line by the texture mode). The line shaders' vertex
/// stage (`LineStripVertexSource`, engine/render/BuiltinShaders.h) pushes each vertex sideways, across the
/// direction and the line of sight, by half the width (in world units). The mesh is rebuilt when the
/// positions, the width, the texture mode, the space or the object's pose change; its bounds reach half the
/// widest width beyond the points in world units, whatever the object's scale.
class LineRenderer : public MeshRenderer
{
public:
    LineRenderer() = default;
    LineRenderer(const LineRenderer& other);
    std::string GetTypeName() const override { return "LineRenderer"; }

    /// World-space points (else in the object's own space).
    bool useWorldSpace = true;
    float widthMultiplier = 1.0f;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    int positionCount() const { return static_cast<int>(_positions.size()); }
    /// Resizes the point list (new points at the origin).
    void SetPositionCount(int count);
    void SetPosition(int index, Vector3 position);
    Vector3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vector3>& positions);
    const std::vector<Vector3>& positions() const { return _positions; }

    /// Width along the line: time 0 at the first point, 1 at the last (by length).
    const AnimationCurve& widthCurve() const { return _widthCurve; }
    void SetWidthCurve(AnimationCurve curve);
    /// The width at a share of the length, multiplier included.
    float WidthAt(float time) const { return _widthCurve.Evaluate(time) * widthMultiplier; }

    /// The strip mesh as it stands now (none for fewer than two points).
    const Mesh* DrawnMesh() const override;
    Bounds bounds() const override;

private:
    void Rebuild() const;

    std::vector<Vector3> _positions;
    AnimationCurve _widthCurve{std::vector<Keyframe>{Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)}};
    mutable std::shared_ptr<Mesh> _mesh;
    mutable bool _dirty = true;
    mutable Matrix4x4 _builtWorldToLocal;
    mutable bool _builtWorldSpace = true;
    mutable float _builtMultiplier = 0.0f;
    mutable LineTextureMode _builtMode = LineTextureMode::Stretch;
};

}  // namespace Engine
