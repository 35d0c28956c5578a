#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"

namespace Engine::Gltf
{

/// Bounds on what one glTF file may make the reader build; the defaults fit the largest real brick
/// geometry many times over.
struct ReadLimits
{
    int maxJsonDepth = 64;              // nesting of arrays and objects in the JSON chunk
    size_t maxNodes = 65536;            // nodes reached from the scene
    size_t maxMeshes = 16384;           // meshes the nodes use
    size_t maxVertices = 8u << 20;      // vertices over all meshes
    size_t maxIndices = 48u << 20;      // triangle indices over all meshes (primitives may share them)
    uint64_t maxExternalBytes = 256u << 20;  // bytes of every buffer and image read through a resolver
};

/// Gives the bytes of a file a glTF names by relative URI (already percent-decoded), or nothing to
/// refuse it. Without a resolver every such URI is refused.
using UriResolver = std::function<std::optional<std::vector<uint8_t>>(const std::string& uri)>;

/// Reads a glTF 2.0 binary file into a detached object tree. Each node becomes an object of the
/// node's name with its local pose; a node with a mesh gets a `MeshFilter` and a `MeshRenderer`
/// (one sub-mesh per primitive). A scene of one root node returns that node's object, renamed
/// `rootName` when that is not empty; several roots are put under a new object named `rootName`.
/// Buffers come from the file's own binary chunk, from data URIs, or through `resolve`; a node
/// graph must be a tree (no node reached twice). Throws std::runtime_error for a file that is not a
/// valid glTF binary or that breaks `limits`.
std::unique_ptr<GameObject> ReadBinary(std::span<const uint8_t> bytes, const std::string& rootName,
                                       const ReadLimits& limits = {}, const UriResolver& resolve = {});

/// Writes the object tree (names, local poses, meshes with normals, UV sets 0..3, colours and
/// sub-meshes; one whose triangles name vertices past its mesh is written empty, indices after a
/// sub-mesh's last whole triangle are left out) as a glTF 2.0 binary file.
std::vector<uint8_t> WriteBinary(const GameObject& root);

}  // namespace Engine::Gltf
