/*
 * Opens zip archives described by a bundle.json manifest and loads geometry, textures and text
 * from them, and keeps a folder of cached archive bytes by name and hash. Open checks the manifest
 * and the declared sizes before it registers a bundle; the Load methods then look an entry up,
 * read it through ReadEntry and ReadPath, decode it and remember the result until Unload. Limits,
 * the list of loaded bundles and the cache folder are process-wide statics reached through small
 * accessor functions. Failures inside a bundle surface as BundleFormatException, which
 * LoadFromMemory turns into a warning and null.
 */
#include "engine/scene/bundles/AssetBundle.h"

#include <algorithm>
#include <system_error>

#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/io/Path.h"
#include "engine/io/ZipArchive.h"
#include "engine/scene/EngineLog.h"
#include "engine/scene/bundles/Gltf.h"

namespace Engine
{

struct AssetBundle::Archive
{
    ZipReader zip;
};

namespace
{

// Caps the manifest text at 1 MiB. It is separate from BundleLimits, so SetLimits does not change
// it.
constexpr uint64_t kMaxManifestBytes = 1024u * 1024u;

// Built on first use and shared by all bundles. The reference is to the live value, so a change
// reaches bundles that are already open at their next read.
BundleLimits& CurrentLimits()
{
    static BundleLimits limits;
    return limits;
}

// A path that is not in the archive counts as 0 bytes and so passes any size limit; it is not
// reported here.
uint64_t DeclaredSize(const ZipReader& zip, const std::string& path)
{
    const ZipEntryInfo* entry = zip.Find(path);
    return entry ? entry->size : 0;
}

// Weak pointers, so being listed does not keep a bundle alive. Entries can be expired and have to
// be locked before use.
std::vector<std::weak_ptr<AssetBundle>>& LoadedBundles()
{
    static std::vector<std::weak_ptr<AssetBundle>> bundles;
    return bundles;
}

const char* TypeName(BundleEntryType type)
{
    switch (type)
    {
    case BundleEntryType::Geometry:
        return "geometry";
    case BundleEntryType::Texture:
        return "texture";
    case BundleEntryType::Text:
        return "text";
    }
    return "asset";
}

// The message every asset that cannot be decoded fails with.
std::string Corrupted(const BundleEntry& entry, const std::string& why)
{
    return std::string("Bundle ") + TypeName(entry.type) + " '" + entry.name + "' is corrupted: " + why;
}

// The match is exact and case-sensitive. Open does not catch the exception, so one unknown type
// refuses the whole bundle, not just that asset.
BundleEntryType ParseType(const std::string& text)
{
    if (text == "geometry")
        return BundleEntryType::Geometry;
    if (text == "texture")
        return BundleEntryType::Texture;
    if (text == "text")
        return BundleEntryType::Text;
    throw BundleFormatException("bundle.json names an unknown asset type '" + text + "'");
}

// Empty until SetCacheFolder is called, and an empty root means that caching is off.
std::filesystem::path& CacheRoot()
{
    static std::filesystem::path root;
    return root;
}

}  // namespace

// Reads width and height from the header without decoding. A PNG starts with an 8-byte signature,
// a 4-byte chunk length and the 4-byte type "IHDR"; width is then at offset 16 and height at 20,
// which is why at least 24 bytes are needed.
std::optional<std::pair<uint32_t, uint32_t>> PngDeclaredSize(std::span<const uint8_t> bytes)
{
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
        !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR"))
    {
        return std::nullopt;
    }
    // Big-endian: 00 00 01 00 gives 256. Each byte is widened to uint32_t before the shift, as a
    // byte of 0x80 or more shifted by 24 in a plain int would run into the sign bit.
    auto u32 = [&](size_t at)
    { return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]); };
    return std::make_pair(u32(16), u32(20));
}

// Throws BundleFormatException when a check fails. The bundle is marked loaded and registered only
// at the very end, so a refused archive never shows up among the loaded bundles.
std::shared_ptr<AssetBundle> AssetBundle::Open(std::vector<uint8_t> bytes)
{
    auto bundle = std::make_shared<AssetBundle>();
    // The lambda runs at once; it lets the reader be initialised in one step while its errors are
    // still translated.
    ZipReader zip = [&]
    {
        try
        {
            return ZipReader::FromMemory(std::move(bytes));
        }
        catch (const std::exception& e)
        {
            throw BundleFormatException(std::string("Not a bundle archive: ") + e.what());
        }
    }();
    if (!zip.Contains(kManifestEntry))
    {
        throw BundleFormatException("Bundle archive without bundle.json");
    }
    Json manifest;
    try
    {
        manifest = Json::parse(zip.ReadText(kManifestEntry, kMaxManifestBytes));
    }
    catch (const std::exception& e)
    {
        throw BundleFormatException(std::string("Unreadable bundle.json: ") + e.what());
    }
    // Each field's type is checked before it is read: the JSON library's typed reads throw their
    // own errors, which must not leave here as anything but a bundle format error.
    const auto field = [&](const char* key) -> const Json* {
        const auto it = manifest.find(key);
        return it == manifest.end() ? nullptr : &*it;
    };
    // The lookup is only made on an object, and assets stays null when format is missing, so the
    // condition below has to test both pointers before using them.
    const Json* format = manifest.is_object() ? field("format") : nullptr;
    const Json* assets = format ? field("assets") : nullptr;
    // Compared as a double, so the number may be written as an integer or with a fraction part of
    // zero.
    if (!format || !format->is_number() || format->get<double>() != kFormat || !assets || !assets->is_array())
    {
        throw BundleFormatException("bundle.json of an unknown format");
    }
    // The name is optional: without it the bundle's name is empty. Present but not a string, it
    // refuses the bundle.
    const Json* name = field("name");
    if (name && !name->is_string())
    {
        throw BundleFormatException("bundle.json whose name is not a text");
    }
    bundle->name = name ? name->get<std::string>() : std::string();
    const std::filesystem::path jail("/bundle");
    for (const Json& item : *assets)
    {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("path") ||
            !item["path"].is_string() || !item.contains("type") || !item["type"].is_string())
        {
            throw BundleFormatException("bundle.json asset without name, type or path");
        }
        BundleEntry entry;
        entry.name = item["name"].get<std::string>();
        entry.path = item["path"].get<std::string>();
        entry.type = ParseType(item["type"].get<std::string>());
        // The joined path is dropped; only whether the join succeeds matters. The archive is later
        // read by entry.path itself.
        if (!Path::IsSafeFileName(entry.name) || !Path::TrySafeJoinRelative(jail, entry.path))
        {
            throw BundleFormatException("bundle.json asset '" + entry.name + "' leaves the bundle");
        }
        if (!zip.Contains(entry.path))
        {
            throw BundleFormatException("bundle.json names a missing entry '" + entry.path + "'");
        }
        bundle->_entries.push_back(std::move(entry));
    }
    // A ZIP bomb is refused by what it declares, before anything is inflated; reads are bounded
    // by the declared size as well, so an entry that lies about its size fails there.
    uint64_t declared = 0;
    // With an entry limit of 10 and a bundle limit of 25, sizes 8, 12 and 9 add up to 17 and pass,
    // since 12 is left out. A path listed by two assets is counted twice.
    for (const BundleEntry& entry : bundle->_entries)
    {
        // An entry over its own limit is never read (loading it fails alone).
        if (const uint64_t size = DeclaredSize(zip, entry.path); size <= CurrentLimits().maxEntryBytes)
        {
            declared += size;
        }
    }
    if (declared > CurrentLimits().maxBundleBytes)
    {
        throw BundleFormatException("Bundle entries declare " + std::to_string(declared) +
                                    " bytes, more than the limit of " + std::to_string(CurrentLimits().maxBundleBytes));
    }
    bundle->_archive = std::make_shared<Archive>(Archive{std::move(zip)});
    bundle->_loaded = true;
    auto& loaded = LoadedBundles();
    // Expired bundles are dropped at each opening, which keeps the list from growing with bundles
    // that were released without Unload.
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [](const auto& w) { return w.expired(); }),
                 loaded.end());
    loaded.push_back(bundle);
    return bundle;
}

// Only format errors become null. Other exceptions, such as running out of memory, pass through to
// the caller.
std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes)
{
    try
    {
        return Open(std::move(bytes));
    }
    catch (const BundleFormatException& e)
    {
        detail::LogWarning(e.what());
        return nullptr;
    }
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path)
{
    std::error_code ec;
    // The error_code overload makes a missing or inaccessible path yield false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec))
    {
        detail::LogWarning("Unable to open archive file: " + path.string());
        return nullptr;
    }
    return LoadFromMemory(File::ReadAllBytes(path));
}

// Looks at the name alone, so a true result does not say which of the Load methods will find the
// asset. It still answers after Unload, because the entries are kept.
bool AssetBundle::Contains(const std::string& assetName) const
{
    return std::any_of(_entries.begin(), _entries.end(), [&](const BundleEntry& e) { return e.name == assetName; });
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const
{
    std::vector<std::string> names;
    for (const auto& e : _entries)
    {
        names.push_back(e.name);
    }
    return names;
}

// Name and type must both match, so a texture and a text may share a name; among equal pairs the
// first in manifest order wins. The pointer refers into _entries, which is filled only while
// opening.
const BundleEntry* AssetBundle::Find(const std::string& assetName, BundleEntryType type) const
{
    for (const auto& e : _entries)
    {
        if (e.name == assetName && e.type == type)
        {
            return &e;
        }
    }
    return nullptr;
}

// Has to run before _archive is dereferenced, since Unload resets that pointer.
void AssetBundle::RequireLoaded() const
{
    if (!_loaded)
    {
        throw BundleFormatException("The asset bundle '" + name + "' has been unloaded");
    }
}

std::vector<uint8_t> AssetBundle::ReadEntry(const BundleEntry& entry) const
{
    // Checked outside the try block, so that an unloaded bundle is reported as unloaded and not as
    // a corrupted asset.
    RequireLoaded();
    try
    {
        return ReadPath(entry.path);
    }
    catch (const BundleFormatException& e)
    {
        throw BundleFormatException(Corrupted(entry, e.what()));
    }
}

// Also called directly for files a geometry refers to, hence its own loaded check. The limit is
// the one in force now, not the one at opening; an entry of exactly maxEntryBytes is accepted.
std::vector<uint8_t> AssetBundle::ReadPath(const std::string& path) const
{
    RequireLoaded();
    const uint64_t declared = DeclaredSize(_archive->zip, path);
    if (declared > CurrentLimits().maxEntryBytes)
    {
        throw BundleFormatException("Bundle entry '" + path + "' declares " + std::to_string(declared) +
                                    " bytes, more than the limit of " + std::to_string(CurrentLimits().maxEntryBytes));
    }
    try
    {
        return _archive->zip.Read(path, declared);
    }
    catch (const std::exception& e)
    {
        throw BundleFormatException("Bundle entry '" + path + "' unreadable: " + e.what());
    }
}

// Returns the same object on repeated calls while it is alive. An unknown name gives null, whereas
// a known entry that cannot be read or decoded throws.
std::shared_ptr<GameObject> AssetBundle::LoadGameObject(const std::string& assetName)
{
    if (auto it = _objects.find(assetName); it != _objects.end())
    {
        if (IsAlive(it->second.get()))
        {
            return it->second;
        }
        _objects.erase(it);  // released by its holder: read it again
    }
    const BundleEntry* entry = Find(assetName, BundleEntryType::Geometry);
    if (entry == nullptr)
    {
        return nullptr;
    }
    const auto bytes = ReadEntry(*entry);
    // Other files the geometry names are entries below its own folder in this bundle.
    const auto slash = entry->path.rfind('/');
    // Keeps the trailing slash: "models/a.glb" gives "models/", so the uri "skin.png" becomes
    // "models/skin.png". An entry at the top level gives an empty prefix.
    const std::string folder = slash == std::string::npos ? std::string() : entry->path.substr(0, slash + 1);
    auto resolve = [&](const std::string& uri) -> std::optional<std::vector<uint8_t>>
    {
        // A colon marks a uri with a scheme, which is not an entry name. The join is tested before
        // the folder is prefixed, so the uri is judged relative to the geometry's own folder and
        // not to the bundle's root.
        if (uri.find(':') != std::string::npos || !Path::TrySafeJoinRelative("/bundle", uri) ||
            !_archive->zip.Contains(folder + uri))
        {
            return std::nullopt;
        }
        try
        {
            return ReadPath(folder + uri);
        }
        catch (const BundleFormatException&)
        {
            return std::nullopt;
        }
    };
    std::unique_ptr<GameObject> root;
    try
    {
        root = Gltf::ReadBinary(bytes, entry->name, CurrentLimits().geometry, resolve);
    }
    catch (const std::exception& e)
    {
        throw BundleFormatException(Corrupted(*entry, e.what()));
    }
    std::shared_ptr<GameObject> object(root.release());
    // Remembered only after decoding succeeded, so a failed load leaves nothing behind and the
    // next call tries again.
    _objects[assetName] = object;
    return object;
}

// Works like LoadGameObject, but checks the declared dimensions between reading and decoding, so
// an oversized image is refused before memory for its pixels is needed.
std::shared_ptr<Texture2D> AssetBundle::LoadTexture(const std::string& assetName)
{
    if (auto it = _textures.find(assetName); it != _textures.end())
    {
        if (IsAlive(it->second.get()))
        {
            return it->second;
        }
        _textures.erase(it);  // released by its holder: read it again
    }
    const BundleEntry* entry = Find(assetName, BundleEntryType::Texture);
    if (entry == nullptr)
    {
        return nullptr;
    }
    const auto bytes = ReadEntry(*entry);
    // Only a PNG's size is known before decoding; the image decoder would take other formats
    // (JPEG) past the pixel limit.
    const auto size = PngDeclaredSize(bytes);
    if (!size)
    {
        throw BundleFormatException(Corrupted(*entry, "not a PNG image"));
    }
    // Dividing avoids the overflow that multiplying two 32-bit sizes could cause. With a limit of
    // 100 pixels, 30 x 4 is refused because 30 > 100 / 4 = 25. The zero tests must come first, as
    // the height is the divisor.
    if (size->first == 0 || size->second == 0 ||
        size->first > CurrentLimits().maxTexturePixels / size->second)
    {
        throw BundleFormatException(Corrupted(*entry, "it declares " + std::to_string(size->first) + " x " +
                                                          std::to_string(size->second) + " pixels, more than the limit of " +
                                                          std::to_string(CurrentLimits().maxTexturePixels)));
    }
    auto texture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGBA32, false);
    if (!texture->LoadImage(bytes))
    {
        throw BundleFormatException(Corrupted(*entry, "not a PNG image"));
    }
    texture->name = entry->name;
    _textures[assetName] = texture;
    return texture;
}

std::shared_ptr<TextAsset> AssetBundle::LoadText(const std::string& assetName)
{
    if (auto it = _texts.find(assetName); it != _texts.end())
    {
        if (IsAlive(it->second.get()))
        {
            return it->second;
        }
        _texts.erase(it);  // released by its holder: read it again
    }
    const BundleEntry* entry = Find(assetName, BundleEntryType::Text);
    if (entry == nullptr)
    {
        return nullptr;
    }
    auto text = std::make_shared<TextAsset>();
    text->name = entry->name;
    text->bytes = ReadEntry(*entry);
    // Copies the bytes one to one, with no decoding or validation; zero bytes stay in the string.
    text->text.assign(text->bytes.begin(), text->bytes.end());
    _texts[assetName] = text;
    return text;
}

// Goes through LoadGameObject, so objects already loaded are reused. One corrupted entry throws
// and no list is returned, though the objects loaded before it stay remembered.
std::vector<std::shared_ptr<GameObject>> AssetBundle::LoadAllGameObjects()
{
    std::vector<std::shared_ptr<GameObject>> all;
    for (const auto& e : _entries)
    {
        if (e.type == BundleEntryType::Geometry)
        {
            all.push_back(LoadGameObject(e.name));
        }
    }
    return all;
}

std::vector<std::shared_ptr<Texture2D>> AssetBundle::LoadAllTextures()
{
    std::vector<std::shared_ptr<Texture2D>> all;
    for (const auto& e : _entries)
    {
        if (e.type == BundleEntryType::Texture)
        {
            all.push_back(LoadTexture(e.name));
        }
    }
    return all;
}

// With false, assets already handed out live on with their holders and only the bundle's
// references go. Name and entries remain, so a later load of a known asset throws, while an
// unknown name still gives null. A second call finds the maps empty and changes nothing more.
void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    if (unloadAllLoadedObjects)
    {
        // Must come before the maps are cleared, as they are the bundle's only record of what it
        // handed out.
        for (auto& [key, object] : _objects)
        {
            object->ReleaseAsset();
        }
        for (auto& [key, texture] : _textures)
        {
            texture->ReleaseAsset();
        }
        for (auto& [key, text] : _texts)
        {
            text->ReleaseAsset();
        }
    }
    _objects.clear();
    _textures.clear();
    _texts.clear();
    _archive.reset();
    _loaded = false;
    auto& loaded = LoadedBundles();
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(),
                                [this](const auto& w)
                                {
                                    auto p = w.lock();
                                    return p == nullptr || p.get() == this;
                                }),
                 loaded.end());
}

// The returned pointers are strong, so the listed bundles stay alive for as long as the caller
// keeps the vector.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles()
{
    std::vector<std::shared_ptr<AssetBundle>> all;
    for (const auto& w : LoadedBundles())
    {
        if (auto p = w.lock(); p && p->_loaded)
        {
            all.push_back(p);
        }
    }
    return all;
}

// Entry, texture and geometry limits apply from the next load on. The bundle total is tested only
// while opening, so bundles already open are not measured again.
void AssetBundle::SetLimits(const BundleLimits& limits)
{
    CurrentLimits() = limits;
}

// A reference to the live limits: a later SetLimits shows through it.
const BundleLimits& AssetBundle::Limits()
{
    return CurrentLimits();
}

// Only records the path. Store creates folders when needed, and files under an earlier root are
// left where they are.
void AssetBundleCache::SetCacheFolder(const std::filesystem::path& folder)
{
    CacheRoot() = folder;
}

const std::filesystem::path& AssetBundleCache::CacheFolder()
{
    return CacheRoot();
}

// Cached files lie at root/cacheName/hash. The lookups, Store and Remove all get their folder
// here, so an unset root or a refused name makes each of them report failure.
std::optional<std::filesystem::path> AssetBundleCache::EntryFolder(const std::string& cacheName)
{
    if (CacheRoot().empty() || !Path::IsSafeFileName(cacheName))
    {
        return std::nullopt;
    }
    return CacheRoot() / cacheName;
}

bool AssetBundleCache::IsVersionCached(const std::string& cacheName, const Hash128& hash)
{
    auto folder = EntryFolder(cacheName);
    std::error_code ec;
    // The order matters: folder is dereferenced only once it is known to hold a value.
    return folder && hash.isValid() && std::filesystem::is_regular_file(*folder / hash.ToString(), ec);
}

std::optional<std::vector<uint8_t>> AssetBundleCache::Load(const std::string& cacheName, const Hash128& hash)
{
    if (!IsVersionCached(cacheName, hash))
    {
        return std::nullopt;
    }
    try
    {
        // EntryFolder can be dereferenced because IsVersionCached was true. The file may still
        // vanish before it is read, which the catch turns into a miss.
        return File::ReadAllBytes(*EntryFolder(cacheName) / hash.ToString());
    }
    catch (const std::exception&)
    {
        return std::nullopt;
    }
}

// Keeps one version per name: storing hash B after hash A leaves only B. The old version is
// deleted before the new one is written, so after a false result neither may be there.
bool AssetBundleCache::Store(const std::string& cacheName, const Hash128& hash, std::span<const uint8_t> bytes)
{
    auto folder = EntryFolder(cacheName);
    if (!folder || !hash.isValid())
    {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(*folder, ec);
    std::filesystem::create_directories(*folder, ec);
    if (ec)
    {
        return false;
    }
    try
    {
        File::WriteAllBytes(*folder / hash.ToString(), bytes);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Returns false if that version was not cached. The name's folder itself stays.
bool AssetBundleCache::Remove(const std::string& cacheName, const Hash128& hash)
{
    if (!IsVersionCached(cacheName, hash))
    {
        return false;
    }
    std::error_code ec;
    return std::filesystem::remove(*EntryFolder(cacheName) / hash.ToString(), ec);
}

// Deletes the root folder too, not just its contents; the setting stays, and the next Store
// creates the folder again. A root that does not exist counts as cleared.
bool AssetBundleCache::ClearCache()
{
    if (CacheRoot().empty())
    {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(CacheRoot(), ec);
    return !ec;
}

}  // namespace Engine
