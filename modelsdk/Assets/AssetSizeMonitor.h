#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace VEXO::ModelSDK
{
class Asset;
}

namespace VEXO::ModelSDK::Assets
{

// The engine's texture format numbers that the monitor tells apart.
struct TextureFormats
{
    static constexpr int Alpha8 = 1;
    static constexpr int ARGB4444 = 2;
    static constexpr int RGB24 = 3;
    static constexpr int RGBA32 = 4;
    static constexpr int RGB565 = 7;
    static constexpr int R16 = 9;
    static constexpr int DXT1 = 10;
    static constexpr int DXT5 = 12;
    static constexpr int RGBA4444 = 13;
    static constexpr int RGBAFloat = 20;
    static constexpr int R8 = 63;
};

// What the monitor reads of a texture.
struct TextureDescription
{
    int width = 0;
    int height = 0;
    int format = TextureFormats::RGBA32;
    bool is2D = true;  // exactly a 2D texture
};

// What the monitor reads of a mesh.
struct MeshDescription
{
    std::uint64_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    bool hasColors = false;
    bool hasBoneWeights = false;
    // Coordinates held by each of the eight UV channels.
    std::vector<std::size_t> uvChannelSizes;
};

struct TextureInfo
{
    int width = 0;
    int height = 0;
    int Format = 0;
    std::string AssetType;  // full type name of the registering asset, "" for none
};

struct VertexAttributeInfo
{
    bool hasNormals = false;
    bool hasTangents = false;
    bool hasColors = false;
    bool hasBoneWeights = false;
    int uvChannelCount = 0;
};

struct MeshMemoryInfo
{
    std::uint64_t totalBytes = 0;
    std::uint64_t vertexCount = 0;
    VertexAttributeInfo attributes;
    int bytesPerVertex = 0;
};

// Tallies what loaded content costs. Main thread only.
class AssetSizeMonitor
{
public:
    static void Initialize() { Reset(); }
    static void Reset();

    static void RegisterMaterial(const std::string* materialName);
    static void RegisterTexture(const TextureDescription* texture, const Asset* bundleAsset);
    // The meshes found on the renderers of a geometry object and its children.
    static void RegisterGeometry(const std::vector<MeshDescription>& meshes);

    static std::uint64_t CalculateTextureSize(const TextureDescription* texture);
    // Vertex count and attributes; the byte total stays 0 (attributes are
    // not weighed into bytes).
    static MeshMemoryInfo CalculateMeshMemory(const MeshDescription& mesh);
    static std::string GetMemoryReport();

    static std::uint64_t TotalVertexCount();
    static std::uint64_t TotalMaterialCount();
    static std::uint64_t TotalTextureCount();
    static std::uint64_t TotalVertexMemoryBytes();
    static std::uint64_t TotalTextureMemoryBytes();
    static std::uint64_t TotalTextureMemoryFromCompoundDecorationInBytes();

    static std::vector<TextureInfo>& RegisteredTextureInfos();
};

// Asset types announce assets that need post-processing once loaded;
// quality management subscribes. Subscribing may happen on any thread.
class AssetProcessorRegistry
{
public:
    static Engine::Event<const std::shared_ptr<Asset>&>& OnRegister();
    // Raises OnRegister with the asset when there is a subscriber.
    static void Register(const std::shared_ptr<Asset>& asset);
};

}  // namespace VEXO::ModelSDK::Assets
