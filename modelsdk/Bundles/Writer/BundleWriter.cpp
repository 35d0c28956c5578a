/*
 * Collects named assets as encoded bytes in memory and packs them, with a JSON manifest, into one
 * zip bundle; it also builds simple bricks, images and rotation lists to fill such bundles. The
 * typed add methods encode their input and pass it to one common method, which checks the name,
 * forms the archive path and stores the entry. Nothing touches the disk until the bundle is
 * written, when the entries go through a temporary folder that is zipped and removed. The bundle
 * builders at the end follow the same path: create a writer, add generated parts, then take the
 * archive as bytes.
 */
#include "modelsdk/Bundles/Writer/BundleWriter.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/io/Path.h"
#include "engine/io/TextEncoding.h"
#include "engine/io/ZipArchive.h"
#include "engine/scene/Transform.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace VEXO::ModelSDK::Bundles
{

using Engine::Vector2;
using Engine::Vector3;

// Common end of the typed add methods. The checks all run before the entry is stored, so a
// rejected entry throws std::invalid_argument and leaves the earlier ones as they were.
void BundleWriter::Add(const std::string& name, Engine::BundleEntryType type, const std::string& extension,
                       std::vector<std::uint8_t> bytes)
{
    if (!Engine::Path::IsSafeFileName(name))
    {
        throw std::invalid_argument("Bundle entry name '" + name + "' is not a safe file name");
    }
    // bundle.json is JSON text: a name that is not UTF-8 could not be written into it.
    if (!Engine::Text::IsValidUtf8(name))
    {
        throw std::invalid_argument("Bundle entry name '" + Engine::Path::CleanFileName(name, '?') +
                                    "' is not UTF-8 text");
    }
    // Paths are made by the writer, one folder per kind, so names never collide across kinds.
    const char* folder = type == Engine::BundleEntryType::Geometry  ? "geometry/"
                         : type == Engine::BundleEntryType::Texture ? "textures/"
                                                                     : "text/";
    std::string path = folder + name + extension;
    // A second entry of one path would replace the first one's file in the archive; one of the
    // name and kind of another could never be read (readers find entries by name and kind).
    for (const auto& item : _items)
    {
        // Both tests are needed. A text named "a.bin" and a raw text entry named "a" share the
        // path "text/a.bin" though their names differ, while a geometry "a" stored as .glb and a
        // raw one stored as .bin share name and kind though their paths differ.
        if (item.path == path || (item.type == type && item.name == name))
        {
            throw std::invalid_argument("Bundle entry '" + name + "' would replace the entry '" + item.name +
                                        "'");
        }
    }
    // The archive holds bundle.json, a folder entry per kind used and a file per entry; the reader
    // refuses an archive of more entries than that bound whole, so the entry that would pass it
    // is refused here instead of every entry being lost.
    size_t archiveEntries = _items.size() + 2;
    // The 2 in the starting count is bundle.json plus the new entry; the loop adds one for each
    // kind in use, counting the new entry's own kind even if it is the first of it. With two
    // textures stored, a first text gives 2 + 2 + 2 folders = 6.
    for (const auto kind :
         {Engine::BundleEntryType::Geometry, Engine::BundleEntryType::Texture, Engine::BundleEntryType::Text})
    {
        if (kind == type ||
            std::any_of(_items.begin(), _items.end(), [&](const Item& i) { return i.type == kind; }))
            ++archiveEntries;
    }
    if (archiveEntries > Engine::ZipReader::kMaxEntries)
    {
        throw std::invalid_argument("Bundle entry '" + name + "' is one more than a bundle can hold (" +
                                    std::to_string(Engine::ZipReader::kMaxEntries) + " archive entries)");
    }
    _items.push_back({name, type, std::move(path), std::move(bytes)});
}

// The bundle name goes into the manifest but not into a path, so it has to be UTF-8 but need not
// pass the file name check that entry names do.
BundleWriter::BundleWriter(std::string bundleName) : _name(std::move(bundleName))
{
    if (!Engine::Text::IsValidUtf8(_name))
    {
        throw std::invalid_argument("Bundle name '" + Engine::Path::CleanFileName(_name, '?') +
                                    "' is not UTF-8 text");
    }
}

// The object is serialised to binary glTF here, so later changes to it do not reach the bundle.
void BundleWriter::AddGeometry(const std::string& name, const Engine::GameObject& root)
{
    Add(name, Engine::BundleEntryType::Geometry, ".glb", Engine::Gltf::WriteBinary(root));
}

void BundleWriter::AddTexture(const std::string& name, const Engine::Texture2D& texture)
{
    Add(name, Engine::BundleEntryType::Texture, ".png", texture.EncodeToPNG());
}

// No extension is appended, so the name is the complete file name: "partinfo.json" ends up at
// "text/partinfo.json".
void BundleWriter::AddText(const std::string& name, const std::string& text)
{
    Add(name, Engine::BundleEntryType::Text, "", std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The bytes are stored as given, without encoding or checking that they match the kind. The kind
// still decides the folder and the type in the manifest; the extension is .bin for each of them.
void BundleWriter::AddRaw(const std::string& name, Engine::BundleEntryType type, std::vector<std::uint8_t> bytes)
{
    Add(name, type, ".bin", std::move(bytes));
}

// Leaves the entries in place, so a writer can be written again or added to afterwards.
void BundleWriter::WriteTo(const std::filesystem::path& file) const
{
    // Shared by all writers of the process. Together with the process id it gives each call its
    // own staging folder, so parallel writes do not mix their files.
    static std::atomic<int> counter{0};
    const auto staging = std::filesystem::temp_directory_path() /
                         ("zorv-bundle-writer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // An earlier process with the same id may have left a folder of this name, and its files would
    // otherwise be zipped too. A failure to remove it is ignored here.
    std::filesystem::remove_all(staging, ec);
    std::filesystem::create_directories(staging);
    try
    {
        // The list starts as an explicit array, so a bundle without entries still has an empty
        // "assets" list.
        Engine::Json manifest = {{"format", Engine::AssetBundle::kFormat}, {"name", _name}, {"assets", Engine::Json::array()}};
        for (const auto& item : _items)
        {
            // Uses the same fallback as the folder choice when adding: what is neither geometry
            // nor texture counts as text. A new kind has to be handled in both places and in the
            // entry count.
            const char* type = item.type == Engine::BundleEntryType::Geometry  ? "geometry"
                               : item.type == Engine::BundleEntryType::Texture ? "texture"
                                                                               : "text";
            manifest["assets"].push_back({{"name", item.name}, {"type", type}, {"path", item.path}});
            const auto target = Engine::Path::SafeJoinRelative(staging, item.path);
            std::filesystem::create_directories(target.parent_path());
            Engine::File::WriteAllBytes(target, item.bytes);
        }
        Engine::File::WriteAllText(staging / Engine::AssetBundle::kManifestEntry, manifest.dump(2));
        // The zip is made from whatever the staging folder holds, so the manifest and all entry
        // files must be written before this call.
        Engine::CreateZipFromDirectory(staging, file);
    }
    catch (...)
    {
        // The error code form does not throw on a file system failure, so a failed cleanup cannot
        // replace the exception being passed on.
        std::filesystem::remove_all(staging, ec);
        throw;
    }
    std::filesystem::remove_all(staging, ec);
}

// Goes through a temporary zip file, as the archive is built on disk. The file has its own counter
// and a name prefix different from the staging folder's, so the two cannot clash.
std::vector<std::uint8_t> BundleWriter::ToBytes() const
{
    static std::atomic<int> counter{0};
    const auto file = std::filesystem::temp_directory_path() /
                      ("zorv-bundle-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".zip");
    WriteTo(file);
    auto bytes = Engine::File::ReadAllBytes(file);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return bytes;
}

// Builds six separate faces of four vertices each, 24 vertices and 36 indices in all. Corners are
// not shared between faces, so each face keeps its own flat normal and full 0 to 1 texture square.
// A size of zero on one axis leaves two coinciding faces of opposite direction and four faces
// without area.
std::shared_ptr<Engine::Mesh> CommonParts::MakeBox(Vector3 center, Vector3 size)
{
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    const Vector3 h = size * 0.5f;
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3 n = axes[axis] * sign;
            // Taking the next two axes in cyclic order makes u × v equal the positive axis, which
            // the winding below relies on.
            const Vector3 u = axes[(axis + 1) % 3];
            const Vector3 v = axes[(axis + 2) % 3];
            const int base = static_cast<int>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                // Each component of p is −1 or 1, so scaling by the half size gives a box corner.
                // For size (2, 4, 6) the first corner of the +x face is (1, −1, −1), which becomes
                // center + (1, −2, −3).
                const Vector3 p = n + u * c[0] + v * c[1];
                vertices.push_back(center + Vector3::Scale(p, h));
                normals.push_back(n);
                uvs.emplace_back((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
            }
            // u and v do not change with the sign, so the negative face reverses its index order.
            // The cross product of a triangle's edges then points along n on both sides.
            if (sign > 0)
                triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                triangles.insert(triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    return mesh;
}

namespace
{

// Returns a reference to the child, which the parent owns from then on; the reference is taken
// before the pointer is moved away.
Engine::GameObject& AddChild(Engine::GameObject& parent, const std::string& name, Vector3 localPosition = Vector3())
{
    auto child = Engine::GameObject::CreateDetached(name);
    child->transform()->SetLocalPosition(localPosition);
    Engine::GameObject& ref = *child;
    parent.AdoptDetachedChild(std::move(child));
    return ref;
}

void AddMesh(Engine::GameObject& object, std::shared_ptr<Engine::Mesh> mesh)
{
    object.AddComponent<Engine::MeshFilter>()->sharedMesh = std::move(mesh);
    object.AddComponent<Engine::MeshRenderer>();
}

}  // namespace

// Builds a part centred on x and z with its underside at y = 0. Only the shell and the decoration
// surfaces get meshes; knobs, tubes and pins are empty objects that mark positions by name. The
// caller owns the returned root.
std::unique_ptr<Engine::GameObject> CommonParts::MakeGeometry(const std::string& designId, const CommonPartOptions& o)
{
    if (o.studsX < 1 || o.studsZ < 1 || o.heightPlates < 1)
    {
        throw std::invalid_argument("A common part needs at least one stud and one plate of height");
    }
    auto root = Engine::GameObject::CreateDetached(designId);
    const float width = StudPitch * static_cast<float>(o.studsX);
    const float depth = StudPitch * static_cast<float>(o.studsZ);
    const float height = PlateHeight * static_cast<float>(o.heightPlates);
    AddMesh(AddChild(*root, "Shell"), MakeBox(Vector3(0, height * 0.5f, 0), Vector3(width, height, depth)));
    // Centre of a stud cell at height zero. With two studs along x, the cells lie at −0.5 and +0.5
    // StudPitch.
    auto studCenter = [&](int x, int z)
    { return Vector3((static_cast<float>(x) + 0.5f) * StudPitch - width * 0.5f, 0.0f,
                     (static_cast<float>(z) + 0.5f) * StudPitch - depth * 0.5f); };
    auto& knobs = AddChild(*root, "Knobs");
    int n = 0;
    for (int x = 0; x < o.studsX; ++x)
        for (int z = 0; z < o.studsZ; ++z)
            AddChild(knobs, "Knob_" + std::to_string(n++), studCenter(x, z) + Vector3(0, height, 0));
    // Between four studs sits a tube; a part one stud wide has pins between two studs.
    const bool pins = o.studsX == 1 || o.studsZ == 1;
    // The group is created even if it stays empty: a 1 × 1 part has a "Pins" object without
    // children.
    auto& under = AddChild(*root, pins ? "Pins" : "Tubes");
    n = 0;
    if (pins)
    {
        const int len = std::max(o.studsX, o.studsZ);
        for (int i = 0; i + 1 < len; ++i)
        {
            // Pins lie halfway between neighbouring studs along the longer side. For a length of 3
            // the offsets are 1 − 1.5 = −0.5 and 2 − 1.5 = +0.5 StudPitch.
            const float offset = (static_cast<float>(i) + 1.0f) * StudPitch - StudPitch * static_cast<float>(len) * 0.5f;
            AddChild(under, "Pin_" + std::to_string(n++), o.studsX == 1 ? Vector3(0, 0, offset) : Vector3(offset, 0, 0));
        }
    }
    else
    {
        // One tube per inner grid crossing, so a 2 × 4 part gets 1 × 3 = 3 tubes.
        for (int x = 0; x + 1 < o.studsX; ++x)
            for (int z = 0; z + 1 < o.studsZ; ++z)
                AddChild(under, "Tube_" + std::to_string(n++), studCenter(x, z) + Vector3(StudPitch * 0.5f, 0, StudPitch * 0.5f));
    }
    if (o.decorationSurface || o.topDecorationSurface)
    {
        auto& surfaces = AddChild(*root, "DecorationSurfaces");
        if (o.topDecorationSurface)
        {
            auto top = MakeBox(Vector3(0, height, 0), Vector3(width * 0.8f, 0.0f, depth * 0.8f));
            // The flat box still has 24 vertices with normals in six directions; replacing them
            // all, one per vertex, makes the whole surface face up.
            std::vector<Vector3> up(static_cast<size_t>(top->vertexCount()), Vector3(0, 1, 0));
            top->SetNormals(std::move(up));
            AddMesh(AddChild(surfaces, "top"), std::move(top));
        }
        if (!o.decorationSurface)
            return root;
        // A thin quad on the front face, with normals facing out of it.
        auto surface = MakeBox(Vector3(0, height * 0.5f, -depth * 0.5f), Vector3(width * 0.8f, height * 0.8f, 0.0f));
        std::vector<Vector3> normals(static_cast<size_t>(surface->vertexCount()), Vector3(0, 0, -1));
        surface->SetNormals(std::move(normals));
        AddMesh(AddChild(surfaces, "Decoration_Front"), std::move(surface));
    }
    return root;
}

std::unique_ptr<Engine::Texture2D> CommonParts::MakeImage(const std::string& name, int width, int height, Engine::Color color)
{
    auto texture = std::make_unique<Engine::Texture2D>(width, height, Engine::TextureFormat::RGBA32, false);
    texture->name = name;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // A one pixel transparent frame surrounds the colour: an 8 × 8 image has 6 × 6
            // coloured pixels. If either side is 2 pixels or less, the whole image is transparent.
            const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            texture->SetPixel(x, y, border ? Engine::Color(0, 0, 0, 0) : color);
        }
    texture->Apply();
    return texture;
}

// The design id can name both the geometry and the metadata text, because names have to be unique
// only within a kind.
std::vector<std::uint8_t> CommonParts::BrickGeometryBundle(const std::string& designId, const GeometryBundleOptions& options)
{
    BundleWriter writer(designId);
    writer.AddGeometry(designId, *MakeGeometry(designId, options.part));
    if (options.metaXml)
        writer.AddText(designId, *options.metaXml);
    if (options.partInfoJson)
        writer.AddText("partinfo.json", *options.partInfoJson);
    if (options.shellNormalMap)
        writer.AddTexture("shell", *MakeImage("shell", 4, 4, Engine::Color(0.5f, 0.5f, 1, 1)));
    if (options.alphaMap)
        writer.AddTexture("alpha", *MakeImage("alpha", 4, 4, Engine::Color(1, 1, 1, 1)));
    return writer.ToBytes();
}

// An empty list gives a bundle called "decoration" without entries; a repeated texture name makes
// the writer throw.
std::vector<std::uint8_t> CommonParts::DecorationBundle(const std::vector<std::string>& textureNames)
{
    BundleWriter writer(textureNames.empty() ? "decoration" : textureNames.front());
    for (const auto& name : textureNames)
        writer.AddTexture(name, *MakeImage(name, 8, 8, Engine::Color(1, 0, 0, 1)));
    return writer.ToBytes();
}

std::vector<std::uint8_t> CommonParts::StickerSheetBundle(const std::string& sheetId, const std::vector<std::string>& stickers,
                                                          const std::optional<std::string>& rotationsXml, bool withImages,
                                                          bool withGeometry)
{
    BundleWriter writer(sheetId);
    for (const auto& sticker : stickers)
    {
        if (withImages)
            writer.AddTexture(sticker, *MakeImage(sticker, 8, 8, Engine::Color(0, 0, 1, 1)));
        if (withGeometry)
        {
            auto geometry = Engine::GameObject::CreateDetached(sticker);
            // A flat sticker in the x-y plane, spanning ±0.8 by ±0.4 around the origin.
            AddMesh(AddChild(*geometry, "Shell"), MakeBox(Vector3(), Vector3(1.6f, 0.8f, 0.0f)));
            writer.AddGeometry(sticker + "_geometry", *geometry);
        }
    }
    if (rotationsXml)
        writer.AddText("rotations.xml", *rotationsXml);
    return writer.ToBytes();
}

// Writes one element per (sheet, sticker, rotation) tuple in the given order. Bytes outside ASCII
// pass through unchanged, so the strings must be UTF-8 to match the XML declaration.
std::string CommonParts::RotationsXml(const std::vector<std::tuple<std::string, std::string, int>>& entries)
{
    auto escape = [](const std::string& text)
    {
        std::string out;
        for (char c : text)
        {
            // Works character by character on the input, so the "&" of an inserted entity is not
            // escaped again: "A&B" becomes "A&amp;B". Attributes are written in double quotes, so
            // single quotes can stay as they are.
            switch (c)
            {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            // A raw tab or line break in an attribute reads back as a space.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default: out += c;
            }
        }
        return out;
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rotations>\n";
    for (const auto& [sheet, sticker, rotation] : entries)
        xml += "  <rotation sheet=\"" + escape(sheet) + "\" sticker=\"" + escape(sticker) + "\">" +
               std::to_string(rotation) + "</rotation>\n";
    return xml + "</rotations>\n";
}

}  // namespace VEXO::ModelSDK::Bundles
