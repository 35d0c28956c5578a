/*
 * Turns the host's start calls into at most one running experience, or into an error report
 * followed by an exit report. Both start methods give Launch one function that reads the arguments
 * and one that makes the manager, and Launch runs them around its refusal checks. Exit, cancel and
 * debug requests are forwarded to the manager held in _manager. It stays there after its
 * experience has exited, so HasExited, not an empty pointer, decides whether a new start may go
 * ahead. Dispose shuts the launcher for good.
 */
#include "host/ZorvExperience.h"

#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/Debug.h"
#include "engine/io/JsonSerializer.h"
#include "host/HostServiceHandlers.h"
#include "host/NativeBridge.h"
#include "modelsdk/Logging/LogManager.h"

namespace Tavro
{

namespace
{
void LogLaunch(const char* prefix, const std::string& json)
{
    VEXO::ModelSDK::Logging::LogManager::GetLogger("Tavro.Launcher")
        ->Log(VEXO::ModelSDK::Logging::LogLevel::Debug, std::string(prefix) + LaunchArgs::RedactForLog(json), {});
}
}  // namespace

ZorvExperience::ZorvExperience(std::shared_ptr<ZorvExperienceEventRNBridge> listener,
                               std::shared_ptr<IExperienceManagerFactory> managers)
    : _listener(std::move(listener)), _managers(std::move(managers))
{
}

void ZorvExperience::ReportLaunchError(const std::string& description, const std::string& productNumber,
                                       const std::string& popup)
{
    Engine::Debug::LogError("Experience launch failed: " + description);
    NativeBridge::OnLoadingError(Engine::JsonUtility::ToJson(LoadingErrorEvent{"Launch failed", description, popup}));
    ExitArgs::ExperienceExitEndArgs report;
    // Without a product number skuId is left unset rather than sent as an empty string.
    if (!productNumber.empty())
    {
        report.skuId = productNumber;
    }
    NativeBridge::OnExitZorv(Engine::JsonConvert::SerializeObject(report));
}

bool ZorvExperience::Running() const
{
    return _manager && !_manager->HasExited();
}

// Runs for each launch, so a handler the host sets later counts from the next launch on. A missing
// one gets a fresh default each time.
LaunchServices ZorvExperience::MakeServices() const
{
    LaunchServices services;
    services.vexoAuthHandler = VexoAuthHandler ? VexoAuthHandler : std::make_shared<ZORVPlatform::VEXOAuth::DefaultVexoAuthHandler>();
    services.saveToPhotoLibraryProvider = SaveToPhotoLibraryProvider
                                              ? SaveToPhotoLibraryProvider
                                              : std::make_shared<ZORVPlatform::Providers::DefaultSaveToPhotoLibraryProvider>();
    services.deviceSupportPopupProvider = DeviceSupportPopupProvider
                                              ? DeviceSupportPopupProvider
                                              : std::make_shared<ZORVPlatform::Providers::DefaultDeviceSupportPopupProvider>();
    services.urlHandlingProvider = std::make_shared<ExperienceUrlHandler>();
    return services;
}

// The first refusal wins, and reading comes first: unreadable arguments are reported as such even
// while an experience runs. productNumber must stay a reference, because it refers to a field that
// read fills in; a copy would still be empty in the reports.
void ZorvExperience::Launch(ExperienceType type, const std::string& productNumber,
                            const std::function<std::optional<std::string>()>& read,
                            const std::function<std::shared_ptr<IExperienceManager>(const LaunchServices&)>& start)
{
    std::optional<std::string> refusal;
    try
    {
        refusal = read();
    }
    catch (const std::exception& e)
    {
        refusal = e.what();
    }
    // The engine unload disposed the launcher; the host's start callbacks stay connected until the
    // next setup: an experience started now would outlive the unload, and no later one ends it.
    if (!refusal && _disposed)
    {
        refusal = "The experiences have been shut down.";
    }
    if (!refusal && Running())
    {
        refusal = "An experience is already running.";
    }
    if (!refusal && !_managers)
    {
        refusal = "No experience is available in this build.";
    }
    if (refusal)
    {
        ReportLaunchError(*refusal, productNumber);
        return;
    }
    // Set only once every check has passed, so a refused start leaves the running experience's
    // type alone. It isn't reset when an experience ends; Dispose does that.
    _currentExperienceType = type;
    std::shared_ptr<IExperienceManager> manager;
    try
    {
        manager = start(MakeServices());
    }
    catch (const std::exception& e)
    {
        // Lets go of the earlier, already exited manager, so later requests don't reach it.
        _manager.reset();
        ReportLaunchError(e.what(), productNumber);
        return;
    }
    // Held before it begins: a check that ends at once reports while `Begin` runs, and a host that
    // starts again from that report must find this launch, not the one before it (and its own
    // launch must not be replaced by this one afterwards).
    _manager = manager;
    try
    {
        // The local pointer keeps the manager alive during this call, even if a report from it
        // makes the host dispose the launcher or start again.
        manager->Begin();
    }
    catch (const std::exception& e)
    {
        // A launch nested in Begin may have put its own manager here, which must survive the
        // failure of this one.
        if (_manager == manager)
            _manager.reset();
        ReportLaunchError(e.what(), productNumber);
    }
}

void ZorvExperience::StartVanillaExperience(const std::string& launchArgsJson)
{
    LogLaunch("ExperienceManager.StartVanillaExperience: ", launchArgsJson);
    LaunchArgs::LaunchArgsVanilla args;
    Launch(
        ExperienceType::VANILLA, args.ProductNumber,
        [&]() -> std::optional<std::string> {
            args = LaunchArgs::ReadVanilla(launchArgsJson);
            // An empty number passes the reader, so it is refused here. The exit report then
            // carries no skuId.
            if (args.ProductNumber.empty())
                return "The launch names no product.";
            return std::nullopt;
        },
        [&](const LaunchServices& services) { return _managers->StartVanilla(args, services, *_listener); });
}

void ZorvExperience::StartKonvoExperience(const std::string& launchArgsJson)
{
    LogLaunch("ExperienceManager.StartKonvoExperience: ", launchArgsJson);
    LaunchArgs::LaunchArgsKonvo args;
    LaunchArgs::ServiceBackend backend{};
    Launch(
        ExperienceType::KONVO, args.ProductNumber,
        [&]() -> std::optional<std::string> {
            args = LaunchArgs::ReadKonvo(launchArgsJson);
            // An exception thrown for a bad backend becomes the refusal text in Launch. Unlike the
            // vanilla start, this one accepts an empty product number.
            backend = LaunchArgs::ParseServiceBackend(args.ServiceBackend);
            return std::nullopt;
        },
        [&](const LaunchServices& services) { return _managers->StartKonvo(args, backend, services, *_listener); });
}

// Only forwards the request. The manager is kept, and new starts are refused until it says that it
// has exited.
void ZorvExperience::RequestExperienceExit()
{
    Engine::Debug::Log("Request experience exit");
    if (_manager)
    {
        _manager->RequestExperienceExit();
    }
}

void ZorvExperience::CancelLoading()
{
    if (_manager)
    {
        _manager->CancelLoading();
    }
}

ZORVPlatform::PAC::DebugResponsePtr ZorvExperience::HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& request)
{
    return _manager ? _manager->HandleDebugRequest(request) : nullptr;
}

// The handler is registered with DisplayUtility, not held by this launcher. Returning the launcher
// allows chained setup calls.
ZorvExperience& ZorvExperience::WithCustomOrientationHandler(std::shared_ptr<Mosskit::IOrientationHandler> handler)
{
    Mosskit::DisplayUtility::SetOrientationHandler(std::move(handler));
    return *this;
}

void ZorvExperience::Dispose()
{
    // Set before the manager is disposed, so a start that arrives during that work is already
    // refused.
    _disposed = true;
    Mosskit::DisplayUtility::SetOrientationHandler(nullptr);
    _currentExperienceType = ExperienceType::NONE;
    // The member is emptied before the manager's Dispose runs: a call coming back in finds no
    // manager, and a second Dispose doesn't dispose it twice.
    if (auto manager = std::exchange(_manager, nullptr))
    {
        manager->Dispose();
    }
}

}  // namespace Tavro
