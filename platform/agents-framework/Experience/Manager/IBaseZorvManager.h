#pragma once
// One launch of an experience as the launcher drives it: the events it reports, the tracking relay
// and the three commands.

#include <string>

#include "engine/core/Event.h"
#include "platform/agents-framework/Experience/Manager/ExitExperienceArguments.h"
#include "platform/agents-framework/Services/DataStorage/PlatformUserSettings.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"

namespace ZORVPlatform::Experience
{

class IBaseZorvManager
{
public:
    virtual ~IBaseZorvManager() = default;

    virtual Engine::Event<const DataStorage::PlatformUserSettings&>& UserSettingsUpdated() = 0;
    virtual AsyncEvent<const ExitExperienceArguments&>& ExperienceExitBeginEvent() = 0;
    virtual AsyncEvent<const ExitExperienceArguments&>& ExperienceExitEndEvent() = 0;
    virtual Engine::Event<const TrackingEvent&>& TrackEvent() = 0;
    virtual Engine::Event<bool, ProgressIndicatorType>& ShowLoadingScreenEvent() = 0;
    virtual Engine::Event<bool>& HideLoadingScreenEvent() = 0;
    virtual Engine::Event<float>& LoadingProgressEvent() = 0;
    virtual Engine::Event<const std::string&>& LoadingScreenProductIdEvent() = 0;
    /// (title, description, popup name).
    virtual Engine::Event<const std::string&, const std::string&, const std::string&>& RaiseLoadingErrorEvent() = 0;

    /// Starts the start sequence without waiting for it.
    virtual void StartExperienceAsync() = 0;
    /// Starts the exit sequence without waiting for it.
    virtual void RequestExperienceExit() = 0;
    virtual void CancelLoading() = 0;
};

}  // namespace ZORVPlatform::Experience
