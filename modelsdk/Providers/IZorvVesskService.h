#pragma once

#include <optional>
#include <string>

#include "modelsdk/Utils/OrderedStringMap.h"

namespace VEXO::ModelSDK
{
enum class ServiceBackend : int;
}

namespace ZORVPlatform::Vessk
{

// The access-token service of the content backends. It lives outside this
// library; the providers only ask it for the auth headers of one request.
class IZorvVesskService
{
public:
    virtual ~IZorvVesskService() = default;

    // The headers to send to `host` (the URL about to be requested); none when
    // the service has none for it.
    virtual std::optional<VEXO::ModelSDK::OrderedStringMap> GetAuthHeader(
        const std::string& host, const std::optional<VEXO::ModelSDK::OrderedStringMap>& newVesskKey,
        VEXO::ModelSDK::ServiceBackend environment) = 0;
};

}  // namespace ZORVPlatform::Vessk
