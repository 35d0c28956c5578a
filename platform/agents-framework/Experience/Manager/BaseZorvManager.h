#pragma once
// Runs one launch of an experience from start to exit: saves the screen state and restores it,
// installs the platform's render pipeline for the time of the experience, loads the experience
// scene, creates the experience through `GenerateExperienceAsync`, relays its host-facing events
// and runs the exit sequence that releases what the experience filled.
//
// Rules of this implementation:
// - Every exit step is guarded: a step that fails is logged and the sequence goes on, and the
//   exit-end handlers, the restore of the screen state and the clearing of the exiting flag always
//   run. Every exit handler's task is waited for.
// - An exit that begins while the start sequence runs wins: after each wait the start checks for
//   it and tears down what it made (experience, scene, screen state) instead of going on.
// - A failed initialization is reported as a loading error ("SkuFailedPopup", or
//   "SkuFailedNoInternetPopup" when the probe failed) before the exit.
// - One start at a time: a start while one runs, while its experience runs or while the exit runs
//   is refused with a warning (it would make a second experience and save the experience's screen
//   state as the one to restore).
// - A manager is made with std::make_shared (its sequences keep it alive while they run).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "engine/scene/Scene.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents-framework/PAC/Debug/DebugRequest.h"
#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"
#include "platform/agents-framework/Experience/Manager/IBaseZorvManager.h"
#include "platform/agents-framework/Experience/Root/ExperienceAppSettings.h"
#include "platform/agents-framework/Experience/Root/IBaseZorvExperience.h"
#include "platform/agents-framework/Services/AbTests/AbTestFramework.h"
#include "platform/agents-framework/Services/DataStorage/PlatformAppSettingsController.h"
#include "platform/loading/Product/BiLoadManager.h"

namespace ZORVPlatform::Experience
{

class BaseZorvManager : public IBaseZorvManager,
                        public PAC::IDebugRequestHandler,
                        public std::enable_shared_from_this<BaseZorvManager>
{
public:
    static constexpr const char* ExperienceSceneName = "ZORV Experience";
    static constexpr const char* EventSystemResource = "Experience/EventSystem";

    BaseZorvManager(ZORVPlatform::LoadArgs args, std::shared_ptr<ExperienceAppSettings> appSettings,
                    TargetPipeline targetPipeline = TargetPipeline::KRP);
    ~BaseZorvManager() override;
    BaseZorvManager(const BaseZorvManager&) = delete;
    BaseZorvManager& operator=(const BaseZorvManager&) = delete;

    // ---- IBaseZorvManager ----
    Engine::Event<const DataStorage::PlatformUserSettings&>& UserSettingsUpdated() override { return _userSettingsUpdated; }
    AsyncEvent<const ExitExperienceArguments&>& ExperienceExitBeginEvent() override { return _exitBegin; }
    AsyncEvent<const ExitExperienceArguments&>& ExperienceExitEndEvent() override { return _exitEnd; }
    Engine::Event<const TrackingEvent&>& TrackEvent() override { return _relays.TrackEvent; }
    Engine::Event<bool, ProgressIndicatorType>& ShowLoadingScreenEvent() override { return _relays.ShowLoadingScreenEvent; }
    Engine::Event<bool>& HideLoadingScreenEvent() override { return _relays.HideLoadingScreenEvent; }
    Engine::Event<float>& LoadingProgressEvent() override { return _relays.LoadingProgressEvent; }
    Engine::Event<const std::string&>& LoadingScreenProductIdEvent() override
    {
        return _relays.LoadingStringProductIdEvent;
    }
    Engine::Event<const std::string&, const std::string&, const std::string&>& RaiseLoadingErrorEvent() override
    {
        return _relays.RaiseLoadingErrorEvent;
    }
    Engine::Event<const std::string&>& TrackStateAction() { return _relays.TrackStateAction; }
    Engine::Event<const std::string&, const Engine::Json&>& TrackCustomAction() { return _relays.TrackCustomAction; }
    Engine::Event<>& ExperienceStartEvent() { return _relays.ExperienceStartEvent; }

    void StartExperienceAsync() override;
    void RequestExperienceExit() final;
    void CancelLoading() final;
    PAC::DebugResponsePtr HandleDebugRequest(PAC::DebugRequest& request) final;

    /// Raises `ExperienceStartEvent` (the concrete managers subscribe it to the experience's).
    void RaiseOnExperienceStartEvent();

    /// The running start or exit sequence's task (tests wait for them).
    const Engine::Task<void>& StartTask() const { return _startTask; }
    const Engine::Task<void>& ExitTask() const { return _exitTask; }
    bool IsExitingExperience() const { return _isExitingExperience; }
    /// Whether an exit sequence has finished since the last start.
    bool HasExited() const { return _exitsFinished > 0 && !_isExitingExperience; }
    bool InitDone() const { return _initDone; }
    const std::shared_ptr<IBaseZorvExperience>& Experience() const { return _experience; }

    std::shared_ptr<ZORVPlatform::BiLoadManager> BiLoadManager;
    std::shared_ptr<ZORVPlatform::GlobalDataAccessor> GlobalDataAccessor;
    std::shared_ptr<ZORVPlatform::ConfigurationAccessor> ConfigurationAccessor;
    std::shared_ptr<ExperienceAppSettings> AppSettings;
    ZORVPlatform::LoadArgs LoadArgs;
    std::shared_ptr<DataStorage::IPlatformAppSettingsController> SettingsController;

protected:
    virtual std::shared_ptr<DataStorage::PlatformUserSettings> DefaultPlatformUserSettings();
    virtual Engine::Task<void> InitializeManagerAsync(Engine::CancellationToken ct);
    virtual Engine::Task<void> LoadGenericAccessors(Engine::CancellationToken ct);
    virtual std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> CreateAbTestFramework(
        const std::shared_ptr<ZORVPlatform::ConfigurationAccessor>& configurationAccessor);
    virtual Engine::Task<std::shared_ptr<IBaseZorvExperience>> GenerateExperienceAsync() = 0;
    virtual Engine::Task<ExitExperienceArguments> GenerateExitExperienceArguments();
    virtual PAC::DebugResponsePtr OnHandleDebugRequest(PAC::DebugRequest& request);
    /// Whether the device reaches the internet; the connectivity probe with its defaults.
    virtual Engine::Task<bool> ProbeConnection();

    const std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework>& AbTestFramework() const { return _abTestFramework; }
    const std::shared_ptr<Vessk::IZorvVesskService>& ZorvVesskService() const { return _zorvVesskService; }

private:
    Engine::Task<void> StartSequence(std::shared_ptr<BaseZorvManager> keepAlive);
    Engine::Task<void> InitializeAsync(Engine::CancellationToken ct);
    Engine::Task<Engine::Scene*> GenerateExperienceScene();
    Engine::Task<void> ExperienceExitAsync(std::shared_ptr<BaseZorvManager> keepAlive);
    Engine::Task<void> UnloadExperienceScene();
    void ConnectExperience();
    /// Takes the relays' handlers off the experience again; `all` also the settings relay and the
    /// exit callback.
    void DisconnectExperience(bool all);
    void RestoreScreenState();
    /// Raises `RaiseLoadingErrorEvent`; a listener's failure is logged.
    void ReportLoadingError(const std::string& title, const std::string& description,
                            const std::string& popupName);
    /// Tears down what a start that an exit overtook has made.
    Engine::Task<void> AbandonStart();
    bool ExitBegunSince(int exitsBegun) const { return _exitsBegun != exitsBegun; }

    Engine::Scene* _priorScene = nullptr;
    std::string _priorScenePath;
    Engine::Scene* _experienceScene = nullptr;
    std::shared_ptr<IBaseZorvExperience> _experience;
    Engine::ScreenOrientation _screenOrientation = Engine::ScreenOrientation::LandscapeLeft;
    int _oldScreenSleepTimeoutValue = -1;
    bool _screenStateSaved = false;
    std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> _abTestFramework;
    std::shared_ptr<Vessk::IZorvVesskService> _zorvVesskService;
    bool _initDone = false;
    bool _initializing = false;
    bool _starting = false;
    bool _isExitingExperience = false;
    int _exitsBegun = 0;
    int _exitsFinished = 0;
    std::shared_ptr<IRenderPipelineAsset> _previousRenderPipeline;
    std::shared_ptr<IRenderPipelineAsset> _installedRenderPipeline;
    bool _renderPipelineSwapped = false;

    ExperienceRelays _relays;
    Engine::Event<const DataStorage::PlatformUserSettings&> _userSettingsUpdated;
    AsyncEvent<const ExitExperienceArguments&> _exitBegin;
    AsyncEvent<const ExitExperienceArguments&> _exitEnd;
    // The manager's handlers on the experience's relays, removed at the exit's begin.
    std::vector<std::function<void()>> _disconnects;
    // The settings relay and the exit callback, removed when the experience is let go.
    std::vector<std::function<void()>> _lastDisconnects;
    Engine::Task<void> _startTask;
    Engine::Task<void> _exitTask;
};

}  // namespace ZORVPlatform::Experience
