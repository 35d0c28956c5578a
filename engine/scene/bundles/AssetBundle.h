#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Hash128.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

/// Kind of one bundle entry as named in `bundle.json`.
enum class BundleEntryType
{
    Geometry,  // glTF binary: a template object tree
    Texture,   // PNG image
    Text,      // text asset (bytes kept as well)
};

struct BundleEntry
{
    std::string name;
    BundleEntryType type = BundleEntryType::Text;
    std::string path;
};

class BundleFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Bounds on what one bundle may make the reader inflate or decode, checked against the sizes the
/// archive and the images declare before anything is inflated or decoded. The defaults fit the
/// largest real bundle several times over.
struct BundleLimits
{
    uint64_t maxEntryBytes = 64u * 1024u * 1024u;    // one entry, inflated
    uint64_t maxBundleBytes = 256u * 1024u * 1024u;  // every entry bundle.json names, inflated
    uint64_t maxTexturePixels = 4096u * 4096u;       // width times height of one texture
    Gltf::ReadLimits geometry;
};

/// The width and height a PNG declares in its header, read without decoding anything; nothing
/// for bytes that do not start like a PNG.
std::optional<std::pair<uint32_t, uint32_t>> PngDeclaredSize(std::span<const uint8_t> bytes);

/// A bundle of our own format: a ZIP archive with `bundle.json`
/// ({"format": 1, "name": ..., "assets": [{"name", "type": "geometry"|"texture"|"text", "path"}]})
/// and the entries it names. Entry names are single safe file names; entry paths are relative
/// '/'-separated paths inside the archive (no "..", no absolute paths, no backslashes): a
/// `bundle.json` that breaks either rule is refused as a whole, as is one whose entries together
/// declare more than the limits allow. A geometry reads only its own binary chunk or other entries
/// of its bundle (relative URIs below its own folder); every other URI is refused.
///
/// Assets are decoded on first load and remembered (one its holder released is read again); `Unload(false)`
/// forgets the bundle but keeps what was loaded from it alive for its holders, `Unload(true)` also destroys
/// those objects.
class AssetBundle : public Object
{
public:
    static constexpr const char* kManifestEntry = "bundle.json";
    static constexpr int kFormat = 1;

    std::string name;
    std::string GetTypeName() const override { return "AssetBundle"; }

    /// Null (and a logged warning) for bytes that are not a valid bundle.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes);
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path);
    /// The throwing form of LoadFromMemory.
    static std::shared_ptr<AssetBundle> Open(std::vector<uint8_t> bytes);

    const std::vector<BundleEntry>& Entries() const { return _entries; }
    bool Contains(const std::string& assetName) const;
    std::vector<std::string> GetAllAssetNames() const;

    /// The template object, texture or text named `assetName`; null when the bundle holds no
    /// such entry of that kind. Throws BundleFormatException when the entry cannot be decoded.
    std::shared_ptr<GameObject> LoadGameObject(const std::string& assetName);
    std::shared_ptr<Texture2D> LoadTexture(const std::string& assetName);
    std::shared_ptr<TextAsset> LoadText(const std::string& assetName);
    std::vector<std::shared_ptr<GameObject>> LoadAllGameObjects();
    std::vector<std::shared_ptr<Texture2D>> LoadAllTextures();

    bool isLoaded() const { return _loaded; }
    /// Releases the archive. With `unloadAllLoadedObjects` every object loaded from this bundle is
    /// destroyed as well; without it they stay valid for whoever holds them.
    void Unload(bool unloadAllLoadedObjects);

    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    /// The limits of every bundle opened or read from then on.
    static void SetLimits(const BundleLimits& limits);
    static const BundleLimits& Limits();

private:
    const BundleEntry* Find(const std::string& assetName, BundleEntryType type) const;
    std::vector<uint8_t> ReadEntry(const BundleEntry& entry) const;
    std::vector<uint8_t> ReadPath(const std::string& path) const;
    void RequireLoaded() const;

    struct Archive;
    std::shared_ptr<Archive> _archive;
    std::vector<BundleEntry> _entries;
    std::map<std::string, std::shared_ptr<GameObject>> _objects;
    std::map<std::string, std::shared_ptr<Texture2D>> _textures;
    std::map<std::string, std::shared_ptr<TextAsset>> _texts;
    bool _loaded = false;
};

/// Versioned cache of downloaded bundle files on disk: one folder per cache name, one file per
/// version hash. Names from content are single safe file names (anything else is refused), so an
/// entry never lies outside the cache folder.
class AssetBundleCache
{
public:
    /// Sets the folder downloaded bundles are kept in (created on first store).
    static void SetCacheFolder(const std::filesystem::path& folder);
    static const std::filesystem::path& CacheFolder();
    static bool IsReady() { return !CacheFolder().empty(); }

    static bool IsVersionCached(const std::string& cacheName, const Hash128& hash);
    static std::optional<std::vector<uint8_t>> Load(const std::string& cacheName, const Hash128& hash);
    /// Stores the bytes; older versions of that name are removed. False when the name is unsafe
    /// or the cache is not set up.
    static bool Store(const std::string& cacheName, const Hash128& hash, std::span<const uint8_t> bytes);
    /// Removes that one version (a copy that turned out not to unpack). False when it was not cached.
    static bool Remove(const std::string& cacheName, const Hash128& hash);
    static bool ClearCache();

private:
    static std::optional<std::filesystem::path> EntryFolder(const std::string& cacheName);
};

}  // namespace Engine
