/*
 * Maps a request URL to one text file and moves bytes between the two. Saving, checking and
 * loading all go through FileOf, which ensures the folder first and then appends the URL's hash
 * name. The folder paths and the set-up flag are process-wide and guarded by g_mutex.
 */
#include "modelsdk/Cache/SpikeCache.h"

#include <mutex>

#include "engine/io/Base64.h"
#include "engine/io/Digest.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"

namespace VEXO::ModelSDK::Assets
{
namespace
{
std::mutex g_mutex;
std::filesystem::path g_baseFolder;
std::filesystem::path g_mainCacheIOPath;
bool g_bundleAssetCacheInitialized = false;

// Even a mere check or load creates the folder, since those calls pass through here too.
std::filesystem::path FileOf(const std::string& url)
{
    SpikeCache::EnsureCacheDirectory();
    return SpikeCache::MainCacheIOPath() / SpikeCache::GetCachedName(url);
}
}  // namespace

void SpikeCache::SetBaseFolder(std::filesystem::path folder)
{
    std::lock_guard lock(g_mutex);
    g_baseFolder = std::move(folder);
    // The recorded path belongs to the former base, so it is emptied until the next
    // EnsureCacheDirectory fills it again. Files under the former base are not moved.
    g_mainCacheIOPath.clear();
}

std::filesystem::path SpikeCache::MainCacheIOPath()
{
    std::lock_guard lock(g_mutex);
    return g_mainCacheIOPath;
}

void SpikeCache::EnsureCacheDirectory()
{
    std::lock_guard lock(g_mutex);
    const auto base = g_baseFolder.empty() ? std::filesystem::current_path() : g_baseFolder;
    const auto folder = base / _mainCacheName;
    if (!Engine::Directory::Exists(folder))
        Engine::Directory::CreateDirectory(folder);
    g_mainCacheIOPath = Engine::Path::GetFullPath(folder);
}

void SpikeCache::InitializeBundleAssetCache()
{
    {
        // This lock ends with the block because EnsureCacheDirectory takes the same non-recursive
        // mutex and would deadlock if it were still held. Two first callers can both pass the
        // check; each then ensures the folder.
        std::lock_guard lock(g_mutex);
        if (g_bundleAssetCacheInitialized)
            return;
    }
    EnsureCacheDirectory();
    std::lock_guard lock(g_mutex);
    g_bundleAssetCacheInitialized = true;
}

bool SpikeCache::BundleAssetCacheInitialized()
{
    std::lock_guard lock(g_mutex);
    return g_bundleAssetCacheInitialized;
}

std::string SpikeCache::GetCachedName(const std::string& url) { return Engine::Md5GuidText(url); }

bool SpikeCache::HasCachedEntry(const std::string& url) { return Engine::File::Exists(FileOf(url)); }

void SpikeCache::SaveRequestResult(const std::string& webRequestURL, const std::vector<std::uint8_t>& bytes)
{
    Engine::File::WriteAllText(FileOf(webRequestURL), Engine::Base64::Encode(bytes));
}

std::optional<std::vector<std::uint8_t>> SpikeCache::LoadRequestResult(const std::string& webRequestURL)
{
    const auto file = FileOf(webRequestURL);
    if (!Engine::File::Exists(file))
        return std::nullopt;
    return Engine::Base64::Decode(Engine::File::ReadAllText(file));
}
}  // namespace VEXO::ModelSDK::Assets
