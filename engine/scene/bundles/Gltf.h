#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace Engine::Gltf
{

/// Reads a glTF 2.0 binary file into a detached object tree. Each node becomes an object of the
/// node's name with its local pose; a node with a mesh gets a `MeshFilter` and a `MeshRenderer`
/// (one sub-mesh per primitive). A scene of one root node returns that node's object, renamed
/// `rootName` when that is not empty; several roots are put under a new object named `rootName`.
/// Throws std::runtime_error for a file that is not a valid glTF binary.
std::unique_ptr<GameObject> ReadBinary(std::span<const uint8_t> bytes, const std::string& rootName);

/// Writes the object tree (names, local poses, meshes with normals, UV sets 0..3, colours and
/// sub-meshes) as a glTF 2.0 binary file.
std::vector<uint8_t> WriteBinary(const GameObject& root);

}  // namespace Engine::Gltf
