/*
 * Runs the common part of an experience from its two-phase construction to its disposal.
 * OnConstruct builds the services, root canvases and factories in a fixed order, since later steps
 * use what earlier ones made, and ends with the popup manager and the loading screen. From then on
 * Notify receives the agents' events and passes them to these members or to the host through the
 * relays. The loading methods fetch the building instructions, ask about device support and build
 * timeline contexts. Dispose takes it all down in separately guarded steps and removes the
 * handlers that were added to longer-lived objects.
 */
#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/RectTransform.h"
#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents-framework/PAC/DesignSystem/AnimationEventBroadcaster.h"
#include "platform/agents-framework/PAC/PresentationFactory.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"
#include "platform/agents-framework/Services/Accessibility/AccessibilityFacade.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/loading/DataStorage/PersistenceFactory.h"

namespace ZORVPlatform::Experience
{

namespace
{
// The makers and the padding source live in function-local statics: they are built at first use,
// so installing one during static initialization works too, and the roots of a process share them.
AudioManagerMaker& TheAudioManagerMaker()
{
    static AudioManagerMaker maker;
    return maker;
}

BaseZorvExperience::CanvasScalerMaker& TheCanvasScalerMaker()
{
    static BaseZorvExperience::CanvasScalerMaker maker;
    return maker;
}

std::function<BaseZorvExperience::CameraPaddings()>& TheCameraPaddingSource()
{
    static std::function<BaseZorvExperience::CameraPaddings()> source;
    return source;
}

// A host answer that also notes whether it came, so a request the provider failed to pass on
// is answered once.
struct HostAnswer
{
    // Stays empty when the caller gave no callback, so the provider then receives an empty
    // function.
    std::function<void(bool)> answer;
    // Shared with the wrapped callback, because the host may keep that copy and answer after this
    // object has left its scope.
    std::shared_ptr<bool> answered = std::make_shared<bool>(false);

    explicit HostAnswer(std::function<void(bool)> callback)
    {
        if (callback)
        {
            answer = [answered = answered, callback = std::move(callback)](bool value)
            {
                *answered = true;
                // The flag is set before this call, so a callback that throws still counts as
                // answered and is not called a second time with false.
                callback(value);
            };
        }
    }
    // The refusal goes through the same wrapper and sets the flag as well, so a repeated call does
    // nothing.
    void RefuseUnanswered() const
    {
        if (answer && !*answered)
            answer(false);
    }
};

// Gives null for an argument of another type. A derived type matches its base too, so the order of
// the tests in Notify can decide which branch takes an event.
template <class T>
T* As(const PAC::EventArgumentPtr& argument)
{
    return dynamic_cast<T*>(argument.get());
}
}  // namespace

void BaseZorvExperience::SetAudioManagerMaker(AudioManagerMaker maker)
{
    TheAudioManagerMaker() = std::move(maker);
}

const AudioManagerMaker& BaseZorvExperience::InstalledAudioManagerMaker()
{
    return TheAudioManagerMaker();
}

void BaseZorvExperience::SetNaturalCanvasScalerMaker(CanvasScalerMaker maker)
{
    TheCanvasScalerMaker() = std::move(maker);
}

const BaseZorvExperience::CanvasScalerMaker& BaseZorvExperience::InstalledNaturalCanvasScalerMaker()
{
    return TheCanvasScalerMaker();
}

void BaseZorvExperience::SetCameraPaddingSource(std::function<CameraPaddings()> source)
{
    TheCameraPaddingSource() = std::move(source);
}

const std::function<BaseZorvExperience::CameraPaddings()>& BaseZorvExperience::InstalledCameraPaddingSource()
{
    return TheCameraPaddingSource();
}

Engine::Vector4 BaseZorvExperience::GetCameraOffsets() const
{
    // The source is asked at each call, so a changed padding reaches the next context that is
    // built. Paddings of 1, 2 and 3 for overview, navigation and preview give (1, 2, 0, 3): the
    // third component is unused.
    const CameraPaddings paddings = TheCameraPaddingSource() ? TheCameraPaddingSource()() : CameraPaddings{};
    return Engine::Vector4(paddings.ElementOverview, paddings.StepNavigation, 0.0f, paddings.MultiBuildPreview);
}

void BaseZorvExperience::LogTrackingEvent(const Tracking::TrackingCustomEventArgument& argument)
{
    Engine::Json record = Engine::Json::object();
    record["event"] = argument.EventIdentifier;
    if (argument.Arguments.is_object())
    {
        for (const auto& [name, value] : argument.Arguments.items())
        {
            // A null value is logged as an empty string, so the name still appears in the record
            // with a text value.
            record[name] = value.is_null() ? Engine::Json("") : value;
        }
    }
    VEXO::ModelSDK::VEXOLogger::LogInfo(ZORVPlatformLogCategories::TrackingZORV, "[TrackingZORV] {0}", Engine::WriteJson(record));
}

// Stores the launch objects and does nothing else. A virtual call made from here would stop at
// this class, since the derived part does not exist yet; the real work waits for
// CompleteConstruction.
BaseZorvExperience::BaseZorvExperience(ZORVPlatform::LoadArgs args, std::shared_ptr<ZORVPlatform::BiLoadManager> biLoadManager,
                                       std::shared_ptr<DataStorage::IPlatformAppSettingsController> platformAppSettingsController,
                                       std::shared_ptr<ExperienceAppSettings> appSettings,
                                       std::shared_ptr<Vessk::IZorvVesskService> zorvVesskService,
                                       std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> abTestFramework)
    : BiLoadManager(std::move(biLoadManager)),
      PlatformAppSettingsController(std::move(platformAppSettingsController)),
      LoadArgs(std::move(args)),
      _appSettings(std::move(appSettings)),
      _zorvVesskService(std::move(zorvVesskService)),
      _abTestFramework(std::move(abTestFramework))
{
}

void BaseZorvExperience::CompleteConstruction()
{
    // The flag is set before OnConstruct runs, so a repeated or nested call does not build the
    // services and canvases twice.
    if (_constructed)
    {
        return;
    }
    _constructed = true;
    OnConstruct();
}

// The order of the steps matters: the container must exist before the bindings, the settings
// before the audio switches, localization and the sorting and refresh managers before the agent
// factory, and both canvases before the blur and the agents.
void BaseZorvExperience::OnConstruct()
{
    // 1. Container and asset processor (it collects every asset announced from now on); the
    // frame-rate target starts at Half without being applied.
    _dependencyContainer = std::make_shared<PAC::DependencyContainer>();
    _assetRuntimeProcessor = ExperienceRuntime::Get().CreateAssetRuntimeProcessor();
    // 2.-3.
    if (!_appSettings)
    {
        // From here on the settings are never null, which is why later methods use them without a
        // check. Dispose still checks, because it can run on a root whose second phase never ran.
        _appSettings = std::make_shared<ExperienceAppSettings>();
    }
    InitTweenEngine(_appSettings->TweenSettings);
    // 4. Exception handler; its loading errors go to the host relay.
    ExceptionHandler = GenerateExceptionHandler();
    if (ExceptionHandler)
    {
        // The handler captures this root, so its handle is kept for Dispose to remove it.
        _exceptionHandlerErrorHandle = ExceptionHandler->RaiseLoadingErrorEvent.Add(
            [this](const std::string& title, const std::string& description, const std::string& popup) {
                _relays.RaiseLoadingErrorEvent.Invoke(title, description, popup);
            });
    }
    // 5.-6.
    AudioManager = TheAudioManagerMaker() ? TheAudioManagerMaker()() : nullptr;
    // An absent maker and a maker that returns nothing end the same way. The silent manager lets
    // the steps below use AudioManager without a null check.
    if (!AudioManager)
    {
        AudioManager = std::make_shared<Audio::SilentAudioManager>();
    }
    // 7. Tracking.
    _trackingService = CreateTrackingService();
    // What is tracked through the service reaches the host by this relay. Custom events in Notify
    // go to the relay directly instead.
    _trackingHandle =
        _trackingService->AddTrackingEvent([this](const TrackingEvent& e) { _relays.TrackEvent.Invoke(e); });
    _dependencyContainer->Bind<ITrackingService>(_trackingService);
    _trackingService->SetContext(std::make_shared<Tracking::DeviceContext>());
    // 8.
    _dependencyContainer->Bind<DataStorage::HelpFeaturesFakeDoorTracker>(
        std::make_shared<DataStorage::HelpFeaturesFakeDoorTracker>());
    _dependencyContainer->Bind<IDolletResourceProvider>(std::make_shared<StaticResourceProvider>(AudioManager));
    // 9. Draw order and frame-rate registry; the shared UI tweens' refreshable asks for one 2D
    // high refresh at each update of the design system's animations (until Dispose).
    UISortingManager = std::make_shared<ZORVPlatform::UISortingManager>();
    HighRefreshRateManager = std::make_shared<ZORVPlatform::HighRefreshRateManager>();
    // Made before the handler that uses it. The manager below gets a raw pointer, so Dispose has
    // to take it out of the registry while the object still exists.
    _commonAssetsRefreshable = std::make_unique<Refreshable>();
    _animationUpdateHandle = DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate().Add(
        [this] { _commonAssetsRefreshable->TriggerHighRefreshRate(HighRefreshRateType::TwoDimensional); });
    HighRefreshRateManager->AddRefreshable(_commonAssetsRefreshable.get());
    // 11. Localization and the persistence.
    LocalizationService = std::make_shared<Localization::PluvoLocalizationService>();
    LocalizationService->Initialize();
    // Selected whether or not the launch names a locale: a launch without one falls back to "en",
    // as an unknown code does, rather than leaving no locale (every text missing) or the one an
    // earlier experience of the process selected.
    LocalizationService->SetCurrentLocale(LoadArgs.Locale.value_or(std::string()));
    _dependencyContainer->Bind<Localization::ILocalizationService>(LocalizationService);
    // Stays null without a load manager; nothing is then bound for IPersistence, and settings made
    // below are not stored.
    const auto persistence = BiLoadManager ? BiLoadManager->Persistence() : nullptr;
    if (persistence)
    {
        _dependencyContainer->Bind<DataStorage::IPersistence>(persistence);
    }
    // 12. User settings; the root hears every save until it is disposed.
    if (!PlatformAppSettingsController)
    {
        // Used when the launch brought no controller. The settings are loaded before the
        // controller is assigned, so the music and sound switches read further down come from
        // loaded values.
        auto controller = std::make_shared<DataStorage::PlatformAppSettingsController>(
            persistence ? persistence : DataStorage::PersistenceFactory::CreateNoPersistence(),
            [] { return std::make_shared<DataStorage::PlatformUserSettings>(); });
        controller->Load();
        PlatformAppSettingsController = std::move(controller);
    }
    // A controller handed in by the launch can outlive this root, so the handler must be removed
    // before the root goes.
    _settingsSavedHandle = PlatformAppSettingsController->AddSettingsSaved(
        [this](const DataStorage::PlatformUserSettings& s) { OnPlatformSettingsUpdated(s); });
    // 13. Developer switches, in memory only.
    _debugSettingsController = std::make_shared<DataStorage::DebugSettingsController>(
        DataStorage::PersistenceFactory::CreateNoPersistence(), [] { return std::make_shared<DataStorage::DebugSettings>(); });
    _debugSettingsController->Load();
    // 14.
    _agentFactory = GenerateAgentFactory();
    // 15. The root canvas from its template (a plain canvas when the template is missing).
    Engine::GameObject* baseCanvas = nullptr;
    if (Engine::Resources::HasTemplate(BaseCanvasResource))
    {
        baseCanvas = Engine::Instantiate(Engine::Resources::LoadTemplate(BaseCanvasResource));
    }
    // Reached when there is no template and also when instantiating it gave nothing. The plain
    // canvas gets the raycaster it needs to receive input.
    if (!baseCanvas)
    {
        baseCanvas = Engine::GameObject::CreateUI("BaseCanvas");
        baseCanvas->AddComponent<Engine::Canvas>();
        baseCanvas->AddComponent<Engine::GraphicRaycaster>();
    }
    baseCanvas->name = "BaseCanvas";
    ExperienceRootCanvas = dynamic_cast<Engine::RectTransform*>(baseCanvas->transform());
    // 16. The natural-scale canvas (screen-space overlay).
    auto* natural = Engine::GameObject::CreateUI("NaturalScalingCanvas");
    natural->AddComponent<Engine::Canvas>()->renderMode = Engine::RenderMode::ScreenSpaceOverlay;
    natural->AddComponent<Engine::GraphicRaycaster>();
    // Scaling this canvas is optional: without an installed maker it keeps the scale it was
    // created with.
    if (TheCanvasScalerMaker())
        TheCanvasScalerMaker()(*natural);
    ExperienceNaturalScaleRootCanvas = dynamic_cast<Engine::RectTransform*>(natural->transform());
    // 17.
    SafeZoneNaturalScaleSettings =
        Engine::Resources::LoadDataAsset<DesignSystem::SafeZoneSettings>(NaturalScaleSafeZoneSettingsResource);
    // 18. The final blur over both root canvases, the base canvas first.
    BlurHandler = std::make_unique<Experience::BlurHandler>(std::vector<Engine::Canvas*>{
        baseCanvas->GetComponent<Engine::Canvas>(), natural->GetComponent<Engine::Canvas>()});
    // 19.-22.
    CancellationTokenSource = std::make_shared<Engine::CancellationTokenSource>();
    // The audio manager was made in an earlier step, before the user settings were there, so the
    // saved switches are passed to it now.
    AudioManager->SetMusicEnabled(PlatformAppSettingsController->GetMusicStatus());
    AudioManager->SetSfxEnabled(PlatformAppSettingsController->GetSfxStatus());
    SetupAccessibility();
    // GenerateAgents creates its controls through this factory, so it has to be in place first.
    ControlFactory = std::make_unique<PAC::ControlFactory>(this, this);
    // 23. The agents every experience has.
    GenerateAgents();
}

BaseZorvExperience::~BaseZorvExperience()
{
    // The qualified call states what holds in a destructor anyway: overrides of a derived class
    // are gone by now. After an earlier Dispose it returns at once.
    BaseZorvExperience::Dispose();
}

void BaseZorvExperience::InitTweenEngine(const ZorvTweenSettings& tweenSettings)
{
    tweenSettings.ApplyToTweenLibrary();
}

std::shared_ptr<ITrackingService> BaseZorvExperience::CreateTrackingService()
{
    // With a screen state the service is created under that screen's name and id; otherwise the
    // plain service is used.
    if (_appSettings && _appSettings->ScreenState)
    {
        return std::make_shared<ZORVPlatform::TrackingService>(_appSettings->ScreenState->Name, _appSettings->ScreenState->Id);
    }
    return std::make_shared<ZORVPlatform::TrackingService>();
}

void BaseZorvExperience::OnPlatformSettingsUpdated(const DataStorage::PlatformUserSettings& settings)
{
    _relays.UserSettingsUpdated.Invoke(settings);
}

std::unique_ptr<BaseExceptionHandler> BaseZorvExperience::GenerateExceptionHandler()
{
    // OnConstruct calls this before localization and the popup manager have been created, so
    // CreatePopUpManager hands both to the handler later.
    return std::make_unique<BaseExceptionHandler>(PopupManager, LocalizationService);
}

void BaseZorvExperience::GenerateAgents()
{
    CreatePopUpManager();
    // Computed after the popup manager was created, because the loading screen takes its place
    // relative to that order: below it, so that a popup covers the loading screen.
    auto below = std::make_shared<PAC::SortOrderArgument>(
        PopupManager ? PopupManager->GetUIPresentationSortOrder() : nullptr, PAC::InsertType::Bellow);
    // A loading screen that cannot be created costs a warning, not the experience. LoadingScreen
    // may therefore be null, and the customization methods check it.
    try
    {
        ControlFactory->Create<ILoadingScreenControl>([this](ILoadingScreenControl& c) { LoadingScreen = &c; }, below,
                                                      ExperienceNaturalScaleRootCanvas);
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogWarning(std::string("No loading screen in this experience: ") + e.what());
    }
    if (_appSettings->DeviceSupportPopupProvider)
    {
        // The provider shows its popups through the popup manager's developer popup (the popup
        // manager agent implements the presenter); without one it uses its fallback.
        auto presenter = std::dynamic_pointer_cast<Providers::IDebugPopupPresenter>(
            std::shared_ptr<Agents::PopupManager::IPopupManagerControl>(PopupManager, [](auto*) {}));
        // The presenter's shared_ptr has an empty deleter and does not own the popup manager. Its
        // pointer is valid while the agents live, so Dispose calls Initialize with null before it
        // disposes them.
        _appSettings->DeviceSupportPopupProvider->Initialize(PopupManager ? presenter : nullptr);
        // Remembers that the provider was connected, so that Dispose disconnects it just in that
        // case.
        _deviceSupportProviderPresents = PopupManager != nullptr;
    }
}

void BaseZorvExperience::CreatePopUpManager()
{
    try
    {
        Agents::PopupManager::CreatePopupManagerOptions options;
        options.Culture = LoadArgs.Locale.value_or(std::string());
        ControlFactory->Create<Agents::PopupManager::IPopupManagerControl>(
            [this](Agents::PopupManager::IPopupManagerControl& popupManager) {
                // Stored from the creation callback together with the exception handler's pointer,
                // so the two refer to the same manager.
                PopupManager = &popupManager;
                if (ExceptionHandler)
                {
                    ExceptionHandler->PopUpManagerControl = PopupManager;
                    ExceptionHandler->LocalizationService = LocalizationService;
                }
            },
            std::move(options), std::make_shared<PAC::SortOrderArgument>(nullptr, PAC::InsertType::Top),
            ExperienceNaturalScaleRootCanvas);
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogWarning(std::string("No popup manager in this experience: ") + e.what());
    }
    // Repeated outside the try block, so that the handler has its texts even when no popup manager
    // could be created.
    if (ExceptionHandler)
    {
        ExceptionHandler->LocalizationService = LocalizationService;
    }
}

std::shared_ptr<PAC::IAgentFactory> BaseZorvExperience::GenerateAgentFactory()
{
    auto presentations = std::make_shared<PAC::PresentationFactory>(nullptr, UISortingManager, HighRefreshRateManager,
                                                                   LocalizationService, nullptr);
    // Kept apart from the factory that made it, because Dispose shuts the orientation manager down
    // itself.
    OrientationManager = presentations->GetOrientationManager();
    return std::make_shared<PAC::AgentFactory>(presentations, AudioManager, PlatformAppSettingsController,
                                               _debugSettingsController, _zorvVesskService, LocalizationService,
                                               _dependencyContainer, _abTestFramework);
}

// Takes the events the agents send up. The types are tested one after another and the first match
// ends the call, also when the member it needs is missing. An event without a branch falls out at
// the end with no effect, which leaves it to an overriding experience.
void BaseZorvExperience::Notify(const PAC::EventArgumentPtr& argument)
{
    if (!argument)
    {
        return;
    }
    if (auto* create = As<PAC::CreateControlEventArgument<>>(argument))
    {
        _agentFactory->Create(*create);
        return;
    }
    if (auto* popup = As<PopupEventArgument>(argument))
    {
        if (PopupManager)
            PopupManager->ShowPopup(popup->PopupArguments);
        return;
    }
    if (auto* debugPopup = As<DebugPopupEventArgument>(argument))
    {
        // There is no secondary text, so no secondary button. A one-line message such as "Disk
        // full" becomes the popup's text above the single OK button, and no callback runs when it
        // closes.
        if (PopupManager)
            PopupManager->ShowDebugPopup(debugPopup->Message, "OK", std::nullopt, nullptr, nullptr, nullptr);
        return;
    }
    if (auto* diagnostics = As<DiagnosticsUpdatedEventArgument>(argument))
    {
        if (DebugPanelControl)
            DebugPanelControl->SetDiagnosticsValue(diagnostics->Name, diagnostics->Value);
        return;
    }
    if (auto* refresh = As<SetScreenRefreshEventArgument>(argument))
    {
        SetRefreshRate(refresh->RefreshRate);
        return;
    }
    if (auto* eop = As<EopFullscreenTrackingEvent>(argument))
    {
        // Tracked under the launch's product number, not the argument's.
        Notify(Tracking::TrackingEventFactory::TrackTimeFullscreenEop(LoadArgs.SkuId, eop->SubModelName, eop->PathName,
                                                                      eop->StepName, eop->TimeSpent));
        return;
    }
    if (auto* input = As<InputWithoutResponseEvent>(argument))
    {
        auto tracked = std::make_shared<Tracking::InputWithoutResponse>();
        tracked->UiContext = input->Context;
        tracked->SwipeCount = input->SwipeCount;
        tracked->TapCount = input->TapCount;
        _trackingService->TrackEvent(tracked);
        return;
    }
    if (auto* custom = As<Tracking::TrackingCustomEventArgument>(argument))
    {
        // The product number is written into the argument itself before anything reads it, so the
        // host relay and the debug panel report the same data.
        if (Tracking::TrackingEventFactory::ShouldAppendSku(*custom))
        {
            Tracking::TrackingBuildInfoExtensions::SetSku(*custom, LoadArgs.SkuId);
        }
        // The contexts are collected just when somebody listens, as that work would otherwise be
        // wasted.
        if (!_relays.TrackEvent.Empty())
        {
            auto contexts = _trackingService->AllContexts();
            // The event's own contexts follow those of the service: three from the service and two
            // on the event make five, in that order.
            contexts.insert(contexts.end(), custom->TrackingContexts.begin(), custom->TrackingContexts.end());
            // The getter holds its own copy of the list, so a listener may ask for the contexts
            // after this call has returned.
            const TrackingEvent trackingEvent(
                std::make_shared<Tracking::GenericEventContext>(custom->EventIdentifier, false, custom->Arguments),
                [contexts] { return contexts; });
            _relays.TrackEvent.Invoke(trackingEvent);
        }
        // Outside the listener check: the panel shows the event even when the host does not
        // listen.
        if (DebugPanelControl)
            DebugPanelControl->HandleTrackingEvent(custom->EventIdentifier, custom->Arguments);
        return;
    }
    if (auto* state = As<Tracking::TrackingStateEventArgument>(argument))
    {
        _relays.TrackStateAction.Invoke(state->EventIdentifier);
        return;
    }
    if (auto* ranges = As<DebugValidateVisibilityRangesArgument>(argument))
    {
        if (DebugPanelControl)
            DebugPanelControl->ValidateVisibilityRanges(ranges->VisibilityRanges);
        return;
    }
    if (auto* exploded = As<DebugValidateExplodedPartsArgument>(argument))
    {
        if (DebugPanelControl)
            DebugPanelControl->ValidateExplodedParts(exploded->Parts, exploded->Steps);
        return;
    }
    if (auto* bix = As<DebugValidateBixArgument>(argument))
    {
        if (DebugPanelControl)
            DebugPanelControl->ValidateBixArgument(bix->Steps);
        return;
    }
    if (auto* step = As<DebugStepChangedEventArgument>(argument))
    {
        if (DebugPanelControl)
            DebugPanelControl->HandleStepChange(step->CurrentStep);
        return;
    }
    if (As<EnableDebugPanelEventArgument>(argument))
    {
        if (DebugPanelControl)
            DebugPanelControl->ShowImmediate(nullptr);
        return;
    }
    if (auto* blur = As<EnableFinalBlurEventArgument>(argument))
    {
        BlurHandler->EnableBlur(blur->Enable);
        return;
    }
    if (auto* size = As<SetFinalBlurSizeEventArgument>(argument))
    {
        BlurHandler->SetBlurSize(size->Size);
        return;
    }
    if (auto* camera = As<SetCameraForBlurEventArgument>(argument))
    {
        BlurHandler->camera = camera->Camera;
        return;
    }
    if (As<DontShowAlignmentElementsActivatedEventArgument>(argument))
    {
        // The tracker was bound in OnConstruct and is shared through the container, so this flag
        // is visible to others that fetch it.
        _dependencyContainer->Get<DataStorage::HelpFeaturesFakeDoorTracker>()->HasDontShowBeenActivated = true;
        auto click = std::make_shared<Tracking::ButtonClick>();
        click->Label = "DontShowAlignmentElementsActivated";
        _trackingService->TrackEvent(click);
        return;
    }
    if (As<ElementsRulerSeenWithoutDontShowActivationEventArgument>(argument))
    {
        auto tracker = _dependencyContainer->Get<DataStorage::HelpFeaturesFakeDoorTracker>();
        // Raised before it is reported, so the event carries the total including this showing:
        // after two earlier ones it sends 3.
        tracker->ShowsWithoutActivation += 1;
        auto seen = std::make_shared<Tracking::DontShowAlignmentElementsActivated>();
        seen->DontShowSeenCounter = tracker->ShowsWithoutActivation;
        _trackingService->TrackEvent(seen);
        return;
    }
    if (auto* url = As<OpenUrlEventArgument>(argument))
    {
        if (_appSettings->UrlHandlingProvider)
        {
            // The host may answer after the user left: the requesting agent went with the root.
            const HostAnswer opened(url->Callback ? std::function<void(bool)>(_scope.Bind(url->Callback))
                                                  : nullptr);
            try
            {
                _appSettings->UrlHandlingProvider->OpenUrl(url->Url, url->UseParentalGate, opened.answer);
            }
            catch (const std::exception& e)
            {
                // The host never got the request and will not answer it: the agent hears "not
                // opened" (and closes its parental gate) instead of waiting for good.
                Engine::Debug::LogError("Opening " + url->Url + " failed: " + e.what());
                // If the provider answered and then threw, the flag is already set and the agent
                // does not hear a second answer.
                opened.RefuseUnanswered();
            }
        }
        return;
    }
    if (auto* photo = As<SavePhotoToLibraryEventArgument>(argument))
    {
        if (_appSettings->SaveToPhotoLibraryProvider)
        {
            // Bound to the scope for the same reason as the answer to an opened address: the host
            // may report after the root is gone.
            const HostAnswer saved(
                photo->OnPhotoSaved ? std::function<void(bool)>(_scope.Bind(photo->OnPhotoSaved)) : nullptr);
            try
            {
                _appSettings->SaveToPhotoLibraryProvider->SavePhotoToLibrary(photo->PersistentDataFilePath,
                                                                             saved.answer);
            }
            catch (const std::exception& e)
            {
                Engine::Debug::LogError("Saving " + photo->PersistentDataFilePath +
                                        " to the photo library failed: " + e.what());
                // A failed call is reported as "not saved", so the agent that asked is not left
                // waiting.
                saved.RefuseUnanswered();
            }
        }
        return;
    }
    // Anything else (ExitExperienceEventArgument among them) is the concrete experience's business.
}

void BaseZorvExperience::ApplyCustomizations(const FranchiseData& franchiseData)
{
    // The sprite stays in a local while its texture is passed on as a raw pointer. Without a theme
    // picture the loading screen is given a null image.
    const auto sprite = LoadThemeBackground(franchiseData);
    Engine::Texture2D* texture = sprite ? sprite->texture().get() : nullptr;
    ApplyLoadingScreenCustomization(franchiseData.LoadingBarFullColor, franchiseData.LoadingBarEmptyColor,
                                    franchiseData.LoadingBackgroundColor, texture);
    if (LoadingScreen)
        LoadingScreen->SetFranchiseData(franchiseData);
}

void BaseZorvExperience::ApplyLoadingScreenCustomization(const Engine::Color& full, const Engine::Color& empty,
                                                         const Engine::Color& background,
                                                         Engine::Texture2D* backgroundImage)
{
    // Null when the loading screen could not be created, and again after Dispose.
    if (!LoadingScreen)
        return;
    LoadingScreen->SetLoadingBarColors(full, empty);
    LoadingScreen->SetBackgroundColor(background);
    LoadingScreen->SetBackgroundImage(backgroundImage);
}

std::shared_ptr<Engine::Sprite> BaseZorvExperience::LoadThemeBackground(const FranchiseData&)
{
    // The base has no theme pictures; an experience that has them returns its own sprite.
    return nullptr;
}

void BaseZorvExperience::SetRefreshRate(ScreenRefreshRate rate)
{
    _refreshRate = rate;
    // The target depends on the screen's own refresh rate as well as on the requested step, so it
    // is worked out again at each call.
    const int target = ZORVPlatform::HighRefreshRateManager::TargetFrameRate(rate, Engine::Screen::refreshRate());
    Engine::Application::SetTargetFrameRate(target);
    Engine::Application::SetVSyncCount(0);
}

void BaseZorvExperience::StartExperience()
{
    // A root built without the second phase has no services, canvases or control factory, so
    // starting it is a programming error and is refused at once.
    if (!_constructed)
    {
        throw std::logic_error("An experience root starts after its second construction phase: make it with "
                               "MakeExperience<T>(...)");
    }
    // The task is started and not awaited: this method can return while the experience is still
    // starting.
    DoStartExperience().Forget();
}

void BaseZorvExperience::RaiseOnExperienceStartEvent()
{
    _relays.ExperienceStartEvent.Invoke();
}

void BaseZorvExperience::RequestExperienceExit()
{
    _relays.RequestExperienceExitEvent.Invoke();
}

void BaseZorvExperience::CancelLoading()
{
    // Cancelling takes the same route as the loading screen's back button, so an experience needs
    // one handler for both.
    Notify(std::make_shared<LoadingScreenBackButtonClickedEventArgument>(false));
}

// Quiets error handling first, then asks the host for its loading screen, and last waits for the
// host's delay. The screen is requested with instant set to false, so it may fade in during that
// wait.
Engine::Task<void> BaseZorvExperience::OnExperienceExitBegin()
{
    // A load failure still being judged (the connectivity probe) would put its popup in front of
    // the exit and report a loading error after the exit began.
    if (ExceptionHandler)
        ExceptionHandler->Stop();
    _relays.ShowLoadingScreenEvent.Invoke(false, ProgressIndicatorType::Bar);
    // The delay comes from the host: never negative, never longer than 10 s.
    auto delay = Engine::Delay(_appSettings->ClampedDelayOnExitingExperience());
    co_await delay;
}

Engine::Task<void> BaseZorvExperience::OnExperienceExitEnd()
{
    // Nothing to do here: the task completes as soon as it runs, and a concrete experience can put
    // its own ending in its place.
    co_return;
}

void BaseZorvExperience::RaiseShowLoadingScreenEvent(bool instant, ProgressIndicatorType type)
{
    _relays.ShowLoadingScreenEvent.Invoke(instant, type);
}

void BaseZorvExperience::RaiseHideLoadingScreenEvent(bool instant)
{
    _relays.HideLoadingScreenEvent.Invoke(instant);
}

void BaseZorvExperience::RaiseLoadingScreenProductId(const std::string& productId)
{
    _relays.LoadingStringProductIdEvent.Invoke(productId);
}

void BaseZorvExperience::UpdateLoadingProgress(float progress)
{
    _relays.LoadingProgressEvent.Invoke(progress);
}

Engine::Task<void> BaseZorvExperience::HandleLoadFailException(std::exception_ptr exception,
                                                               std::function<void()> onLoadFailed)
{
    // The loading's cancellation source is let go without being cancelled.
    CancellationTokenSource.reset();
    // Without a handler nobody can judge the error or show a popup, so the caller's callback runs
    // directly; otherwise it is handed over together with the exception.
    if (!ExceptionHandler)
    {
        if (onLoadFailed)
        {
            onLoadFailed();
        }
        co_return;
    }
    auto handling = ExceptionHandler->ProcessLoadException(std::move(exception), std::move(onLoadFailed));
    co_await handling;
}

PAC::DebugResponsePtr BaseZorvExperience::HandleDebugRequest(PAC::DebugRequest& request)
{
    // The root answers first and its agents are asked just when it has nothing to say. A non-null
    // response means the request was handled.
    if (auto response = OnHandleDebugRequest(request))
    {
        return response;
    }
    return HandleRequestForChildren(request);
}

PAC::DebugResponsePtr BaseZorvExperience::HandleRequestForChildren(PAC::DebugRequest& request)
{
    if (!ControlFactory)
    {
        return nullptr;
    }
    // The children are asked in the factory's order and the first answer wins, so the ones after
    // it do not see the request.
    for (auto* child : ControlFactory->GetChildren())
    {
        if (auto response = child->HandleDebugRequest(request))
        {
            return response;
        }
    }
    return nullptr;
}

PAC::DebugResponsePtr BaseZorvExperience::OnHandleDebugRequest(PAC::DebugRequest& request)
{
    // An empty response still differs from null: it says the request was carried out and keeps it
    // from going on to the children.
    const auto empty = [] { return std::make_shared<PAC::DebugRequestResponse<>>(); };
    if (dynamic_cast<DebugRequestExitExperience*>(&request))
    {
        Notify(std::make_shared<ExitExperienceEventArgument>());
        return empty();
    }
    // The requests below need the popup manager. Without one the null lets the children try, while
    // the exit request above works in either case.
    if (!PopupManager)
    {
        return nullptr;
    }
    if (dynamic_cast<DebugRequestClosePopup*>(&request))
    {
        PopupManager->ClosePopup();
        return empty();
    }
    if (dynamic_cast<DebugRequestPrimaryPopupAction*>(&request))
    {
        PopupManager->PrimaryAction();
        return empty();
    }
    if (dynamic_cast<DebugRequestSecondaryPopupAction*>(&request))
    {
        PopupManager->SecondaryAction();
        return empty();
    }
    if (dynamic_cast<DebugRequestHasActivePopup*>(&request))
    {
        return std::make_shared<PAC::DebugRequestResponse<bool>>(PopupManager->HasActivePopup());
    }
    if (dynamic_cast<DebugRequestActivePopupDescription*>(&request))
    {
        return std::make_shared<DebugActivePopupDescriptionResponse>(PopupManager->GetActivePopupDescription());
    }
    return nullptr;
}

// Returns true when loading may go on. A supported device, or a launch without a provider, passes
// without a popup; otherwise the user's choice decides, and false means the user chose to leave.
Engine::Task<bool> BaseZorvExperience::CheckDeviceSupportAndShowPopup()
{
    const QualityTierEvaluation tier = ExperienceRuntime::Get().EvaluateTargetQualityTier();
    // The assets are processed for the tier whether or not a popup follows.
    if (_assetRuntimeProcessor)
    {
        _assetRuntimeProcessor->ProcessAssetsForTargetTier();
    }
    const auto provider = _appSettings->DeviceSupportPopupProvider;
    if ((!tier.unsupported && !tier.barelySupported) || !provider)
    {
        co_return true;
    }
    // One wait per branch (a conditional with a wait in each arm miscompiles with g++ 12).
    Providers::DSPopupResult result;
    // Checked first, so a tier marked both unsupported and barely supported gets the stronger
    // popup.
    if (tier.unsupported)
    {
        result = co_await provider->ShowDeviceUnsupportedPopup();
    }
    else
    {
        result = co_await provider->ShowDeviceBarelySupportedPopup();
    }
    co_return !result.IsExit();
}

namespace
{
// Gives null when the sub-model has no misc data or there is no instruction, and callers pass that
// null on as "no extra data".
std::shared_ptr<ZORVPlatform::MiscDataBuildingInstruction> MiscDataFor(ZORVPlatform::SubModelInfo& subModel,
                                                                      const VEXO::QUIBLib::BuildingInstruction* instruction)
{
    auto* misc = subModel.MiscData();
    return misc && instruction ? misc->GetMiscDataForBuildingInstruction(instruction->PersistentId) : nullptr;
}
}  // namespace

// Works in two passes with the device check between them. The first loads the loose bricks and one
// accessor per building instruction; the second builds an info with its own timeline context for
// each instruction. A user who leaves at the popup thus spares the second pass.
Engine::Task<DataModels::BuildingInstructionInfoMap> BaseZorvExperience::GetSubModelToBuildingInstructionInfos(
    Engine::InScope scope, Engine::IProgress<float>* progress,
    std::shared_ptr<ZORVPlatform::GlobalDataAccessor> globalDataAccessor,
    std::shared_ptr<Engine::CancellationTokenSource> cancellationTokenSource)
{
    (void)scope;
    if (!SkuAssetAccessor)
        throw std::logic_error("The product is not loaded: no asset accessor");
    // Without a source the loads get a default token, which is tied to no source of this root.
    const Engine::CancellationToken token =
        cancellationTokenSource ? cancellationTokenSource->Token() : Engine::CancellationToken();
    DataModels::BuildingInstructionInfoMap result;
    std::vector<std::pair<VEXO::QUIBLib::BuildingInstruction*, std::shared_ptr<IAssetAccessor>>> loaded;
    std::vector<std::vector<VEXO::ModelSDK::Model::BrickInfo>> looseBricks;
    const auto sku = SkuAssetAccessor->SkuInfo();
    for (const auto& subModel : sku->SubModels)
    {
        result.push_back({subModel, {}});
        auto loader = SkuAssetAccessor->GetSubBuildLoader(subModel, token);
        auto loose = SkuAssetAccessor->GetLooseBricks(subModel, token);
        // Stored before the check for a building experience, so a sub-model without one takes a
        // place here too and looseBricks[i] belongs to result[i].
        looseBricks.push_back(co_await loose);
        auto* experience = subModel->BuildingExperience();
        if (!experience)
            continue;
        // One after another: every load reports into the one progress.
        for (auto* instruction : experience->BuildingInstructions)
        {
            auto load = loader->LoadSubBuildAccessor(instruction->RootSubBuild, instruction->VisibilityRanges, token,
                                                     progress);
            auto accessor = co_await load;
            // One flat list across the sub-models, in the order of loading; the second pass relies
            // on this order.
            loaded.emplace_back(instruction, std::move(accessor));
        }
    }
    auto check = CheckDeviceSupportAndShowPopup();
    const bool goOn = co_await check;
    if (!goOn)
    {
        // The result goes back with its sub-models but without infos. The cancelled source is what
        // tells the caller that the user left.
        if (cancellationTokenSource)
            cancellationTokenSource->Cancel();
        co_return result;
    }
    // Walks the flat list in step with the loops. With two instructions in the first sub-model and
    // one in the second, they take entries 0 and 1, then 2. Both passes must skip the same
    // sub-models and keep the same order, or an info gets the wrong accessor.
    std::size_t next = 0;
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        auto& [subModel, infos] = result[i];
        auto* experience = subModel->BuildingExperience();
        if (!experience)
            continue;
        for (auto* instruction : experience->BuildingInstructions)
        {
            const auto& accessor = loaded[next++].second;
            auto info = std::make_shared<DataModels::BuildingInstructionInfo>();
            const auto* root = instruction->RootSubBuild;
            // An instruction may lack a root, a name or an id; each gap becomes an empty string.
            info->Name = root && root->Name ? root->Name->Str() : std::string();
            info->Id = root && root->PersistentId ? root->PersistentId->Str() : std::string();
            info->SubBuildAssetsAccessor = accessor;
            info->BuildingInstruction = instruction;
            TimelineContextRequest request;
            // A single accessor, so the timeline covers this one instruction.
            // GetMergedTimelineContext collects them all in one request instead.
            request.SubBuildAccessors = {accessor};
            request.AdditionalBrickData = globalDataAccessor ? globalDataAccessor->AdditionalBrickData : nullptr;
            request.MiscData = MiscDataFor(*subModel, instruction);
            request.BuildingExperience = experience;
            request.CameraPadding = GetCameraOffsets();
            request.EnrichmentData = subModel->EnrichmentData();
            // Copied, not moved: the other instructions of this sub-model need the same bricks.
            request.LooseBricks = looseBricks[i];
            request.IsFourPlus = sku->IsFourPlus;
            info->TimelineContexts = std::vector<std::shared_ptr<DataModels::ITimelineContext>>{
                TimelineContextFactory::Create(request)};
            infos.push_back(std::move(info));
        }
    }
    co_return result;
}

// Builds one timeline over all the building instructions of a sub-model. The accessors are
// appended in the order of the instructions, as they are loaded one after another. A sub-model
// without a building experience still gets a context, with no accessors in its request.
Engine::Task<std::shared_ptr<DataModels::ITimelineContext>> BaseZorvExperience::GetMergedTimelineContext(
    Engine::InScope scope, Engine::IProgress<float>* progress,
    std::shared_ptr<ZORVPlatform::GlobalDataAccessor> globalDataAccessor,
    std::shared_ptr<ZORVPlatform::SubModelInfo> subModel, Engine::CancellationToken cancellationToken)
{
    (void)scope;
    if (!SkuAssetAccessor || !subModel)
        throw std::logic_error("The product is not loaded: no asset accessor or sub-model");
    auto loader = SkuAssetAccessor->GetSubBuildLoader(subModel, cancellationToken);
    auto loose = SkuAssetAccessor->GetLooseBricks(subModel, cancellationToken);
    auto looseBricks = co_await loose;
    TimelineContextRequest request;
    auto* experience = subModel->BuildingExperience();
    if (experience)
    {
        for (auto* instruction : experience->BuildingInstructions)
        {
            auto load = loader->LoadSubBuildAccessor(instruction->RootSubBuild, instruction->VisibilityRanges,
                                                     cancellationToken, progress);
            auto accessor = co_await load;
            request.SubBuildAccessors.push_back(std::move(accessor));
        }
    }
    auto check = CheckDeviceSupportAndShowPopup();
    const bool goOn = co_await check;
    // Null means the user left at the device popup; a missing product or sub-model throws instead,
    // so callers can tell the two apart.
    if (!goOn)
        co_return nullptr;
    request.AdditionalBrickData = globalDataAccessor ? globalDataAccessor->AdditionalBrickData : nullptr;
    // The merged timeline has room for one set of misc data and takes that of the first
    // instruction.
    request.MiscData = MiscDataFor(*subModel, subModel->FirstBuildingInstruction());
    request.BuildingExperience = experience;
    request.CameraPadding = GetCameraOffsets();
    request.EnrichmentData = subModel->EnrichmentData();
    request.LooseBricks = std::move(looseBricks);
    request.IsFourPlus = SkuAssetAccessor->SkuInfo()->IsFourPlus;
    co_return TimelineContextFactory::Create(request);
}

void BaseZorvExperience::SetupAccessibility()
{
    // The event is static and outlives the root. The handler captures this root, so
    // TearDownAccessibility must remove it before the root is destroyed.
    _accessibilityHandle = AccessibilityFacade::InteractionTriggered.Add(
        [this] { Notify(Tracking::TrackingEventFactory::AccessibilityInteractionEvent()); });
}

void BaseZorvExperience::TearDownAccessibility()
{
    AccessibilityFacade::InteractionTriggered.Remove(std::exchange(_accessibilityHandle, 0));
}

// Keeps one failing step from cancelling the ones after it. Dispose also runs from the destructor,
// where an escaping exception would end the program.
void BaseZorvExperience::RunDisposeStep(const char* name, const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("Experience dispose step '") + name + "' failed: " + e.what());
    }
}

// Takes the root down once, in an order that follows the dependencies: pending callbacks first,
// then loading and audio, then the device-support provider's link to the popup manager, then the
// agents, and last the handlers and pointers that would still lead to disposed objects.
void BaseZorvExperience::Dispose()
{
    if (_isDisposed)
    {
        return;
    }
    // Set before the work, so a call made from within one of the steps returns at once.
    _isDisposed = true;
    // First of all, because host answers bound in Notify may arrive at any moment and must not
    // reach agents that are being disposed.
    _scope.Dispose();
    // The frame-rate target belongs to the application, not to this root, so a reduced rate would
    // otherwise stay in force after it.
    RunDisposeStep("refresh rate", [this] { SetRefreshRate(ScreenRefreshRate::Full); });
    SkuAssetAccessor.reset();
    RunDisposeStep("asset processor",
                   [this]
                   {
                       // The member is emptied before the call, so it does not point to a
                       // half-disposed processor if the disposal throws.
                       if (_assetRuntimeProcessor)
                           std::exchange(_assetRuntimeProcessor, nullptr)->Dispose();
                   });
    RunDisposeStep("audio", [this] {
        if (AudioManager)
            AudioManager->Dispose();
    });
    RunDisposeStep("load manager", [this] {
        if (BiLoadManager)
            BiLoadManager->Dispose();
    });
    RunDisposeStep("cancellation", [this] {
        // The source may already be gone, since HandleLoadFailException drops it. Otherwise loads
        // that hold its token are told to stop.
        if (CancellationTokenSource)
            CancellationTokenSource->Cancel();
        CancellationTokenSource.reset();
    });
    RunDisposeStep("refresh registry", [this] {
        // The animation event is static, and its handler uses the refreshable through this root,
        // so it goes before the registry does.
        DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate().Remove(std::exchange(_animationUpdateHandle, 0));
        if (HighRefreshRateManager)
        {
            HighRefreshRateManager->RemoveRefreshable(_commonAssetsRefreshable.get());
            HighRefreshRateManager->Dispose();
        }
    });
    RunDisposeStep("orientation", [this] {
        if (OrientationManager)
            OrientationManager->Dispose();
    });
    // The provider lives in the launch settings, beyond the root: it goes back to its own popups
    // before the popup manager goes with the agents.
    RunDisposeStep("device support",
                   [this]
                   {
                       // The flag is cleared while it is read. It can be true just after
                       // GenerateAgents ran, so the settings behind it are known to exist.
                       if (std::exchange(_deviceSupportProviderPresents, false) &&
                           _appSettings->DeviceSupportPopupProvider)
                           _appSettings->DeviceSupportPopupProvider->Initialize(nullptr);
                   });
    RunDisposeStep("agents", [this] {
        if (ControlFactory)
            ControlFactory->Dispose();
    });
    // Both point to controls the factory owned. Once these are disposed, the null checks elsewhere
    // in this class turn late calls into no-ops.
    LoadingScreen = nullptr;
    PopupManager = nullptr;
    RunDisposeStep("accessibility", [this] { TearDownAccessibility(); });
    // Handlers on objects that outlive the root.
    RunDisposeStep("settings", [this] {
        if (PlatformAppSettingsController)
            PlatformAppSettingsController->RemoveSettingsSaved(std::exchange(_settingsSavedHandle, 0));
    });
    // Removes the relay's handler, which captures this root; the service is shared through the
    // container and may live longer than the root.
    RunDisposeStep("tracking", [this] {
        if (_trackingService)
            _trackingService->RemoveTrackingEvent(std::exchange(_trackingHandle, 0));
    });
    RunDisposeStep("exception handler", [this] {
        if (ExceptionHandler)
        {
            // The handler loses its way back to this root and its pointer to the popup manager,
            // which went with the agents.
            ExceptionHandler->RaiseLoadingErrorEvent.Remove(std::exchange(_exceptionHandlerErrorHandle, 0));
            ExceptionHandler->PopUpManagerControl = nullptr;
        }
    });
    RunDisposeStep("tweens", [this] {
        // Cleaning up tweens at the exit is the launch settings' choice, and there are no settings
        // to ask if the root was never constructed fully.
        if (_appSettings && _appSettings->TweenSettings.ClearOnExperienceExit)
            _appSettings->TweenSettings.ApplyOnExperienceExit();
    });
}

}  // namespace ZORVPlatform::Experience
