/*
 * Runs the settings panel: the control joins a view to the stored switch values and reports to its
 * parent through Notify. A click travels from the view's event into OnFeatureClick, which saves
 * the new value in the abstraction, updates the view, tells the audio manager and then raises a
 * toggle event and a tracking event. Showing and hiding flip one flag and go through the view when
 * there is one. BuildSettingsPanel assembles view, abstraction and control for a request, once
 * RegisterSettingsPanelAgent has added it to the agent table.
 */
#include "platform/agents/SettingsPanel/SettingsPanelControl.h"

#include <stdexcept>

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents/SettingsPanel/SettingsPanelPresentation.h"

namespace ZORVPlatform::Agents::SettingsPanel
{

std::string FeatureExtension::GetTrackingIdentifier(Feature feature)
{
    switch (feature)
    {
    case Feature::BrickPreview:
        return "zorv-eop_set";
    case Feature::Sfx:
        return "zorv-sound_effect_set";
    case Feature::Music:
        return "zorv-music-set";
    }
    // The switch has no default, so compilers that warn about unhandled enumerators can point out
    // a new feature here. The known ones have returned by now; a value cast from some other
    // integer ends at this throw.
    throw std::out_of_range("feature");
}

SettingsPanelAbstraction::SettingsPanelAbstraction(const CreateSettingsPanelOptions& options)
    : _activeStates(options.FeaturePanelActiveStates),
      _settingsController(options.SettingsController),
      _franchiseData(options.FranchiseData),
      _isInNaturalCanvas(options.IsInNaturalCanvas)
{
    // Without a settings controller both switches start on. Brick preview gets no entry, so the
    // loop in OnConstruct prepares no panel for it.
    _features[Feature::Sfx] = _settingsController ? _settingsController->GetSfxStatus() : true;
    _features[Feature::Music] = _settingsController ? _settingsController->GetMusicStatus() : true;
}

bool SettingsPanelAbstraction::IsFeatureOn(Feature feature) const
{
    // Uses find because operator[] would add an entry, which a const method cannot do and which
    // GetFeaturesSetting would then list.
    auto it = _features.find(feature);
    return it != _features.end() && it->second;
}

void SettingsPanelAbstraction::SaveFeatureSettings(Feature feature, bool on)
{
    // Memory is updated before the controller check, so without a controller the choice still
    // holds for as long as this object lives.
    _features[feature] = on;
    if (!_settingsController)
        return;
    if (feature == Feature::Music)
        _settingsController->SetMusicStatus(on);
    else if (feature == Feature::Sfx)
        _settingsController->SetSfxStatus(on);
    _settingsController->Save();
}

SettingsPanelControl::SettingsPanelControl(ISettingsPanelPresentation* presentation,
                                           std::unique_ptr<ISettingsPanelAbstraction> abstraction,
                                           PAC::IMediator* parent,
                                           std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager)
    : Control(presentation, std::move(abstraction), parent), _audioManager(std::move(audioManager))
{
}

void SettingsPanelControl::OnConstruct()
{
    ISettingsPanelPresentation* view = Presentation();
    if (view != nullptr)
    {
        // The handlers capture this, so their handles are kept for OnDispose, which detaches them
        // from the view.
        _featureHandle = view->OnFeatureClicked.Add([this](Feature feature, bool current)
                                                    { OnFeatureClick(feature, current); });
        // The close button does not hide the panel itself. It passes a request up, and _isShowing
        // changes when Hide or HideImmediate is called.
        _closeHandle =
            view->OnCloseClicked.Add([this] { Notify(std::make_shared<HideSettingsPanelEventArgument>()); });
        for (const auto& [feature, value] : Abstraction()->GetFeaturesSetting())
        {
            view->SetFeatureEventsEnabled(feature, true);
            view->InitFeaturePanel(feature, value);
        }
        // Music's row starts hidden and the states from the options come afterwards, so they win.
        // With {Music: true} the row goes off and then on; with no states the map is empty and it
        // stays off. In the reverse order music would be hidden whatever the options say.
        view->SetFeaturePanelActive(Feature::Music, false);
        for (const auto& [feature, active] : Abstraction()->GetFeaturesActiveState())
            view->SetFeaturePanelActive(feature, active);
    }
    // Runs with or without a view. It also raises SettingsPanelHideEventArgument, so the parent is
    // told of a hide at construction.
    HideImmediate(nullptr);
}

void SettingsPanelControl::OnDispose()
{
    // The view is destroyed at the end of the frame: a click on it until then does nothing.
    if (ISettingsPanelPresentation* view = Presentation())
    {
        view->OnFeatureClicked.Remove(_featureHandle);
        view->OnCloseClicked.Remove(_closeHandle);
    }
    _featureHandle = 0;
    _closeHandle = 0;
}

void SettingsPanelControl::OnFeatureClick(Feature feature, bool currentState)
{
    // The view reports the value before the click, so the new one is its opposite: a click on
    // music that is on arrives as true and is saved as false. The stored value is not consulted,
    // so the view must report what it shows.
    const bool value = !currentState;
    Abstraction()->SaveFeatureSettings(feature, value);
    ISettingsPanelPresentation* view = Presentation();
    if (view != nullptr)
    {
        view->SetFeatureState(feature, value);
        // The sound is requested before the audio manager gets the new setting in the switch
        // below, so turning effects off still asks for its sound while they are on. A null clip
        // means no sound.
        if (_audioManager)
            if (auto clip = view->GetToggleSound(value))
                _audioManager->PlaySfx(clip, 0.0f, false);
    }
    switch (feature)
    {
    case Feature::BrickPreview:
        if (view != nullptr)
            view->TriggerHighRefreshRate(HighRefreshRateType::ThreeDimensional);
        break;
    case Feature::Music:
        if (_audioManager)
            _audioManager->SetMusicEnabled(value);
        break;
    case Feature::Sfx:
        if (_audioManager)
            _audioManager->SetSfxEnabled(value);
        break;
    }
    // Listeners hear of the toggle after storage, view and audio have been given the new value, so
    // IsFeatureOn already agrees with the event. The tracking identifier is looked up last; an
    // unknown feature would throw there, with the earlier steps already done.
    Notify(std::make_shared<SettingsFeatureToggleEventArgument>(feature, value));
    Notify(Tracking::TrackingEventFactory::SettingToggled(FeatureExtension::GetTrackingIdentifier(feature), value));
}

// Changes the view alone: the states given in the options stay as they were in the abstraction,
// and without a view the call does nothing.
void SettingsPanelControl::SetFeaturePanelActive(Feature feature, bool on)
{
    if (ISettingsPanelPresentation* view = Presentation())
        view->SetFeaturePanelActive(feature, on);
}

void SettingsPanelControl::Show(PAC::Callback onComplete)
{
    // Set before the view is called, so IsShowing is already true when onComplete or a listener of
    // the show event runs.
    _isShowing = true;
    // Bundles completion and event so that the caller's callback runs before the parent is
    // notified, with or without a view. The lambda holds a bare this, so a view that keeps it for
    // later must not call it once the control is gone.
    auto shown = [this, onComplete = std::move(onComplete)]
    {
        if (onComplete)
            onComplete();
        Notify(std::make_shared<SettingsPanelShowEventArgument>());
    };
    if (ISettingsPanelPresentation* view = Presentation())
        view->Show(shown);
    else
        shown();
}

void SettingsPanelControl::ShowImmediate(PAC::Callback onComplete)
{
    _isShowing = true;
    if (ISettingsPanelPresentation* view = Presentation())
        view->ShowImmediate();
    // The view's immediate form takes no callback, so completion is reported here, in the same
    // order as in Show.
    if (onComplete)
        onComplete();
    Notify(std::make_shared<SettingsPanelShowEventArgument>());
}

void SettingsPanelControl::Hide(PAC::Callback onComplete)
{
    // From here on IsHidden is true, even though the classic view keeps its content active until
    // the hide animation ends.
    _isShowing = false;
    auto hidden = [this, onComplete = std::move(onComplete)]
    {
        if (onComplete)
            onComplete();
        Notify(std::make_shared<SettingsPanelHideEventArgument>());
    };
    if (ISettingsPanelPresentation* view = Presentation())
        view->Hide(hidden);
    else
        hidden();
}

void SettingsPanelControl::HideImmediate(PAC::Callback onComplete)
{
    _isShowing = false;
    if (ISettingsPanelPresentation* view = Presentation())
        view->HideImmediate();
    if (onComplete)
        onComplete();
    Notify(std::make_shared<SettingsPanelHideEventArgument>());
}

// ---- registration ----

namespace
{
using Request = PAC::CreateControlEventArgument<ISettingsPanelControl, CreateSettingsPanelOptions>;

void BuildSettingsPanel(PAC::AgentFactory& factory, Request& request)
{
    ISettingsPanelPresentation* view = nullptr;
    if (request.Options.IsInNaturalCanvas)
        view = factory.GetPresentationFactory().Create<SettingsPanelNewPresentation>(request.PresentationRoot,
                                                                                    request.SortOrderArgument, true);
    else
        view = factory.GetPresentationFactory().Create<SettingsPanelPresentation>(request.PresentationRoot,
                                                                                 request.SortOrderArgument, false);
    // A copy, so that filling in the default controller leaves the request's own options
    // unchanged. This has to happen before the abstraction is built, since its constructor reads
    // the sound and music status at once.
    CreateSettingsPanelOptions options = request.Options;
    if (!options.SettingsController)
        options.SettingsController = factory.GetPlatformAppSettingsController();
    auto control = PAC::MakeControl<SettingsPanelControl>(view, std::make_unique<SettingsPanelAbstraction>(options),
                                                          request.Parent, factory.GetAudioManager());
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

void RegisterSettingsPanelAgent()
{
    using Engine::TypeRegistry;
    TypeRegistry::Register<ISettingsPanelControl>("ZORVPlatform.Agents.SettingsPanel.ISettingsPanelControl");
    TypeRegistry::Register<ISettingsPanelPresentation>("ZORVPlatform.Agents.SettingsPanel.ISettingsPanelPresentation");
    TypeRegistry::Register<ISettingsPanelAbstraction>("ZORVPlatform.Agents.SettingsPanel.ISettingsPanelAbstraction");
    TypeRegistry::Register<CreateSettingsPanelOptions>("ZORVPlatform.Agents.SettingsPanel.CreateSettingsPanelOptions");
    TypeRegistry::Register<SettingsPanelControl, SettingsPanelControl::ControlBase>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsPanelControl");
    TypeRegistry::Register<SettingsPanelPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsPanelPresentation");
    TypeRegistry::Register<SettingsPanelNewPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsPanelNewPresentation");
    TypeRegistry::Register<SettingsPanelAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsPanelAbstraction");
    TypeRegistry::Register<SettingsPanelToggleButton>("ZORVPlatform.Agents.SettingsPanel.SettingsPanelToggleButton");
    TypeRegistry::Register<HideSettingsPanelEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.SettingsPanel.HideSettingsPanelEventArgument");
    TypeRegistry::Register<ShowSettingsPanelEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.SettingsPanel.ShowSettingsPanelEventArgument");
    TypeRegistry::Register<SettingsPanelShowEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsPanelShowEventArgument");
    TypeRegistry::Register<SettingsPanelHideEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsPanelHideEventArgument");
    TypeRegistry::Register<SettingsFeatureToggleEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.SettingsPanel.SettingsFeatureToggleEventArgument");
    RegisterSettingsPanelTemplates();
    // Request combines the control interface with the options type, so changing either in the
    // alias changes which requests this row serves.
    PAC::AgentFactory::PlatformAgents().Add<Request>(104, &BuildSettingsPanel);
}

}  // namespace ZORVPlatform::Agents::SettingsPanel
