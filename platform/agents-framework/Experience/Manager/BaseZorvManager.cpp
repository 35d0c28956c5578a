/*
 * Runs an experience inside a host application, from start to exit, and gives the host its scene,
 * screen settings and render pipeline back afterwards. The start sequence initializes, loads the
 * accessors, saves the host's state, loads the experience scene, then creates, connects and starts
 * the experience; the exit sequence takes this apart in a fixed order. Both are coroutines that
 * hold a shared pointer to the manager, so it must itself be owned by a `shared_ptr`. An exit may
 * begin during any wait of the start, which is why the start checks for one after its waits and
 * releases what it made itself. `_starting`, `_experience` and `_isExitingExperience` together
 * block a second start.
 */
#include "platform/agents-framework/Experience/Manager/BaseZorvManager.h"

#include <stdexcept>
#include <utility>
#include "platform/agents-framework/Services/Configuration/PlatformConfigurationServices.h"

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/io/JsonSerializer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/EventSystem.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "platform/agents-framework/Services/AbTests/AbTests.h"
#include "platform/agents-framework/Utils/NetworkUtils.h"

namespace ZORVPlatform::Experience
{

// Awaited tasks are made in a statement of their own before the wait: g++ 12 may destroy a
// temporary with a non-trivial destructor twice when it sits in the awaited expression.
namespace
{
// Makes an engine operation awaitable. A null or finished operation returns at once, so this tells
// nothing about success: callers check the result themselves, as `GenerateExperienceScene` does by
// looking the scene up.
Engine::Task<void> AwaitOperation(std::shared_ptr<Engine::AsyncOperation> operation)
{
    if (!operation || operation->isDone())
    {
        co_return;
    }
    Engine::CompletionSource<void> done;
    // The callback holds a copy of `done` that shares its result with the one awaited below, so it
    // does not depend on this coroutine's local variable.
    operation->OnCompleted([done] { done.TrySetResult(); });
    co_await done.Task();
}

// Rethrows the exception to get at its text. `error` must not be null, as rethrowing a null
// pointer is undefined; the callers pass an exception they have just caught.
std::string Describe(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

// Looks for the pointer among the scenes the engine currently lists and only dereferences it when
// found. A remembered scene may have been unloaded since, and its pointer must not be followed.
// Null gives false.
bool IsLoaded(Engine::Scene* scene)
{
    for (int i = 0; scene && i < Engine::SceneManager::sceneCount(); ++i)
    {
        if (Engine::SceneManager::GetSceneAt(i) == scene)
        {
            return scene->isLoaded();
        }
    }
    return false;
}

// Runs one exit step; a failure is logged and the sequence goes on.
template <class Step>
Engine::Task<void> Guarded(const char* name, Step step)
{
    try
    {
        // `step` was taken by value and lives in this coroutine's frame. The lambdas passed in are
        // often coroutines themselves and use their captures after a wait, so the closure has to
        // exist until the step is finished.
        co_await step();
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("Experience exit step '") + name + "' failed: " + e.what());
    }
}
}  // namespace

BaseZorvManager::BaseZorvManager(ZORVPlatform::LoadArgs args, std::shared_ptr<ExperienceAppSettings> appSettings,
                                 TargetPipeline targetPipeline)
{
    ExperienceRuntime::Get().CreateQualityManager();
    _zorvVesskService = args.ZorvVesskService;
    // Missing settings are replaced by defaults, because the rest of the class uses `AppSettings`
    // without a null check.
    AppSettings = appSettings ? std::move(appSettings) : std::make_shared<ExperienceAppSettings>();
    BiLoadManager = std::make_shared<ZORVPlatform::BiLoadManager>(BiLoadManagerOptions(args, *AppSettings), _zorvVesskService);
    // Moved last: the service and the load options above are read from `args` first.
    LoadArgs = std::move(args);
    ExperienceRuntime::Get().SetMaterialFactoryTargetPipeline(targetPipeline);
    // The controller asks for default settings through this lambda. It captures a bare `this`, so
    // it must not be called once the manager is gone.
    auto controller = std::make_shared<DataStorage::PlatformAppSettingsController>(
        BiLoadManager->Persistence(), [this] { return DefaultPlatformUserSettings(); });
    controller->Load();
    SettingsController = std::move(controller);
}

BaseZorvManager::~BaseZorvManager() = default;

std::shared_ptr<DataStorage::PlatformUserSettings> BaseZorvManager::DefaultPlatformUserSettings()
{
    return std::make_shared<DataStorage::PlatformUserSettings>();
}

Engine::Task<void> BaseZorvManager::InitializeManagerAsync(Engine::CancellationToken)
{
    co_return;
}

// Fills in whichever accessor is missing. The exit clears `ConfigurationAccessor` but leaves
// `GlobalDataAccessor`, so a later start on the same manager loads only the first again.
Engine::Task<void> BaseZorvManager::LoadGenericAccessors(Engine::CancellationToken)
{
    // Both loads run without cancellation, whatever token is passed.
    if (!ConfigurationAccessor)
    {
        auto load = BiLoadManager->GetConfigurationAccessor({});
        ConfigurationAccessor = co_await load;
    }
    if (!GlobalDataAccessor)
    {
        auto load = BiLoadManager->GetGlobalDataAccessor({});
        GlobalDataAccessor = co_await load;
    }
}

std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> BaseZorvManager::CreateAbTestFramework(
    const std::shared_ptr<ZORVPlatform::ConfigurationAccessor>& configurationAccessor)
{
    // Without an accessor the framework runs on a default configuration instead of failing the
    // start.
    auto config = configurationAccessor ? PlatformConfigurationServices::AbTestFrameworkConfigOf(*configurationAccessor)
                                        : VEXO::AbTestFramework::AbTestFrameworkConfig();
    // Looks up the host's handlers when an event is tracked, so handlers added later are reached
    // too, unlike those copied in `ConnectExperience`. The bare `this` means the framework must
    // not track anything after the manager is gone.
    auto tracking = std::make_shared<AbTests::AbTestTrackingHandler>(
        [this](const std::string& id, const Tracking::TrackingDataMap& arguments) {
            _relays.TrackCustomAction.Invoke(id, arguments);
        });
    return std::make_shared<VEXO::AbTestFramework::AbTestFramework>(
        std::move(config), std::move(tracking),
        std::make_shared<VEXO::AbTestFramework::AbTestPrefboxSerializationHandler>(),
        std::make_shared<VEXO::AbTestFramework::RandomWrapper>());
}

Engine::Task<bool> BaseZorvManager::ProbeConnection()
{
    co_return co_await Utils::NetworkUtils::HasInternetConnection();
}

Engine::Task<ExitExperienceArguments> BaseZorvManager::GenerateExitExperienceArguments()
{
    co_return ExitExperienceArguments{};
}

// Returns while the start is still running. Its outcome reaches the host through the relays and
// the exit events, not through this call.
void BaseZorvManager::StartExperienceAsync()
{
    // One launch at a time: a second start while the first one runs, while its experience runs or
    // while the exit runs would make a second experience over the first (which nothing would then
    // dispose) and save the screen state the experience set as the one to restore.
    if (_starting || _experience || _isExitingExperience)
    {
        Engine::Debug::LogWarning("ZorvManager already started, cannot start again");
        return;
    }
    // The sequence gets its own shared pointer, so the manager survives until the start ends even
    // if the host lets go of it. It runs at once up to its first wait, so `_starting` is already
    // set when a second call could arrive.
    _startTask = StartSequence(shared_from_this());
    _startTask.Forget();
}

// Can be called repeatedly: requests are dropped while an exit runs. It also works without an
// experience, which is how a failed start gets its exit.
void BaseZorvManager::RequestExperienceExit()
{
    if (_isExitingExperience)
    {
        return;
    }
    _exitTask = ExperienceExitAsync(shared_from_this());
    _exitTask.Forget();
}

// Has an effect only once the experience exists. A start still initializing or loading its scene
// is not stopped by it; that takes an exit request.
void BaseZorvManager::CancelLoading()
{
    if (_experience)
    {
        _experience->CancelLoading();
    }
}

void BaseZorvManager::RaiseOnExperienceStartEvent()
{
    _relays.ExperienceStartEvent.Invoke();
}

// The manager's own requests come first, then the experience's. Null means that nobody answered,
// which is also the result for an experience request before one exists.
PAC::DebugResponsePtr BaseZorvManager::HandleDebugRequest(PAC::DebugRequest& request)
{
    if (auto response = OnHandleDebugRequest(request))
    {
        return response;
    }
    return _experience ? _experience->HandleDebugRequest(request) : nullptr;
}

PAC::DebugResponsePtr BaseZorvManager::OnHandleDebugRequest(PAC::DebugRequest& request)
{
    if (dynamic_cast<ExitZorvManagerDebugRequest*>(&request))
    {
        RequestExperienceExit();
        // Answers before the exit is done: true means the request was taken, also when an exit was
        // already under way.
        return std::make_shared<PAC::DebugRequestResponse<bool>>(true);
    }
    if (auto* toggle = dynamic_cast<DebugRequestToggleBags*>(&request))
    {
        // The switch is inverted, so `Enable` = true sets `DisableBags` to false. It is stored in
        // the settings and also passed to the load manager, which was built from those settings
        // earlier.
        AppSettings->DisableBags = !toggle->Enable;
        BiLoadManager->DisableBags(!toggle->Enable);
        return std::make_shared<PAC::DebugRequestResponse<>>();
    }
    return nullptr;
}

// Lets one initialization run at a time. Callers arriving meanwhile wait for it, later callers
// after a success only get a warning, and after a failure the next call tries again.
Engine::Task<void> BaseZorvManager::InitializeAsync(Engine::CancellationToken ct)
{
    if (_initializing)
    {
        // A waiting caller returns normally even if the initialization it waited for failed. The
        // result is in `_initDone`, which is what `StartSequence` checks.
        auto wait = Engine::Tasks::WaitUntil([this] { return !_initializing; }, ct);
        co_await wait;
        co_return;
    }
    if (_initDone)
    {
        Engine::Debug::LogWarning("ZorvManager already initialized, cannot initialize again");
        co_return;
    }
    _initializing = true;
    std::exception_ptr failure;
    try
    {
        co_await InitializeManagerAsync(ct);
        _initDone = true;
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // Cleared on success and failure alike, before the exception goes on. Left set, it would keep
    // waiting callers waiting and block each later attempt.
    _initializing = false;
    if (failure)
    {
        Engine::Debug::LogError(Describe(failure));
        std::rethrow_exception(failure);
    }
}

Engine::Task<void> BaseZorvManager::StartSequence([[maybe_unused]] std::shared_ptr<BaseZorvManager> keepAlive)
{
    // Clears `_starting` on every way out of the coroutine, early returns and exceptions included;
    // otherwise no later start would be accepted. The reference stays valid because locals are
    // destroyed before the `keepAlive` parameter.
    struct Running
    {
        bool& flag;
        ~Running() { flag = false; }
    };
    _starting = true;
    const Running running{_starting};
    // A count is used because a whole exit can begin and end within one wait. If it is 2 here and
    // an exit comes and goes, it is 3 afterwards, while `_isExitingExperience` reads false again.
    const int exitsAtStart = _exitsBegun;
    // 1. Disk cache preferences with the application's version.
    auto preferences = AppSettings->CachePreferences;
    // `preferences` is a copy, so the version goes to the disk cache without changing the host's
    // settings object.
    preferences.CacheVersion = Engine::Application::version();
    VEXO::ModelSDK::DataDiskCache::SetCachePreferences(preferences);
    // 2.
    _priorScene = Engine::SceneManager::GetActiveScene();
    // The path is kept beside the pointer: if the host's scene is unloaded for the experience, the
    // pointer is useless and only the path can bring the scene back.
    _priorScenePath = _priorScene ? _priorScene->path() : std::string();
    // 3. Initialization, accessors, A/B tests.
    try
    {
        auto initialization = InitializeAsync({});
        co_await initialization;
        auto accessors = LoadGenericAccessors({});
        co_await accessors;
        _abTestFramework = CreateAbTestFramework(ConfigurationAccessor);
    }
    catch (...)
    {
        Engine::Debug::LogError("Initialization failed with exception: " + Describe(std::current_exception()));
        // Initialization may have succeeded and a later step, such as an accessor load, failed.
        // Resetting the flag sends both cases into step 4 and lets the next start initialize
        // again.
        _initDone = false;
    }
    // 4. A failed initialization: the host hears a loading error, then the exit. When an exit began
    // meanwhile (before or during the probe), the host has had its exit: nothing more is reported.
    if (!_initDone)
    {
        if (ExitBegunSince(exitsAtStart))
        {
            co_return;
        }
        const bool connected = co_await ProbeConnection();
        const std::string message = connected ? "Initialization failed, experience will now exit"
                                              : "No internet connection, cannot initialize ZORV experience";
        Engine::Debug::LogError(message);
        // Checked again because the probe was a wait too, during which the host may have asked for
        // the exit.
        if (ExitBegunSince(exitsAtStart))
        {
            co_return;
        }
        ReportLoadingError("Initialization failed", message,
                           connected ? "SkuFailedPopup" : "SkuFailedNoInternetPopup");
        RequestExperienceExit();
        co_return;
    }
    // A plain return is enough here: no scene has been loaded and no screen state saved, so there
    // is nothing to release.
    if (ExitBegunSince(exitsAtStart))
    {
        co_return;
    }
    std::exception_ptr failure;
    try
    {
        // 5. Screen state.
        _screenOrientation = Engine::Screen::orientation();
        _oldScreenSleepTimeoutValue = Engine::Screen::sleepTimeout();
        // Set once both values are stored, so `RestoreScreenState` cannot write back values that
        // were never read. The experience's own timeout is applied after this, or it would be
        // saved as the host's.
        _screenStateSaved = true;
        Engine::Screen::SetSleepTimeout(AppSettings->ScreenSleepTimeout);
        // 6. The platform's render pipeline.
        if (AppSettings->SetDefaultRenderPipelineAsset)
        {
            auto& runtime = ExperienceRuntime::Get();
            _previousRenderPipeline = runtime.CurrentRenderPipeline();
            _installedRenderPipeline = runtime.LoadPlatformPipeline();
            runtime.SetRenderPipeline(_installedRenderPipeline);
            // Set last: if loading or installing the pipeline throws, the restore does not try to
            // undo a swap that never completed.
            _renderPipelineSwapped = true;
        }
        // 7. The experience scene.
        _experienceScene = co_await GenerateExperienceScene();
        // The exit may have run completely while `_experienceScene` was still null and so found no
        // scene to unload. The start has to release it itself.
        if (ExitBegunSince(exitsAtStart))
        {
            co_await AbandonStart();
            co_return;
        }
        Engine::SceneManager::SetActiveScene(_experienceScene);
        // 8. The experience.
        auto experience = co_await GenerateExperienceAsync();
        if (ExitBegunSince(exitsAtStart))
        {
            if (experience)
            {
                // This experience was never stored in `_experience`, so no exit sequence knows of
                // it; disposing it is up to the start.
                experience->Dispose();
            }
            co_await AbandonStart();
            co_return;
        }
        // From here on the exit sequence is responsible for the experience, and `CancelLoading`
        // and debug requests can reach it.
        _experience = std::move(experience);
        if (!_experience)
        {
            Engine::Debug::LogError("The experience could not be created, experience will now exit");
            RequestExperienceExit();
            co_return;
        }
        // 9.-10.
        ConnectExperience();
        // Started after its relays are connected, so events raised while starting already reach
        // the host.
        _experience->StartExperience();
    }
    catch (...)
    {
        // Only stored here: C++ does not allow `co_await` inside a catch block, and the clean-up
        // below has to wait.
        failure = std::current_exception();
    }
    if (failure)
    {
        // The start broke off (no experience scene, a failing experience): the host hears a
        // loading error and the exit sequence releases what was made.
        const std::string message = "Starting the experience failed: " + Describe(failure);
        Engine::Debug::LogError(message);
        // With an experience in place, or without an exit so far, the normal exit does the
        // releasing. Only a start that was overtaken before it had an experience cleans up by
        // itself.
        if (ExitBegunSince(exitsAtStart) && !_experience)
        {
            // An exit overtook the start and the host has had it: release what the start made
            // without a loading error or a second exit.
            co_await AbandonStart();
            co_return;
        }
        ReportLoadingError("Start failed", message, "SkuFailedPopup");
        RequestExperienceExit();
    }
}

void BaseZorvManager::ReportLoadingError(const std::string& title, const std::string& description,
                                         const std::string& popupName)
{
    // The exit follows whatever the listeners do: a host that cannot be told still gets its exit.
    try
    {
        // Uses the manager's own relay, not the experience's, because most failures reported here
        // happen before an experience is connected.
        _relays.RaiseLoadingErrorEvent.Invoke(title, description, popupName);
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("Reporting the loading error failed: ") + e.what());
    }
}

Engine::Task<void> BaseZorvManager::AbandonStart()
{
    Engine::Debug::LogWarning("The experience exit overtook its start; what the start made is released");
    // The exit that overtook the start may still be waiting for its handlers: let it finish
    // first, so the restore below is the last word.
    auto wait = Engine::Tasks::WaitUntil([this] { return !_isExitingExperience; });
    // `_starting` stays set during this wait and the unloading, so no new start can begin on a
    // half-released state.
    co_await wait;
    // Does nothing if the exit already unloaded the scene, since `_experienceScene` is null then.
    auto unload = Guarded("unload scene", [this] { return UnloadExperienceScene(); });
    co_await unload;
    RestoreScreenState();
}

Engine::Task<Engine::Scene*> BaseZorvManager::GenerateExperienceScene()
{
    // Loaded additively whatever the settings say, so the host's scenes are still there if the
    // load fails. They are unloaded further down, once the new scene is known to exist.
    auto load = AwaitOperation(Engine::SceneManager::LoadSceneAsync(ExperienceSceneName, Engine::LoadSceneMode::Additive));
    co_await load;
    co_await Engine::Yield(Engine::PlayerLoopTiming::Update);
    Engine::Scene* scene = Engine::SceneManager::GetSceneByName(ExperienceSceneName);
    if (scene == nullptr)
    {
        // Refused (never registered) or gone again: the experience would be built into the host's
        // scene and stay there after the exit, and every host scene would count as "another scene"
        // below. The start fails instead.
        throw std::runtime_error(std::string("The experience scene \"") + ExperienceSceneName +
                                 "\" could not be loaded");
    }
    // Made active before other scenes go, so that the active scene is not among those being
    // unloaded and new objects land in the experience's scene.
    Engine::SceneManager::SetActiveScene(scene);
    if (!AppSettings->LoadScenesAdditively)
    {
        // Collected first and unloaded afterwards: each unload changes the engine's list, and
        // running through it by index meanwhile would skip scenes.
        std::vector<Engine::Scene*> others;
        for (int i = 0; i < Engine::SceneManager::sceneCount(); ++i)
        {
            if (auto* s = Engine::SceneManager::GetSceneAt(i); s && s != scene)
            {
                others.push_back(s);
            }
        }
        for (auto* s : others)
        {
            auto unload = AwaitOperation(Engine::SceneManager::UnloadSceneAsync(s));
            co_await unload;
        }
    }
    if (AppSettings->CreateEventSystem)
    {
        Engine::GameObject* eventSystem = nullptr;
        if (Engine::Resources::HasTemplate(EventSystemResource))
        {
            auto request = Engine::Resources::LoadTemplateAsync(EventSystemResource);
            co_await AwaitOperation(request);
            if (request->asset)
            {
                eventSystem = Engine::Instantiate(request->asset);
            }
        }
        // Reached when there is no template as well as when loading it produced no asset; either
        // way the scene gets an object with an event system.
        if (!eventSystem)
        {
            eventSystem = Engine::GameObject::Create("EventSystem");
            eventSystem->AddComponent<Engine::EventSystem>();
        }
        // Gives the instantiated template the same name as the object built by hand, so a lookup
        // by name works for both.
        eventSystem->name = "EventSystem";
    }
    if (AppSettings->CreateAudioListener)
    {
        // The engine plays no sound here; the object marks where the listener sits.
        Engine::GameObject::Create("Platform Audio Listener");
    }
    VEXO::ModelSDK::VEXOLogger::Instance()->SetLogLevel(AppSettings->LogLevel);
    co_return scene;
}

void BaseZorvManager::ConnectExperience()
{
    auto& r = _experience->Relays();
    _disconnects.clear();
    _lastDisconnects.clear();
    // The manager's handlers as they are now go onto the experience's relay: from here on the
    // experience calls them directly, and a handler added to the manager later gets no calls.
    const auto copy = [](auto& from, auto& to, std::vector<std::function<void()>>& disconnects) {
        for (auto& handler : from.Handlers())
        {
            const auto handle = to.Add(std::move(handler));
            // Holds a reference to the experience's relay, so it has to run while the experience
            // still exists. `ExperienceExitAsync` therefore disconnects everything before letting
            // go of it.
            disconnects.push_back([&to, handle] { to.Remove(handle); });
        }
    };
    // Settings updates and the exit request go into `_lastDisconnects` and stay connected through
    // the experience's disposal. The tracking, loading-screen and error handlers below go into
    // `_disconnects` and are cut before it.
    copy(_userSettingsUpdated, r.UserSettingsUpdated, _lastDisconnects);
    const auto exitHandle = r.RequestExperienceExitEvent.Add([this] { RequestExperienceExit(); });
    _lastDisconnects.push_back([&r, exitHandle] { r.RequestExperienceExitEvent.Remove(exitHandle); });
    copy(_relays.TrackStateAction, r.TrackStateAction, _disconnects);
    copy(_relays.TrackCustomAction, r.TrackCustomAction, _disconnects);
    copy(_relays.TrackCustomActionWithContexts, r.TrackCustomActionWithContexts, _disconnects);
    copy(_relays.TrackEvent, r.TrackEvent, _disconnects);
    copy(_relays.ShowLoadingScreenEvent, r.ShowLoadingScreenEvent, _disconnects);
    copy(_relays.HideLoadingScreenEvent, r.HideLoadingScreenEvent, _disconnects);
    copy(_relays.LoadingProgressEvent, r.LoadingProgressEvent, _disconnects);
    copy(_relays.RaiseLoadingErrorEvent, r.RaiseLoadingErrorEvent, _disconnects);
    copy(_relays.LoadingStringProductIdEvent, r.LoadingStringProductIdEvent, _disconnects);
}

void BaseZorvManager::DisconnectExperience(bool all)
{
    // The list is emptied before any entry runs, so each connection is removed once. The exit
    // calls this with false and later with true; by the second call the first group is gone and
    // only the last group is left.
    auto disconnects = std::move(_disconnects);
    _disconnects.clear();
    if (all)
    {
        for (auto& disconnect : _lastDisconnects)
            disconnects.push_back(std::move(disconnect));
        _lastDisconnects.clear();
    }
    for (auto& disconnect : disconnects)
    {
        disconnect();
    }
}

Engine::Task<void> BaseZorvManager::ExperienceExitAsync([[maybe_unused]] std::shared_ptr<BaseZorvManager> keepAlive)
{
    // 1.
    if (_isExitingExperience)
    {
        // The flag is tested here as well as in `RequestExperienceExit`, so starting the sequence
        // directly cannot run two exits side by side.
        co_return;
    }
    _isExitingExperience = true;
    // Raised together with the flag, before the first wait, so a start that resumes at any later
    // point sees that an exit has begun.
    ++_exitsBegun;
    // 2.-3.
    co_await Engine::Yield(Engine::PlayerLoopTiming::PostLateUpdate);
    // If the step below fails, these defaults remain and the handlers are still called with valid
    // arguments.
    ExitExperienceArguments arguments;
    auto generateArguments =
        Guarded("exit arguments", [&]() -> Engine::Task<void> { arguments = co_await GenerateExitExperienceArguments(); });
    co_await generateArguments;
    // 4. Every exit-begin handler's task is waited for.
    if (!_exitBegin.Empty())
    {
        auto handlers = _exitBegin.InvokeAll("ExperienceExitBeginEvent", arguments);
        co_await handlers;
    }
    // 5.-15. The experience and what it filled.
    if (auto experience = _experience)
    {
        auto exitBegin = Guarded("experience exit begin", [&] { return experience->OnExperienceExitBegin(); });
        co_await exitBegin;
        // Cut before `Dispose`, so events raised during the teardown no longer reach the host's
        // tracking or loading-screen handlers.
        DisconnectExperience(false);
        try
        {
            // A failure is logged and goes no further; the scene, the caches and the host's screen
            // state still have to be dealt with.
            experience->Dispose();
        }
        catch (const std::exception& e)
        {
            Engine::Debug::LogError(std::string("Experience dispose failed: ") + e.what());
        }
        auto unload = Guarded("unload scene", [this] { return UnloadExperienceScene(); });
        co_await unload;
        auto exitEnd = Guarded("experience exit end", [&] { return experience->OnExperienceExitEnd(); });
        co_await exitEnd;
        // The settings relay and the exit callback stay until the experience is let go.
        DisconnectExperience(true);
        // Drops the manager's own reference, so debug requests and `CancelLoading` find no
        // experience any more. The local `experience` keeps the object alive to the end of this
        // block.
        _experience.reset();
        auto release = Guarded("release resources", [&]() -> Engine::Task<void> {
            if (auto logger = VEXO::ModelSDK::VEXOLogger::Instance())
            {
                // The logger is shared and outlives the experience, so its popup action is removed
                // before it can lead to something already disposed.
                logger->SetShowDebugPopupAction(nullptr);
            }
            auto& runtime = ExperienceRuntime::Get();
            runtime.ReleaseMaterialLibrary();
            runtime.DisposeMaterialFactory();
            runtime.ReleaseDesignSystemResources();
            co_return;
        });
        co_await release;
        auto assetCache = Guarded("asset cache", []() -> Engine::Task<void> {
            co_await VEXO::ModelSDK::Assets::AssetCache::ClearCache(true);
            VEXO::ModelSDK::Assets::AssetCache::PruneMaterialsCache();
        });
        co_await assetCache;
        auto diskCache = Guarded("disk cache", []() -> Engine::Task<void> {
            // The next start sets the cache preferences again in its first step, so nothing has to
            // be carried over.
            VEXO::ModelSDK::DataDiskCache::DestroyInstance();
            Engine::Tweens::ClearCachedTweens();
            co_return;
        });
        co_await diskCache;
        // 14. Its theme manager goes; the cache hands the accessor to the next launch with equal options.
        auto configuration = Guarded("configuration",
                                     [this]() -> Engine::Task<void>
                                     {
                                         // The member is emptied before `Dispose`, so a disposed
                                         // accessor is not left in it even if disposing throws,
                                         // and the next `LoadGenericAccessors` fetches one.
                                         const auto accessor = std::exchange(ConfigurationAccessor, nullptr);
                                         if (accessor)
                                             accessor->Dispose();
                                         co_return;
                                     });
        co_await configuration;
        // Comes after the scene, libraries and caches have been released, because only then do
        // their assets count as unused.
        auto unusedAssets = Guarded("unused assets", [] { return AwaitOperation(Engine::Resources::UnloadUnusedAssets()); });
        co_await unusedAssets;
    }
    else
    {
        // A start that broke off after loading the scene.
        auto unload = Guarded("unload scene", [this] { return UnloadExperienceScene(); });
        co_await unload;
    }
    // 16. Every exit-end handler's task is waited for.
    if (!_exitEnd.Empty())
    {
        auto handlers = _exitEnd.InvokeAll("ExperienceExitEndEvent", arguments);
        co_await handlers;
    }
    // 17.-18. Always.
    RestoreScreenState();
    _isExitingExperience = false;
    ++_exitsFinished;
}

// Puts back what the start replaced. Two flags record separately whether screen values were saved
// and whether the pipeline was swapped, and each is cleared first, so a second call, from
// `AbandonStart` after an exit, changes nothing.
void BaseZorvManager::RestoreScreenState()
{
    if (_screenStateSaved)
    {
        _screenStateSaved = false;
        if (AppSettings->RestoreScreenOrientation)
        {
            // Restoring the orientation is up to the settings; the sleep timeout is put back
            // whenever it was saved.
            Engine::Screen::SetOrientation(_screenOrientation);
        }
        Engine::Screen::SetSleepTimeout(_oldScreenSleepTimeoutValue);
    }
    if (_renderPipelineSwapped)
    {
        _renderPipelineSwapped = false;
        auto& runtime = ExperienceRuntime::Get();
        try
        {
            // The host's pipeline is installed before the platform's is unloaded, so the one in
            // use is never the one being removed.
            runtime.SetRenderPipeline(_previousRenderPipeline);
            runtime.UnloadPlatformPipeline(_installedRenderPipeline);
        }
        catch (const std::exception& e)
        {
            Engine::Debug::LogError(std::string("Restoring the render pipeline failed: ") + e.what());
        }
        // Both references are dropped even after a failed restore, so the manager does not keep
        // the pipelines alive.
        _previousRenderPipeline.reset();
        _installedRenderPipeline.reset();
    }
}

// Returns to the host's scene in one of two ways: by activating it if it is still loaded, or by
// loading it again from its path. After either, `_experienceScene` is null and a repeated call
// does nothing.
Engine::Task<void> BaseZorvManager::UnloadExperienceScene()
{
    if (!_experienceScene)
    {
        co_return;  // never loaded, or already unloaded
    }
    Engine::Scene* active = Engine::SceneManager::GetActiveScene();
    // `_priorScene` may point to a scene the host has unloaded meanwhile, so `IsLoaded` checks it
    // against the engine's list before it is used.
    if (AppSettings->LoadScenesAdditively && active != _priorScene && IsLoaded(_priorScene))
    {
        // The host's scene becomes active first, because the scene active until now is the one
        // unloaded next.
        Engine::SceneManager::SetActiveScene(_priorScene);
        if (active)
        {
            auto unload = AwaitOperation(Engine::SceneManager::UnloadSceneAsync(active));
            co_await unload;
        }
        _experienceScene = nullptr;
        co_return;
    }
    if (AppSettings->UnloadSceneOnExit && !_priorScenePath.empty())
    {
        // Single mode replaces the loaded scenes with the host's, so the experience scene needs no
        // unload of its own. With `UnloadSceneOnExit` off or an empty path this is skipped and the
        // scene stays loaded.
        auto load = AwaitOperation(Engine::SceneManager::LoadSceneAsync(_priorScenePath, Engine::LoadSceneMode::Single));
        co_await load;
        _experienceScene = nullptr;
    }
}

}  // namespace ZORVPlatform::Experience
