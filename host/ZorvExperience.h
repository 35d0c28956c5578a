#pragma once

// The launcher the host drives. It judges every launch on its own: launch arguments that can't be
// read, an empty product number (single-device) or a bad service backend are reported to the host
// as "OnLoadingError" followed by "OnExitZorv"; a start while an experience runs, or after
// `Dispose`, is refused the same way. A sound launch goes to the experience manager that
// `IExperienceManagerFactory` makes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "designsystem/Display/IOrientationHandler.h"
#include "host/EntryPoint.h"
#include "host/ExperienceEvents.h"
#include "host/HostRecords.h"
#include "platform/agents-framework/Services/Providers/Providers.h"

namespace Tavro
{

enum class ExperienceType
{
    VANILLA = 0,
    KONVO = 1,
    NONE = 2,
};

/// One running experience as the launcher sees it.
class IExperienceManager
{
public:
    virtual ~IExperienceManager() = default;
    virtual void RequestExperienceExit() = 0;
    virtual void CancelLoading() = 0;
    /// Whether the experience has finished its exit (or never started).
    virtual bool HasExited() const = 0;
    /// Unwires the manager (engine unload); does not run the exit.
    virtual void Dispose() = 0;
    /// Starts the launch's own work (its device check), once the launcher holds the manager: what
    /// it reports may reach the host, and a start from the host, before it returns.
    virtual void Begin() {}
    virtual ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& /*request*/)
    {
        return nullptr;
    }
};

/// The host services a launch hands to its manager; the URL handler is made anew for each launch.
struct LaunchServices
{
    std::shared_ptr<ZORVPlatform::VEXOAuth::IVexoAuthHandler> vexoAuthHandler;
    std::shared_ptr<ZORVPlatform::Providers::ISaveToPhotoLibraryProvider> saveToPhotoLibraryProvider;
    std::shared_ptr<ZORVPlatform::Providers::IDeviceSupportPopupProvider> deviceSupportPopupProvider;
    std::shared_ptr<ZORVPlatform::Providers::IUrlHandlingProvider> urlHandlingProvider;
};

/// Makes the manager of a launch, whose `Begin` then starts it (after its compatibility check). The
/// listener receives the manager's reports.
class IExperienceManagerFactory
{
public:
    virtual ~IExperienceManagerFactory() = default;
    virtual std::shared_ptr<IExperienceManager> StartVanilla(const LaunchArgs::LaunchArgsVanilla& args,
                                                             const LaunchServices& services,
                                                             IVanillaExperienceEventListener& listener) = 0;
    virtual std::shared_ptr<IExperienceManager> StartKonvo(const LaunchArgs::LaunchArgsKonvo& args,
                                                           LaunchArgs::ServiceBackend backend,
                                                           const LaunchServices& services,
                                                           IKonvoExperienceEventListener& listener) = 0;
};

class ZorvExperience final : public IZorvExperience
{
public:
    ZorvExperience(std::shared_ptr<ZorvExperienceEventRNBridge> listener, std::shared_ptr<IExperienceManagerFactory> managers);

    void StartVanillaExperience(const std::string& launchArgsJson) override;
    void StartKonvoExperience(const std::string& launchArgsJson) override;
    void RequestExperienceExit() override;
    void CancelLoading() override;
    void Dispose() override;
    ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& request) override;

    /// The host handlers; where one is missing, a launch uses the platform's default.
    std::shared_ptr<ZORVPlatform::VEXOAuth::IVexoAuthHandler> VexoAuthHandler;
    std::shared_ptr<ZORVPlatform::Providers::ISaveToPhotoLibraryProvider> SaveToPhotoLibraryProvider;
    std::shared_ptr<ZORVPlatform::Providers::IDeviceSupportPopupProvider> DeviceSupportPopupProvider;

    /// Registers `handler` as the display's orientation handler (cleared again by `Dispose`).
    ZorvExperience& WithCustomOrientationHandler(std::shared_ptr<Mosskit::IOrientationHandler> handler);

    ExperienceType CurrentExperienceType() const { return _currentExperienceType; }

    /// Sends "OnLoadingError" with the launch-failure popup (by default "SkuFailedPopup"), then the
    /// "OnExitZorv" report.
    static void ReportLaunchError(const std::string& description, const std::string& productNumber,
                                  const std::string& popup = "SkuFailedPopup");

private:
    bool Running() const;
    LaunchServices MakeServices() const;
    /// One launch of either kind. `read` fills the launch's arguments and returns why they are
    /// refused (an exception from it is a refusal too); then a disposed launcher, a running experience
    /// or a build without experiences refuses it; else `start` makes its manager. Every refusal and a manager
    /// that can't be made are reported with `productNumber`, read after `read` has run.
    void Launch(ExperienceType type, const std::string& productNumber,
                const std::function<std::optional<std::string>()>& read,
                const std::function<std::shared_ptr<IExperienceManager>(const LaunchServices&)>& start);

    std::shared_ptr<ZorvExperienceEventRNBridge> _listener;
    std::shared_ptr<IExperienceManagerFactory> _managers;
    std::shared_ptr<IExperienceManager> _manager;
    ExperienceType _currentExperienceType = ExperienceType::NONE;
    /// Set by `Dispose`: every later start is refused.
    bool _disposed = false;
};

}  // namespace Tavro
