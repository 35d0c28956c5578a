#include "host/ZorvExperience.h"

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

void ZorvExperience::ReportLaunchError(const std::string& description, const std::string& productNumber)
{
    Engine::Debug::LogError("Experience launch failed: " + description);
    NativeBridge::OnLoadingError(Engine::JsonUtility::ToJson(LoadingErrorEvent{"Launch failed", description, "SkuFailedPopup"}));
    ExitArgs::ExperienceExitEndArgs report;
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

void ZorvExperience::StartVanillaExperience(const std::string& launchArgsJson)
{
    LogLaunch("ExperienceManager.StartVanillaExperience: ", launchArgsJson);
    LaunchArgs::LaunchArgsVanilla args;
    try
    {
        args = LaunchArgs::ReadVanilla(launchArgsJson);
    }
    catch (const std::exception& e)
    {
        ReportLaunchError(e.what(), {});
        return;
    }
    if (args.ProductNumber.empty())
    {
        ReportLaunchError("The launch names no product.", {});
        return;
    }
    if (Running())
    {
        ReportLaunchError("An experience is already running.", args.ProductNumber);
        return;
    }
    if (!_managers)
    {
        ReportLaunchError("No experience is available in this build.", args.ProductNumber);
        return;
    }
    _currentExperienceType = ExperienceType::VANILLA;
    try
    {
        _manager = _managers->StartVanilla(args, MakeServices(), *_listener);
    }
    catch (const std::exception& e)
    {
        _manager.reset();
        ReportLaunchError(e.what(), args.ProductNumber);
    }
}

void ZorvExperience::StartKonvoExperience(const std::string& launchArgsJson)
{
    LogLaunch("ExperienceManager.StartKonvoExperience: ", launchArgsJson);
    LaunchArgs::LaunchArgsKonvo args;
    LaunchArgs::ServiceBackend backend{};
    try
    {
        args = LaunchArgs::ReadKonvo(launchArgsJson);
        backend = LaunchArgs::ParseServiceBackend(args.ServiceBackend);
    }
    catch (const std::exception& e)
    {
        ReportLaunchError(e.what(), args.ProductNumber);
        return;
    }
    if (Running())
    {
        ReportLaunchError("An experience is already running.", args.ProductNumber);
        return;
    }
    if (!_managers)
    {
        ReportLaunchError("No experience is available in this build.", args.ProductNumber);
        return;
    }
    _currentExperienceType = ExperienceType::KONVO;
    try
    {
        _manager = _managers->StartKonvo(args, backend, MakeServices(), *_listener);
    }
    catch (const std::exception& e)
    {
        _manager.reset();
        ReportLaunchError(e.what(), args.ProductNumber);
    }
}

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

void ZorvExperience::Dispose()
{
    _currentExperienceType = ExperienceType::NONE;
    if (auto manager = std::exchange(_manager, nullptr))
    {
        manager->Dispose();
    }
}

}  // namespace Tavro
