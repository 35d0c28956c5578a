#pragma once

// The desktop host's access-token service: the authorization headers per content-service environment
// come from settings (nothing is built in). Headers are handed out only for addresses on the host
// they were configured for, and nothing about them is ever logged.

#include <map>
#include <optional>
#include <string>

#include "modelsdk/Providers/IZorvVesskService.h"
#include "modelsdk/Providers/Storage.h"
#include "modelsdk/Utils/OrderedStringMap.h"

namespace ZORVPlatform::Vessk
{

class SettingsVesskService : public IZorvVesskService
{
public:
    struct Entry
    {
        // Scheme, host and port the headers belong to ("https://svc.example").
        std::string origin;
        VEXO::ModelSDK::OrderedStringMap headers;
    };

    SettingsVesskService() = default;

    // Reads {"PRODUCTION": {"origin": "...", "headers": {"Authorization": "..."}}, ...}; names that are
    // not environments are skipped. Throws Engine::JsonException for text that is not such an object.
    static SettingsVesskService FromSettingsJson(const std::string& json);

    void Set(VEXO::ModelSDK::ServiceBackend environment, Entry entry);
    bool HasKeychain(VEXO::ModelSDK::ServiceBackend environment) const;

    // The headers of `environment` when `host` is on its origin. With NONE, as the content providers
    // ask, the headers of the environment configured for the origin of `host`; none for any other.
    std::optional<VEXO::ModelSDK::OrderedStringMap> GetAuthHeader(
        const std::string& host, const std::optional<VEXO::ModelSDK::OrderedStringMap>& newVesskKey,
        VEXO::ModelSDK::ServiceBackend environment) override;
    // The keys come from settings: nothing to fetch. The keychain of an environment is its headers.
    std::optional<std::map<std::string, std::string>> GetLoadedKeychainForEnvironment(
        VEXO::ModelSDK::ServiceBackend environment) override;

private:
    std::map<VEXO::ModelSDK::ServiceBackend, Entry> _entries;
};

}  // namespace ZORVPlatform::Vessk
