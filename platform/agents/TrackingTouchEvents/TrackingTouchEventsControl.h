#pragma once
// Counts the taps and swipes that land on an invisible full-screen surface behind the interactive
// elements: touches nothing on screen answers. The owner reads the counts when it chooses, reports
// them as an `InputWithoutResponseEvent` and restarts them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designsystem/Gesture/GestureInputField.h"
#include "designsystem/Gesture/GestureStateMachine.h"
#include "engine/core/Event.h"
#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"

namespace Engine
{
class RectTransform;
}

namespace ZORVPlatform::Agents::TrackingTouchEvents
{

using InputWithoutResponseEvent = Experience::InputWithoutResponseEvent;

/// The context of a played transition sequence: "Sequences: " and each transition's type name,
/// each followed by a blank.
std::string SequencesContext(const std::vector<std::string>& transitionTypeNames);

class ITrackingTouchEventsControl : public virtual PAC::IControl
{
public:
    /// Activates the input surface; `onComplete` runs at once.
    virtual void Show(PAC::Callback onComplete) = 0;
    virtual void Hide(PAC::Callback onComplete) = 0;
    virtual void RestartTrackingEvents() = 0;
    virtual int GetNumberOfSwipes() const = 0;
    virtual int GetNumberOfTaps() const = 0;
    virtual void ReparentPanelInputField(Engine::RectTransform* parent) = 0;
    virtual void OverrideGestureInputField(Gesture::GestureInputField* gestureInputField) = 0;
    Engine::Event<> ReceivedInput;

    /// The counts since the last restart as an event of `context`; the counts start again.
    std::shared_ptr<InputWithoutResponseEvent> TakeInputWithoutResponse(std::string subModelName, std::string pathName,
                                                                        std::string stepName, std::string context)
    {
        auto event = std::make_shared<InputWithoutResponseEvent>(std::move(subModelName), std::move(pathName),
                                                                 std::move(stepName), std::move(context),
                                                                 GetNumberOfSwipes(), GetNumberOfTaps());
        RestartTrackingEvents();
        return event;
    }
};

class ITrackingTouchEventsPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    Engine::Event<const ::GestureInputData&> PanelTouchEvent;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    using PAC::IPresentation::Hide;
    using PAC::IPresentation::Show;
    virtual void ReparentPanelInputField(Engine::RectTransform* parent) = 0;
    virtual void OverrideGestureInputField(Gesture::GestureInputField* gestureInputField) = 0;
};

class ITrackingTouchEventsAbstraction : public virtual PAC::IAbstraction
{
};

class TrackingTouchEventsAbstraction : public PAC::Abstraction, public virtual ITrackingTouchEventsAbstraction
{
};

class TrackingTouchEventsControl
    : public PAC::Control<ITrackingTouchEventsPresentation, ITrackingTouchEventsAbstraction>,
      public virtual ITrackingTouchEventsControl
{
public:
    TrackingTouchEventsControl(ITrackingTouchEventsPresentation* presentation,
                               std::unique_ptr<ITrackingTouchEventsAbstraction> abstraction, PAC::IMediator* parent);

    void Show(PAC::Callback onComplete) override;
    void Hide(PAC::Callback onComplete) override;
    void RestartTrackingEvents() override;
    int GetNumberOfSwipes() const override { return _swipeEventsCounter; }
    int GetNumberOfTaps() const override { return _tapEventsCounter; }
    void ReparentPanelInputField(Engine::RectTransform* parent) override;
    void OverrideGestureInputField(Gesture::GestureInputField* gestureInputField) override;

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    void OnPanelTouchEvent(const ::GestureInputData& data);
    void OnSingleTap();
    void OnSwipeEnded();

    std::unique_ptr<Gesture::GestureStateMachine> _panelGestureRecognizer;
    Engine::EventHandle _panelTouchHandle = 0;
    /// Two fingers have moved at once since the latest press: a pinch or a pan, not counted.
    bool _twoFingerTouch = false;
    int _swipeEventsCounter = 0;
    int _tapEventsCounter = 0;
};

void RegisterTrackingTouchEventsAgent();

}  // namespace ZORVPlatform::Agents::TrackingTouchEvents
