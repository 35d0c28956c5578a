/*
 * Manages a renderer's materials, enters mesh renderers in the registry while they are enabled,
 * and computes world-space boxes for rigid and skinned meshes. Shared materials are used until
 * material() swaps a private copy into the first slot. A rigid mesh's box comes from its stored
 * bounds, while a skinned one is baked in its current pose and measured vertex by vertex. Baking
 * yields positions in the object's local space, so the skinned box applies the object's matrix
 * afterwards.
 */
#include "engine/scene/graphics/MeshRenderer.h"

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/scene/RenderRegistry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"

namespace Engine
{

// _instance is left out and starts null. The first slot may still hold the other renderer's
// private copy; as it differs from this null _instance, material() clones it instead of sharing
// edits.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      shadowCastingMode(other.shadowCastingMode),
      receiveShadows(other.receiveShadows),
      motionVectorGenerationMode(other.motionVectorGenerationMode),
      lightProbeUsage(other.lightProbeUsage),
      reflectionProbeUsage(other.reflectionProbeUsage),
      _sharedMaterials(other._sharedMaterials)
{
}

std::shared_ptr<Material> Renderer::sharedMaterial() const
{
    return _sharedMaterials.empty() ? nullptr : _sharedMaterials.front();
}

// Later slots are kept. _instance is not reset, because material() compares it with the slot and
// so notices the replacement.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> material)
{
    if (_sharedMaterials.empty())
    {
        _sharedMaterials.push_back(std::move(material));
    }
    else
    {
        _sharedMaterials.front() = std::move(material);
    }
}

std::shared_ptr<Material> Renderer::material()
{
    if (_sharedMaterials.empty() || _sharedMaterials.front() == nullptr)
    {
        return nullptr;
    }
    // The slot may have been given another material since the copy was made; then the new one is
    // copied in turn.
    if (_instance != nullptr && _sharedMaterials.front() == _instance)
    {
        return _instance;
    }
    auto copy = std::make_shared<Material>(*_sharedMaterials.front());
    copy->name = _sharedMaterials.front()->name + " (Instance)";
    _sharedMaterials.front() = copy;
    _instance = copy;
    return copy;
}

MeshRenderer::~MeshRenderer()
{
    // Covers a renderer destroyed without OnDisable having run, which would otherwise stay
    // registered after its end.
    RenderRegistry::Remove(RenderRegistry::Kind::MeshRenderer, *this);
}

void MeshRenderer::OnEnable()
{
    RenderRegistry::Add(RenderRegistry::Kind::MeshRenderer, *this);
}

void MeshRenderer::OnDisable()
{
    RenderRegistry::Remove(RenderRegistry::Kind::MeshRenderer, *this);
}

Bounds MeshRenderer::bounds() const
{
    const MeshFilter* filter = GetComponent<MeshFilter>();
    const Vector3 origin = transform()->position();
    // Without a mesh the box has zero size but sits at the object's position.
    if (filter == nullptr || filter->sharedMesh == nullptr)
    {
        return Bounds(origin, Vector3());
    }
    const Bounds local = filter->sharedMesh->bounds();
    const Matrix4x4 m = transform()->localToWorldMatrix();
    // Every corner is transformed, since after a rotation any of them can be the outermost. A cube
    // of side 2 turned 45 degrees about one axis spans about 2.83 along the other two, so the box
    // can be larger than the mesh needs.
    const auto corners = local.GetCorners();
    Bounds world(m.MultiplyPoint(corners[0]), Vector3());
    for (const Vector3& c : corners)
    {
        world.Encapsulate(m.MultiplyPoint(c));
    }
    return world;
}

}  // namespace Engine

namespace Engine
{

void SkinnedMeshRenderer::BakeMesh(Mesh& mesh) const
{
    if (sharedMesh == nullptr)
    {
        mesh.Clear();
        return;
    }
    // Baking into the mesh it reads from would clear the streams before they are copied: read
    // from a copy then.
    std::unique_ptr<Mesh> copy;
    if (&mesh == sharedMesh.get())
        copy = std::make_unique<Mesh>(*sharedMesh);
    const Mesh& source = copy ? *copy : *sharedMesh;
    const auto& weights = source.boneWeights();
    const auto& bindposes = source.bindposes();
    const Matrix4x4 toLocal = transform()->worldToLocalMatrix();
    std::vector<Matrix4x4> skin(bindposes.size(), Matrix4x4::identity);
    // Entries beyond the shorter of the two lists, or with a null bone, stay false, and influences
    // naming them are skipped below.
    std::vector<bool> valid(bindposes.size(), false);
    for (size_t i = 0; i < bindposes.size() && i < bones.size(); ++i)
    {
        if (bones[i] != nullptr)
        {
            // Read from right to left: mesh space to bone space, to world, to this object's space.
            // With the bones posed as at bind time the product is the identity and vertices stay
            // put.
            skin[i] = toLocal * bones[i]->localToWorldMatrix() * bindposes[i];
            valid[i] = true;
        }
    }
    const auto& vertices = source.vertices();
    const auto& normals = source.normals();
    std::vector<Vector3> outVertices(vertices.size());
    std::vector<Vector3> outNormals(normals.size());
    for (size_t v = 0; v < vertices.size(); ++v)
    {
        Vector3 position;
        Vector3 normal;
        float used = 0.0f;
        if (v < weights.size())
        {
            for (size_t k = 0; k < 4; ++k)
            {
                const float w = weights[v].weight[k];
                const int bone = weights[v].boneIndex[k];
                // The bone's range is tested before valid is indexed. A skipped influence does not
                // count towards used, so its share is made up below.
                if (w <= 0.0f || bone < 0 || static_cast<size_t>(bone) >= skin.size() || !valid[static_cast<size_t>(bone)])
                    continue;
                position = position + skin[static_cast<size_t>(bone)].MultiplyPoint3x4(vertices[v]) * w;
                if (v < normals.size())
                    normal = normal + skin[static_cast<size_t>(bone)].MultiplyVector(normals[v]) * w;
                used += w;
            }
        }
        // Weights that reach no bone keep their share of the bind-time position.
        if (used < 1.0f)
        {
            // With weights 0.75 and 0.25 and the second bone missing, used is 0.75 and the unmoved
            // vertex supplies the other 0.25. A vertex without weights has used 0 and is copied as
            // it was.
            position = position + vertices[v] * (1.0f - used);
            if (v < normals.size())
                normal = normal + normals[v] * (1.0f - used);
        }
        outVertices[v] = position;
        if (v < normals.size())
            outNormals[v] = normal.sqrMagnitude() > 0.0f ? normal.normalized() : normal;
    }
    // The order matters: SetIndexFormat tests the vertices present, so it runs on the emptied
    // mesh, and SetTriangles checks indices against the vertices, so those go in before the
    // triangles.
    mesh.Clear();
    mesh.SetIndexFormat(source.indexFormat());
    mesh.SetVertices(std::move(outVertices));
    mesh.SetNormals(std::move(outNormals));
    mesh.SetTangents(source.tangents());
    mesh.SetColors(source.colors());
    for (int c = 0; c < Mesh::kUvChannels; ++c)
        if (!source.GetUVs(c).empty())
            mesh.SetUVs(c, source.GetUVs(c));
    // Creates all slots up front, so a skipped sub-mesh stays as an empty one and those after it
    // keep their numbers.
    mesh.SetSubMeshCount(source.subMeshCount());
    // A sub-mesh naming vertices past the mesh (vertices set fewer since) is not drawn: it bakes
    // empty rather than failing the whole bake (and the bounds taken from it).
    for (int s = 0; s < source.subMeshCount(); ++s)
        if (source.TrianglesWithinVertices(s))
            mesh.SetTriangles(source.GetTriangles(s), s);
}

// Bakes the whole mesh on each call and caches nothing, so the cost grows with the vertex count.
Bounds SkinnedMeshRenderer::bounds() const
{
    const Vector3 origin = transform()->position();
    // A mesh without vertices must return here, as front() on the empty baked list would be
    // undefined.
    if (sharedMesh == nullptr || sharedMesh->vertexCount() == 0)
    {
        return Bounds(origin, Vector3());
    }
    Mesh baked;
    BakeMesh(baked);
    const Matrix4x4 m = transform()->localToWorldMatrix();
    const auto& vertices = baked.vertices();
    Bounds world(m.MultiplyPoint3x4(vertices.front()), Vector3());
    for (const Vector3& v : vertices)
    {
        world.Encapsulate(m.MultiplyPoint3x4(v));
    }
    return world;
}

}  // namespace Engine
