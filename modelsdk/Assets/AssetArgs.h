#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modelsdk/Utils/OrderedStringMap.h"

namespace VEXO::ModelSDK
{

class ICacheManifest;

enum class HTTPMethod : std::int32_t
{
    GET = 0,
    POST = 1,
    DELETE = 2,
};

enum class ResponseRequest : std::int32_t
{
    NONE = 0,
    XML = 1,
    JSON = 2,
    OCTETSTREAM = 3,
};

enum class ContentErrorType : std::int32_t
{
    MissingAsset = 0,
    WrongAsset = 1,
    Inconsistency = 2,
};

const char* ToString(HTTPMethod method);

// The description of one request.
class AssetArgs
{
public:
    std::string ID;
    std::string FullUrl;
    // Seconds; 0 is replaced by Asset::DefaultTimeoutInterval when the asset is built.
    float Timeout = 0.0f;
    std::string Revision;
    HTTPMethod OperationType = HTTPMethod::GET;
    ResponseRequest PreferredResponseType = ResponseRequest::NONE;
    bool AddAuthentication = false;
    bool SuppressResponseCode = false;
    std::shared_ptr<ICacheManifest> Manifest;
    std::optional<OrderedStringMap> CustomHeaders;
    std::optional<OrderedStringMap> Queries;
    std::optional<std::vector<std::pair<std::string, std::string>>> QueriesTuple;
    bool SaveToDisk = false;
    bool IgnoreCompression = false;
    bool DisposeOnFinish = true;

    // The product number of the current load (the default product folder of
    // streaming-assets URLs).
    static std::string CurrentSkuId;
};

}  // namespace VEXO::ModelSDK
