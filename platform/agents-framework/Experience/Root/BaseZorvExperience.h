#pragma once
// The root of one running experience and the top mediator of its agent tree. It is built in two
// phases, as a control is: the constructor stores its arguments; `CompleteConstruction()` then
// runs `OnConstruct()`, which builds the experience's services and its two root canvases through
// the hooks a concrete experience may override, and ends with `GenerateAgents()`. Make a root with
// `MakeExperience<T>(...)`, which runs both phases. A concrete experience implements
// `DoStartExperience`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/agents-framework/PAC/AgentFactory.h"

#include "engine/core/Cancellation.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Transform.h"
#include "engine/scene/RectTransform.h"
#include "platform/agents-framework/Experience/ExceptionHandler/BaseExceptionHandler.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents-framework/Experience/Root/ExperienceAppSettings.h"
#include "platform/agents-framework/Experience/Root/BlurHandler.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/Experience/Root/IDebugPanelControl.h"
#include "platform/agents-framework/Experience/Root/IBaseZorvExperience.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/DependencyContainer.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"
#include "platform/agents-framework/PAC/Refresh/Refreshable.h"
#include "platform/agents-framework/Services/AbTests/AbTestFramework.h"
#include "platform/agents-framework/Services/DataStorage/PlatformAppSettingsController.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Product/SkuAssetAccessor.h"

namespace ZORVPlatform::Experience
{

class IAssetRuntimeProcessor;

class BaseZorvExperience : public IBaseZorvExperience
{
public:
    static constexpr const char* BaseCanvasResource = "Experience/BaseCanvas";
    static constexpr const char* NaturalScaleSafeZoneSettingsResource = "Configs/NaturalScaleSafeZoneSettings";

    /// Stores the arguments only (see `CompleteConstruction`). A null settings controller: the root
    /// makes one over the load manager's persistence.
    BaseZorvExperience(ZORVPlatform::LoadArgs args, std::shared_ptr<ZORVPlatform::BiLoadManager> biLoadManager,
                       std::shared_ptr<DataStorage::IPlatformAppSettingsController> platformAppSettingsController,
                       std::shared_ptr<ExperienceAppSettings> appSettings,
                       std::shared_ptr<Vessk::IZorvVesskService> zorvVesskService,
                       std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> abTestFramework);
    ~BaseZorvExperience() override;
    BaseZorvExperience(const BaseZorvExperience&) = delete;
    BaseZorvExperience& operator=(const BaseZorvExperience&) = delete;

    /// The second construction phase; runs `OnConstruct()` once.
    void CompleteConstruction();

    // ---- IBaseZorvExperience ----
    ExperienceRelays& Relays() override { return _relays; }
    void Notify(const PAC::EventArgumentPtr& argument) override;
    void StartExperience() override;
    Engine::Task<void> OnExperienceExitBegin() override;
    Engine::Task<void> OnExperienceExitEnd() override;
    Engine::Task<void> HandleLoadFailException(std::exception_ptr exception, std::function<void()> onLoadFailed) override;
    void CancelLoading() final;
    PAC::DebugResponsePtr HandleDebugRequest(PAC::DebugRequest& request) override;
    /// Runs once; every step runs even when an earlier one fails.
    void Dispose() override;
    bool IsDisposed() const override { return _isDisposed; }

    virtual void RaiseOnExperienceStartEvent();
    virtual void RequestExperienceExit();
    void RaiseShowLoadingScreenEvent(bool instant, ProgressIndicatorType type);
    void RaiseHideLoadingScreenEvent(bool instant);
    void RaiseLoadingScreenProductId(const std::string& productId);
    void UpdateLoadingProgress(float progress);

    /// Writing applies the frame-rate target (60 Hz or the display's lower rate, divided by 1, 2 or 3).
    ScreenRefreshRate RefreshRate() const { return _refreshRate; }
    void SetRefreshRate(ScreenRefreshRate rate);

    /// The audio manager a root makes; a `SilentAudioManager` unless the composition root installs
    /// the media agents' maker.
    static void SetAudioManagerMaker(AudioManagerMaker maker);
    static const AudioManagerMaker& InstalledAudioManagerMaker();

    /// Adds the design system's display-density scaler to the natural-scale canvas; without one
    /// (no design system in the build) that canvas keeps scale 1.
    using CanvasScalerMaker = std::function<void(Engine::GameObject& canvas)>;
    static void SetNaturalCanvasScalerMaker(CanvasScalerMaker maker);
    static const CanvasScalerMaker& InstalledNaturalCanvasScalerMaker();

    /// The camera paddings of the parts panel, the step navigation (with its progress slider) and
    /// the multi-build preview, which the feature agents above this library know.
    struct CameraPaddings
    {
        float ElementOverview = 0;
        float StepNavigation = 0;
        float MultiBuildPreview = 0;
    };
    /// Installed by the composition root; all 0 until then.
    static void SetCameraPaddingSource(std::function<CameraPaddings()> source);
    static const std::function<CameraPaddings()>& InstalledCameraPaddingSource();

    /// (parts panel, step navigation, 0, multi-build preview): the camera padding of the timelines.
    virtual Engine::Vector4 GetCameraOffsets() const;

    /// Every building instruction of every sub-model of the product with a timeline context of its
    /// own. The root sub-builds load one after another through each sub-model's loader (all with
    /// the source's token, all reporting into `progress`); the device-support check runs once,
    /// after the last load; then the contexts are built. When the user chooses to exit there, the
    /// source is cancelled and every sub-model's list stays empty. A failing load fails the task.
    Engine::Task<DataModels::BuildingInstructionInfoMap> GetSubModelToBuildingInstructionInfos(
        Engine::InScope scope, Engine::IProgress<float>* progress,
        std::shared_ptr<ZORVPlatform::GlobalDataAccessor> globalDataAccessor,
        std::shared_ptr<Engine::CancellationTokenSource> cancellationTokenSource);
    /// One context for the whole sub-model, from the root sub-builds of all its building
    /// instructions; none when the user chose to exit in the device-support check.
    Engine::Task<std::shared_ptr<DataModels::ITimelineContext>> GetMergedTimelineContext(
        Engine::InScope scope, Engine::IProgress<float>* progress,
        std::shared_ptr<ZORVPlatform::GlobalDataAccessor> globalDataAccessor,
        std::shared_ptr<ZORVPlatform::SubModelInfo> subModel, Engine::CancellationToken cancellationToken);

    /// Loads the theme's background, colours the loading screen and hands it the theme.
    virtual void ApplyCustomizations(const FranchiseData& franchiseData);
    virtual void ApplyLoadingScreenCustomization(const Engine::Color& full, const Engine::Color& empty,
                                                 const Engine::Color& background, Engine::Texture2D* backgroundImage);

    /// Logs "[TrackingZORV] {0}" with {"event": id, argument: value...} under the tracking category.
    static void LogTrackingEvent(const Tracking::TrackingCustomEventArgument& argument);

    // ---- state (public as the agents and the concrete experiences read it) ----
    ILoadingScreenControl* LoadingScreen = nullptr;
    std::shared_ptr<ZORVPlatform::SkuAssetAccessor> SkuAssetAccessor;
    std::shared_ptr<Engine::CancellationTokenSource> CancellationTokenSource;
    Agents::PopupManager::IPopupManagerControl* PopupManager = nullptr;
    std::shared_ptr<ZORVPlatform::BiLoadManager> BiLoadManager;
    Engine::RectTransform* ExperienceRootCanvas = nullptr;
    Engine::RectTransform* ExperienceNaturalScaleRootCanvas = nullptr;
    std::shared_ptr<Audio::IAudioManager> AudioManager;
    std::shared_ptr<Localization::ILocalizationService> LocalizationService;
    std::shared_ptr<DataStorage::IPlatformAppSettingsController> PlatformAppSettingsController;
    ZORVPlatform::LoadArgs LoadArgs;
    std::shared_ptr<ZORVPlatform::UISortingManager> UISortingManager;
    std::shared_ptr<ZORVPlatform::HighRefreshRateManager> HighRefreshRateManager;
    std::unique_ptr<BaseExceptionHandler> ExceptionHandler;
    std::unique_ptr<PAC::ControlFactory> ControlFactory;
    std::shared_ptr<DesignSystem::SafeZoneSettings> SafeZoneNaturalScaleSettings;
    std::shared_ptr<DesignSystem::IOrientationManager> OrientationManager;
    std::unique_ptr<Experience::BlurHandler> BlurHandler;
    /// The developer panel that receives the developer events; none unless an experience attaches one.
    IDebugPanelControl* DebugPanelControl = nullptr;

    PAC::DependencyContainer& Container() { return *_dependencyContainer; }
    ITrackingService& TrackingService() { return *_trackingService; }
    const std::shared_ptr<ExperienceAppSettings>& AppSettings() const { return _appSettings; }

protected:
    /// Second-phase construction, in order: the container, the tween settings (`InitTweenEngine`),
    /// the exception handler (`GenerateExceptionHandler`), audio, tracking (`CreateTrackingService`),
    /// the draw-order and frame-rate managers, localization, the user and developer settings, the
    /// agent factory (`GenerateAgentFactory`), the two root canvases, accessibility
    /// (`SetupAccessibility`), the control factory, then `GenerateAgents()`. A derived experience
    /// that overrides it calls this first and does its own work after.
    virtual void OnConstruct();
    /// The concrete experience's loading and first screen; run without waiting.
    virtual Engine::Task<void> DoStartExperience() = 0;

    virtual void InitTweenEngine(const ZorvTweenSettings& tweenSettings);
    virtual std::shared_ptr<ITrackingService> CreateTrackingService();
    virtual void OnPlatformSettingsUpdated(const DataStorage::PlatformUserSettings& settings);
    virtual std::unique_ptr<BaseExceptionHandler> GenerateExceptionHandler();
    /// The popup manager, then the loading screen below it, then the device-support provider.
    virtual void GenerateAgents();
    virtual void CreatePopUpManager();
    virtual std::shared_ptr<PAC::IAgentFactory> GenerateAgentFactory();
    virtual void SetupAccessibility();
    virtual void TearDownAccessibility();
    virtual PAC::DebugResponsePtr OnHandleDebugRequest(PAC::DebugRequest& request);
    virtual PAC::DebugResponsePtr HandleRequestForChildren(PAC::DebugRequest& request);
    /// Whether the user goes on after the device-support check: the quality manager's verdict
    /// (through `ExperienceRuntime`), the assets processed for the tier, and for an unsupported or
    /// barely supported device the host provider's popup (false when the user chose to leave).
    virtual Engine::Task<bool> CheckDeviceSupportAndShowPopup();
    /// The theme's background sprite for `ApplyCustomizations`; none here (the franchise manager's
    /// download of hosted textures is above this library).
    virtual std::shared_ptr<Engine::Sprite> LoadThemeBackground(const FranchiseData& franchiseData);

    PAC::IAgentFactory& AgentFactory() { return *_agentFactory; }
    /// The scope of the root's tasks, disposed first in `Dispose`: a coroutine of the root takes
    /// `Engine::InScope` as its first parameter (`Load(Scope())`) and never resumes into a
    /// disposed root; callbacks that may come late are `Scope().Bind(...)`.
    Engine::TaskScope& Scope() { return _scope; }

private:
    void RunDisposeStep(const char* name, const std::function<void()>& step);

    ExperienceRelays _relays;
    bool _constructed = false;
    bool _isDisposed = false;
    std::shared_ptr<PAC::DependencyContainer> _dependencyContainer;
    std::unique_ptr<IAssetRuntimeProcessor> _assetRuntimeProcessor;
    ScreenRefreshRate _refreshRate = ScreenRefreshRate::Half;
    std::shared_ptr<DataStorage::DebugSettingsController> _debugSettingsController;
    std::shared_ptr<PAC::IAgentFactory> _agentFactory;
    std::shared_ptr<ExperienceAppSettings> _appSettings;
    std::shared_ptr<Vessk::IZorvVesskService> _zorvVesskService;
    std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> _abTestFramework;
    std::shared_ptr<ITrackingService> _trackingService;
    std::unique_ptr<Refreshable> _commonAssetsRefreshable;
    // Subscriptions on objects that may outlive the root; released in Dispose.
    Engine::EventHandle _exceptionHandlerErrorHandle = 0;
    Engine::EventHandle _trackingHandle = 0;
    Engine::EventHandle _settingsSavedHandle = 0;
    Engine::EventHandle _accessibilityHandle = 0;
    Engine::EventHandle _animationUpdateHandle = 0;
    // The host's device-support provider presents through this root's popup manager.
    bool _deviceSupportProviderPresents = false;
    Engine::TaskScope _scope;
};

/// Makes an experience root and runs its second construction phase (as `PAC::MakeControl` does for
/// a control).
template <class T, class... Args>
std::unique_ptr<T> MakeExperience(Args&&... args)
{
    static_assert(std::is_base_of_v<BaseZorvExperience, T>, "T must be an experience root");
    auto experience = std::make_unique<T>(std::forward<Args>(args)...);
    experience->CompleteConstruction();
    return experience;
}

}  // namespace ZORVPlatform::Experience
