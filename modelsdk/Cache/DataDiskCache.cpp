#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Utils/Texture2DExtensions.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <streambuf>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/ScopeExit.h"
#include "engine/io/Application.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
using namespace Plodd::DiskCache;

namespace
{
std::mutex g_padlock;
std::shared_ptr<DataDiskCache> g_instance;
// The disk cache DestroyInstance is disposing: until its disposal (with its last save) is over,
// no new instance opens the folder, which would have that save drop the new one's stores.
std::shared_ptr<DataDiskCache::DiskCacheType> g_disposing;
// The thread that runs that disposal: the removals it raises are handled there.
std::thread::id g_disposingThread;
std::condition_variable g_disposed;
// Instances DestroyInstance disposed, kept allocated to the process's end: the assets reach the
// instance through a plain pointer (`Asset::ProcessDiskCache`), which a worker may still hold, and
// a disposed instance only fails its calls. Each keeps a few locks and its event lists.
std::vector<std::shared_ptr<DataDiskCache>> g_retired;
// Disk caches disposed from a handler on their own background thread, kept to the process's end:
// that thread goes on in the cache once the handler returns, and a destruction there would wait
// for itself.
std::mutex g_retiredCachesMutex;
std::vector<std::shared_ptr<DataDiskCache::DiskCacheType>> g_retiredCaches;

// Set while the folder's lock could not be taken at the last start: the folder is held by another
// process for longer than the wait. The next starts try the lock once without waiting, so that each
// caller asking for the cache meanwhile (every asset's request, on the main thread) fails at once
// instead of waiting the whole time again; the first start that takes the lock clears it.
std::atomic<bool> g_folderHeldElsewhere{false};

std::mutex g_settingsMutex;
CachePreferences g_preferences;

constexpr const char* Category = ModelSDKLogCategories::DiskCache;

// A read-only stream over bytes the caller keeps.
class ByteStreamBuf : public std::streambuf
{
public:
    explicit ByteStreamBuf(const std::vector<std::uint8_t>& bytes)
    {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
        setg(begin, begin, begin + bytes.size());
    }
};

void Warn(const std::string& first, const std::string& error)
{
    VEXOLogger::LogWarning(Category, first);
    VEXOLogger::LogWarning(Category, "Error: " + error);
}
}  // namespace

std::shared_ptr<ICachePolicy<std::string>> DataDiskCachePolicyFactory::Create(DataDiskCachePolicy policy)
{
    switch (policy)
    {
        case DataDiskCachePolicy::LRUPolicy: return std::make_shared<LruCachePolicy<std::string>>();
        case DataDiskCachePolicy::NeverDeletePolicy: return std::make_shared<NeverExpireCachePolicy<std::string>>();
    }
    throw Engine::NotImplementedException("The cache policy " + std::to_string(static_cast<int>(policy)) +
                                  " is not implemented.");
}

DataDiskCache::~DataDiskCache() { Dispose(); }

std::shared_ptr<DataDiskCache> DataDiskCache::Instance()
{
    // At exit the instance is disposed (pending statistics saved) while the logger still exists:
    // the exit handler is registered after the logger has been built, so it runs before the
    // logger's statics are destroyed.
    static std::once_flag exitHook;
    std::call_once(exitHook,
                   []
                   {
                       VEXOLogger::Instance();
                       std::atexit([] { DestroyInstance(); });
                   });
    std::unique_lock lock(g_padlock);
    if (!g_instance && g_disposing)
    {
        // Asked from inside one of the old cache's own tasks or on its background thread, which
        // its disposal waits for (or runs inside), or by a handler on the disposing thread itself
        // (a removal the disposal raises): waiting here would never end.
        if (g_disposing->DisposalWaitsForThisThread() || g_disposingThread == std::this_thread::get_id())
            throw ObjectDisposedException("DataDiskCache");
        g_disposed.wait(lock, [] { return !g_disposing; });
    }
    if (!g_instance)
    {
        std::shared_ptr<DataDiskCache> created(new DataDiskCache());
        created->Initialize();
        g_instance = std::move(created);
    }
    return g_instance;
}

void DataDiskCache::DestroyInstance()
{
    std::shared_ptr<DataDiskCache> old;
    {
        std::lock_guard lock(g_padlock);
        old = std::move(g_instance);
        if (!old)
            return;
        std::lock_guard cacheLock(old->_diskCacheMutex);
        g_disposing = old->_diskCache;
        g_disposingThread = std::this_thread::get_id();
    }
    // However the disposal ends: the instance is retired and the callers waiting go on.
    const Engine::ScopeExit done(
        [&old]
        {
            {
                std::lock_guard lock(g_padlock);
                g_disposing.reset();
                g_disposingThread = {};
                g_retired.push_back(std::move(old));
            }
            g_disposed.notify_all();
        });
    old->Dispose();
}

CachePreferences DataDiskCache::GetCachePreferences()
{
    std::lock_guard lock(g_settingsMutex);
    return g_preferences;
}

void DataDiskCache::SetCachePreferences(CachePreferences preferences)
{
    std::lock_guard lock(g_settingsMutex);
    g_preferences = std::move(preferences);
}

std::filesystem::path DataDiskCache::DataCachePath() { return Engine::Application::persistentDataPath() / "datacache"; }

std::string DataDiskCache::SanitizeCacheKey(std::string_view key)
{
    if (key.substr(0, 4) == "http")
        return std::string(key);
    std::string k(key);
    if (k.rfind("file:///", 0) == 0)
    {
        std::string stripped;
        std::size_t pos = 0;
        for (;;)
        {
            const std::size_t next = k.find("file:///", pos);
            if (next == std::string::npos)
            {
                stripped += k.substr(pos);
                break;
            }
            stripped += k.substr(pos, next - pos);
            pos = next + 8;
        }
        if (stripped.empty() || (stripped[0] != '/' && stripped[0] != '~' && stripped[0] != '.'))
            stripped.insert(0, "/");
        k = std::move(stripped);
    }
    for (char& c : k)
        if (c == '\\')
            c = '/';
    // Backslashes may have made the "file:///" ("file:\\\x"): the key is normalised once more,
    // so that a normalised key stays as it is. The operations normalise the keys they are given,
    // also those another operation normalised already (a read asks `Exists` first), and the keys
    // the entry table lists: this key would be stored and then looked up as "/x".
    if (k.rfind("file:///", 0) == 0)
        return SanitizeCacheKey(k);
    return k;
}

void DataDiskCache::Initialize()
{
    const CachePreferences prefs = GetCachePreferences();
    std::uint64_t limitMB = prefs.DataDiskCacheLimitMB;
    if (limitMB == 0)
    {
        // A zero limit would refuse every store; keep the cache usable at the default size.
        VEXOLogger::LogWarning(Category, "DataDiskCache: a cache limit of 0 MB is not usable; 256 MB are used.");
        limitMB = CachePreferences{}.DataDiskCacheLimitMB;
    }
    const auto folder = DataCachePath();
    // The folder may be a link to a folder elsewhere: the cache lives there while it is current.
    // Anything else at its name (a file, a link to a file or to nothing) would make every start
    // fail to create the folder, and a stale cache is never deleted through a link (its target
    // may hold more than the cache): such a name is unlinked, its target left as it is, and a new
    // folder made in its place.
    const auto unlinkFolderName = [&folder](const char* what)
    {
        VEXOLogger::LogWarning(Category, "DataDiskCache: '" + folder.string() + "' " + what +
                                             "; it is removed (not what it names) and a new cache folder made.");
        Engine::File::Delete(folder);
    };
    std::error_code folderError;
    const auto folderStatus = std::filesystem::symlink_status(folder, folderError);
    const bool folderIsLink = std::filesystem::is_symlink(folderStatus);
    if (std::filesystem::exists(folderStatus) && !std::filesystem::is_directory(folderStatus) &&
        !(folderIsLink && Engine::Directory::Exists(folder)))
        unlinkFolderName(folderIsLink ? "is a link to no folder" : "is not a folder");

    const auto versionFile = folder / VersionFileName;
    // A first start makes the folder, then goes on as over a stale one (it has no version file).
    if (!Engine::Directory::Exists(folder))
        Engine::Directory::CreateDirectory(folder);
    std::error_code linkError;
    const bool throughLink = std::filesystem::is_symlink(std::filesystem::symlink_status(folder, linkError));
    // A real folder's lease is taken before the version is looked at and held until the disk
    // cache has taken it too (the same lease, within this process): a cache of another version
    // that another process runs there is live, and is waited for, never emptied under it, nor is
    // its version file written over by a first start at the same moment. (A link to a stale cache
    // is only unlinked, which leaves what it names as it is.)
    const auto takeLease = [&folder]
    {
        try
        {
            auto taken =
                Detail::AcquireFolder(Detail::FullPath(folder),
                                      g_folderHeldElsewhere.load() ? 0 : FolderLockWaitMilliseconds.load());
            g_folderHeldElsewhere.store(false);
            return taken;
        }
        catch (...)
        {
            g_folderHeldElsewhere.store(true);
            throw;
        }
    };
    std::shared_ptr<Detail::FolderLease> lease;
    if (!throughLink)
        lease = takeLease();
    bool stale = true;
    if (Engine::File::Exists(versionFile))
    {
        try
        {
            stale = Engine::File::ReadAllText(versionFile) != prefs.CacheVersion;
        }
        catch (const std::exception& e)
        {
            VEXOLogger::LogWarning(Category, std::string("DataDiskCache: the version file is unreadable: ") + e.what());
        }
    }
    if (stale)
    {
        if (throughLink)
        {
            unlinkFolderName("is a link to a folder and the cache there is stale");
            Engine::Directory::CreateDirectory(folder);
            lease = takeLease();
        }
        else if (!Detail::DeleteLeasedFolderContents(*lease, folder))
        {
            // Emptied through the lease: the folder the lease holds is the one that stays. What
            // could not be deleted would be read as this version's: the start fails instead, and
            // the next start finds the folder stale again (its version file is the old one or gone).
            throw Engine::IOException(Engine::IOErrorKind::IO,
                                      "The stale cache folder '" + folder.string() +
                                          "' could not be emptied; the cache is not started over what is left of it.",
                                      folder.string());
        }
        Engine::File::WriteAllText(versionFile, prefs.CacheVersion);
    }

    // A link to a current cache: the folder it names is taken here too, so the disk cache below
    // shares this lease instead of waiting for the folder on its own.
    if (!lease)
        lease = takeLease();

    // Only now, in the cache's own folder (a link to a stale cache is gone by here, and what it
    // named was not looked into): whatever is named "Images" goes, looked at without following a
    // link: a link or a file is unlinked (a link's target, outside the cache, is never touched) and
    // only a real folder is deleted with its content. Following a link to a folder here and then
    // refusing to delete it as a folder made every start fail.
    const auto images = folder / "Images";
    std::error_code imagesError;
    const auto imagesStatus = std::filesystem::symlink_status(images, imagesError);
    if (std::filesystem::is_directory(imagesStatus))
        Engine::Directory::Delete(images, true);
    else if (std::filesystem::exists(imagesStatus))
        Engine::File::Delete(images);

    auto policy = DataDiskCachePolicyFactory::Create(prefs.CachePolicy);
    auto cache = std::make_shared<DiskCacheType>(folder, std::move(policy), limitMB * BytesPerMB, std::nullopt,
                                                 nullptr, true);
    cache->Load();
    cache->EntryRemoved.Add(
        [this](DiskCacheType&, const EntryView& entry)
        {
            EntryRemoved.Invoke(entry);
            OnDataRemove.Invoke(entry->Key());
        });
    cache->EntryAdded.Add([this](DiskCacheType&, const EntryView& entry) { EntryAdded.Invoke(entry); });
    cache->EntryUpdated.Add([this](DiskCacheType&, const EntryView& entry) { EntryUpdated.Invoke(entry); });
    std::lock_guard lock(_diskCacheMutex);
    _diskCache = std::move(cache);
}

void DataDiskCache::Ensure()
{
    const auto bundles = BundleCachePath();
    if (!Engine::Directory::Exists(bundles))
        Engine::Directory::CreateDirectory(bundles);
    if (_bundleCachingInitialized.load() || !GetCachePreferences().UseAssetBundleCache)
        return;
    _bundleCachingInitialized.store(true);
}

std::shared_ptr<DataDiskCache::DiskCacheType> DataDiskCache::Require() const
{
    std::shared_ptr<DiskCacheType> cache;
    {
        std::lock_guard lock(_diskCacheMutex);
        cache = _diskCache;
    }
    if (!cache)
        throw ObjectDisposedException("DataDiskCache");
    return cache;
}

void DataDiskCache::SaveRawData(const std::string& key, const std::vector<std::uint8_t>& bytes)
{
    const std::string k = SanitizeCacheKey(key);
    if (bytes.empty() || k.empty())
        return;
    std::filesystem::path folder;
    try
    {
        const auto cache = Require();
        folder = cache->CachePath();
        ByteStreamBuf buffer(bytes);
        std::istream stream(&buffer);
        // The write runs on a pool thread and never needs this one, so waiting cannot deadlock
        // (called on a pool thread, an event handler of the cache, it runs there at once).
        if (!cache->TrySetValueAsync(k, stream).Result())
            return;
    }
    catch (const std::exception& e)
    {
        Warn("Failed To Save Data to: " + k, e.what());
        return;
    }
    // A clear with files deleted the version file, and the next start wipes a folder without one
    // as stale. Looked at after the store: a store that a clear overlapped (begun before it, filed
    // after it) is kept too. In the folder the cache holds, whatever the persistent path says now.
    const auto versionFile = folder / VersionFileName;
    if (!Engine::File::Exists(versionFile))
    {
        try
        {
            Engine::File::WriteAllText(versionFile, GetCachePreferences().CacheVersion);
        }
        catch (const std::exception& e)
        {
            VEXOLogger::LogWarning(Category,
                                   std::string("DataDiskCache: the version file could not be written: ") + e.what());
        }
    }
}

std::optional<std::vector<std::uint8_t>> DataDiskCache::LoadRawBytes(const std::string& key)
{
    const std::string k = SanitizeCacheKey(key);
    try
    {
        if (!Exists(k))
            return std::nullopt;
        // Counts an access; the refreshed statistics reach the lookup files with the next
        // (debounced) save.
        auto stream = Require()->GetValue(k);
        return stream.ReadToEnd();
    }
    catch (const std::exception& e)
    {
        std::string shown = k;
        for (char& c : shown)
            if (c == '/')
                c = '\\';
        Warn("Failed To Load Data from: " + shown, e.what());
        return std::nullopt;
    }
}

namespace
{
std::mutex g_textureMutex;
DataDiskCache::TextureProvider g_errorTextureProvider;

std::shared_ptr<Engine::Texture2D> ErrorTexture()
{
    DataDiskCache::TextureProvider provider;
    {
        std::lock_guard lock(g_textureMutex);
        provider = g_errorTextureProvider;
    }
    if (provider)
        return provider();
    static const std::shared_ptr<Engine::Texture2D> fallback = []
    {
        auto t = std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBA32, false, false);
        t->name = "image_load_error";
        return t;
    }();
    return fallback;
}
}  // namespace

void DataDiskCache::SetErrorTextureProvider(TextureProvider provider)
{
    std::lock_guard lock(g_textureMutex);
    g_errorTextureProvider = std::move(provider);
}

std::shared_ptr<Engine::Texture2D> DataDiskCache::LoadTexture(const std::string& key)
{
    const std::string k = SanitizeCacheKey(key);
    if (!Exists(k))
        VEXOLogger::LogWarning(Category, "DataDiskCache: Texture does not exist: " + k);
    const auto bytes = LoadRawBytes(k);
    if (!bytes)
        return ErrorTexture();
    auto texture = std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBA32, false, false);
    if (!texture->LoadImage(*bytes))
    {
        // Stored bytes that are no image would give a meaningless 2 x 2 texture.
        VEXOLogger::LogWarning(Category, "DataDiskCache: the stored data is not an image: " + k);
        return ErrorTexture();
    }
    if (texture->width() % 4 != 0 || texture->height() % 4 != 0 || !Texture2DExtensions::IsFitForCompression(*texture))
        VEXOLogger::LogWarning(Category, "DataDiskCache : Texture is not multiply of 4, cannot compress it : " + k);
    else
        texture->Compress(true);
    texture->Apply();
    return texture;
}

bool DataDiskCache::Exists(const std::string& key) { return Require()->ContainsKey(SanitizeCacheKey(key)); }

bool DataDiskCache::Exists(const std::vector<std::string>& keys)
{
    for (const auto& k : keys)
        if (!Exists(k))
            return false;
    return true;
}

std::filesystem::path DataDiskCache::GetEntryFilePath(const std::string& key)
{
    return Require()->GetFullFilePath(SanitizeCacheKey(key));
}

void DataDiskCache::Delete(const std::string& key)
{
    try
    {
        Require()->Remove(SanitizeCacheKey(key));
    }
    catch (const std::exception& e)
    {
        Warn("Failed To Delete to: " + key, e.what());
    }
}

void DataDiskCache::DeleteAll() { Require()->Clear(true); }

void DataDiskCache::ClearTextures(bool withFiles) { Require()->Clear(withFiles); }

void DataDiskCache::SetCacheSize(std::uint64_t size)
{
    if (size == 0)
    {
        VEXOLogger::LogWarning(Category, "DataDiskCache: a cache size of 0 bytes is refused; the size stays {0}.",
                               Require()->MaximumStorageCapacity());
        return;
    }
    Require()->SetMaximumCapacity(size);
}

DataDiskCache::DiskCacheType::EntryMap DataDiskCache::CacheEntries() const { return Require()->EntryLookup(); }

void DataDiskCache::Save() { Require()->Save(); }

void DataDiskCache::Dispose()
{
    std::shared_ptr<DiskCacheType> cache;
    {
        std::lock_guard lock(_diskCacheMutex);
        cache.swap(_diskCache);
    }
    if (!cache)
        return;
    cache->ClearFilesOnDispose = false;
    cache->Dispose();
    if (cache->DisposalWaitsForThisThread())
    {
        std::lock_guard lock(g_retiredCachesMutex);
        g_retiredCaches.push_back(std::move(cache));
    }
}

IDataDiskCache::AccessMethod DataDiskCache::DataAccessMethod() const
{
    return static_cast<AccessMethod>(GetCachePreferences().DataAccessMethod);
}
}  // namespace VEXO::ModelSDK
