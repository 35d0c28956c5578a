#pragma once
// SpikeCache: a small stand-alone cache of request results in files. The raw bytes of a
// request are kept as Base64 text in a file named after the request URL (the MD5 of the
// URL as a GUID text), in the folder "SPIKE_CACHE" under the process's current folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace VEXO::ModelSDK::Assets
{
class SpikeCache
{
public:
    static constexpr const char* _mainCacheName = "SPIKE_CACHE";

    // Creates the folder when it does not exist and records its full path.
    static void EnsureCacheDirectory();
    // Sets up the bundle cache folder once. This engine has no asset-bundle cache service,
    // so this only ensures the folder.
    static void InitializeBundleAssetCache();
    static bool BundleAssetCacheInitialized();

    static std::string GetCachedName(const std::string& url);
    static bool HasCachedEntry(const std::string& url);
    // Writes the bytes as Base64 text to the URL's file, replacing an existing one.
    static void SaveRequestResult(const std::string& webRequestURL, const std::vector<std::uint8_t>& bytes);
    // The decoded bytes of the URL's file, or none when there is no file.
    static std::optional<std::vector<std::uint8_t>> LoadRequestResult(const std::string& webRequestURL);
    static std::optional<std::vector<std::uint8_t>> GetRawData(const std::string& url) { return LoadRequestResult(url); }

    // The folder's full path (empty until EnsureCacheDirectory).
    static std::filesystem::path MainCacheIOPath();
    // The folder the cache folder is made in (default: the current folder).
    static void SetBaseFolder(std::filesystem::path folder);
};
}  // namespace VEXO::ModelSDK::Assets
