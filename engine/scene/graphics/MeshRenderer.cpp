#include "engine/scene/graphics/MeshRenderer.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"

namespace Engine
{

std::shared_ptr<Material> Renderer::sharedMaterial() const
{
    return _sharedMaterials.empty() ? nullptr : _sharedMaterials.front();
}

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

Bounds MeshRenderer::bounds() const
{
    const MeshFilter* filter = GetComponent<MeshFilter>();
    const Vector3 origin = transform()->position();
    if (filter == nullptr || filter->sharedMesh == nullptr)
    {
        return Bounds(origin, Vector3());
    }
    const Bounds local = filter->sharedMesh->bounds();
    const Matrix4x4 m = transform()->localToWorldMatrix();
    const auto corners = local.GetCorners();
    Bounds world(m.MultiplyPoint(corners[0]), Vector3());
    for (const Vector3& c : corners)
    {
        world.Encapsulate(m.MultiplyPoint(c));
    }
    return world;
}

}  // namespace Engine
