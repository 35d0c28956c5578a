/*
 * Stores triangle geometry on the CPU, checks indices against the vertex count, merges meshes, and
 * derives bounds, normals and tangents. Replacing geometry raises the change counter, by which a
 * holder of a GPU copy can tell that its copy is stale. Triangle lists are checked against the
 * vertices present when they are set, so vertices have to be set first. Since vertices can be
 * replaced later, the code that follows indices to vertices tests them again. RecalculateTangents
 * reads the normals, so those must be filled before it runs.
 */
#include "engine/scene/graphics/Mesh.h"

#include <algorithm>
#include <stdexcept>

namespace Engine
{

namespace
{
// The getters return references, so an out-of-range channel or sub-mesh needs an empty vector that
// outlives the call; a local one would dangle.
const std::vector<Vector2> kNoUvs;
const std::vector<int> kNoTriangles;

bool InRange(int index, size_t count)
{
    return index >= 0 && static_cast<size_t>(index) < count;
}
}  // namespace

// GetTriangles answers an unknown sub-mesh with the shared empty list, and all_of over nothing is
// true. An absent or empty sub-mesh therefore counts as valid.
bool Mesh::TrianglesWithinVertices(int subMesh) const
{
    const auto& triangles = GetTriangles(subMesh);
    return std::all_of(triangles.begin(), triangles.end(),
                       [this](int i) { return InRange(i, _vertices.size()); });
}

// The box is recomputed at once, replacing one given through SetBounds. The other streams and the
// triangles stay as they are, so their lengths and indices may no longer match the new vertices.
void Mesh::SetVertices(std::vector<Vector3> value)
{
    _vertices = std::move(value);
    ++_changeCount;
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
        // Reading an unknown channel gives an empty list, but writing one throws, as there is no
        // slot to keep the data in.
        throw std::out_of_range("Mesh UV channel out of range");
    }
    _uvs[static_cast<size_t>(channel)] = std::move(value);
    ++_changeCount;
}

// Shrinking drops the last sub-meshes with their indices, growing appends empty ones, and a
// negative count is taken as 0.
void Mesh::SetSubMeshCount(int count)
{
    _subMeshes.resize(static_cast<size_t>(count < 0 ? 0 : count));
    ++_changeCount;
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
    // A list may replace a sub-mesh or add the next one; an index further on is refused, as it
    // would make that many empty sub-meshes first (and one past int's range none at all before
    // the list was stored beyond them).
    if (subMesh < 0 || subMesh > subMeshCount())
    {
        throw std::out_of_range("Mesh sub-mesh index out of range");
    }
    // Runs before a sub-mesh is added, so a refused list leaves neither an empty sub-mesh nor a
    // raised change count behind.
    RequireWithinVertices(triangles);
    // With two sub-meshes, index 2 grows the list to three and fills the new slot; index 3 has
    // already thrown.
    if (subMesh == subMeshCount())
    {
        SetSubMeshCount(subMesh + 1);
    }
    _subMeshes[static_cast<size_t>(subMesh)] = std::move(triangles);
    ++_changeCount;
}

void Mesh::SetTriangles(std::vector<int> triangles)
{
    // Checked before the other sub-meshes go, so that a refused list leaves the mesh as it was.
    RequireWithinVertices(triangles);
    // Drops the sub-meshes after the first or, on a mesh without one, creates it, so front()
    // exists either way.
    SetSubMeshCount(1);
    _subMeshes.front() = std::move(triangles);
    ++_changeCount;
}

void Mesh::RequireWithinVertices(const std::vector<int>& triangles) const
{
    for (int index : triangles)
    {
        if (!InRange(index, _vertices.size()))
        {
            throw std::out_of_range("Mesh triangle index out of range");
        }
    }
}

std::vector<int> Mesh::triangles() const
{
    // Read three by three, the list must not carry indices after a sub-mesh's last whole triangle:
    // they draw nothing, and here they would pair with the next sub-mesh's indices.
    std::vector<int> all;
    for (const auto& sub : _subMeshes)
    {
        // Of 7 indices the remainder is 1, so the first 6 are copied.
        all.insert(all.end(), sub.begin(), sub.end() - static_cast<std::ptrdiff_t>(sub.size() % 3));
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
    // The seed is a zero-size box at the first vertex, so the result spans the vertices alone and
    // does not take in the origin.
    Bounds b(_vertices.front(), Vector3());
    for (const Vector3& v : _vertices)
    {
        b.Encapsulate(v);
    }
    _bounds = b;
}

// The name and the index format survive. The change count goes up rather than back to 0, so a
// value remembered from before cannot match the emptied mesh.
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
    _bindposes.clear();
    _bounds = Bounds();
    ++_changeCount;
}

}  // namespace Engine

namespace Engine
{

void Mesh::SetIndexFormat(IndexFormat format)
{
    // 65535 vertices pass and 65536 throw. The test applies when the format is set, against the
    // vertices present then.
    if (format == IndexFormat::UInt16 && vertexCount() > kMaxUInt16Vertices)
    {
        throw std::length_error("Mesh has more vertices than 16-bit indices can address");
    }
    _indexFormat = format;
    ++_changeCount;
}

// Works in two passes: the first counts vertices and notes which streams occur, the second fills
// local vectors. The members are replaced only at the end, which leaves the mesh unchanged if the
// size check throws and lets this mesh be one of its own sources.
void Mesh::CombineMeshes(const std::vector<CombineInstance>& sources, bool mergeSubMeshes, bool useMatrices)
{
    size_t total = 0;
    bool anyNormals = false, anyTangents = false, anyColors = false, anyBoneWeights = false;
    std::array<bool, kUvChannels> anyUv{};
    for (const auto& source : sources)
    {
        if (source.mesh == nullptr)
            continue;
        const Mesh& m = *source.mesh;
        total += m._vertices.size();
        // One source with a stream is enough for the result to carry it for every vertex;
        // otherwise its entries would no longer line up with the positions.
        anyNormals |= !m._normals.empty();
        anyTangents |= !m._tangents.empty();
        anyColors |= !m._colors.empty();
        anyBoneWeights |= !m._boneWeights.empty();
        for (int c = 0; c < kUvChannels; ++c)
            anyUv[static_cast<size_t>(c)] |= !m._uvs[static_cast<size_t>(c)].empty();
    }
    if (_indexFormat == IndexFormat::UInt16 && total > static_cast<size_t>(kMaxUInt16Vertices))
    {
        throw std::length_error("Combined mesh has more vertices than 16-bit indices can address");
    }

    std::vector<Vector3> vertices, normals;
    std::vector<Vector4> tangents;
    std::vector<Color> colors;
    std::vector<BoneWeight> boneWeights;
    std::array<std::vector<Vector2>, kUvChannels> uvs;
    std::vector<std::vector<int>> subMeshes;
    // The merged sub-mesh must exist before append writes to front(); without usable sources the
    // result still has this one, empty.
    if (mergeSubMeshes)
        subMeshes.emplace_back();
    vertices.reserve(total);
    for (const auto& source : sources)
    {
        if (source.mesh == nullptr)
            continue;
        const Mesh& m = *source.mesh;
        // Taken before this source's vertices are appended: after a first source of 4 vertices,
        // index 0 of the second becomes 4.
        const int offset = static_cast<int>(vertices.size());
        const size_t n = m._vertices.size();
        // Normals go through the inverse transpose, so that they stay perpendicular to their
        // surface under a non-uniform scale; tangents lie in the surface and take the matrix.
        const Matrix4x4 normalMatrix = useMatrices && anyNormals ? source.transform.inverse().transpose() : Matrix4x4::identity;
        for (const Vector3& v : m._vertices)
            vertices.push_back(useMatrices ? source.transform.MultiplyPoint3x4(v) : v);
        if (anyNormals)
        {
            // Loops over the vertex count, not the stream's length. A shorter stream is padded and
            // a longer one cut, so that the next source's entries begin at its offset.
            for (size_t i = 0; i < n; ++i)
            {
                const Vector3 normal = i < m._normals.size() ? m._normals[i] : Vector3();
                normals.push_back(useMatrices ? normalMatrix.MultiplyVector(normal).normalized() : normal);
            }
        }
        if (anyTangents)
        {
            for (size_t i = 0; i < n; ++i)
            {
                Vector4 t = i < m._tangents.size() ? m._tangents[i] : Vector4();
                if (useMatrices)
                {
                    const Vector3 d = source.transform.MultiplyVector(Vector3(t.x, t.y, t.z)).normalized();
                    // w is a handedness sign, not part of the direction, so it bypasses the
                    // matrix.
                    t = Vector4(d.x, d.y, d.z, t.w);
                }
                tangents.push_back(t);
            }
        }
        if (anyColors)
            for (size_t i = 0; i < n; ++i)
                colors.push_back(i < m._colors.size() ? m._colors[i] : Color(1, 1, 1, 1));
        if (anyBoneWeights)
            for (size_t i = 0; i < n; ++i)
                boneWeights.push_back(i < m._boneWeights.size() ? m._boneWeights[i] : BoneWeight{});
        for (size_t c = 0; c < static_cast<size_t>(kUvChannels); ++c)
            if (anyUv[c])
                for (size_t i = 0; i < n; ++i)
                    uvs[c].push_back(i < m._uvs[c].size() ? m._uvs[c][i] : Vector2());
        // A sub-mesh naming vertices past its mesh (vertices set fewer since) adds nothing: offset,
        // its indices would name the next source's vertices. Indices after a sub-mesh's last whole
        // triangle draw nothing and are left out: merged, they would pair with the next sub-mesh's
        // indices and shift every triangle after them.
        auto append = [offset, &m](std::vector<int>& into, int subMesh)
        {
            if (!m.TrianglesWithinVertices(subMesh))
                return;
            const auto& triangles = m.GetTriangles(subMesh);
            const size_t whole = triangles.size() - triangles.size() % 3;
            for (size_t i = 0; i < whole; ++i)
                into.push_back(triangles[i] + offset);
        };
        if (mergeSubMeshes)
        {
            for (int s = 0; s < m.subMeshCount(); ++s)
                append(subMeshes.front(), s);
        }
        else
        {
            // Added even if append then contributes nothing, so each source with a mesh gets its
            // own slot. Sources without a mesh take none: if the second of three lacks one, the
            // third becomes sub-mesh 1.
            subMeshes.emplace_back();
            append(subMeshes.back(), source.subMeshIndex);
        }
    }
    _vertices = std::move(vertices);
    _normals = std::move(normals);
    _tangents = std::move(tangents);
    _colors = std::move(colors);
    _boneWeights = std::move(boneWeights);
    _uvs = std::move(uvs);
    _subMeshes = std::move(subMeshes);
    // Bone weights were copied with their bone indices unshifted and no bind poses are carried
    // over, so a caller that skins the result has to supply poses matching those indices.
    _bindposes.clear();
    ++_changeCount;
    RecalculateBounds();
}

// Sums the face normals at each vertex, then scales the sums to unit length. Smoothing goes by
// index: two vertices at the same position stay separate and can keep a hard edge.
void Mesh::RecalculateNormals()
{
    std::vector<Vector3> normals(_vertices.size(), Vector3());
    for (const auto& sub : _subMeshes)
    {
        // Adding to t, rather than subtracting from the unsigned size, avoids wrapping on short
        // lists. With 7 indices t takes 0 and 3.
        for (size_t t = 0; t + 2 < sub.size(); t += 3)
        {
            const int a = sub[t], b = sub[t + 1], c = sub[t + 2];
            // Vertices set after the triangles may be fewer than the triangles name.
            if (!InRange(a, _vertices.size()) || !InRange(b, _vertices.size()) || !InRange(c, _vertices.size()))
                continue;
            // The cross product's length is twice the triangle's area: larger faces weigh more.
            const Vector3 n = Vector3::Cross(_vertices[static_cast<size_t>(b)] - _vertices[static_cast<size_t>(a)],
                                             _vertices[static_cast<size_t>(c)] - _vertices[static_cast<size_t>(a)]);
            // Corners (0,0,0), (1,0,0), (0,1,0) give n = (0,0,1), of length 1 for an area of 0.5.
            // Swapping the last two corners flips it.
            for (int i : {a, b, c})
                normals[static_cast<size_t>(i)] = normals[static_cast<size_t>(i)] + n;
        }
    }
    // A zero sum, from no triangle or from faces that cancel out, has no direction and stays zero.
    for (auto& n : normals)
        if (n.sqrMagnitude() > 0.0f)
            n = n.normalized();
    _normals = std::move(normals);
    ++_changeCount;
}

// Finds for each triangle the directions in which U and V grow, sums them at its vertices, then
// fits the U direction to each normal. Both streams need exactly one entry per vertex, or the
// existing tangents stay.
void Mesh::RecalculateTangents()
{
    const auto& uv = _uvs[0];
    if (uv.size() != _vertices.size() || _normals.size() != _vertices.size())
        return;
    std::vector<Vector3> tan(_vertices.size(), Vector3()), bitan(_vertices.size(), Vector3());
    for (const auto& sub : _subMeshes)
    {
        for (size_t t = 0; t + 2 < sub.size(); t += 3)
        {
            const size_t a = static_cast<size_t>(sub[t]), b = static_cast<size_t>(sub[t + 1]),
                         c = static_cast<size_t>(sub[t + 2]);
            if (!InRange(sub[t], _vertices.size()) || !InRange(sub[t + 1], _vertices.size()) ||
                !InRange(sub[t + 2], _vertices.size()))
                continue;
            const Vector3 e1 = _vertices[b] - _vertices[a], e2 = _vertices[c] - _vertices[a];
            const float du1 = uv[b].x - uv[a].x, dv1 = uv[b].y - uv[a].y;
            const float du2 = uv[c].x - uv[a].x, dv2 = uv[c].y - uv[a].y;
            // Zero means the triangle's UVs fall on a line or a point. They give no direction
            // then, and dividing would spread infinities or NaN into vertices shared with other
            // triangles.
            const float det = du1 * dv2 - du2 * dv1;
            if (det == 0.0f)
                continue;
            const float r = 1.0f / det;
            const Vector3 sdir = (e1 * dv2 - e2 * dv1) * r;
            const Vector3 tdir = (e2 * du1 - e1 * du2) * r;
            for (size_t i : {a, b, c})
            {
                tan[i] = tan[i] + sdir;
                bitan[i] = bitan[i] + tdir;
            }
        }
    }
    std::vector<Vector4> tangents(_vertices.size());
    for (size_t i = 0; i < _vertices.size(); ++i)
    {
        const Vector3 n = _normals[i];
        // Removes the part of the tangent along the normal, which leaves a perpendicular one
        // provided the normal has unit length.
        Vector3 t = tan[i] - n * Vector3::Dot(n, tan[i]);
        // The fixed axis stands in where no triangle contributed or nothing was left after the
        // subtraction.
        t = t.sqrMagnitude() > 0.0f ? t.normalized() : Vector3(1, 0, 0);
        // With n = (0,0,1), t = (1,0,0) and a bitangent of (0,1,0), the cross product is (0,1,0)
        // and w is 1. Mirroring U turns t into (-1,0,0), the cross product into (0,-1,0) and w
        // into -1.
        const float w = Vector3::Dot(Vector3::Cross(n, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
        tangents[i] = Vector4(t.x, t.y, t.z, w);
    }
    _tangents = std::move(tangents);
    ++_changeCount;
}

}  // namespace Engine
