#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "platform/agents-framework/Services/Tracking/ITrackingContext.h"

namespace ZORVPlatform
{

/// One screen, named for usage events.
struct TrackingScreen
{
    std::string Name;
    std::string Id;
};

/// The current and the previous screen; unset until known.
struct ScreenState
{
    std::optional<TrackingScreen> CurrentScreen;
    std::optional<TrackingScreen> PreviousScreen;
};

}  // namespace ZORVPlatform

namespace ZORVPlatform::Tracking
{

/// The screen on which an event happens.
class ScreenContext final : public MarkedTrackingContext<ScreenContext>
{
public:
    static constexpr const char* Schema = "iglu:com.snowplowanalytics.mobile/screen/jsonschema/1-0-0";
    std::optional<std::string> Id;
    std::optional<std::string> Name;

    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ScreenContext, "id", Id), ZORV_TRACKED(ScreenContext, "name", Name)};
    }
};

/// Moving from one screen to another.
class ScreenView final : public MarkedTrackingContext<ScreenView>
{
public:
    static constexpr const char* Schema = "iglu:com.snowplowanalytics.mobile/screen_view/jsonschema/1-0-0";
    std::optional<std::string> Id;
    std::optional<std::string> Name;
    std::optional<std::string> PreviousId;
    std::optional<std::string> PreviousName;

    static auto TrackingMembers()
    {
        return std::tuple{ZORV_TRACKED(ScreenView, "id", Id), ZORV_TRACKED(ScreenView, "name", Name),
                          ZORV_TRACKED(ScreenView, "previousId", PreviousId),
                          ZORV_TRACKED(ScreenView, "previousName", PreviousName)};
    }
};

}  // namespace ZORVPlatform::Tracking
