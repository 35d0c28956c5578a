#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{

/// Up to four bone influences of one vertex.
struct BoneWeight
{
    std::array<int, 4> boneIndex{0, 0, 0, 0};
    std::array<float, 4> weight{0.0f, 0.0f, 0.0f, 0.0f};
};

/// Width of a mesh's index buffer. A 16-bit mesh holds at most 65535 vertices.
enum class IndexFormat
{
    UInt16 = 0,
    UInt32 = 1,
};

class Mesh;

/// One source of `Mesh::CombineMeshes`: a mesh, the sub-mesh taken (with `mergeSubMeshes` off) and
/// the matrix applied to its vertices.
struct CombineInstance
{
    std::shared_ptr<Mesh> mesh;
    int subMeshIndex = 0;
    Matrix4x4 transform = Matrix4x4::identity;
};

/// Triangle geometry kept on the CPU: vertex streams, sub-meshes of triangle indices and bounds.
class Mesh : public Object
{
public:
    static constexpr int kUvChannels = 8;
    static constexpr int kMaxUInt16Vertices = 65535;

    std::string name;
    std::string GetTypeName() const override { return "Mesh"; }

    const std::vector<Vector3>& vertices() const { return _vertices; }
    void SetVertices(std::vector<Vector3> value);
    int vertexCount() const { return static_cast<int>(_vertices.size()); }

    const std::vector<Vector3>& normals() const { return _normals; }
    void SetNormals(std::vector<Vector3> value)
    {
        _normals = std::move(value);
        ++_changeCount;
    }
    const std::vector<Vector4>& tangents() const { return _tangents; }
    void SetTangents(std::vector<Vector4> value)
    {
        _tangents = std::move(value);
        ++_changeCount;
    }
    const std::vector<Color>& colors() const { return _colors; }
    void SetColors(std::vector<Color> value)
    {
        _colors = std::move(value);
        ++_changeCount;
    }
    const std::vector<BoneWeight>& boneWeights() const { return _boneWeights; }
    void SetBoneWeights(std::vector<BoneWeight> value)
    {
        _boneWeights = std::move(value);
        ++_changeCount;
    }

    /// Texture-coordinate set `channel` (0..7); empty when unset.
    const std::vector<Vector2>& GetUVs(int channel) const;
    void SetUVs(int channel, std::vector<Vector2> value);
    const std::vector<Vector2>& uv() const { return GetUVs(0); }

    int subMeshCount() const { return static_cast<int>(_subMeshes.size()); }
    void SetSubMeshCount(int count);
    const std::vector<int>& GetTriangles(int subMesh) const;
    /// Replaces sub-mesh `subMesh` or, one past the last, adds it; any other index and a list
    /// naming a vertex the mesh lacks are refused (std::out_of_range) with the mesh unchanged.
    void SetTriangles(std::vector<int> triangles, int subMesh);
    /// Every sub-mesh's whole triangles in sub-mesh order (indices after a sub-mesh's last whole
    /// triangle draw nothing and are left out).
    std::vector<int> triangles() const;
    /// The whole mesh as one sub-mesh; a list naming a vertex the mesh lacks is refused
    /// (std::out_of_range) with every sub-mesh kept.
    void SetTriangles(std::vector<int> triangles);
    /// Whether every index of the sub-mesh names one of the vertices. Triangles are checked when
    /// they are set; vertices set fewer since leave indices past the end, and such a sub-mesh is
    /// neither drawn, combined nor baked until its triangles or vertices agree again.
    bool TrianglesWithinVertices(int subMesh) const;

    IndexFormat indexFormat() const { return _indexFormat; }
    /// Changing the format keeps the indices; a mesh too large for 16 bits refuses it
    /// (std::length_error).
    void SetIndexFormat(IndexFormat format);

    /// The bind pose of each bone (the inverse of the bone's local-to-mesh matrix at bind time).
    const std::vector<Matrix4x4>& bindposes() const { return _bindposes; }
    void SetBindposes(std::vector<Matrix4x4> value)
    {
        _bindposes = std::move(value);
        ++_changeCount;
    }

    /// Replaces this mesh by the union of the sources: vertex streams appended (a stream that some
    /// source lacks is filled with defaults, or dropped when no source has it), indices offset. With
    /// `mergeSubMeshes` all triangles form one sub-mesh, otherwise each source's sub-mesh
    /// `subMeshIndex` becomes a sub-mesh of its own. With `useMatrices` positions, normals and
    /// tangents go through each source's matrix. Sources without a mesh are skipped, and so are
    /// sub-meshes whose triangles name vertices past their mesh (`TrianglesWithinVertices`); indices
    /// after a sub-mesh's last whole triangle are left out. A result above the 16-bit limit on a
    /// 16-bit mesh is refused (std::length_error, mesh unchanged).
    void CombineMeshes(const std::vector<CombineInstance>& sources, bool mergeSubMeshes = true, bool useMatrices = true);
    /// Area-weighted smooth normals from the triangles (vertices of no triangle get (0, 0, 0)).
    void RecalculateNormals();
    /// Tangents from the normals and the first texture-coordinate set (w = handedness); without
    /// UVs or normals nothing changes.
    void RecalculateTangents();

    const Bounds& bounds() const { return _bounds; }
    void SetBounds(const Bounds& value) { _bounds = value; }
    void RecalculateBounds();
    void Clear();

    /// Grows with every change of a vertex stream, the sub-meshes or the index format. GPU copies
    /// compare it: a new stream may be given the storage an earlier one was freed from.
    uint64_t changeCount() const { return _changeCount; }

private:
    /// Raises std::out_of_range when an index names no vertex of the mesh.
    void RequireWithinVertices(const std::vector<int>& triangles) const;

    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<Vector4> _tangents;
    std::vector<Color> _colors;
    std::vector<BoneWeight> _boneWeights;
    std::array<std::vector<Vector2>, kUvChannels> _uvs;
    std::vector<std::vector<int>> _subMeshes;
    std::vector<Matrix4x4> _bindposes;
    IndexFormat _indexFormat = IndexFormat::UInt16;
    Bounds _bounds;
    uint64_t _changeCount = 0;
};

/// Holds the mesh a renderer draws.
class MeshFilter : public Component
{
public:
    std::shared_ptr<Mesh> sharedMesh;
    std::string GetTypeName() const override { return "MeshFilter"; }
};

}  // namespace Engine
