// The one translation unit that compiles tinygltf. Images inside glTF files are not used: bundle
// textures are separate PNG entries, so tinygltf's own image code is left out.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include "engine/scene/bundles/Gltf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include <tiny_gltf.h>

#include "engine/io/TextEscape.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace Engine::Gltf
{

namespace
{

constexpr int kMaxNodeDepth = 64;

// Refuses a JSON chunk nested deeper than `maxDepth` before any parser recurses into it. Strings
// are skipped, so brackets inside them do not count.
void CheckJsonDepth(std::span<const uint8_t> bytes, int maxDepth)
{
    auto u32 = [&](size_t at)
    { return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24; };
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
    {
        return;  // not a binary glTF: the parser says so
    }
    const size_t length = std::min<size_t>(u32(12), bytes.size() - 20);
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (size_t i = 20; i < 20 + length; ++i)
    {
        const char c = static_cast<char>(bytes[i]);
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
            {
                throw std::runtime_error("glTF JSON nested deeper than " + std::to_string(maxDepth) + " levels");
            }
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
    }
}

// The parser's file access: a URI that is not a data URI reaches only the resolver; the first one
// it refuses is remembered so the read fails with its name.
struct ExternalFiles
{
    const UriResolver& resolve;
    uint64_t budget;
    std::map<std::string, std::vector<uint8_t>> found;
    std::string refused;

    const std::vector<uint8_t>* Resolve(const std::string& uri)
    {
        if (auto it = found.find(uri); it != found.end())
        {
            return &it->second;
        }
        std::optional<std::vector<uint8_t>> bytes;
        if (resolve)
        {
            bytes = resolve(uri);
        }
        if (!bytes)
        {
            if (refused.empty())
                refused = uri;
            return nullptr;
        }
        return &(found[uri] = std::move(*bytes));
    }
    static bool Exists(const std::string& path, void* self)
    {
        return static_cast<ExternalFiles*>(self)->Resolve(path) != nullptr;
    }
    static std::string Expand(const std::string& path, void*) { return path; }
    static bool ReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* self)
    {
        const auto* bytes = static_cast<ExternalFiles*>(self)->Resolve(path);
        if (bytes == nullptr)
        {
            if (err)
                *err += "refused file '" + path + "'\n";
            return false;
        }
        auto& files = *static_cast<ExternalFiles*>(self);
        if (bytes->size() > files.budget)
        {
            if (err)
                *err += "external buffers exceed their limit\n";
            return false;
        }
        files.budget -= bytes->size();
        out->assign(bytes->begin(), bytes->end());
        return true;
    }
    static bool WriteFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
};

// The parser hands every picture inside the file (a data URI or a buffer view) to an image
// decoder, and without one refuses the file. Pictures are not used here: each is passed over,
// only a buffer view reaching past its buffer is refused as the broken file it is.
bool SkipEmbeddedImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                       const unsigned char*, int, void* self)
{
    const auto& model = *static_cast<const tinygltf::Model*>(self);
    if (image->bufferView < 0)
    {
        return true;
    }
    const bool named = static_cast<size_t>(image->bufferView) < model.bufferViews.size();
    const auto* view = named ? &model.bufferViews[static_cast<size_t>(image->bufferView)] : nullptr;
    const size_t size =
        view != nullptr && view->buffer >= 0 && static_cast<size_t>(view->buffer) < model.buffers.size()
            ? model.buffers[static_cast<size_t>(view->buffer)].data.size()
            : 0;
    if (view == nullptr || view->byteOffset > size || view->byteLength > size - view->byteOffset)
    {
        if (err)
            *err += "image " + std::to_string(index) + " lies beyond its buffer\n";
        return false;
    }
    return true;
}

template <class T>
std::vector<T> ReadAccessor(const tinygltf::Model& model, int accessorIndex, int components)
{
    std::vector<T> out;
    if (accessorIndex < 0)
    {
        return out;  // no such stream
    }
    // A stream named by an accessor the file lacks is a broken file, not an absent stream: read
    // as none, the mesh would silently lose its positions or normals.
    if (accessorIndex >= static_cast<int>(model.accessors.size()))
    {
        throw std::runtime_error("glTF names a missing accessor " + std::to_string(accessorIndex));
    }
    const tinygltf::Accessor& acc = model.accessors[static_cast<size_t>(accessorIndex)];
    // Sparse accessors replace some elements of their base: read without those, the geometry
    // would be silently wrong.
    if (acc.sparse.isSparse)
    {
        throw std::runtime_error("glTF sparse accessors are not supported");
    }
    if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(model.bufferViews.size()))
    {
        throw std::runtime_error("glTF accessor without buffer view");
    }
    const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(acc.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size()))
    {
        throw std::runtime_error("glTF buffer view without buffer");
    }
    const auto& data = model.buffers[static_cast<size_t>(view.buffer)].data;
    const int componentBytes = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(acc.componentType));
    const int count = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(acc.type));
    if (componentBytes <= 0 || count != components)
    {
        throw std::runtime_error("glTF accessor of an unexpected type");
    }
    const size_t elementBytes = static_cast<size_t>(componentBytes) * static_cast<size_t>(count);
    const size_t stride = view.byteStride != 0 ? view.byteStride : elementBytes;
    // Every sum and product below is checked before it is formed: offsets, lengths and counts are
    // outside input and may be chosen to wrap around.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
    {
        throw std::runtime_error("glTF buffer view beyond its buffer");
    }
    if (stride < elementBytes)
    {
        throw std::runtime_error("glTF buffer view stride smaller than its elements");
    }
    if (acc.count > 0 &&
        (acc.byteOffset > view.byteLength || elementBytes > view.byteLength - acc.byteOffset ||
         acc.count - 1 > (view.byteLength - acc.byteOffset - elementBytes) / stride))
    {
        throw std::runtime_error("glTF accessor beyond its buffer view");
    }
    const size_t start = view.byteOffset + acc.byteOffset;
    out.reserve(acc.count);
    for (size_t i = 0; i < acc.count; ++i)
    {
        const uint8_t* p = data.data() + start + stride * i;
        float f[4] = {0, 0, 0, 0};
        int n[4] = {0, 0, 0, 0};
        for (int c = 0; c < count; ++c)
        {
            const uint8_t* q = p + c * componentBytes;
            switch (acc.componentType)
            {
            case TINYGLTF_COMPONENT_TYPE_FLOAT:
                std::memcpy(&f[c], q, 4);
                // A NaN or infinite position, normal, coordinate or weight is no geometry: it
                // drops faces and spoils every bounds that takes it in.
                if (!std::isfinite(f[c]))
                {
                    throw std::runtime_error("glTF accessor holds a value that is not a finite number");
                }
                // A float index or joint outside int's range (or NaN) is a broken one: -1 is refused.
                n[c] = f[c] >= -2147483648.0f && f[c] < 2147483648.0f ? static_cast<int>(f[c]) : -1;
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                n[c] = *q;
                f[c] = acc.normalized ? static_cast<float>(*q) / 255.0f : static_cast<float>(*q);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            {
                uint16_t v;
                std::memcpy(&v, q, 2);
                n[c] = v;
                f[c] = acc.normalized ? static_cast<float>(v) / 65535.0f : static_cast<float>(v);
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            {
                uint32_t v;
                std::memcpy(&v, q, 4);
                n[c] = static_cast<int>(v);
                f[c] = static_cast<float>(v);
                break;
            }
            default:
                throw std::runtime_error("glTF accessor of an unsupported component type");
            }
        }
        if constexpr (std::is_same_v<T, Vector3>)
            out.push_back(Vector3(f[0], f[1], f[2]));
        else if constexpr (std::is_same_v<T, Vector2>)
            out.push_back(Vector2(f[0], f[1]));
        else if constexpr (std::is_same_v<T, Color>)
            out.push_back(Color(f[0], f[1], f[2], count == 3 ? 1.0f : f[3]));  // three: opaque
        else if constexpr (std::is_same_v<T, std::array<float, 4>>)
            out.push_back({f[0], f[1], f[2], f[3]});
        else if constexpr (std::is_same_v<T, std::array<int, 4>>)
            out.push_back({n[0], n[1], n[2], n[3]});
        else
            out.push_back(static_cast<T>(n[0]));
    }
    return out;
}

int Attribute(const tinygltf::Primitive& prim, const std::string& name)
{
    auto it = prim.attributes.find(name);
    return it == prim.attributes.end() ? -1 : it->second;
}

// The number of indices `accessorIndex` declares, 0 for no accessor.
size_t DeclaredCount(const tinygltf::Model& model, int accessorIndex)
{
    return accessorIndex >= 0 && accessorIndex < static_cast<int>(model.accessors.size())
               ? model.accessors[static_cast<size_t>(accessorIndex)].count
               : 0;
}

// A primitive's triangle indices: unsigned integers of 8, 16 or 32 bits. Any other component
// type is refused; floats read in place of integers would name other vertices.
std::vector<int> ReadIndices(const tinygltf::Model& model, int accessorIndex)
{
    if (accessorIndex >= 0 && accessorIndex < static_cast<int>(model.accessors.size()))
    {
        const int type = model.accessors[static_cast<size_t>(accessorIndex)].componentType;
        if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        {
            throw std::runtime_error("glTF indices that are not unsigned integers");
        }
    }
    return ReadAccessor<int>(model, accessorIndex, 1);
}

std::shared_ptr<Mesh> ReadMesh(const tinygltf::Model& model, const tinygltf::Mesh& source,
                               size_t vertexBudget, size_t& indexBudget)
{
    // Primitives and meshes may all name the same index accessor, so the indices they make are
    // held against their own limit before each list is read.
    auto takeIndices = [&](size_t count)
    {
        if (count > indexBudget)
        {
            throw std::runtime_error("glTF holds more indices than its limit");
        }
        indexBudget -= count;
    };
    auto mesh = std::make_shared<Mesh>();
    mesh->name = source.name;
    std::vector<Vector3> vertices, normals;
    std::vector<Color> colors;
    std::array<std::vector<Vector2>, 4> uvs;
    std::vector<BoneWeight> weights;
    std::vector<std::vector<int>> subMeshes;
    // Primitives that share their vertex streams (sub-meshes) share the vertices too; all of them:
    // one with the same positions but other normals, colours or coordinates has vertices of its own.
    std::map<std::map<std::string, int>, std::pair<int, int>> sharedStreams;
    // A triangle list takes its indices three by three; a leftover would shift every triangle of
    // the sub-meshes after it wherever the mesh's triangles are read as one list.
    auto addSubMesh = [&](std::vector<int> indices)
    {
        if (indices.size() % 3 != 0)
        {
            throw std::runtime_error("glTF triangle list of " + std::to_string(indices.size()) +
                                     " indices, not a multiple of three");
        }
        subMeshes.push_back(std::move(indices));
    };
    for (const tinygltf::Primitive& prim : source.primitives)
    {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
        {
            throw std::runtime_error("glTF primitive that is not a triangle list");
        }
        const int positionAccessor = Attribute(prim, "POSITION");
        if (auto shared = sharedStreams.find(prim.attributes); shared != sharedStreams.end())
        {
            const auto [sharedBase, sharedCount] = shared->second;
            std::vector<int> indices;
            if (prim.indices >= 0)
            {
                takeIndices(DeclaredCount(model, prim.indices));
                for (int index : ReadIndices(model, prim.indices))
                {
                    if (index < 0 || index >= sharedCount)
                    {
                        throw std::runtime_error("glTF index beyond its vertices");
                    }
                    indices.push_back(sharedBase + index);
                }
            }
            else
            {
                // Without indices a primitive draws its vertices in order, shared or not.
                takeIndices(static_cast<size_t>(sharedCount));
                for (int i = 0; i < sharedCount; ++i)
                {
                    indices.push_back(sharedBase + i);
                }
            }
            addSubMesh(std::move(indices));
            continue;
        }
        const int base = static_cast<int>(vertices.size());
        auto pos = ReadAccessor<Vector3>(model, positionAccessor, 3);
        if (pos.size() > vertexBudget - vertices.size())
        {
            throw std::runtime_error("glTF holds more vertices than its limit");
        }
        sharedStreams[prim.attributes] = {base, static_cast<int>(pos.size())};
        // Every other stream holds one value per position: one of another length is refused
        // before it is read (a long one would be built past the vertex limit). Without positions
        // there is nothing to attach them to, so they are not read.
        auto stream = [&](const std::string& name)
        {
            const int accessor = Attribute(prim, name);
            if (pos.empty() || accessor < 0)
            {
                return -1;
            }
            if (accessor >= static_cast<int>(model.accessors.size()))
            {
                throw std::runtime_error("glTF attribute " + name + " names a missing accessor " +
                                         std::to_string(accessor));
            }
            if (const size_t count = DeclaredCount(model, accessor); count != pos.size())
            {
                throw std::runtime_error("glTF attribute " + name + " holds " + std::to_string(count) +
                                         " values for " + std::to_string(pos.size()) + " positions");
            }
            return accessor;
        };
        auto nor = ReadAccessor<Vector3>(model, stream("NORMAL"), 3);
        // Colours hold three components (opaque) or four.
        const int colorAccessor = stream("COLOR_0");
        const bool rgb = colorAccessor >= 0 &&
                         model.accessors[static_cast<size_t>(colorAccessor)].type == TINYGLTF_TYPE_VEC3;
        auto col = ReadAccessor<Color>(model, colorAccessor, rgb ? 3 : 4);
        auto joints = ReadAccessor<std::array<int, 4>>(model, stream("JOINTS_0"), 4);
        auto wts = ReadAccessor<std::array<float, 4>>(model, stream("WEIGHTS_0"), 4);
        vertices.insert(vertices.end(), pos.begin(), pos.end());
        if (!nor.empty())
        {
            normals.resize(static_cast<size_t>(base));
            normals.insert(normals.end(), nor.begin(), nor.end());
        }
        if (!col.empty())
        {
            colors.resize(static_cast<size_t>(base), Color(1, 1, 1, 1));
            colors.insert(colors.end(), col.begin(), col.end());
        }
        for (int c = 0; c < 4; ++c)
        {
            auto uv = ReadAccessor<Vector2>(model, stream("TEXCOORD_" + std::to_string(c)), 2);
            if (!uv.empty())
            {
                uvs[static_cast<size_t>(c)].resize(static_cast<size_t>(base));
                uvs[static_cast<size_t>(c)].insert(uvs[static_cast<size_t>(c)].end(), uv.begin(), uv.end());
            }
        }
        if (!joints.empty() && joints.size() == wts.size())
        {
            weights.resize(static_cast<size_t>(base));
            for (size_t i = 0; i < joints.size(); ++i)
            {
                BoneWeight w;
                w.boneIndex = joints[i];
                w.weight = wts[i];
                weights.push_back(w);
            }
        }
        std::vector<int> indices;
        if (prim.indices >= 0)
        {
            takeIndices(DeclaredCount(model, prim.indices));
            for (int index : ReadIndices(model, prim.indices))
            {
                if (index < 0 || index >= static_cast<int>(pos.size()))
                {
                    throw std::runtime_error("glTF index beyond its vertices");
                }
                indices.push_back(base + index);
            }
        }
        else
        {
            takeIndices(pos.size());
            for (int i = 0; i < static_cast<int>(pos.size()); ++i)
            {
                indices.push_back(base + i);
            }
        }
        addSubMesh(std::move(indices));
    }
    const size_t n = vertices.size();
    auto fit = [n](auto& stream, auto fill)
    {
        if (!stream.empty())
        {
            stream.resize(n, fill);
        }
    };
    fit(normals, Vector3());
    fit(colors, Color(1, 1, 1, 1));
    fit(weights, BoneWeight());
    // A 16-bit mesh addresses at most 65535 vertices: a larger one takes 32-bit indices.
    if (n > static_cast<size_t>(Mesh::kMaxUInt16Vertices))
    {
        mesh->SetIndexFormat(IndexFormat::UInt32);
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetColors(std::move(colors));
    mesh->SetBoneWeights(std::move(weights));
    for (int c = 0; c < 4; ++c)
    {
        fit(uvs[static_cast<size_t>(c)], Vector2());
        mesh->SetUVs(c, std::move(uvs[static_cast<size_t>(c)]));
    }
    mesh->SetSubMeshCount(static_cast<int>(subMeshes.size()));
    for (size_t i = 0; i < subMeshes.size(); ++i)
    {
        mesh->SetTriangles(std::move(subMeshes[i]), static_cast<int>(i));
    }
    return mesh;
}

// What one read has built so far, held against the limits.
struct TreeWalk
{
    const tinygltf::Model& model;
    const ReadLimits& limits;
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<bool> visited;
    size_t nodes = 0;
    size_t meshesRead = 0;
    size_t vertices = 0;
    size_t indexBudget = 0;
};

std::unique_ptr<GameObject> ReadNode(TreeWalk& walk, int nodeIndex, int depth)
{
    const tinygltf::Model& model = walk.model;
    if (depth > kMaxNodeDepth || nodeIndex < 0 || nodeIndex >= static_cast<int>(model.nodes.size()))
    {
        throw std::runtime_error("glTF node tree too deep or broken");
    }
    // A node reached a second time is a shared child or a cycle: either would make the tree grow
    // beyond the file (a chain of shared pairs has 2^depth paths).
    if (walk.visited[static_cast<size_t>(nodeIndex)])
    {
        throw std::runtime_error("glTF node " + std::to_string(nodeIndex) + " is reached twice (shared or cyclic)");
    }
    walk.visited[static_cast<size_t>(nodeIndex)] = true;
    if (++walk.nodes > walk.limits.maxNodes)
    {
        throw std::runtime_error("glTF holds more than " + std::to_string(walk.limits.maxNodes) + " nodes");
    }
    const tinygltf::Node& node = model.nodes[static_cast<size_t>(nodeIndex)];
    auto object = GameObject::CreateDetached(node.name.empty() ? "Node" + std::to_string(nodeIndex) : node.name);
    Transform* t = object->transform();
    // Every pose number must be a finite float: beyond the float range a translation or scale
    // would place the node's meshes nowhere.
    for (const std::vector<double>* values : {&node.translation, &node.rotation, &node.scale, &node.matrix})
    {
        for (double v : *values)
        {
            if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max())))
            {
                throw std::runtime_error("glTF node " + std::to_string(nodeIndex) +
                                         " has a pose that is not finite");
            }
        }
    }
    if (node.matrix.size() == 16)
    {
        // The pose as one matrix instead of its parts: column by column, as the engine stores it.
        Matrix4x4 m;
        for (int i = 0; i < 16; ++i)
        {
            m[i] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
        }
        t->SetLocalPosition(Vector3(m.m03, m.m13, m.m23));
        t->SetLocalRotation(m.rotation());
        t->SetLocalScale(m.lossyScale());
    }
    if (node.translation.size() == 3)
    {
        t->SetLocalPosition(Vector3(static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                                    static_cast<float>(node.translation[2])));
    }
    if (node.rotation.size() == 4)
    {
        t->SetLocalRotation(Quaternion(static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
                                       static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])));
    }
    if (node.scale.size() == 3)
    {
        t->SetLocalScale(Vector3(static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                                 static_cast<float>(node.scale[2])));
    }
    if (node.mesh >= 0)
    {
        if (node.mesh >= static_cast<int>(model.meshes.size()))
        {
            throw std::runtime_error("glTF node names a missing mesh");
        }
        auto& mesh = walk.meshes[static_cast<size_t>(node.mesh)];
        if (mesh == nullptr)
        {
            if (++walk.meshesRead > walk.limits.maxMeshes)
            {
                throw std::runtime_error("glTF holds more than " + std::to_string(walk.limits.maxMeshes) + " meshes");
            }
            mesh = ReadMesh(model, model.meshes[static_cast<size_t>(node.mesh)],
                            walk.limits.maxVertices - walk.vertices, walk.indexBudget);
            walk.vertices += static_cast<size_t>(mesh->vertexCount());
        }
        object->AddComponent<MeshFilter>()->sharedMesh = mesh;
        object->AddComponent<MeshRenderer>();
    }
    for (int child : node.children)
    {
        object->AdoptDetachedChild(ReadNode(walk, child, depth + 1));
    }
    return object;
}

// Appends raw bytes to the single buffer, padded to 4 bytes, and returns a view index.
int AddView(tinygltf::Model& model, const void* data, size_t bytes, int target)
{
    auto& buffer = model.buffers[0].data;
    while (buffer.size() % 4 != 0)
    {
        buffer.push_back(0);
    }
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const uint8_t*>(data);
    buffer.insert(buffer.end(), p, p + bytes);
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

int AddFloatAccessor(tinygltf::Model& model, const float* data, size_t count, int type, int components,
                     bool withBounds)
{
    tinygltf::Accessor acc;
    acc.bufferView = AddView(model, data, count * static_cast<size_t>(components) * sizeof(float),
                             TINYGLTF_TARGET_ARRAY_BUFFER);
    acc.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    acc.count = count;
    acc.type = type;
    if (withBounds && count > 0)
    {
        acc.minValues.assign(static_cast<size_t>(components), 1e30);
        acc.maxValues.assign(static_cast<size_t>(components), -1e30);
        for (size_t i = 0; i < count; ++i)
        {
            for (int c = 0; c < components; ++c)
            {
                const double v = data[i * static_cast<size_t>(components) + static_cast<size_t>(c)];
                acc.minValues[static_cast<size_t>(c)] = std::min(acc.minValues[static_cast<size_t>(c)], v);
                acc.maxValues[static_cast<size_t>(c)] = std::max(acc.maxValues[static_cast<size_t>(c)], v);
            }
        }
    }
    model.accessors.push_back(acc);
    return static_cast<int>(model.accessors.size() - 1);
}

int WriteMesh(tinygltf::Model& model, const Mesh& mesh)
{
    tinygltf::Mesh out;
    out.name = mesh.name;
    std::vector<float> pos, nor, col;
    for (const Vector3& v : mesh.vertices())
    {
        pos.insert(pos.end(), {v.x, v.y, v.z});
    }
    for (const Vector3& v : mesh.normals())
    {
        nor.insert(nor.end(), {v.x, v.y, v.z});
    }
    for (const Color& c : mesh.colors())
    {
        col.insert(col.end(), {c.r, c.g, c.b, c.a});
    }
    const size_t n = mesh.vertices().size();
    std::map<std::string, int> attributes;
    attributes["POSITION"] = AddFloatAccessor(model, pos.data(), n, TINYGLTF_TYPE_VEC3, 3, true);
    if (mesh.normals().size() == n && n > 0)
    {
        attributes["NORMAL"] = AddFloatAccessor(model, nor.data(), n, TINYGLTF_TYPE_VEC3, 3, false);
    }
    if (mesh.colors().size() == n && n > 0)
    {
        attributes["COLOR_0"] = AddFloatAccessor(model, col.data(), n, TINYGLTF_TYPE_VEC4, 4, false);
    }
    for (int c = 0; c < 4; ++c)
    {
        const auto& uv = mesh.GetUVs(c);
        if (uv.size() == n && n > 0)
        {
            std::vector<float> flat;
            for (const Vector2& v : uv)
            {
                flat.insert(flat.end(), {v.x, v.y});
            }
            attributes["TEXCOORD_" + std::to_string(c)] =
                AddFloatAccessor(model, flat.data(), n, TINYGLTF_TYPE_VEC2, 2, false);
        }
    }
    // Every sub-mesh shares the vertex streams; each is a primitive with its own indices. One whose
    // indices name vertices past the mesh (vertices set fewer since) is not drawn: it is written
    // empty, as the reader refuses a file with such indices. Indices after the last whole triangle
    // draw nothing and are left out: the reader refuses a triangle list that does not end whole.
    for (int s = 0; s < std::max(1, mesh.subMeshCount()); ++s)
    {
        std::vector<uint32_t> indices;
        if (mesh.TrianglesWithinVertices(s))
        {
            const auto& triangles = mesh.GetTriangles(s);
            const size_t whole = triangles.size() - triangles.size() % 3;
            for (size_t i = 0; i < whole; ++i)
            {
                indices.push_back(static_cast<uint32_t>(triangles[i]));
            }
        }
        tinygltf::Primitive prim;
        prim.attributes = attributes;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Accessor acc;
        acc.bufferView = AddView(model, indices.data(), indices.size() * sizeof(uint32_t),
                                 TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        acc.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        acc.count = indices.size();
        acc.type = TINYGLTF_TYPE_SCALAR;
        model.accessors.push_back(acc);
        prim.indices = static_cast<int>(model.accessors.size() - 1);
        out.primitives.push_back(prim);
    }
    model.meshes.push_back(out);
    return static_cast<int>(model.meshes.size() - 1);
}

int WriteNode(tinygltf::Model& model, const GameObject& object, std::map<const Mesh*, int>& meshIndex)
{
    tinygltf::Node node;
    node.name = object.name;
    const Transform* t = object.transform();
    const Vector3 p = t->localPosition();
    const Quaternion q = t->localRotation();
    const Vector3 s = t->localScale();
    node.translation = {p.x, p.y, p.z};
    node.rotation = {q.x, q.y, q.z, q.w};
    node.scale = {s.x, s.y, s.z};
    if (const auto* filter = object.GetComponent<MeshFilter>(); filter != nullptr && filter->sharedMesh)
    {
        auto it = meshIndex.find(filter->sharedMesh.get());
        node.mesh = it != meshIndex.end() ? it->second : (meshIndex[filter->sharedMesh.get()] = WriteMesh(model, *filter->sharedMesh));
    }
    const int index = static_cast<int>(model.nodes.size());
    model.nodes.push_back(node);
    for (int i = 0; i < object.childCount(); ++i)
    {
        const int child = WriteNode(model, *object.GetChild(i), meshIndex);
        model.nodes[static_cast<size_t>(index)].children.push_back(child);
    }
    return index;
}

}  // namespace

std::unique_ptr<GameObject> ReadBinary(std::span<const uint8_t> bytes, const std::string& rootName,
                                       const ReadLimits& limits, const UriResolver& resolve)
{
    CheckJsonDepth(bytes, limits.maxJsonDepth);
    ExternalFiles files{resolve, limits.maxExternalBytes, {}, {}};
    tinygltf::Model model;
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(tinygltf::FsCallbacks{&ExternalFiles::Exists, &ExternalFiles::Expand, &ExternalFiles::ReadFile,
                                                &ExternalFiles::WriteFile, &files});
    // The parser has read the buffers and their views into `model` before it reaches the images.
    loader.SetImageLoader(&SkipEmbeddedImage, &model);
    std::string error, warning;
    const bool parsed =
        bytes.size() <= 0xFFFFFFFFu &&
        loader.LoadBinaryFromMemory(&model, &error, &warning, bytes.data(), static_cast<unsigned int>(bytes.size()));
    if (!files.refused.empty())
    {
        throw std::runtime_error("glTF names a file outside its bundle: '" + files.refused + "'");
    }
    if (!parsed)
    {
        throw std::runtime_error("Not a glTF binary file: " + error);
    }
    // Image files are not used, only checked to be in the bundle: each is read through the
    // resolver, so it is held against the same budget as the buffers and dropped at once (a file
    // naming many large entries would otherwise hold all of them). The parser keeps an image's URI
    // as written: its "%XX" escapes are decoded here, as the parser decodes a buffer's.
    for (const tinygltf::Image& image : model.images)
    {
        if (image.uri.empty() || image.uri.rfind("data:", 0) == 0)
        {
            continue;
        }
        const std::string uri = Text::PercentDecode(image.uri);
        const auto* bytes = files.Resolve(uri);
        if (!bytes)
        {
            throw std::runtime_error("glTF names a file outside its bundle: '" + uri + "'");
        }
        if (bytes->size() > files.budget)
        {
            throw std::runtime_error("glTF external files exceed their limit of " +
                                     std::to_string(limits.maxExternalBytes) + " bytes");
        }
        files.budget -= bytes->size();
        files.found.erase(uri);
    }
    std::vector<int> roots;
    if (!model.scenes.empty())
    {
        const int sceneIndex = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                                   ? model.defaultScene
                                   : 0;
        roots = model.scenes[static_cast<size_t>(sceneIndex)].nodes;
    }
    TreeWalk walk{model, limits, std::vector<std::shared_ptr<Mesh>>(model.meshes.size()),
                  std::vector<bool>(model.nodes.size(), false)};
    walk.indexBudget = limits.maxIndices;
    if (roots.size() == 1)
    {
        auto root = ReadNode(walk, roots.front(), 0);
        if (!rootName.empty())
        {
            root->name = rootName;
        }
        return root;
    }
    auto root = GameObject::CreateDetached(rootName.empty() ? "Scene" : rootName);
    for (int node : roots)
    {
        root->AdoptDetachedChild(ReadNode(walk, node, 1));
    }
    return root;
}

std::vector<uint8_t> WriteBinary(const GameObject& root)
{
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "zorv bundle writer";
    model.buffers.emplace_back();
    std::map<const Mesh*, int> meshIndex;
    tinygltf::Scene scene;
    scene.nodes.push_back(WriteNode(model, root, meshIndex));
    // A binary chunk must not be empty (readers refuse the file): a tree without vertex data
    // still writes a few bytes.
    if (model.buffers[0].data.empty())
    {
        model.buffers[0].data.resize(4, 0);
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    if (!writer.WriteGltfSceneToStream(&model, out, false, true))
    {
        throw std::runtime_error("glTF binary could not be written");
    }
    const std::string text = out.str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace Engine::Gltf
