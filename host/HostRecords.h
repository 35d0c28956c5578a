#pragma once

// Every record exchanged with the host as JSON. Incoming launch arguments are read with the JSON
// library's flavour (names ignoring case, unknown members ignored, missing members keep their
// defaults); each outgoing record names the writer that produces its text.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/io/Json.h"
#include "engine/io/JsonFields.h"

namespace Tavro
{

namespace LaunchArgs
{

/// The longest exit delay the host may ask for (milliseconds).
inline constexpr int MaxExitDelayMs = 10000;

/// What both kinds of launch carry. `ExitDelay` is in milliseconds, clamped to 0 ... 10 s on reading.
struct LoadArgsCommon
{
    std::string ProductNumber;
    std::string UserId;
    std::string Locale;
    int ExitDelay = 0;

    static auto JsonFields()
    {
        return std::tuple{Engine::Field("productNumber", &LoadArgsCommon::ProductNumber),
                          Engine::Field("userId", &LoadArgsCommon::UserId),
                          Engine::Field("locale", &LoadArgsCommon::Locale),
                          Engine::Field("exitDelay", &LoadArgsCommon::ExitDelay)};
    }
};

/// A single-device launch. `ZorvProgress` is the host's copy of the product's progress record as JSON
/// text inside a JSON string (empty: no stored progress).
struct LaunchArgsVanilla : LoadArgsCommon
{
    bool Continue = false;
    std::string ZorvProgress;

    static auto JsonFields()
    {
        return std::tuple_cat(LoadArgsCommon::JsonFields(),
                              std::tuple{Engine::Field("continue", &LaunchArgsVanilla::Continue),
                                         Engine::Field("zorvProgress", &LaunchArgsVanilla::ZorvProgress)});
    }
};

/// A co-build launch. `ServiceBackend` is required (see `ParseServiceBackend`).
struct LaunchArgsKonvo : LoadArgsCommon
{
    std::string SessionId;
    bool UseLocalServer = false;
    std::string ServiceBackend;
    bool Continue = false;
    bool ResetSession = false;

    static auto JsonFields()
    {
        return std::tuple_cat(LoadArgsCommon::JsonFields(),
                              std::tuple{Engine::Field("sessionId", &LaunchArgsKonvo::SessionId),
                                         Engine::Field("useLocalServer", &LaunchArgsKonvo::UseLocalServer),
                                         Engine::Field("serviceBackend", &LaunchArgsKonvo::ServiceBackend),
                                         Engine::Field("continue", &LaunchArgsKonvo::Continue),
                                         Engine::Field("resetSession", &LaunchArgsKonvo::ResetSession)});
    }
};

/// The co-build service backends a launch may name (any case).
enum class ServiceBackend
{
    NONE = 0,
    PRODUCTION,
    PROTECTED,
    QA,
    DEV,
};

/// Raised for launch arguments that can't be read: malformed JSON, a null or non-object document,
/// a member of the wrong type, or a bad backend name.
class LaunchArgsException : public std::runtime_error
{
public:
    explicit LaunchArgsException(const std::string& what) : std::runtime_error(what) {}
};

/// The exit delay the system uses for a requested one: negative becomes 0, above 10 s becomes 10 s.
int ClampExitDelay(int milliseconds);

LaunchArgsVanilla ReadVanilla(std::string_view json);
LaunchArgsKonvo ReadKonvo(std::string_view json);
/// The backend by name, ignoring case; throws LaunchArgsException for an empty or unknown name.
ServiceBackend ParseServiceBackend(std::string_view name);

/// The launch text as it may appear in a log: every member that may identify a user or a session
/// ("userId", "sessionId", "zorvProgress", and any member not known to be harmless) replaced by
/// "<redacted>"; text that isn't a JSON object is summarised by its length only.
std::string RedactForLog(std::string_view json);

}  // namespace LaunchArgs

namespace ExitArgs
{

inline constexpr const char* VanillaExperienceType = "ZORV";
inline constexpr const char* KonvoExperienceType = "Konvo";

/// The exit report ("OnExitZorv"). Absent texts are written as "" by the engine utility and as null
/// by the JSON library.
struct ExperienceExitEndArgs
{
    std::optional<std::string> experienceType;
    std::optional<std::string> npsUrl;
    float kvProgress = 0.0f;
    std::optional<std::string> skuId;
    std::optional<std::string> sessionId;
    bool isZorvSupported = true;
};
ZORV_JSON_FIELDS(ExperienceExitEndArgs, experienceType, npsUrl, kvProgress, skuId, sessionId, isZorvSupported)

/// Co-build progress ("OnKVSkuProgressUpdated").
struct KVSkuProgressSettings
{
    float kvProgress = 0.0f;
    std::optional<std::string> skuId;
    std::optional<std::string> sessionId;
};
ZORV_JSON_FIELDS(KVSkuProgressSettings, kvProgress, skuId, sessionId)

}  // namespace ExitArgs

/// The host loading screen's progress indicator.
enum class ProgressIndicatorType
{
    Spinner = 0,
    Bar = 1,
};

struct LoadProgressEvent
{
    float progress = 0.0f;
};
ZORV_JSON_FIELDS(LoadProgressEvent, progress)

struct ShowLoadingScreenEvent
{
    bool immediate = false;
    ProgressIndicatorType indicator = ProgressIndicatorType::Spinner;
};
ZORV_JSON_FIELDS(ShowLoadingScreenEvent, immediate, indicator)

struct HideLoadingScreenEvent
{
    bool immediate = false;
};
ZORV_JSON_FIELDS(HideLoadingScreenEvent, immediate)

struct LoadingScreenSetProductIdEvent
{
    std::string id;
};
ZORV_JSON_FIELDS(LoadingScreenSetProductIdEvent, id)

/// A load failure as the host's loading screen shows it; `id` names the failure popup.
struct LoadingErrorEvent
{
    std::string title;
    std::string description;
    std::string id;
};
ZORV_JSON_FIELDS(LoadingErrorEvent, title, description, id)

struct OpenUrlEvent
{
    std::string url;
    bool useParentalGate = false;
};
ZORV_JSON_FIELDS(OpenUrlEvent, url, useParentalGate)

struct SaveToPhotoLibraryEvent
{
    std::string path;
};
ZORV_JSON_FIELDS(SaveToPhotoLibraryEvent, path)

/// One tracking payload as the host receives it.
struct TrackingContext
{
    bool hasFullIdentifier = false;
    std::string identifier;
    Engine::Json trackingData = Engine::Json::object();
};
ZORV_JSON_FIELDS(TrackingContext, hasFullIdentifier, identifier, trackingData)

}  // namespace Tavro
