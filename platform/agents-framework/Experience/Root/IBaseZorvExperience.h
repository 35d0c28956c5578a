#pragma once
// The experience root as the experience manager holds it: the top mediator of the agent tree, its
// start and exit hooks, and the relays through which it reaches the host side.

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/io/Json.h"
#include "platform/agents-framework/PAC/Debug/DebugRequest.h"
#include "platform/agents-framework/Experience/Manager/ExitExperienceArguments.h"
#include "platform/agents-framework/PAC/IDisposable.h"
#include "platform/agents-framework/PAC/IMediator.h"
#include "platform/agents-framework/Services/DataStorage/PlatformUserSettings.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"

namespace ZORVPlatform::Experience
{

/// The relays of an experience to the host side. At start the manager copies the handlers its own
/// events hold at that moment onto them (the experience then calls those handlers directly) and
/// takes them off again at exit.
struct ExperienceRelays
{
    Engine::Event<const std::string&> TrackStateAction;
    Engine::Event<const std::string&, const Engine::Json&> TrackCustomAction;
    Engine::Event<const std::string&, const Engine::Json&, const std::vector<Tracking::TrackingContextPtr>&>
        TrackCustomActionWithContexts;
    Engine::Event<const TrackingEvent&> TrackEvent;
    Engine::Event<bool, ProgressIndicatorType> ShowLoadingScreenEvent;
    Engine::Event<bool> HideLoadingScreenEvent;
    Engine::Event<float> LoadingProgressEvent;
    Engine::Event<const std::string&> LoadingStringProductIdEvent;
    /// (title, description, popup name) of a load-failure popup.
    Engine::Event<const std::string&, const std::string&, const std::string&> RaiseLoadingErrorEvent;
    /// Raised by `RequestExperienceExit`; the manager runs its exit sequence.
    Engine::Event<> RequestExperienceExitEvent;
    Engine::Event<const DataStorage::PlatformUserSettings&> UserSettingsUpdated;
    /// Raised once the concrete experience has started.
    Engine::Event<> ExperienceStartEvent;
};

class IBaseZorvExperience : public virtual PAC::IMediator, public virtual PAC::IDebugRequestHandler, public virtual ZORVPlatform::IDisposable
{
public:
    ~IBaseZorvExperience() override = default;

    virtual ExperienceRelays& Relays() = 0;
    /// Starts the concrete experience's loading and first screen without waiting.
    virtual void StartExperience() = 0;
    virtual Engine::Task<void> OnExperienceExitBegin() = 0;
    virtual Engine::Task<void> OnExperienceExitEnd() = 0;
    /// Hands a loading failure to the exception handler; `onLoadFailed` runs once its popup closed.
    virtual Engine::Task<void> HandleLoadFailException(std::exception_ptr exception, std::function<void()> onLoadFailed) = 0;
    /// The same as the loading screen's back button.
    virtual void CancelLoading() = 0;
    virtual bool IsDisposed() const = 0;
};

}  // namespace ZORVPlatform::Experience
