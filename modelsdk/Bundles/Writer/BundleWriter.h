#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/Texture2D.h"

namespace VEXO::ModelSDK::Bundles
{

/// Writes bundles of our own format (see `Engine::AssetBundle`): geometry templates as glTF
/// binary, textures as PNG, text assets as they are. Entry names must be safe file names, each
/// taken once per kind (an entry whose file another one already has is refused); names are
/// UTF-8 text, and a bundle holds no more entries than its reader opens.
class BundleWriter
{
public:
    explicit BundleWriter(std::string bundleName);

    void AddGeometry(const std::string& name, const Engine::GameObject& root);
    void AddTexture(const std::string& name, const Engine::Texture2D& texture);
    void AddText(const std::string& name, const std::string& text);
    /// An entry of any kind from raw bytes (for writing deliberately broken bundles too).
    void AddRaw(const std::string& name, Engine::BundleEntryType type, std::vector<std::uint8_t> bytes);

    std::vector<std::uint8_t> ToBytes() const;
    void WriteTo(const std::filesystem::path& file) const;

private:
    struct Item
    {
        std::string name;
        Engine::BundleEntryType type;
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    void Add(const std::string& name, Engine::BundleEntryType type, const std::string& extension,
             std::vector<std::uint8_t> bytes);

    std::string _name;
    std::vector<Item> _items;
};

/// Geometry of common parts as the geometry templates expect it: a root named by the design id
/// with "Shell" (the body mesh), "Knobs" (placeholders "Knob_<n>" on top), "Tubes" or "Pins"
/// (placeholders "Tube_<n>" / "Pin_<n>" underneath) and optionally "DecorationSurfaces" with one
/// surface "Decoration_Front". Sizes in studs; heights in plates (3 plates make a brick).
struct CommonPartOptions
{
    int studsX = 2;
    int studsZ = 4;
    int heightPlates = 3;
    bool decorationSurface = false;
    /// A decoration surface named "top" on the upper face (printed bricks of the samples).
    bool topDecorationSurface = false;
};

class CommonParts
{
public:
    static constexpr float StudPitch = 0.8f;
    static constexpr float PlateHeight = 0.32f;

    static std::unique_ptr<Engine::GameObject> MakeGeometry(const std::string& designId, const CommonPartOptions& options);
    /// A box mesh with normals and UVs (24 vertices, 12 triangles).
    static std::shared_ptr<Engine::Mesh> MakeBox(Engine::Vector3 center, Engine::Vector3 size);

    struct GeometryBundleOptions
    {
        CommonPartOptions part;
        std::optional<std::string> metaXml;       // stored as a text asset named by the design id
        std::optional<std::string> partInfoJson;  // "partinfo.json"
        bool shellNormalMap = false;              // texture "shell"
        bool alphaMap = false;                    // texture "alpha"
    };
    static std::vector<std::uint8_t> BrickGeometryBundle(const std::string& designId, const GeometryBundleOptions& options);
    /// One texture named by the id (a decoration) or several (a compound decoration).
    static std::vector<std::uint8_t> DecorationBundle(const std::vector<std::string>& textureNames);
    /// A sticker sheet: one image and one die-cut geometry per sticker, and the rotations file
    /// when given.
    static std::vector<std::uint8_t> StickerSheetBundle(const std::string& sheetId, const std::vector<std::string>& stickers,
                                                        const std::optional<std::string>& rotationsXml, bool withImages = true,
                                                        bool withGeometry = true);
    /// A rotations document from (sheet, sticker, rotation) entries.
    static std::string RotationsXml(const std::vector<std::tuple<std::string, std::string, int>>& entries);
    /// A small opaque test image of one colour with a transparent border.
    static std::unique_ptr<Engine::Texture2D> MakeImage(const std::string& name, int width, int height, Engine::Color color);
};

}  // namespace VEXO::ModelSDK::Bundles
