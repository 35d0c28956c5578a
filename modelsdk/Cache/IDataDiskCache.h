#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VEXO::ModelSDK
{

// What the asset layer needs of the data disk cache: whether a key is stored,
// its bytes, storing bytes, and the access method of the cache settings. The
// data disk cache implements it; keys are normalised by the cache. It lives with
// the cache, below the assets that use it.
class IDataDiskCache
{
public:
    // Same values as the cache settings' DataAccessMethod.
    enum class AccessMethod : std::int32_t
    {
        DownloadOnly = 0,
        CacheOnly = 1,
        PreferCache = 2,
    };

    virtual ~IDataDiskCache() = default;

    virtual AccessMethod DataAccessMethod() const = 0;
    virtual bool Exists(const std::string& key) = 0;
    virtual std::optional<std::vector<std::uint8_t>> LoadRawBytes(const std::string& key) = 0;
    virtual void SaveRawData(const std::string& key, const std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace VEXO::ModelSDK
