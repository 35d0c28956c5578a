/*
 * Keeps running totals of the textures, materials and meshes that loaded content registers, and
 * prints them as a text report. The totals live in one state object shared by the whole process:
 * the register calls add to it, the getters and the report read it, and a reset replaces it.
 * Nothing is subtracted when content is unloaded, so the figures are sums since the last reset,
 * not current use. A separate registry passes loaded assets on to its subscribers and touches none
 * of these totals.
 */
#include "modelsdk/Assets/AssetSizeMonitor.h"

#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Utils/Utils.h"

namespace VEXO::ModelSDK::Assets
{
namespace
{
struct MonitorState
{
    std::uint64_t totalAssetVertexCount = 0;
    std::uint64_t totalMaterialCount = 0;
    std::uint64_t totalTextureCount = 0;
    std::uint64_t totalVertexMemoryBytes = 0;
    std::uint64_t totalTextureMemoryBytes = 0;
    std::uint64_t totalTextureMemoryFromCompoundDecorationInBytes = 0;
    // Used as a set of names: each entry is inserted with true, and only the presence of the key
    // matters.
    std::map<std::string, bool> registeredMaterials;
    std::vector<TextureInfo> registeredTextureInfos;
};

// The function-local static is built on the first call, so callers don't depend on the
// initialization order of other globals.
MonitorState& State()
{
    static MonitorState state;
    return state;
}

std::string Megabytes(std::uint64_t bytes)
{
    const float mb = static_cast<float>(bytes) * (1.0f / 1048576.0f);
    return Utils::FormatFixed(static_cast<double>(mb), 2);
}

// Puts a comma wherever the number of digits still to come is a multiple of three. For 1234567
// that is before index 1 (six left) and index 4 (three left), giving 1,234,567; the i > 0 test
// keeps 123 from starting with a comma.
std::string Grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    std::string out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i)
    {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[static_cast<std::size_t>(i)];
    }
    return out;
}
}  // namespace

void AssetSizeMonitor::Reset()
{
    State() = MonitorState{};
}

// Counts distinct names: emplace reports true only for a new key, so a repeated name leaves the
// total alone.
void AssetSizeMonitor::RegisterMaterial(const std::string* materialName)
{
    if (materialName == nullptr)
        return;
    if (State().registeredMaterials.emplace(*materialName, true).second)
        ++State().totalMaterialCount;
}

// Unlike materials, textures aren't deduplicated: registering the same one twice counts it and its
// bytes twice. A texture that isn't 2D is still counted and listed, but adds zero bytes.
void AssetSizeMonitor::RegisterTexture(const TextureDescription* texture, const Asset* bundleAsset)
{
    if (texture == nullptr)
        return;
    auto& s = State();
    ++s.totalTextureCount;
    s.registeredTextureInfos.push_back(
        TextureInfo{texture->width, texture->height, texture->format, bundleAsset ? bundleAsset->TypeName() : ""});
    const std::uint64_t bytes = CalculateTextureSize(texture);
    // Each texture's bytes go into exactly one of the two totals, which is why the report can add
    // them without counting any twice.
    if (bundleAsset != nullptr && bundleAsset->TypeName() == AssetTypeNames::CompoundDecorationAsset)
        s.totalTextureMemoryFromCompoundDecorationInBytes += bytes;
    else
        s.totalTextureMemoryBytes += bytes;
}

void AssetSizeMonitor::RegisterGeometry(const std::vector<MeshDescription>& meshes)
{
    for (const auto& mesh : meshes)
    {
        State().totalAssetVertexCount += mesh.vertexCount;
        State().totalVertexMemoryBytes += CalculateMeshMemory(mesh).totalBytes;
    }
}

std::uint64_t AssetSizeMonitor::CalculateTextureSize(const TextureDescription* texture)
{
    if (texture == nullptr || !texture->is2D || texture->width <= 0 || texture->height <= 0)
        return 0;
    // Widened before multiplying, so that large dimensions can't overflow int.
    const auto w = static_cast<std::uint64_t>(texture->width);
    const auto h = static_cast<std::uint64_t>(texture->height);
    switch (texture->format)
    {
        case TextureFormats::DXT1:
            // Block formats store whole 4x4 blocks, so each side rounds up: 5x5 takes 2x2 blocks,
            // 32 bytes here and 64 for DXT5. Mip levels aren't included.
            return ((w + 3) / 4) * ((h + 3) / 4) * 8;
        case TextureFormats::DXT5:
            return ((w + 3) / 4) * ((h + 3) / 4) * 16;
        case TextureFormats::Alpha8:
        case TextureFormats::R8:
            return w * h;
        case TextureFormats::RGB565:
        case TextureFormats::RGBA4444:
            return w * h * 2;
        case TextureFormats::RGB24:
            return w * h * 3;
        case TextureFormats::RGBAFloat:
            return w * h * 16;
        default:
            // RGBA32 has no case of its own and is sized here.
            return w * h * 4;
    }
}

MeshMemoryInfo AssetSizeMonitor::CalculateMeshMemory(const MeshDescription& mesh)
{
    MeshMemoryInfo info;
    info.vertexCount = mesh.vertexCount;
    info.attributes.hasNormals = mesh.hasNormals;
    info.attributes.hasTangents = mesh.hasTangents;
    info.attributes.hasColors = mesh.hasColors;
    info.attributes.hasBoneWeights = mesh.hasBoneWeights;
    int channels = 0;
    // Counts the channels that hold data, looking at the first eight at most: sizes {4, 0, 4} give
    // 2.
    for (std::size_t i = 0; i < mesh.uvChannelSizes.size() && i < 8; ++i)
        channels += mesh.uvChannelSizes[i] > 0 ? 1 : 0;
    info.attributes.uvChannelCount = channels;
    return info;
}

std::string AssetSizeMonitor::GetMemoryReport()
{
    const auto& s = State();
    std::string report;
    report += "\n=== ASSET MEMORY REPORT ===\n";
    report += "Total Vertices: " + Grouped(s.totalAssetVertexCount) + "\n";
    report += "Total Vertex Memory: " + Megabytes(s.totalVertexMemoryBytes) + " MB\n";
    report += "Total Materials: " + std::to_string(s.totalMaterialCount) + "\n";
    report += "Total Textures: " + std::to_string(s.totalTextureCount) + "\n";
    report += "Total Texture Memory (excluding CompoundDecoration): " + Megabytes(s.totalTextureMemoryBytes) +
              " MB\n";
    report += "Total Texture Memory (from CompoundDecoration): " +
              Megabytes(s.totalTextureMemoryFromCompoundDecorationInBytes) + " MB\n";
    report += "Total Texture Memory: " +
              Megabytes(s.totalTextureMemoryBytes + s.totalTextureMemoryFromCompoundDecorationInBytes) + " MB)\n";
    return report;
}

std::uint64_t AssetSizeMonitor::TotalVertexCount() { return State().totalAssetVertexCount; }
std::uint64_t AssetSizeMonitor::TotalMaterialCount() { return State().totalMaterialCount; }
std::uint64_t AssetSizeMonitor::TotalTextureCount() { return State().totalTextureCount; }
std::uint64_t AssetSizeMonitor::TotalVertexMemoryBytes() { return State().totalVertexMemoryBytes; }
std::uint64_t AssetSizeMonitor::TotalTextureMemoryBytes() { return State().totalTextureMemoryBytes; }
std::uint64_t AssetSizeMonitor::TotalTextureMemoryFromCompoundDecorationInBytes()
{
    return State().totalTextureMemoryFromCompoundDecorationInBytes;
}

// The reference is to the live list, so a caller's changes alter the monitor's state. It stays
// valid across Reset, which empties the list, but references to elements don't.
std::vector<TextureInfo>& AssetSizeMonitor::RegisteredTextureInfos()
{
    return State().registeredTextureInfos;
}

Engine::Event<const std::shared_ptr<Asset>&>& AssetProcessorRegistry::OnRegister()
{
    static Engine::Event<const std::shared_ptr<Asset>&> event;
    return event;
}

// Assets aren't queued: one registered while nobody subscribes is not announced to later
// subscribers.
void AssetProcessorRegistry::Register(const std::shared_ptr<Asset>& asset)
{
    if (!OnRegister().Empty())
        OnRegister().Invoke(asset);
}

}  // namespace VEXO::ModelSDK::Assets
