#pragma once
// Small scenes for the renderer's tests: a unit cube mesh, cubes with materials, a camera.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"

namespace RenderTesting
{

/// A unit cube (side 1, centred) with per-face normals; front faces are clockwise seen from
/// outside.
inline std::shared_ptr<Engine::Mesh> MakeCube()
{
    using Engine::Vector3;
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = "Cube";
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<int> triangles;
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3 n = axes[a] * sign;
            const Vector3 u = axes[(a + 1) % 3] * sign;
            const Vector3 v = axes[(a + 2) % 3];
            const int base = static_cast<int>(vertices.size());
            const Vector3 c = n * 0.5f;
            vertices.push_back(c - u * 0.5f - v * 0.5f);
            vertices.push_back(c + u * 0.5f - v * 0.5f);
            vertices.push_back(c + u * 0.5f + v * 0.5f);
            vertices.push_back(c - u * 0.5f + v * 0.5f);
            for (int i = 0; i < 4; ++i)
            {
                normals.push_back(n);
            }
            // Cross(u, v) = n, so 0, 1, 2 is clockwise seen from outside (left-handed world).
            for (int i : {0, 1, 2, 0, 2, 3})
            {
                triangles.push_back(base + i);
            }
        }
    }
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetTriangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
}

inline Engine::GameObject* AddCube(const std::string& name, Engine::Vector3 position,
                                   std::shared_ptr<Engine::Material> material, int layer = 0,
                                   std::shared_ptr<Engine::Mesh> mesh = nullptr)
{
    auto* go = Engine::GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition(position);
    go->AddComponent<Engine::MeshFilter>()->sharedMesh = mesh ? std::move(mesh) : MakeCube();
    go->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
    return go;
}

/// A perspective camera at `position` looking at the origin, drawing into a target of the size.
inline Engine::Camera* AddCamera(const std::string& name, Engine::Vector3 position, int width, int height)
{
    auto* go = Engine::GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->transform()->LookAt(Engine::Vector3(0, 0, 0));
    auto* camera = go->AddComponent<Engine::Camera>();
    camera->targetTexture = std::make_shared<Engine::RenderTexture>(width, height);
    camera->fieldOfView = 40.0f;
    return camera;
}

}  // namespace RenderTesting
