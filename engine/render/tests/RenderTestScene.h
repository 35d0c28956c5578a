#pragma once
// Small scenes for the renderer's tests: a unit cube mesh, cubes with materials, a camera.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/RenderTexture.h"

namespace RenderTesting
{

/// The engine's unit cube.
inline std::shared_ptr<Engine::Mesh> MakeCube()
{
    return Engine::CreateCubeMesh();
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
