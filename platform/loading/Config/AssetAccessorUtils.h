#pragma once

// Width and height query parameters of image addresses.

#include <string>
#include <utility>
#include <vector>

namespace ZORVPlatform
{

struct AssetAccessorUtils
{
    // Query parameters in order of first appearance; a repeated name has its values joined with ",".
    // Nothing is URL-decoded; a piece without a name is dropped.
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    // The address with "width" and "height" set (an existing entry keeps its place).
    static std::string FixImageResolutionsInUrlParams(const std::string& originalUrl, int width, int height);
    static Parameters DecodeQueryParameters(const std::string& queryUrl);
};

}  // namespace ZORVPlatform
