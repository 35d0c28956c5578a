/*
 * Turns the raw pointer samples of an invisible surface into two running counts, taps and swipes.
 * The view forwards each sample to the control, which first decides whether two fingers are moving
 * at once and then feeds the sample to its gesture recognizer. The recognizer calls back on a tap
 * or a finished swipe, and those callbacks raise `ReceivedInput` and count, unless the touch was a
 * two-finger one or the control is disposed. The rest passes surface changes to the view and
 * registers the agent's types and builder.
 */
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsControl.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsPresentation.h"

namespace ZORVPlatform::Agents::TrackingTouchEvents
{

std::string SequencesContext(const std::vector<std::string>& transitionTypeNames)
{
    std::string context = "Sequences: ";
    // The blank after the last name stays: {"A", "B"} gives "Sequences: A B ", and an empty list
    // gives the bare prefix.
    for (const std::string& name : transitionTypeNames)
        context += name + " ";
    return context;
}

TrackingTouchEventsControl::TrackingTouchEventsControl(ITrackingTouchEventsPresentation* presentation,
                                                       std::unique_ptr<ITrackingTouchEventsAbstraction> abstraction,
                                                       PAC::IMediator* parent)
    : Control(presentation, std::move(abstraction), parent)
{
}

void TrackingTouchEventsControl::OnConstruct()
{
    // Built and wired before the view is listened to, so the first sample finds a complete
    // recognizer. Its handlers may capture `this` because the control owns it.
    _panelGestureRecognizer = std::make_unique<Gesture::GestureStateMachine>();
    _panelGestureRecognizer->Events().SwipeEndedEvent.Add([this](Engine::Vector2) { OnSwipeEnded(); });
    _panelGestureRecognizer->Events().SingleTapEvent.Add([this](Engine::Vector2) { OnSingleTap(); });
    if (ITrackingTouchEventsPresentation* view = Presentation())
    {
        // The view can outlive the control, so the handle is kept for `OnDispose` to take this
        // handler off again.
        _panelTouchHandle =
            view->PanelTouchEvent.Add([this](const ::GestureInputData& data) { OnPanelTouchEvent(data); });
    }
}

void TrackingTouchEventsControl::OnPanelTouchEvent(const ::GestureInputData& data)
{
    if (!_panelGestureRecognizer || IsDisposed())
        return;
    // The recognizer reads the first finger's drag before the second finger moves as a swipe,
    // which is none here: from two fingers moving at once to the next press, nothing is counted.
    // (The next press, not the last release: a finger whose release the surface missed stays
    // tracked.)
    const Gesture::GestureStateMachine::ActiveInputs& inputs = _panelGestureRecognizer->activeInputs();
    // Both lambdas look at the fingers as they stood before this sample, since the recognizer gets
    // it only at the end.
    const auto tracked = [&](int id)
    { return std::any_of(inputs.begin(), inputs.end(), [&](const auto& e) { return e.first == id; }); };
    const auto otherDragging = [&]
    {
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const auto& e)
                           { return e.first != data.PointerId && e.second.current.IsDragging(); });
    };
    // A new finger clears the mark while at most one other is tracked, so one stale finger cannot
    // block counting; a third finger joining two leaves it set. Fingers 0 and 1 pressed, then 0
    // drags: finger 1 is not dragging yet, so nothing is marked. When 1 drags too, 0 already is,
    // and the mark is set.
    if (data.TouchType == ::GestureInputData::InputType::PointerDown && !tracked(data.PointerId) &&
        inputs.size() <= 1)
        _twoFingerTouch = false;
    else if (data.IsDragging() && (tracked(data.PointerId) || inputs.size() < 2) && otherDragging())
        _twoFingerTouch = true;
    // Must come after the mark is updated: the recognizer can raise a tap or swipe inside this
    // call, and the handlers read the mark.
    _panelGestureRecognizer->SetGestureInput(data);
}

void TrackingTouchEventsControl::OnSingleTap()
{
    if (_twoFingerTouch || IsDisposed())
        return;
    // Handlers run before the count rises, so one that reads it does not see this tap yet. They
    // may dispose the control but must not free it, as the counter is written afterwards.
    ReceivedInput.Invoke();
    ++_tapEventsCounter;
}

void TrackingTouchEventsControl::OnSwipeEnded()
{
    if (_twoFingerTouch || IsDisposed())
        return;
    ReceivedInput.Invoke();
    ++_swipeEventsCounter;
}

void TrackingTouchEventsControl::Show(PAC::Callback onComplete)
{
    if (ITrackingTouchEventsPresentation* view = Presentation())
        view->Show();
    // Runs even without a view, so a caller waiting for completion is still answered; an empty
    // callback is allowed.
    if (onComplete)
        onComplete();
}

void TrackingTouchEventsControl::Hide(PAC::Callback onComplete)
{
    if (ITrackingTouchEventsPresentation* view = Presentation())
        view->Hide();
    if (onComplete)
        onComplete();
}

void TrackingTouchEventsControl::RestartTrackingEvents()
{
    // The two-finger mark is left alone, so a pinch in progress stays uncounted after a restart.
    _swipeEventsCounter = 0;
    _tapEventsCounter = 0;
}

void TrackingTouchEventsControl::ReparentPanelInputField(Engine::RectTransform* parent)
{
    if (ITrackingTouchEventsPresentation* view = Presentation())
        view->ReparentPanelInputField(parent);
}

void TrackingTouchEventsControl::OverrideGestureInputField(Gesture::GestureInputField* gestureInputField)
{
    // The control stays subscribed to the view's event, which the view now feeds from the new
    // surface, so nothing is rewired here.
    if (ITrackingTouchEventsPresentation* view = Presentation())
        view->OverrideGestureInputField(gestureInputField);
}

void TrackingTouchEventsControl::OnDispose()
{
    // The view goes at the end of the frame and may still pass on samples until then, after this
    // control is gone.
    if (ITrackingTouchEventsPresentation* view = Presentation())
        view->PanelTouchEvent.Remove(_panelTouchHandle);
    // The recognizer is disposed but kept until the control goes: a handler of `ReceivedInput`
    // may dispose this control while the recognizer is still inside the call that raised the tap
    // or the swipe.
    if (_panelGestureRecognizer)
        _panelGestureRecognizer->Dispose();
}

namespace
{
using Request = PAC::CreateControlEventArgument<ITrackingTouchEventsControl>;

void BuildTrackingTouchEvents(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<TrackingTouchEventsPresentation>(
        request.PresentationRoot, request.SortOrderArgument, false);
    // The control takes ownership of the abstraction but holds the view only by plain pointer.
    auto control = PAC::MakeControl<TrackingTouchEventsControl>(
        view, std::make_unique<TrackingTouchEventsAbstraction>(), request.Parent);
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

void RegisterTrackingTouchEventsAgent()
{
    using Engine::TypeRegistry;
    const std::string ns = "ZORVPlatform.Agents.TrackingTouchEvents.";
    TypeRegistry::Register<ITrackingTouchEventsControl>(ns + "ITrackingTouchEventsControl");
    TypeRegistry::Register<ITrackingTouchEventsPresentation>(ns + "ITrackingTouchEventsPresentation");
    TypeRegistry::Register<ITrackingTouchEventsAbstraction>(ns + "ITrackingTouchEventsAbstraction");
    TypeRegistry::Register<TrackingTouchEventsControl, TrackingTouchEventsControl::ControlBase>(
        ns + "TrackingTouchEventsControl");
    TypeRegistry::Register<TrackingTouchEventsPresentation, PAC::Presentation>(ns + "TrackingTouchEventsPresentation");
    TypeRegistry::Register<TrackingTouchEventsAbstraction, PAC::Abstraction>(ns + "TrackingTouchEventsAbstraction");
    RegisterTrackingTouchEventsTemplates();
    PAC::AgentFactory::PlatformAgents().Add<Request>(143, &BuildTrackingTouchEvents);
}

}  // namespace ZORVPlatform::Agents::TrackingTouchEvents
