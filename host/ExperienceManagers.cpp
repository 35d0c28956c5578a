#include "host/ExperienceManagers.h"

#include <stdexcept>
#include <type_traits>

#include "engine/core/Debug.h"
#include "engine/io/Guid.h"
#include "engine/io/Json.h"
#include "engine/io/JsonSerializer.h"
#include "host/HostServiceHandlers.h"
#include "host/NativeBridge.h"
#include "host/SkuProgressHelper.h"
#include "platform/agents-framework/Experience/ExceptionHandler/BaseExceptionHandler.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/Services/Configuration/PlatformConfigurationServices.h"
#include "platform/agents/StepView/BaseTimelineViewControl.h"
#include "platform/agents/StepView/CreateTimelineViewOptions.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "platform/loading/Product/SkuLoader.h"
#include "platform/loading/Product/ZorvCompatibility.h"

namespace Tavro
{

using ZORVPlatform::Experience::ExitExperienceArguments;
namespace Exp = ZORVPlatform::Experience;

namespace
{
constexpr const char* NilUuid = "00000000-0000-0000-0000-000000000000";

/// The launcher's view of one single-device launch: running from its creation until the device
/// check refuses the product or the manager's exit has finished.
class HostedManager final : public IExperienceManager
{
public:
    explicit HostedManager(std::shared_ptr<ProductLoadManager> manager) : manager(std::move(manager)) {}
    // A launcher that lets go of the launch without unwiring it leaves a manager that may still
    // run its exit: its handlers must not reach the listener the launcher owned.
    ~HostedManager() override { *live = false; }
    HostedManager(const HostedManager&) = delete;
    HostedManager& operator=(const HostedManager&) = delete;

    void RequestExperienceExit() override
    {
        // A launch the device check refused has ended with its report: the manager never started,
        // and its exit would tell the host of an experience that ended once more.
        if (manager && !refused)
            manager->RequestExperienceExit();
    }
    void CancelLoading() override
    {
        if (!manager || HasExited())
            return;
        // Until the experience exists (the device check, the manager's own start) there is no
        // loading screen to hand the cancel to, and the manager would drop it: the launch would go
        // on to show the experience the host had cancelled. The cancel ends the launch instead, as
        // it ends one whose product still loads.
        if (!manager->Experience() && !manager->IsExitingExperience())
        {
            manager->RequestExperienceExit();
            return;
        }
        manager->CancelLoading();
    }
    bool HasExited() const override { return refused || !manager || manager->HasExited(); }
    void Begin() override
    {
        if (auto start = std::exchange(begin, nullptr))
            start();
    }
    ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& request) override
    {
        return manager ? manager->HandleDebugRequest(request) : nullptr;
    }
    void Dispose() override
    {
        *live = false;
        scope.Dispose();
        for (auto& unhook : unhooks)
            unhook();
        unhooks.clear();
    }

    std::shared_ptr<ProductLoadManager> manager;
    /// What `Begin` runs: the device check, then the manager's start.
    std::function<void()> begin;
    std::vector<std::function<void()>> unhooks;
    bool refused = false;
    // Cleared by `Dispose`. The experience holds copies of the handlers (the manager hands its
    // lists to the experience's relays at start), so unhooking the manager does not reach them:
    // each handler asks this first, and a handler of a let-go launch does nothing.
    std::shared_ptr<bool> live = std::make_shared<bool>(true);
    // The device check runs in it: once the launcher lets go of the launch, the check ends.
    Engine::TaskScope scope;
};

Engine::Task<void> Nothing()
{
    co_return;
}

template <class E, class H>
void Hook(HostedManager& hosted, E& event, H handler)
{
    const auto handle = event.Add([live = hosted.live, handler = std::move(handler)](auto&&... args) {
        using Result = decltype(handler(args...));
        if (!*live)
        {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Nothing();
        }
        return handler(args...);
    });
    hosted.unhooks.push_back([&event, handle] { event.Remove(handle); });
}

Engine::Task<void> CheckCompatibilityAndStart(Engine::InScope, std::shared_ptr<HostedManager> hosted,
                                              ZORVPlatform::LoadArgs launch,
                                              std::shared_ptr<Exp::ExperienceAppSettings> settings)
{
    // The device check always asks the production environments.
    ZORVPlatform::LoadArgs check;
    check.SkuId = launch.SkuId;
    check.Locale = launch.Locale;
    check.ServiceEnvironment = ZORVPlatform::ServiceBackend::PRODUCTION;
    check.WebEnvironment = ZORVPlatform::WebBackend::LIVE;
    bool supported = false;
    std::exception_ptr failure;
    try
    {
        auto loading = ZORVPlatform::BiLoadManager::GetSkuPerformanceConfig(
            ZORVPlatform::ConfigurationLoaderOptions(&check, settings.get()),
            ZORVPlatform::GlobalDataAccessorCacheOptions(&check, settings.get()), launch.ZorvVesskService);
        const auto configs = co_await loading;
        supported = ZORVPlatform::ZorvCompatibility(configs).IsSkuCompatible(launch.SkuId);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // The host asked for the exit while the check ran: the manager's exit has told it so, and the
    // launch reports nothing more, whatever the check found (a second "OnExitZorv" would announce
    // the end of a launch that has already ended).
    if (hosted->manager->IsExitingExperience() || hosted->manager->HasExited())
        co_return;
    if (failure)
    {
        // The same popup a failed load shows: content that can't be reached is "no internet".
        // Choosing it may probe the network for a while; until the failure is reported the launch
        // still runs (a second start is refused), and an exit asked for meanwhile is its last report.
        auto judging = ZORVPlatform::BaseExceptionHandler::PopupNameFor(failure);
        const auto popup = co_await judging;
        if (hosted->manager->IsExitingExperience() || hosted->manager->HasExited())
            co_return;
        hosted->refused = true;
        ZorvExperience::ReportLaunchError("The device check failed: " + ZORVPlatform::DescribeLoadFailure(failure), launch.SkuId,
                                          popup.value_or(ZORVPlatform::BaseExceptionHandler::SkuFailedPopup));
        co_return;
    }
    if (!supported)
    {
        Engine::Debug::Log("ZORV build experience is not supported for sku: " + launch.SkuId + " on this device.");
        hosted->refused = true;
        ExitArgs::ExperienceExitEndArgs report;
        report.skuId = launch.SkuId;
        report.isZorvSupported = false;
        NativeBridge::OnExitZorv(Engine::JsonConvert::SerializeObject(report));
        co_return;
    }
    Engine::Debug::Log("ZORV build experiences is supported for sku: " + launch.SkuId + " on this device.");
    hosted->manager->StartExperienceAsync();
}
}  // namespace

// ---- the experience ----

ProductLoadExperience::ProductLoadExperience(
    ZORVPlatform::LoadArgs args, std::shared_ptr<ZORVPlatform::BiLoadManager> biLoadManager,
    std::shared_ptr<ZORVPlatform::DataStorage::IPlatformAppSettingsController> settingsController,
    std::shared_ptr<Exp::ExperienceAppSettings> appSettings, std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> zorvVesskService,
    std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> abTestFramework)
    : BaseZorvExperience(std::move(args), std::move(biLoadManager), std::move(settingsController), std::move(appSettings),
                         std::move(zorvVesskService), std::move(abTestFramework))
{
}

void ProductLoadExperience::Dispose()
{
    if (_stepView != nullptr && !IsDisposed())
    {
        _stepView->Dispose();
        if (ControlFactory)
            ControlFactory->RemoveChild(_stepView);
        _stepView = nullptr;
    }
    BaseZorvExperience::Dispose();
}

void ProductLoadExperience::Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument)
{
    if (dynamic_cast<Exp::ExitExperienceEventArgument*>(argument.get()) ||
        dynamic_cast<ZORVPlatform::Agents::AbstractTimelineView::ExitTimelineEventArgument*>(argument.get()))
    {
        RequestExperienceExit();
        return;
    }
    if (dynamic_cast<Exp::LoadingScreenBackButtonClickedEventArgument*>(argument.get()))
    {
        // The loading screen's back button (and the host's cancel) ends a start that still
        // loads; after the start it leaves the experience as it is.
        if (CancellationTokenSource)
            CancellationTokenSource->Cancel();
        if (!_started)
            RequestExperienceExit();
        return;
    }
    BaseZorvExperience::Notify(argument);
}

Engine::Task<void> ProductLoadExperience::OnExperienceExitBegin()
{
    _leaving = true;
    return BaseZorvExperience::OnExperienceExitBegin();
}

Engine::Task<void> ProductLoadExperience::DoStartExperience()
{
    return LoadProduct(Scope());
}

Engine::Task<void> ProductLoadExperience::LoadProduct(Engine::InScope)
{
    // In the root's scope: once the root is disposed, the load never resumes here.
    const std::string sku = LoadArgs.SkuId;
    const Engine::CancellationToken token =
        CancellationTokenSource ? CancellationTokenSource->Token() : Engine::CancellationToken{};
    RaiseLoadingScreenProductId(sku);
    RaiseShowLoadingScreenEvent(false, Exp::ProgressIndicatorType::Bar);
    _screenProgress = std::make_shared<ZORVPlatform::Utils::SubscribableProgress<float>>();
    _rootBuildProgress = std::make_shared<ZORVPlatform::Utils::SubscribableProgress<float>>();
    if (LoadingScreen)
        LoadingScreen->ShowLoading(std::vector{_screenProgress, _rootBuildProgress}, nullptr);
    _progress = std::make_unique<Engine::Progress<float>>(Scope().Bind(
        [this](float value)
        {
            // The exit's loading screen shows no progress of a load it ends.
            if (_leaving)
                return;
            UpdateLoadingProgress(value);
            _screenProgress->Report(value);
        }));
    std::exception_ptr failure;
    bool cancelled = false;
    try
    {
        auto loading = BiLoadManager->GetSkuLoader(token, sku, "", "");
        auto loader = co_await loading;
        auto load = loader->Load(token, _progress.get());
        SkuAssetAccessor = co_await load;
        // The configuration's theme holder: the step view takes its background from its theme.
        auto configuring = BiLoadManager->GetConfigurationAccessor(token);
        if (const auto configuration = co_await configuring)
            _franchiseManager =
                ZORVPlatform::PlatformConfigurationServices::FranchiseManagerOf(*configuration);
    }
    catch (const Engine::OperationCanceledException&)
    {
        cancelled = true;
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // The exit began while the product loaded: the exit has told the host, and whatever the load
    // came to, the host hears nothing more of the start (a hidden loading screen would uncover the
    // leaving experience during the exit delay).
    if (_leaving)
        co_return;
    if (cancelled)
    {
        Engine::Debug::LogWarning("Start experience was cancelled!");
        HideLoadingScreen();
        CancellationTokenSource = std::make_shared<Engine::CancellationTokenSource>();
        RequestExperienceExit();
        co_return;
    }
    if (failure)
    {
        // The call and the wait are separate statements: g++ 12 destroys a temporary with a
        // non-trivial destructor twice when it sits in the awaited expression.
        HideLoadingScreen();
        std::function<void()> onLoadFailed = Scope().Bind([this] { RequestExperienceExit(); });
        auto handling = HandleLoadFailException(failure, std::move(onLoadFailed));
        co_await handling;
        co_return;
    }
    SkuLoaded.Invoke(sku);
    // The building instructions of every sub-model (the bar's second half), then the first path
    // of the first sub-model in the step view.
    const auto preparingSource = CancellationTokenSource;
    try
    {
        auto preparing = GetSubModelToBuildingInstructionInfos(
            Scope(), _rootBuildProgress.get(), SkuAssetAccessor->GlobalData(), preparingSource);
        _buildingInstructions = co_await preparing;
        // The user's exit choice at the device-support popup cancels the source and leaves the
        // lists empty: the start ends as a cancelled one, not as a product without instructions.
        cancelled = preparingSource && preparingSource->IsCancellationRequested();
    }
    catch (const Engine::OperationCanceledException&)
    {
        cancelled = true;
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    if (_leaving)
        co_return;
    if (cancelled)
    {
        Engine::Debug::LogWarning("Start experience was cancelled!");
        HideLoadingScreen();
        CancellationTokenSource = std::make_shared<Engine::CancellationTokenSource>();
        RequestExperienceExit();
        co_return;
    }
    if (failure == nullptr)
    {
        // A step view that can't be made fails the load too: the start runs as a forgotten task,
        // so an exception out of it would leave the loading screen up with no popup or way out.
        try
        {
            // Nothing to build would leave the user on an empty screen with no way back: the load
            // fails as a product that can't be read does.
            if (!OpenFirstPath())
                failure = std::make_exception_ptr(
                    std::runtime_error("The product has no building instruction to show."));
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    }
    if (failure)
    {
        HideLoadingScreen();
        std::function<void()> onLoadFailed = Scope().Bind([this] { RequestExperienceExit(); });
        auto handling = HandleLoadFailException(failure, std::move(onLoadFailed));
        co_await handling;
        co_return;
    }
    HideLoadingScreen();
    _started = true;
    RaiseOnExperienceStartEvent();
}

bool ProductLoadExperience::OpenFirstPath()
{
    namespace TV = ZORVPlatform::Agents::AbstractTimelineView;
    std::shared_ptr<ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding::TimelineContext> context;
    for (const auto& [subModel, infos] : _buildingInstructions)
    {
        for (const auto& info : infos)
        {
            if (info != nullptr && info->TimelineContexts && !info->TimelineContexts->empty())
            {
                context = std::dynamic_pointer_cast<ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding::TimelineContext>(
                    info->TimelineContexts->front());
                break;
            }
        }
        if (context != nullptr)
            break;
    }
    if (context == nullptr || context->TimelineData == nullptr || context->TimelineData->FirstRootSubBuild() == nullptr)
    {
        return false;
    }
    auto options = std::make_shared<ZORVPlatform::TimelineOptions>();
    if (AppSettings())
        options->AppSettings = *AppSettings();
    options->FranchiseManager = _franchiseManager;
    options->SkuInfo = SkuAssetAccessor->SkuInfo();
    options->TimelineContext = context;
    options->TimelineSelectionFlags.TimelineName = context->TimelineData->FirstRootSubBuild()->Name();
    options->PopupManagerControl = PopupManager;
    // The story's media steps need the media agents, which this build does not have yet.
    options->SkipMedia = true;
    // The step view and the bars it creates are laid out in points: the natural-scale canvas
    // converts them at the display's scale factor and gives their safe zones its scaler.
    ControlFactory->Create<TV::IBaseTimelineViewControl, TV::CreateTimelineViewOptions>(
        [this](TV::IBaseTimelineViewControl& view) { _stepView = &view; }, TV::CreateTimelineViewOptions{options},
        std::make_shared<ZORVPlatform::PAC::SortOrderArgument>(nullptr, ZORVPlatform::PAC::InsertType::Bottom),
        ExperienceNaturalScaleRootCanvas);
    return true;
}

void ProductLoadExperience::HideLoadingScreen()
{
    if (LoadingScreen)
        LoadingScreen->Hide();
    RaiseHideLoadingScreenEvent(false);
}

// ---- the manager ----

Engine::Task<std::shared_ptr<Exp::IBaseZorvExperience>> ProductLoadManager::GenerateExperienceAsync()
{
    std::shared_ptr<ProductLoadExperience> experience = Exp::MakeExperience<ProductLoadExperience>(
        LoadArgs, BiLoadManager, SettingsController, AppSettings, ZorvVesskService(), AbTestFramework());
    experience->SkuLoaded.Add([this](const std::string& sku) { SkuLoaded.Invoke(sku); });
    experience->Relays().ExperienceStartEvent.Add([this] { RaiseOnExperienceStartEvent(); });
    co_return experience;
}

Engine::Task<ExitExperienceArguments> ProductLoadManager::GenerateExitExperienceArguments()
{
    ExitExperienceArguments arguments;
    arguments.Sku = LoadArgs.SkuId;
    if (ConfigurationAccessor)
        arguments.NpsUrl = ConfigurationAccessor->NpsUrl;
    co_return arguments;
}

// ---- the factory ----

ZORVPlatform::LoadArgs HostExperienceManagerFactory::VanillaLoadArgs(const LaunchArgs::LaunchArgsVanilla& args)
{
    ZORVPlatform::LoadArgs load;
    load.SkuId = args.ProductNumber;
    load.Continue = args.Continue;
    load.VexoUserGuid = args.UserId.empty() ? NilUuid : args.UserId;
    load.Locale = args.Locale.empty() ? std::optional<std::string>() : std::optional<std::string>(args.Locale);
    if (!load.Locale)
        load.Locale = ZORVPlatform::LoadArgs{}.Locale;
    load.FranchiseOverride = "None";
    return load;
}

std::shared_ptr<Exp::ExperienceAppSettings> HostExperienceManagerFactory::VanillaSettings(
    const LaunchArgs::LaunchArgsVanilla& args, const LaunchServices& services)
{
    auto settings = std::make_shared<Exp::ExperienceAppSettings>();
    settings->RestoreScreenOrientation = true;
    settings->CreateEventSystem = true;
    settings->CreateAudioListener = true;
    settings->LoadScenesAdditively = true;
    settings->EnableConflictingElements = true;
    settings->ScreenState = ZORVPlatform::TrackingScreen{"BuildExperience", Engine::Guid::NewGuid().ToString()};
    settings->DelayOnExitingExperience = args.ExitDelay;
    if (services.urlHandlingProvider)
        settings->UrlHandlingProvider = services.urlHandlingProvider;
    if (services.vexoAuthHandler)
        settings->VexoAuthHandler = services.vexoAuthHandler;
    if (services.saveToPhotoLibraryProvider)
        settings->SaveToPhotoLibraryProvider = services.saveToPhotoLibraryProvider;
    if (services.deviceSupportPopupProvider)
        settings->DeviceSupportPopupProvider = services.deviceSupportPopupProvider;
    return settings;
}

void HostExperienceManagerFactory::SeedProgress(const LaunchArgs::LaunchArgsVanilla& args, const std::string& userId)
{
    // The host's copy of the progress wins over what the device stored; a progress text that is
    // not a JSON object ends the launch before a manager exists.
    VanillaExperience::SkuProgressHelper helper(userId);
    if (args.ZorvProgress.empty())
    {
        Engine::Debug::Log("Progress sent to Pluvo via load args is empty - Creating new clean progress for user: " +
                           userId);
        helper.ClearProgress(args.ProductNumber);
        return;
    }
    Engine::Debug::Log("Progress sent to Pluvo via load args has existing progress - Overwriting progress for user: " +
                       userId);
    const auto record = Engine::TryParseJson(args.ZorvProgress);
    if (!record || !record->is_object())
    {
        throw LaunchArgs::LaunchArgsException("\"zorvProgress\" is not a progress record");
    }
    helper.SetProgress(*record, args.ProductNumber);
}

HostExperienceManagerFactory::HostExperienceManagerFactory(
    std::optional<VEXO::ModelSDK::VEXOLogger::LogCategory> logLevel)
    : _logLevel(logLevel)
{
}

std::shared_ptr<IExperienceManager> HostExperienceManagerFactory::StartVanilla(const LaunchArgs::LaunchArgsVanilla& args,
                                                                               const LaunchServices& services,
                                                                               IVanillaExperienceEventListener& listener)
{
    const auto load = VanillaLoadArgs(args);
    SeedProgress(args, load.VexoUserGuid);
    const auto settings = VanillaSettings(args, services);
    if (_logLevel)
        settings->LogLevel = *_logLevel;
    auto manager = std::make_shared<ProductLoadManager>(load, settings);
    auto hosted = std::make_shared<HostedManager>(manager);

    auto tracking = std::make_shared<TrackingEventRNBridge>();
    Hook(*hosted, manager->TrackEvent(), [tracking](const ZORVPlatform::TrackingEvent& e) { tracking->OnTrackEvent(e); });
    Hook(*hosted, manager->UserSettingsUpdated(), [&listener](const ZORVPlatform::DataStorage::PlatformUserSettings& s) {
        listener.OnUserSettingsUpdated(Engine::JsonUtility::ToJsonValue(s));
    });
    Hook(*hosted, manager->ExperienceStartEvent(), [&listener] { listener.OnExperienceStart(); });
    Hook(*hosted, manager->SkuLoaded, [&listener](const std::string& sku) { listener.OnSkuLoaded(sku); });
    // The host waits of the leaving experience end with it: no login, photo or device popup keeps it.
    auto auth = std::dynamic_pointer_cast<RNBridgeVexoAuthHandler>(services.vexoAuthHandler);
    auto photos = std::dynamic_pointer_cast<RNSaveToPhotoLibraryHandler>(services.saveToPhotoLibraryProvider);
    auto popups = std::dynamic_pointer_cast<RNDeviceSupportPopupHandler>(services.deviceSupportPopupProvider);
    Hook(*hosted, manager->ExperienceExitBeginEvent(),
         [&listener, auth, photos, popups](const ExitExperienceArguments& a) -> Engine::Task<void> {
        if (auth)
            auth->CancelPendingLogins();
        if (photos)
            photos->CancelPendingRequests();
        if (popups)
            popups->CancelPendingPopups();
        ExitArgs::ExperienceExitEndArgs report;
        report.skuId = a.Sku;
        report.npsUrl = a.NpsUrl;
        report.experienceType = ExitArgs::VanillaExperienceType;
        listener.OnExperienceExitBegin(report);
        co_return;
    });
    Hook(*hosted, manager->ExperienceExitEndEvent(), [&listener](const ExitExperienceArguments&) -> Engine::Task<void> {
        listener.OnExperienceExitEnd();
        co_return;
    });
    Hook(*hosted, manager->LoadingProgressEvent(), [](float progress) {
        NativeBridge::OnLoadingProgress(Engine::JsonUtility::ToJson(LoadProgressEvent{progress}));
    });
    Hook(*hosted, manager->ShowLoadingScreenEvent(), [](bool instant, Exp::ProgressIndicatorType type) {
        NativeBridge::OnShowLoadingScreen(
            Engine::JsonUtility::ToJson(ShowLoadingScreenEvent{instant, static_cast<ProgressIndicatorType>(type)}));
    });
    Hook(*hosted, manager->HideLoadingScreenEvent(), [](bool instant) {
        NativeBridge::OnHideLoadingScreen(Engine::JsonUtility::ToJson(HideLoadingScreenEvent{instant}));
    });
    Hook(*hosted, manager->LoadingScreenProductIdEvent(), [](const std::string& id) {
        NativeBridge::OnSetLoadingScreenProductId(Engine::JsonUtility::ToJson(LoadingScreenSetProductIdEvent{id}));
    });
    Hook(*hosted, manager->RaiseLoadingErrorEvent(),
         [](const std::string& title, const std::string& description, const std::string& popup) {
             NativeBridge::OnLoadingError(Engine::JsonUtility::ToJson(LoadingErrorEvent{title, description, popup}));
         });

    hosted->begin = [weak = std::weak_ptr<HostedManager>(hosted), load, settings]
    {
        if (const auto held = weak.lock())
            CheckCompatibilityAndStart(held->scope, held, load, settings).Forget();
    };
    return hosted;
}

std::shared_ptr<IExperienceManager> HostExperienceManagerFactory::StartKonvo(const LaunchArgs::LaunchArgsKonvo&,
                                                                             LaunchArgs::ServiceBackend, const LaunchServices&,
                                                                             IKonvoExperienceEventListener&)
{
    throw std::runtime_error("The co-build experience is not available in this build.");
}

}  // namespace Tavro
