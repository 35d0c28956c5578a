/*
 * Turns taps on the reset and callout buttons into a click sound, notifications and tracking
 * events, and keeps a mask of the shown buttons so that repeated requests start no new fades.
 * BuildCameraActions joins the view, the abstraction and the control; OnConstruct then subscribes
 * to the view's clicks and OnDispose ends that. Setup chooses the step that Show and a callout tap
 * read later, so it has to run before them. The view, the audio manager and the tracking service
 * may each be null, in which case just their part is skipped.
 */
#include "platform/agents/CameraActions/CameraActionsControl.h"

#include "engine/core/TypeRegistry.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents/CameraActions/CameraActionsEventArguments.h"
#include "platform/agents/CameraActions/CameraActionsPresentation.h"

namespace ZORVPlatform::Agents::CameraActions
{

float CameraActionsAbstraction::GetDpi()
{
    return Engine::Screen::dpi();
}

// Stores its parts without touching the view; the click handlers are attached in OnConstruct. A
// null audioManager is accepted and leaves the taps silent.
CameraActionsControl::CameraActionsControl(ICameraActionsPresentation* presentation,
                                           std::unique_ptr<ICameraActionsAbstraction> abstraction,
                                           PAC::IMediator* parent,
                                           std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager)
    : Control(presentation, std::move(abstraction), parent), _audioManager(std::move(audioManager))
{
}

// The old handles are removed before new ones are added, so a second call replaces the
// subscriptions instead of making each tap count twice.
void CameraActionsControl::OnConstruct()
{
    ICameraActionsPresentation* view = Presentation();
    if (view == nullptr)
        return;
    view->ResetButtonClicked.Remove(_resetHandle);
    view->CalloutButtonClicked.Remove(_calloutHandle);
    // Hidden without a fade, which matches shownButtons starting as None. A visible button here
    // would be one that Hide refuses to touch, since its bit is not set.
    view->HideImmediate();
    _resetHandle = view->ResetButtonClicked.Add([this] { OnResetCameraButtonClicked(); });
    _calloutHandle = view->CalloutButtonClicked.Add([this] { CalloutButtonClicked(); });
}

void CameraActionsControl::OnDispose()
{
    // The view is destroyed at the end of the frame: a tap on it until then does nothing.
    if (ICameraActionsPresentation* view = Presentation())
    {
        view->ResetButtonClicked.Remove(_resetHandle);
        view->CalloutButtonClicked.Remove(_calloutHandle);
    }
    // Cleared even without a view, so no handle of an ended subscription is kept for a later
    // OnConstruct.
    _resetHandle = 0;
    _calloutHandle = 0;
}

// The clip belongs to the view, so without a view there is nothing to play. The sound starts at
// full volume with no fade-in and keeps its normal pitch.
void CameraActionsControl::PlaySound()
{
    ICameraActionsPresentation* view = Presentation();
    if (_audioManager && view != nullptr)
        _audioManager->PlaySfx(view->GetButtonSound(), 0.0f, false);
}

// The service is asked for on each event, so one set on the abstraction later is picked up.
// Without a service the event is dropped.
void CameraActionsControl::Track(Tracking::TrackingContextPtr event)
{
    if (auto tracking = Abstraction()->TrackingService())
        tracking->TrackEvent(std::move(event));
}

// The tutorial interrupt is sent before the reset request, so its listeners are told first.
// Tracking comes last, after both notifications.
void CameraActionsControl::OnResetCameraButtonClicked()
{
    PlaySound();
    Notify(std::make_shared<StepView::TutorialInterruptEventArgument>());
    Notify(std::make_shared<EventArguments::ResetCameraButtonClickedEventArgument>());
    auto click = std::make_shared<Tracking::ButtonClick>();
    click->Label = "reset-camera";
    Track(click);
}

// Asks for the other view but changes neither the step nor the button's highlight itself; the
// highlight follows with the next Show or SetCalloutButtonState. With main view A and extra views
// B and C, a tap on A asks for B, and a tap on B or C asks for A.
void CameraActionsControl::CalloutButtonClicked()
{
    if (contextToBiStep == nullptr)
        return;
    const DataModels::BiStep& step = *contextToBiStep;
    // Views are compared by id, so two objects describing the same view count as one. If either
    // view is null the step counts as not on its main view, and the tap asks for MainView.
    const bool onMain = step.CurrentView != nullptr && step.MainView != nullptr &&
                        step.CurrentView->PersistentId() == step.MainView->PersistentId();
    // A callout step without an extra view has nowhere to go: the tap does nothing.
    if (onMain && step.ExtraViews.empty())
        return;
    PlaySound();
    Notify(std::make_shared<BasicCustomization::ViewChangeEventArgument>(onMain ? step.ExtraViews.front()
                                                                                : step.MainView));
    auto click = std::make_shared<Tracking::ButtonClick>();
    click->Label = "callout";
    Track(click);
}

void CameraActionsControl::Setup(std::shared_ptr<DataModels::BiStep> step,
                                 std::shared_ptr<DataModels::ViewInfo> /*contextToView*/)
{
    // A step without a callout is stored as null, which also drops the previous step. The null
    // checks in CalloutButtonClicked and Show rely on this.
    contextToBiStep = step != nullptr && step->HasCallout ? std::move(step) : nullptr;
}

void CameraActionsControl::Show(CameraActionButton buttonToShow)
{
    ICameraActionsPresentation* view = Presentation();
    // Done before the early return below, so calling Show again for a visible button still updates
    // its highlight after a view change.
    if (contextToBiStep != nullptr && contextToBiStep->HasCallout && view != nullptr)
        view->SetCalloutButtonState(contextToBiStep->CurrentView != contextToBiStep->MainView);
    // Returns when all requested bits are already set, and for None as well. With only ResetCamera
    // shown, a request for ResetCamera and Callout together goes on with both bits.
    if ((shownButtons & buttonToShow) == buttonToShow)
        return;
    // The mask records what was asked for, not what the fade has reached, and it changes even
    // without a view.
    shownButtons = shownButtons | buttonToShow;
    if (view != nullptr)
        view->ShowButton(buttonToShow, nullptr);
    // One exposure event is sent for each button in the request, at the time of the request and
    // not when its fade ends.
    for (auto [button, name] : {std::pair{CameraActionButton::ResetCamera, "reset-camera"},
                                std::pair{CameraActionButton::Callout, "callout"}})
    {
        if (Has(buttonToShow, button))
        {
            auto exposed = std::make_shared<Tracking::ExposeElement>();
            exposed->ElementName = name;
            Track(exposed);
        }
    }
}

void CameraActionsControl::Hide(CameraActionButton buttonToHide)
{
    // Goes on only when all requested bits are set, so a button already hidden or fading out is
    // not faded out again.
    if ((shownButtons & buttonToHide) != buttonToHide)
        return;
    shownButtons = shownButtons & ~buttonToHide;
    if (ICameraActionsPresentation* view = Presentation())
        view->HideButton(buttonToHide, nullptr);
}

void CameraActionsControl::SetCalloutButtonState(bool isCalloutSelected)
{
    if (ICameraActionsPresentation* view = Presentation())
        view->SetCalloutButtonState(isCalloutSelected);
}

void CameraActionsControl::SetLocked(CameraActionButton button, bool locked)
{
    if (ICameraActionsPresentation* view = Presentation())
        view->SetLocked(button, locked);
}

// ---- registration ----

namespace
{
using Request = PAC::CreateControlEventArgument<ICameraActionsControl>;

// Builds the agent for one request. The view is created first because the control takes it in its
// constructor; Complete then receives the finished control.
void BuildCameraActions(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<CameraActionsPresentation>(
        request.PresentationRoot, request.SortOrderArgument, false);
    auto abstraction = std::make_unique<CameraActionsAbstraction>();
    // TryGet may find no tracking service; the agent is built all the same, and Track checks for
    // null.
    abstraction->SetTrackingService(factory.GetDependencyContainer().TryGet<ITrackingService>());
    auto control = PAC::MakeControl<CameraActionsControl>(view, std::move(abstraction), request.Parent,
                                                          factory.GetAudioManager());
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

void RegisterCameraActionsAgent()
{
    using Engine::TypeRegistry;
    namespace Args = EventArguments;
    TypeRegistry::Register<ICameraActionsControl>("ZORVPlatform.Agents.CameraActions.ICameraActionsControl");
    TypeRegistry::Register<ICameraActionsPresentation>("ZORVPlatform.Agents.CameraActions.ICameraActionsPresentation");
    TypeRegistry::Register<ICameraActionsAbstraction>("ZORVPlatform.Agents.CameraActions.ICameraActionsAbstraction");
    TypeRegistry::Register<CameraActionsControl, CameraActionsControl::ControlBase>(
        "ZORVPlatform.Agents.CameraActions.CameraActionsControl");
    TypeRegistry::Register<CameraActionsPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.CameraActions.CameraActionsPresentation");
    TypeRegistry::Register<CameraActionsAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.CameraActions.CameraActionsAbstraction");
    TypeRegistry::Register<Args::ResetCameraButtonClickedEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.CameraActions.EventArguments.ResetCameraButtonClickedEventArgument");
    // This event is in the BasicCustomization namespace but is declared in this agent's event
    // header and raised by its callout button, so it is registered here.
    TypeRegistry::Register<BasicCustomization::ViewChangeEventArgument, PAC::EventArgument>(
        "ZORVPlatform.Agents.BasicCustomization.ViewChangeEventArgument");
    RegisterCameraActionsTemplates();
    PAC::AgentFactory::PlatformAgents().Add<Request>(141, &BuildCameraActions);
}

}  // namespace ZORVPlatform::Agents::CameraActions
