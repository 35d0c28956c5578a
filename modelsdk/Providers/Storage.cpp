/*
 * Chooses the cache name and version hash of bundle downloads, and builds the service addresses
 * for a backend. Manifest documents are merged into one map per bundle kind, keyed by id and then
 * revision; a cache lookup consults the matching map first and the versions on disk second. The
 * override of the bundle folder is shared by the whole process, while the maps belong to one
 * manifest object. Service addresses start from the base registered for the backend given at
 * construction, and named endpoints are kept in a separate map.
 */
#include "modelsdk/Providers/Storage.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/io/Guid.h"
#include "engine/io/Json.h"
#include "engine/io/Path.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/web/Uri.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{

// ParseServiceBackend compares against these strings, so they must stay upper case. A value
// outside the enumeration reads as "NONE".
const char* ToString(ServiceBackend backend)
{
    switch (backend)
    {
        case ServiceBackend::PRODUCTION:
            return "PRODUCTION";
        case ServiceBackend::PROTECTED:
            return "PROTECTED";
        case ServiceBackend::QA:
            return "QA";
        case ServiceBackend::DEV:
            return "DEV";
        case ServiceBackend::NONE:
        default:
            return "NONE";
    }
}

std::optional<ServiceBackend> ParseServiceBackend(const std::string& name)
{
    std::string upper = name;
    // The character passes through unsigned char because toupper is undefined for negative values
    // other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // A new backend must be added to this list as well as to ToString, or its name will not parse.
    // For example "qa" becomes "QA" and matches the fourth entry.
    for (auto backend : {ServiceBackend::NONE, ServiceBackend::PRODUCTION, ServiceBackend::PROTECTED,
                         ServiceBackend::QA, ServiceBackend::DEV})
    {
        if (upper == ToString(backend))
            return backend;
    }
    return std::nullopt;
}

}  // namespace VEXO::ModelSDK

namespace VEXO::ModelSDK::Storage
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Storage;

// Holds the folder override in a function-local static, created on first use. An empty optional
// means no override.
std::optional<std::filesystem::path>& BundleFolderSlot()
{
    static std::optional<std::filesystem::path> folder;
    return folder;
}

// The manifest is read the way the JSON reader reads a record: member names in any case, a
// number or boolean standing for its text. A member of another shape counts as absent.
const Engine::Json* Member(const Engine::Json& object, const char* name)
{
    return Engine::FindMember(object, name, true);
}

// Gives an empty string both for an absent member and for one of another shape, so callers need
// only one test for emptiness.
std::string TextMember(const Engine::Json& object, const char* name)
{
    const Engine::Json* member = Member(object, name);
    if (member == nullptr)
        return {};
    if (member->is_string())
        return member->get<std::string>();
    if (member->is_number() || member->is_boolean())
        return Engine::ValueText(*member);
    return {};
}

// Adds the entries of one list to a map that may already hold earlier manifests. An entry with Id
// "3001", Revision "4" and no checksum is stored as map["3001"]["4"] = "nonce". Entries that are
// not objects or have no id are skipped without stopping the rest.
void MergeEntries(const Engine::Json& document, const char* listName, BundleManifest::HashMap& map)
{
    const Engine::Json* list = Member(document, listName);
    if (list == nullptr || !list->is_array())
        return;
    for (const auto& entry : *list)
    {
        if (!entry.is_object())
            continue;
        const std::string id = TextMember(entry, "Id");
        if (id.empty())
            continue;
        std::string revision = TextMember(entry, "Revision");
        // CacheName uses the same word for an empty revision, but GetCacheEntry returns before the
        // map lookup in that case. This key is therefore matched only by an asset whose revision
        // is literally "latest".
        if (revision.empty())
            revision = "latest";
        std::string checksum;
        if (const Engine::Json* platform = Member(entry, "Platform");
            platform != nullptr && platform->is_object())
            checksum = TextMember(*platform, "Checksum");
        if (checksum.empty())
        {
            VEXOLogger::LogInfo(kCategory, "Couldn't find checksum for brick '{0}' in manifest", id);
            checksum = BundleManifest::NoChecksum;
        }
        // The same id and revision in a later entry replaces the earlier checksum; other revisions
        // of the id stay beside it.
        map[id][revision] = checksum;
    }
}

// Cuts at the last dot, so "A.B.C" gives "C"; a name without a dot is returned whole.
std::string ShortName(const std::string& typeName)
{
    const auto dot = typeName.rfind('.');
    return dot == std::string::npos ? typeName : typeName.substr(dot + 1);
}
}  // namespace

// The choice is made anew on each call, so the result can change once the engine's cache becomes
// ready or an override is set.
std::filesystem::path BundleManifest::BundleCacheFolder()
{
    if (BundleFolderSlot())
        return *BundleFolderSlot();
    if (Engine::AssetBundleCache::IsReady())
        return Engine::AssetBundleCache::CacheFolder();
    return DataDiskCache::BundleCachePath();
}

// Passing an empty optional removes the override and brings back the automatic choice.
void BundleManifest::SetBundleCacheFolder(std::optional<std::filesystem::path> folder)
{
    BundleFolderSlot() = std::move(folder);
}

void BundleManifest::LoadSessionAdditive(const ITextAsset& asset)
{
    if (LoadSessionText(asset.GetText()))
        return;
    // Nothing is merged: every bundle of this manifest is then looked up without its checksum.
    std::string name;
    // The text interface alone carries no address, so the cast looks for the asset behind it. If
    // there is none, the warning is logged with an empty name.
    if (const auto* document = dynamic_cast<const Asset*>(&asset))
        name = document->OriginalURL.empty() ? document->Args.FullUrl : document->OriginalURL;
    VEXOLogger::LogWarning(kCategory, "Bundle manifest '{0}' is not a manifest document; it is ignored",
                           name);
}

bool BundleManifest::LoadSessionText(const std::string& json)
{
    auto document = Engine::TryParseJson(json);
    // Only the root has to be an object. A document with none of the three lists still counts as a
    // manifest and merges nothing.
    if (!document || !document->is_object())
        return false;
    MergeEntries(*document, "Bricks", _brickBundleHashes);
    MergeEntries(*document, "Decorations", _compoundDecoBundleHashes);
    MergeEntries(*document, "StickerSheets", _stickerSheetBundleHashes);
    return true;
}

void BundleManifest::ClearManifestMap()
{
    _brickBundleHashes.clear();
    _compoundDecoBundleHashes.clear();
    _stickerSheetBundleHashes.clear();
}

// An asset type ending in ".BrickGeometryAsset" with id "3001" and no revision gives
// "BrickGeometryAsset_3001_latest". The cache lookup uses this as a folder name, so a change of
// the format loses sight of bundles cached before.
std::string BundleManifest::CacheName(const Asset& asset)
{
    const std::string& revision = asset.Args.Revision;
    return ShortName(asset.TypeName()) + "_" + asset.Args.ID + "_" + (revision.empty() ? "latest" : revision);
}

std::optional<Engine::Hash128> BundleManifest::NewestCachedVersion(const std::string& name)
{
    std::string checksum;
    // The temporary manifest serves only to reach the member function, which reads the disk and
    // none of the maps.
    if (!BundleManifest().TryGetCacheEntryChecksum(name, checksum))
        return std::nullopt;
    return Engine::Hash128::TryParseHex(checksum);
}

bool BundleManifest::TryGetCacheEntryChecksum(const std::string& fullId, std::string& checksum) const
{
    // Cleared first, so the output never keeps a caller's old value when the lookup fails.
    checksum.clear();
    // The name comes from content ids; it must be one folder name.
    if (!Engine::Path::IsSafeFileName(fullId))
        return false;
    std::error_code ec;
    const auto folder = BundleCacheFolder() / fullId;
    // With the error code, a folder that is missing or cannot be queried counts as not cached
    // instead of throwing.
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    std::filesystem::file_time_type newest{};
    bool found = false;
    for (const auto& version : std::filesystem::directory_iterator(folder, ec))
    {
        // The engine keeps each version as a file named by its hash; a
        // version folder counts the same.
        const std::string versionName = version.path().filename().string();
        // Entries not named by a hash are passed over, since their names could not serve as a
        // version.
        if (!Engine::Hash128::TryParseHex(versionName))
            continue;
        const auto written = version.last_write_time(ec);
        // The first hash is taken without comparing times, because a default file time is the
        // clock's epoch and real file times may lie before it. On equal times the one met first
        // stays.
        if (!found || written > newest)
        {
            newest = written;
            checksum = versionName;
            found = true;
        }
    }
    return found;
}

// Takes the version from the manifest if it lists a checksum for the id and revision, else from
// the newest version on disk, else from a fresh random value. The disk is consulted only when the
// map for the asset's type has entries.
CachedAssetBundle BundleManifest::GetCacheEntry(const Asset& asset)
{
    const std::string& id = asset.Args.ID;
    const std::string typeName = asset.TypeName();
    // The starting value differs on every call, so unless a checksum replaces it below, the entry
    // does not name a version stored earlier.
    std::string hashText = Engine::Guid::NewGuid().ToString();
    const std::string name = CacheName(asset);

    const std::string& revision = asset.Args.Revision;
    // Without a revision neither the manifest nor the disk is asked, and the random version
    // stands.
    if (revision.empty())
        return CachedAssetBundle{name, Engine::Hash128::Parse(hashText)};

    const HashMap* map = nullptr;
    if (typeName == AssetTypeNames::BrickGeometryAsset)
        map = &_brickBundleHashes;
    else if (typeName == AssetTypeNames::CompoundDecorationAsset)
        map = &_compoundDecoBundleHashes;
    else if (typeName == AssetTypeNames::StickerSheetAsset)
        map = &_stickerSheetBundleHashes;
    else
        VEXOLogger::LogInfo(kCategory, "No checksum map exists for BundleAsset type '{0}'", typeName);

    // An empty map means that no manifest has supplied entries of this kind; the random version is
    // then kept even if the disk holds a copy.
    if (map != nullptr && !map->empty())
    {
        std::string cached;
        const auto entry = map->find(id);
        if (entry == map->end())
        {
            const bool found = TryGetCacheEntryChecksum(name, cached);
            VEXOLogger::LogInfo(kCategory, typeName + " Bundle with ID '{0}' does not exist in the manifest at all",
                                id);
            if (found)
                hashText = cached;
        }
        else
        {
            // With revision "4" of brick "3001" stored as "nonce", the search moves on to the disk
            // folder "BrickGeometryAsset_3001_4".
            const auto checksum = entry->second.find(revision);
            // A revision listed without a checksum is as good as unknown: a
            // fixed placeholder would pin every such bundle to one version.
            if (checksum != entry->second.end() && checksum->second != NoChecksum)
            {
                hashText = checksum->second;
            }
            else
            {
                const bool found = TryGetCacheEntryChecksum(name, cached);
                VEXOLogger::LogInfo(kCategory,
                                    typeName + " Bundle with ID '{0}' not found in manifest for revision '{1}'", id,
                                    revision);
                if (found)
                    hashText = cached;
            }
        }
    }
    return CachedAssetBundle{name, Engine::Hash128::Parse(hashText)};
}

std::string BaseEndpoints::LiveConfigurationGOURL() const
{
    // The host is a mutable static read on every call, so a changed setting takes effect at once.
    // The two parts are simply joined and the path begins with "/", so the host should not end in
    // one.
    return LiveConfigurationHost + ConfigurationPath;
}

std::string BaseEndpoints::QAConfigurationGOURL() const
{
    return QAConfigurationHost + ConfigurationPath;
}

std::string BaseEndpoints::DevConfigurationGOURL() const
{
    return DevConfigurationHost + ConfigurationPath;
}

std::string BaseEndpoints::DecorationEndpoint() const
{
    return Engine::Uri::Combine(Microservice(), "/decorations/");
}

std::string BaseEndpoints::GeometryEndpoint() const
{
    return Engine::Uri::Combine(Microservice(), "/bricks/");
}

std::string BaseEndpoints::StickerEndpoint() const
{
    return Engine::Uri::Combine(Microservice(), "/stickersheets/");
}

std::string BaseEndpoints::ManifestEndpoint() const
{
    return Engine::Uri::Combine(Microservice(), "/assetbundles/specificmanifest");
}

std::string BaseEndpoints::Microservice() const
{
    // Only the backend given at construction is looked up; there is no fallback to another
    // registered one.
    const auto it = _services.find(_serviceEnvironment);
    return it == _services.end() ? std::string() : it->second;
}

std::string BaseEndpoints::PostMicroservice() const
{
    // This address comes from the named endpoints, not from the registered services, so no version
    // path is appended to it.
    return FindEndpoint(_contentPostServiceNode).value_or(std::string());
}

void BaseEndpoints::AddService(ServiceBackend backend, const std::string& url)
{
    if (_services.contains(backend))
        return;
    // One "/" between the base and the version path, also for a base that
    // ends in "/".
    _services.emplace(backend, Engine::Uri::Combine(url, "api/v1"));
}

void BaseEndpoints::AddEndpoint(const std::string& name, const std::string& value)
{
    // Unlike AddService, a later value replaces an earlier one of the same name.
    _endpoints[name] = value;
}

std::optional<std::string> BaseEndpoints::FindEndpoint(const std::string& name) const
{
    const auto it = _endpoints.find(name);
    if (it == _endpoints.end())
        return std::nullopt;
    return it->second;
}

}  // namespace VEXO::ModelSDK::Storage
