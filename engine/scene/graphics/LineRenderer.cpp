#include "engine/scene/graphics/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"

namespace Engine
{

LineRenderer::LineRenderer(const LineRenderer& other)
    : MeshRenderer(other),
      useWorldSpace(other.useWorldSpace),
      widthMultiplier(other.widthMultiplier),
      textureMode(other.textureMode),
      _positions(other._positions),
      _widthCurve(other._widthCurve)
{
}

void LineRenderer::SetPositionCount(int count)
{
    _positions.resize(static_cast<std::size_t>(std::max(0, count)));
    _dirty = true;
}

void LineRenderer::SetPosition(int index, Vector3 position)
{
    if (index < 0 || index >= positionCount())
        return;
    _positions[static_cast<std::size_t>(index)] = position;
    _dirty = true;
}

Vector3 LineRenderer::GetPosition(int index) const
{
    if (index < 0 || index >= positionCount())
        return Vector3::zero;
    return _positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vector3>& positions)
{
    _positions = positions;
    _dirty = true;
}

void LineRenderer::SetWidthCurve(AnimationCurve curve)
{
    _widthCurve = std::move(curve);
    _dirty = true;
}

const Mesh* LineRenderer::DrawnMesh() const
{
    if (_positions.size() < 2)
        return nullptr;
    // The pose counts in both spaces: world points are taken into the object's space, and the
    // width (in world units) sets how far the strip's box reaches in it.
    const Matrix4x4 worldToLocal = transform()->worldToLocalMatrix();
    if (_dirty || _mesh == nullptr || !(worldToLocal == _builtWorldToLocal) ||
        _builtWorldSpace != useWorldSpace || _builtMultiplier != widthMultiplier || _builtMode != textureMode)
    {
        _builtWorldToLocal = worldToLocal;
        Rebuild();
    }
    return _mesh.get();
}

void LineRenderer::Rebuild() const
{
    _dirty = false;
    _builtWorldSpace = useWorldSpace;
    _builtMultiplier = widthMultiplier;
    _builtMode = textureMode;
    const std::size_t n = _positions.size();
    std::vector<Vector3> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = useWorldSpace ? _builtWorldToLocal.MultiplyPoint(_positions[i]) : _positions[i];
    std::vector<float> distance(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i)
        distance[i] = distance[i - 1] + (points[i] - points[i - 1]).magnitude();
    const float total = distance[n - 1];
    std::vector<Vector3> vertices;
    std::vector<Vector3> directions;
    std::vector<Vector2> uvs;
    std::vector<Color> extra;
    vertices.reserve(2 * n);
    float widest = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        // The direction at a point: from its predecessor to its successor (one-sided at the ends);
        // a run of equal points borrows the nearest direction further on.
        Vector3 along = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
        for (std::size_t j = i + 1; along.magnitude() <= 1e-6f && j < n; ++j)
            along = points[j] - points[i];
        along = along.magnitude() > 1e-6f ? along.normalized() : Vector3::zero;
        const float share = total > 0.0f ? distance[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
        const float width = WidthAt(share);
        widest = std::max(widest, std::abs(width));
        float v = share;
        if (textureMode == LineTextureMode::Tile)
            v = std::abs(width) > 1e-6f ? distance[i] / std::abs(width) : 0.0f;
        else if (textureMode == LineTextureMode::RepeatPerSegment)
            v = static_cast<float>(i);
        else if (textureMode == LineTextureMode::DistributePerSegment)
            v = static_cast<float>(i) / static_cast<float>(n - 1);  // once, the points evenly spaced
        for (int side = 0; side < 2; ++side)
        {
            vertices.push_back(points[i]);
            directions.push_back(along);
            uvs.emplace_back(static_cast<float>(side), v);
            extra.emplace_back(width, side == 0 ? -1.0f : 1.0f, 0.0f, 1.0f);
        }
    }
    std::vector<int> triangles;
    triangles.reserve(6 * (n - 1));
    for (int c = 0; c + 3 < static_cast<int>(vertices.size()); c += 2)
    {
        for (int k : {c, c + 1, c + 2, c + 2, c + 1, c + 3})
            triangles.push_back(k);
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = gameObject() ? gameObject()->name + " (Line)" : "Line";
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(directions));
    mesh->SetUVs(0, std::move(uvs));
    mesh->SetColors(std::move(extra));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    // The vertex stage widens the strip by half the width in world units on each side. A world
    // offset d moves local coordinate i by row i of the world-to-local matrix dotted with d, so
    // the box grows along each local axis by the half width times that row's length (the width
    // itself under a unit scale; a scaled-down object needs more of its own units).
    Bounds box = mesh->bounds();
    const Matrix4x4& m = _builtWorldToLocal;
    const Vector3 rows(Vector3(m.m00, m.m01, m.m02).magnitude(), Vector3(m.m10, m.m11, m.m12).magnitude(),
                       Vector3(m.m20, m.m21, m.m22).magnitude());
    const bool finite = std::isfinite(rows.x) && std::isfinite(rows.y) && std::isfinite(rows.z);
    box.Expand(finite ? rows * widest : Vector3(widest, widest, widest));
    mesh->SetBounds(box);
    _mesh = std::move(mesh);
}

Bounds LineRenderer::bounds() const
{
    const Mesh* mesh = DrawnMesh();
    const Vector3 origin = transform()->position();
    if (mesh == nullptr)
        return Bounds(origin, Vector3());
    const Matrix4x4 m = transform()->localToWorldMatrix();
    const auto corners = mesh->bounds().GetCorners();
    Bounds world(m.MultiplyPoint(corners[0]), Vector3());
    for (const Vector3& c : corners)
        world.Encapsulate(m.MultiplyPoint(c));
    return world;
}

}  // namespace Engine
