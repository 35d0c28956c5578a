#include "engine/scene/graphics/Mesh.h"

#include <stdexcept>

namespace Engine
{

namespace
{
const std::vector<Vector2> kNoUvs;
const std::vector<int> kNoTriangles;
}  // namespace

void Mesh::SetVertices(std::vector<Vector3> value)
{
    _vertices = std::move(value);
    RecalculateBounds();
}

const std::vector<Vector2>& Mesh::GetUVs(int channel) const
{
    if (channel < 0 || channel >= kUvChannels)
    {
        return kNoUvs;
    }
    return _uvs[static_cast<size_t>(channel)];
}

void Mesh::SetUVs(int channel, std::vector<Vector2> value)
{
    if (channel < 0 || channel >= kUvChannels)
    {
        throw std::out_of_range("Mesh UV channel out of range");
    }
    _uvs[static_cast<size_t>(channel)] = std::move(value);
}

void Mesh::SetSubMeshCount(int count)
{
    _subMeshes.resize(static_cast<size_t>(count < 0 ? 0 : count));
}

const std::vector<int>& Mesh::GetTriangles(int subMesh) const
{
    if (subMesh < 0 || subMesh >= subMeshCount())
    {
        return kNoTriangles;
    }
    return _subMeshes[static_cast<size_t>(subMesh)];
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh)
{
    if (subMesh < 0)
    {
        throw std::out_of_range("Mesh sub-mesh index out of range");
    }
    for (int index : triangles)
    {
        if (index < 0 || index >= vertexCount())
        {
            throw std::out_of_range("Mesh triangle index out of range");
        }
    }
    if (subMesh >= subMeshCount())
    {
        SetSubMeshCount(subMesh + 1);
    }
    _subMeshes[static_cast<size_t>(subMesh)] = std::move(triangles);
}

std::vector<int> Mesh::triangles() const
{
    std::vector<int> all;
    for (const auto& sub : _subMeshes)
    {
        all.insert(all.end(), sub.begin(), sub.end());
    }
    return all;
}

void Mesh::RecalculateBounds()
{
    if (_vertices.empty())
    {
        _bounds = Bounds();
        return;
    }
    Bounds b(_vertices.front(), Vector3());
    for (const Vector3& v : _vertices)
    {
        b.Encapsulate(v);
    }
    _bounds = b;
}

void Mesh::Clear()
{
    _vertices.clear();
    _normals.clear();
    _tangents.clear();
    _colors.clear();
    _boneWeights.clear();
    for (auto& uv : _uvs)
    {
        uv.clear();
    }
    _subMeshes.clear();
    _bounds = Bounds();
}

}  // namespace Engine
