#pragma once
// Turns the exception that ended an experience's loading into a load-failure popup, the host's
// loading-error event and, once the user closed the popup, the caller's failure action.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"

namespace ZORVPlatform::Localization
{
class ILocalizationService;
}
namespace ZORVPlatform::Agents::PopupManager
{
class IPopupManagerControl;
}

namespace ZORVPlatform
{

class BaseExceptionHandler
{
public:
    static constexpr const char* UpdateAppPopup = "UpdateAppPopup";
    static constexpr const char* SkuFailedPopup = "SkuFailedPopup";
    static constexpr const char* SkuFailedNoInternetPopup = "SkuFailedNoInternetPopup";
    static constexpr const char* SkuDoesNotExistPopup = "SkuDoesNotExistPopup";

    using LoadFailedCallback = std::function<void()>;
    /// Answers whether the device reaches the internet now.
    using ConnectivityProbe = std::function<Engine::Task<bool>()>;

    /// Either may be null; the experience root fills both in once the popup manager exists.
    BaseExceptionHandler(Agents::PopupManager::IPopupManagerControl* popupManager,
                         std::shared_ptr<Localization::ILocalizationService> localizationService);
    virtual ~BaseExceptionHandler();
    BaseExceptionHandler(const BaseExceptionHandler&) = delete;
    BaseExceptionHandler& operator=(const BaseExceptionHandler&) = delete;

    /// Looks up the popups' title and description terms.
    std::shared_ptr<Localization::ILocalizationService> LocalizationService;
    /// Shows the popups; not owned (the popup manager is an agent of the experience's tree).
    Agents::PopupManager::IPopupManagerControl* PopUpManagerControl = nullptr;

    /// Raised with every exception `ProcessLoadException` receives, before anything else.
    Engine::Event<std::exception_ptr> OnException;
    /// (title, description, popup name) of each load-failure popup requested.
    Engine::Event<const std::string&, const std::string&, const std::string&> RaiseLoadingErrorEvent;

    /// Completes when the handling is done: for a popup, after the user closed it and
    /// `onLoadFailed` ran. A cancellation gives nothing; every other failure a popup.
    virtual Engine::Task<void> ProcessLoadException(std::exception_ptr exception, LoadFailedCallback onLoadFailed);
    /// Shows one named popup, reports it to the host side, waits until it closes and runs
    /// `onLoadFailed`. Without a popup manager `onLoadFailed` runs at once. Like every handling it
    /// runs in the handler's scope: once the handler is stopped or gone, a popup closing later runs
    /// no `onLoadFailed` (the task ends cancelled).
    virtual Engine::Task<void> ShowPopUp(std::string popupName, LoadFailedCallback onLoadFailed);

    /// The popup `ProcessLoadException` shows for `exception`, judged by the same rules (the
    /// probe, or `NetworkUtils::HasInternetConnection` without one, is asked for a download that
    /// failed on its data); none for a cancellation or a download whose entities all were optional.
    /// For failures that happen before an experience and its popups exist (the launch's device check).
    static Engine::Task<std::optional<std::string>> PopupNameFor(std::exception_ptr exception,
                                                                ConnectivityProbe probe = {});

    /// Ends the handlings under way at their next wait, so that a popup not shown yet is never
    /// shown, and refuses later ones (their tasks end cancelled). For an experience whose exit began.
    void Stop();

    /// The probe asked when a download failed on its data; `NetworkUtils::HasInternetConnection`
    /// with its defaults unless replaced (tests).
    void SetConnectivityProbe(ConnectivityProbe probe);

private:
    /// The handling itself, in the handler's scope: a handling that outlives the handler ends at
    /// its next wait.
    Engine::Task<void> Process(Engine::InScope, std::exception_ptr exception,
                               LoadFailedCallback onLoadFailed);
    /// `ShowPopUp` in the handler's scope.
    Engine::Task<void> ShowPopUpIn(Engine::InScope, std::string popupName, LoadFailedCallback onLoadFailed);

    ConnectivityProbe _connectivityProbe;
    Engine::TaskScope _scope;
};

}  // namespace ZORVPlatform
