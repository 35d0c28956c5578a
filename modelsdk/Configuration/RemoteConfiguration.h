#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Json.h"
#include "engine/io/JsonFields.h"
#include "engine/scene/Resources.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Storage
{
class BaseEndpoints;
}

// The records of the remote configuration document (one per platform and
// culture). Keys are the field names exactly; every text starts empty, every
// list and nested record starts absent.
namespace VEXO::ModelSDK
{

struct ConfigAsset
{
    std::string name;
    std::string url;

    bool operator==(const ConfigAsset&) const = default;
};
ZORV_JSON_FIELDS(ConfigAsset, name, url)

struct ServiceForEnvironment
{
    std::string environment;
    std::string url;

    bool operator==(const ServiceForEnvironment&) const = default;
};
ZORV_JSON_FIELDS(ServiceForEnvironment, environment, url)

struct CustomValues
{
    std::string appversion;
    std::string enablenps;
    std::string npscompletioncondition;

    // "true" in any case; anything else is false.
    bool EnableNps() const;
    // A decimal 32-bit integer; anything else is 0.
    std::int32_t NpsCompletionCondition() const;

    bool operator==(const CustomValues&) const = default;
};
ZORV_JSON_FIELDS(CustomValues, appversion, enablenps, npscompletioncondition)

struct Configuration
{
    std::string contentlanguage;
    std::string experience;
    std::string killswitch;
    std::string vexotracking;
    std::string litetracking;
    std::string minimumversion;
    std::string name;
    std::string notracking;
    std::string platform;
    std::string tracking;
    std::string trackingsampling;
    std::string version;
    std::string npsUrl;
    std::optional<std::vector<ConfigAsset>> assets;
    std::optional<std::vector<ServiceForEnvironment>> zorvservices;
    std::optional<CustomValues> customvalues;
    // Kept unparsed; each element is one A/B test record.
    std::optional<Engine::Json> abTests;

    bool operator==(const Configuration&) const = default;
};
ZORV_JSON_FIELDS(Configuration, contentlanguage, experience, killswitch, vexotracking, litetracking, minimumversion,
                 name, notracking, platform, tracking, trackingsampling, version, npsUrl, assets, zorvservices,
                 customvalues, abTests)

struct ConfigurationContainer
{
    std::optional<Configuration> configuration;

    // The container written as JSON with the field names as keys.
    std::string ToString() const;

    // Reads a configuration document; throws Engine::JsonException for text
    // that is not a valid document.
    static ConfigurationContainer Parse(std::string_view json);

    bool operator==(const ConfigurationContainer&) const = default;
};
ZORV_JSON_FIELDS(ConfigurationContainer, configuration)

// Registers what a configuration names on the endpoint table: each service of
// zorvservices for its environment (the first of an environment wins; an
// unknown environment is logged and skipped) and each named endpoint of
// assets (a later one replaces an earlier one). Only https URLs are
// accepted; file URLs only when allowFileUrls (the embedded default). Other
// URLs are logged and skipped. Returns the number of entries skipped.
int ApplyServicesAndEndpoints(const Configuration& configuration, Storage::BaseEndpoints& endpoints,
                              bool allowFileUrls);

// The A/B test elements of a configuration, in array order (none without the array).
std::vector<Engine::Json> AbTestElements(const Configuration& configuration);

// The app version of the application preferences.
class AppPreferencesSO : public Engine::DataAsset
{
public:
    virtual std::string AppVersion() const = 0;
    virtual void SetAppVersion(std::string value) = 0;
};

// Application switches.
struct AppConfig
{
    bool forceOfflineSkuAssets = false;
    bool interruptProgressOnFail = true;
    bool useBrickRevisioning = true;
    bool standaloneMode = true;
    bool hasChoosePath = true;
    std::int32_t overrideMemorySize = 0;
    VEXOLogger::LogCategory logTarget = VEXOLogger::LogCategory::Info;
};

}  // namespace VEXO::ModelSDK
