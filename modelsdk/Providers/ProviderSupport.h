#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modelsdk/Providers/IZorvVesskService.h"
#include "modelsdk/Utils/OrderedStringMap.h"

namespace VEXO::ModelSDK::Providers
{

// Everything every provider's options record carries.
struct BaseProviderOptions
{
    virtual ~BaseProviderOptions() = default;
    std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> ZorvVesskService;
};

// The token service's headers for tokenUrl, meant for a request of
// requestUrl. Headers are only handed on when both URLs name the same host
// (scheme, host and port), so credentials never reach another host; none
// without a service, without an answer or for another host.
std::optional<OrderedStringMap> AuthHeadersFor(
    const std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService>& service, const std::string& tokenUrl,
    const std::string& requestUrl);

// A path under `base` built from names that come from content: every name
// must be one safe file or folder name (no separators, not "." or ".."),
// and the result stays under base. None, with an error logged, otherwise.
std::optional<std::string> ContentPath(const std::filesystem::path& base, std::initializer_list<std::string_view> names);
// As ContentPath, ending in a relative path of '/'-separated parts that
// comes from content.
std::optional<std::string> ContentPathWithRelative(const std::filesystem::path& base,
                                                   std::initializer_list<std::string_view> names,
                                                   std::string_view relative);
// One path segment of a service address made of a name that comes from content: the name
// percent-encoded, so it adds no segment, query or fragment. None, with the unsafe-path error
// logged, for a name that cannot be one segment: empty, "." or ".." (an address drops those).
std::optional<std::string> UrlSegment(std::string_view name);
// A resource path of safe names joined by "/"; none with an error otherwise.
std::optional<std::string> ResourcePath(std::initializer_list<std::string_view> names);

}  // namespace VEXO::ModelSDK::Providers
