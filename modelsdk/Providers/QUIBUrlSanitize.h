#pragma once

#include <string>

namespace VEXO::ModelSDK
{

// Maps the URL of a downloadable medium to the file name of its copy among
// the files shipped in the streaming-assets folder.
class QUIBUrlSanitize
{
public:
    // The shipped copy of url under <streaming>/Skus/<sku>; url unchanged when
    // it is empty or already a path inside the streaming-assets folder. Without a sku the
    // current product (AssetArgs::CurrentSkuId, may be empty) is used. An unsafe url (one
    // naming "StreamingAssets" outside that folder, or a sku that is not a single folder
    // name) gives an empty path, with the error logged, so its asset fails.
    static std::string ConvertToStreamingAssetsURL(const std::string& url, const std::string& sku = {});
    static std::string SanitizeUrlForFilename(const std::string& url);

    // Makes the texture loader map its streaming URLs through
    // ConvertToStreamingAssetsURL (without a product number).
    static void InstallStreamingUrlMapper();
};

}  // namespace VEXO::ModelSDK
