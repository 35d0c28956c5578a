#pragma once

#include <map>
#include <optional>
#include <string>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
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

    // The time the next keychain retrieval may take; returns the service. Nothing by default.
    virtual IZorvVesskService& SetTimeout(int seconds)
    {
        (void)seconds;
        return *this;
    }
    // Makes sure a valid keychain for the environment is loaded (fetching or refreshing it as the
    // service needs). A service whose keys are all local has nothing to do.
    virtual Engine::Task<void> RetrieveValidKeychain(VEXO::ModelSDK::ServiceBackend environment,
                                                     Engine::CancellationToken ct)
    {
        (void)environment;
        (void)ct;
        co_return;
    }
    // The loaded keychain of the environment; none when there is none.
    virtual std::optional<std::map<std::string, std::string>> GetLoadedKeychainForEnvironment(
        VEXO::ModelSDK::ServiceBackend environment)
    {
        (void)environment;
        return std::nullopt;
    }
};

}  // namespace ZORVPlatform::Vessk
