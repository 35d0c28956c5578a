/*
 * Plain value records with public fields. LoadArgs and ZorvAppSettings start with defaults a
 * launch can use, while the loader options start at NONE and false and get their values from
 * constructors. Those constructors copy, so a launch or setting changed afterwards does not reach
 * options already built. The two shared pointers of LoadArgs are not passed on to any options.
 */
#pragma once

// The records of one launch: what it asks for (LoadArgs), how the platform behaves inside the host
// (ZorvAppSettings) and the slices of both that each loader gets (the loader options).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/AssetProvider.h"
#include "modelsdk/Providers/IZorvVesskService.h"
#include "modelsdk/Providers/Storage.h"

namespace ZORVPlatform
{

using VEXO::ModelSDK::LoadMethod;
using VEXO::ModelSDK::ServiceBackend;
using VEXO::ModelSDK::WebBackend;

// The numbers are written out, so reordering the enumerators does not change their values.
// Settings and options start at NONE.
enum class AnimationsLoadingOverride : std::int32_t
{
    NONE = 0,
    FORCE_ANIMATIONS = 1,
    DISABLE_ANIMATIONS = 2,
};

// Numbers rise as the tier falls, from Ultra 1 to Low 4, so a greater value is not a higher tier;
// Default stands outside that order.
enum class SrpGraphicsTierOverride : std::int32_t
{
    Default = 0,
    Ultra = 1,
    High = 2,
    Medium = 3,
    Low = 4,
};

// Has no operation besides the virtual destructor, which lets an implementation be deleted through
// this type. A launch only holds one, and its text tells whether it is set.
class IScreenshotController
{
public:
    virtual ~IScreenshotController() = default;
};

// The first two characters of a locale ("en" for "en-us"); none for none. std::invalid_argument for
// a locale of fewer than two characters.
std::optional<std::string> LanguageOfLocale(const std::optional<std::string>& locale);

struct LoadArgs
{
    std::string SkuId;
    std::string SubmodelVXID;
    std::string Revision;
    std::string FranchiseOverride;
    std::string VexoUserGuid = "00000000-0000-0000-0000-000000000000";
    bool Continue = false;
    bool IgnoreProgress = false;
    bool NoGlimr = false;
    // By default all three parts load from the web, unlike the loader options, whose methods start
    // at NONE.
    LoadMethod ConfigLoadMethod = LoadMethod::WEB;
    LoadMethod ModelLoadMethod = LoadMethod::WEB;
    LoadMethod ResourcesLoadMethod = LoadMethod::WEB;
    ServiceBackend ServiceEnvironment = ServiceBackend::PRODUCTION;
    WebBackend WebEnvironment = WebBackend::LIVE;
    // None is allowed and means no language; a string needs at least two characters, or
    // GetLanguage throws.
    std::optional<std::string> Locale = std::string("en-us");
    std::shared_ptr<IScreenshotController> ScreenshotController;
    std::shared_ptr<Vessk::IZorvVesskService> ZorvVesskService;

    // Worked out from the current Locale at each call, whereas the Language in the options is
    // fixed when they are built.
    std::optional<std::string> GetLanguage() const { return LanguageOfLocale(Locale); }

    // One "{name} : {value}" line per field in declaration order. The access-token service is
    // written only as present or none: it never reveals what it holds.
    std::string ToString() const;
};

// Only part of these settings goes on to the loaders; the constructors of the options pick the
// fields they need.
struct ZorvAppSettings
{
    bool ConfigsFromResources = false;
    // ScreenRefreshRate: Full 0, Half 1, Third 2 (the enumeration lives with the refresh-rate code).
    std::int32_t MaxRefreshRate = 0;
    bool LoadScenesAdditively = false;
    bool UnloadSceneOnExit = true;
    bool CreateEventSystem = true;
    bool CreateAudioListener = true;
    int ScreenSleepTimeout = -1;
    bool UseBrickRevisioning = true;
    bool UseConfigurationAsset = true;
    bool InterruptProgressOnFail = true;
    VEXO::ModelSDK::VEXOLogger::LogCategory LogLevel = VEXO::ModelSDK::VEXOLogger::LogCategory::Error;
    bool RestoreScreenOrientation = true;
    std::string AppName;
    std::string AppVersion;
    bool EnableNPS = true;
    bool EnableConflictingElements = true;
    bool EnableAdvanceCallout = true;
    bool EnableAlignmentElements = true;
    bool EnableSpecialElements = true;
    bool BixInfoEnabled = false;
    // Three states: none is distinct from false and is handed on unchanged to the options, so it
    // must not be folded into false on the way.
    std::optional<bool> DisableBags;
    std::string StylingUrl;
    bool SetDefaultRenderPipelineAsset = true;
    VEXO::ModelSDK::CachePreferences CachePreferences;
    // The field bears the name of its type, so the type is written with its namespace; in the
    // initialiser the name before "::" can only mean the type.
    ZORVPlatform::AnimationsLoadingOverride AnimationsLoadingOverride = AnimationsLoadingOverride::NONE;
    bool OnboardingTutorialEnabled = true;
    int DelayOnExitingExperience = 0;
    ZORVPlatform::SrpGraphicsTierOverride SrpGraphicsTierOverride = SrpGraphicsTierOverride::Default;
};

// The part the manager, configuration and global-data options share. A record left at its defaults
// names no environment and no load method.
struct LoaderOptionsBase
{
    ServiceBackend ServiceEnvironment = ServiceBackend::NONE;
    LoadMethod ConfigLoadMethod = LoadMethod::NONE;
    LoadMethod ModelLoadMethod = LoadMethod::NONE;
    LoadMethod ResourcesLoadMethod = LoadMethod::NONE;
    WebBackend WebEnvironment = WebBackend::NONE;
    bool SaveToDisk = false;

    // Compares the six fields above, SaveToDisk included. Used on derived records it sees only
    // this part and not, for example, the locale; SameRequest compares that too, but ignores
    // SaveToDisk.
    bool operator==(const LoaderOptionsBase&) const = default;

protected:
    // Protected, so that only the derived records fill themselves from a launch.
    void CopyLaunch(const LoadArgs& args);
};

struct BiLoadManagerOptions : LoaderOptionsBase
{
    std::optional<std::string> Locale;
    // Set once from Locale by the constructor; assigning Locale later leaves it as it was.
    std::optional<std::string> Language;
    bool UseBrickRevisioning = false;
    bool ConfigsFromResources = false;
    bool EnableConflictingElements = false;
    bool EnableNPS = false;
    bool BixInfoEnabled = false;
    std::optional<bool> DisableBags;
    std::string StylingUrl;
    ZORVPlatform::AnimationsLoadingOverride AnimationsLoadingOverride = AnimationsLoadingOverride::NONE;

    BiLoadManagerOptions() = default;
    BiLoadManagerOptions(const LoadArgs& args, const ZorvAppSettings& settings);
};

struct ConfigurationLoaderOptions : LoaderOptionsBase
{
    std::optional<std::string> Locale;
    bool UseBrickRevisioning = false;
    bool ConfigsFromResources = false;
    // Neither filling constructor sets this, so it is false unless a caller assigns it afterwards,
    // and SameRequest does not look at it.
    bool LoadEnrichmentFromResources = false;

    ConfigurationLoaderOptions() = default;
    // Takes a pointer so that null can stand for no options, which gives the same record as the
    // default constructor.
    explicit ConfigurationLoaderOptions(const BiLoadManagerOptions* options);
    ConfigurationLoaderOptions(const LoadArgs* args, const ZorvAppSettings* settings);

    // Equal options ask for the same configuration: the locale is compared ignoring case.
    bool SameRequest(const ConfigurationLoaderOptions& other) const;
};

// Carries the language beside the locale but no brick revisioning or resource flag, so requests
// that differ only in those count as equal here.
struct GlobalDataAccessorCacheOptions : LoaderOptionsBase
{
    std::optional<std::string> Locale;
    std::optional<std::string> Language;
    bool EnableConflictingElements = false;
    bool EnableNPS = false;

    GlobalDataAccessorCacheOptions() = default;
    explicit GlobalDataAccessorCacheOptions(const BiLoadManagerOptions* options);
    GlobalDataAccessorCacheOptions(const LoadArgs* args, const ZorvAppSettings* settings);

    // Locale and language compared ignoring case; SaveToDisk takes no part.
    bool SameRequest(const GlobalDataAccessorCacheOptions& other) const;
};

// Does not derive from LoaderOptionsBase: it tells which product to load and how, not from which
// environment or by which method.
struct SkuLoaderOptions
{
    std::string SkuId;
    std::string SubmodelVXID;
    std::string Revision;
    // Filled only by the constructor that takes single values; empty otherwise.
    std::vector<std::pair<std::string, std::string>> SubModelsFilter;
    std::optional<std::string> Locale;
    bool EnableConflictingElements = false;
    std::optional<bool> DisableBags;
    // Optional here though a plain string in BiLoadManagerOptions: none means no address was
    // given, while a copied empty string still counts as a value.
    std::optional<std::string> StylingUrl;
    ZORVPlatform::AnimationsLoadingOverride AnimationsLoadingOverride = AnimationsLoadingOverride::NONE;

    SkuLoaderOptions() = default;
    SkuLoaderOptions(const BiLoadManagerOptions& options, std::string skuId, std::string submodelVXID,
                     std::string revision);
    // Strings and the filter are taken by value and moved into the fields, so a caller can hand
    // over temporaries without a copy.
    SkuLoaderOptions(std::string skuId, std::string submodelVXID, std::string revision,
                     std::optional<std::string> locale, bool enableConflictingElements,
                     std::optional<bool> disableBags, std::vector<std::pair<std::string, std::string>> subModelsFilter);
};

// Ordinal comparison ignoring ASCII letter case; two nones are equal.
bool EqualsIgnoreCase(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace ZORVPlatform
