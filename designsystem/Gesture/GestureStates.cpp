/*
 * Recognises one-pointer drags, two-finger pans and pinches from the shared list of active
 * pointers and raises the matching events. A state asks for a change through ChangeState, which
 * runs the old state's Exit and then the new one's Enter and Update on the same samples, so a
 * start event comes before the first movement event. The touch states repeat their own test at
 * each Update and leave once it fails, while the desktop pan and pinch hold until no pointer is
 * active. Positions go out in pixels, drag and pan movements divided by the screen's dpi.
 */
#include "designsystem/Gesture/GestureStates.h"

#include <cmath>
#include <string>

#include "engine/core/Debug.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace ZORVPlatform::Gesture::States
{

namespace
{

float PixelsPerCm()
{
    return VEXO::Base::DeviceUtils::ScreenPixelsPerCm();
}

// Makes a movement independent of screen density: 80 pixels at 160 dpi become 0.5.
Engine::Vector2 PerInch(Engine::Vector2 delta)
{
    const float dpi = VEXO::ModelSDK::GeometryUtils::GetScreenDpi();
    return {delta.x / dpi, delta.y / dpi};
}

Engine::Vector2 Normalized(Engine::Vector2 v)
{
    const float length = v.magnitude();
    // Dividing by a length near zero would give huge or NaN parts. The zero vector makes a later
    // dot product 0, which IsPinch reads as no pinch.
    if (length < 0.00001f)
        return {0.0f, 0.0f};
    return {v.x / length, v.y / length};
}

/// Raises `event` at the latest pointer's position while it is active.
void RaiseAtLatest(GestureStateMachine& machine, Engine::Event<Engine::Vector2>& event)
{
    if (const GestureStateMachine::InputData* latest = machine.GetLatestTouch())
        event.Invoke(latest->current.Position);
}

/// The desktop states' guard: back to idle when no pointer is active; none while the latest is gone.
const GestureStateMachine::InputData* LatestOrIdle(GestureStateMachine& machine,
                                                   const GestureStateMachine::ActiveInputs& inputs)
{
    if (inputs.empty())
    {
        // ChangeState runs the leaving state's Exit, so the end event is raised in here. The null
        // result then tells the caller to stop and raise no further movement.
        machine.ChangeState(machine.idleState());
        return nullptr;
    }
    return machine.GetLatestTouch();
}

}  // namespace

// Indexes both pointers without a size check, so callers make sure that two are active, as IsPan
// and IsPinch do.
Engine::Vector2 BaseGestureState::GetCurrentTwoTouchCentre() const
{
    const Engine::Vector2 a = FirstInput().current.Position;
    const Engine::Vector2 b = SecondInput().current.Position;
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

Engine::Vector2 BaseGestureState::GetPreviousTwoTouchCentre() const
{
    const Engine::Vector2 a = FirstInput().previous.Position;
    const Engine::Vector2 b = SecondInput().previous.Position;
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f};
}

bool BaseGestureState::BothInputsDragging() const
{
    // The size test comes first because the two accessors index the list unchecked.
    return activeInputs->size() >= 2 && FirstInput().current.IsDragging() && SecondInput().current.IsDragging();
}

bool BaseGestureState::AnyInputDragging() const
{
    for (const auto& [id, data] : *activeInputs)
        if (data.current.IsDragging())
            return true;
    return false;
}

float BaseGestureState::GetCurrentTwoTouchDistance() const
{
    return Engine::Vector2::Distance(FirstInput().current.Position, SecondInput().current.Position) / PixelsPerCm();
}

float BaseGestureState::GetPreviousTwoTouchDistance() const
{
    return Engine::Vector2::Distance(FirstInput().previous.Position, SecondInput().previous.Position) / PixelsPerCm();
}

// One pointer, or two of which exactly one drags, and the dragging one must be the latest. A
// resting first finger with a dragging second one is an orbit; a dragging first finger with a
// resting second one, the latest, is not.
bool BaseGestureState::IsOrbit(const GestureStateMachine& machine) const
{
    const size_t count = activeInputs->size();
    bool shape = count == 1;
    if (count == 2)
        shape = FirstInput().current.IsDragging() != SecondInput().current.IsDragging();
    const GestureStateMachine::InputData* latest = machine.GetLatestTouch();
    return shape && latest != nullptr && latest->current.IsDragging();
}

bool BaseGestureState::IsPan() const
{
    if (activeInputs->size() != 2 || !BothInputsDragging())
        return false;
    const Engine::Vector2 a = FirstInput().current.Delta;
    const Engine::Vector2 b = SecondInput().current.Delta;
    // Compares the two movements, not the positions: fingers that travel alike have nearly equal
    // deltas. At 40 pixels per centimetre, (10, 0) and (12, 0) differ by 2 pixels or 0.05 cm and
    // count as a pan. Tiny opposite movements pass as well, so the order in which a state tests
    // pan and pinch matters.
    return Engine::Vector2{a.x - b.x, a.y - b.y}.magnitude() / PixelsPerCm() < 0.1f;
}

bool BaseGestureState::IsPinch() const
{
    if (activeInputs->size() != 2 || !BothInputsDragging())
        return false;
    // Samples taken further apart than this do not describe one common movement, so their
    // directions are not compared.
    if (std::fabs(FirstInput().current.Time - SecondInput().current.Time) > 0.1f)
        return false;
    // With both deltas at length 1 the dot product is the cosine of the angle between them,
    // negative above 90 degrees. (3, 0) and (-4, 3) give -0.8, a pinch; (3, 0) and (0, 5) give 0,
    // no pinch, as does a finger that has not moved.
    const Engine::Vector2 direction = Normalized(FirstInput().current.Delta);
    const float dot = Engine::Vector2::Dot(direction, Normalized(SecondInput().current.Delta));
    Engine::Debug::Log("Direction: " + direction.ToString());
    Engine::Debug::Log("Dot Product: " + std::to_string(dot));
    return dot < 0.0f;
}

void IdleState::Update(GestureStateMachine& machine)
{
    // Pan goes before pinch, so small opposite movements that pass both tests start a pan. The
    // chosen state's Update sees the same samples and passes its own test, so it does not bounce
    // straight back.
    if (IsOrbit(machine))
        machine.ChangeState(machine.orbitState());
    else if (IsPan())
        machine.ChangeState(machine.panState());
    else if (IsPinch())
        machine.ChangeState(machine.pinchState());
}

void IdleState::Exit(GestureStateMachine& machine)
{
    RaiseAtLatest(machine, machine.Events().TouchStartedAction);
}

void SwipeState::Enter(GestureStateMachine& machine)
{
    RaiseAtLatest(machine, machine.Events().SwipeStartedEvent);
}

void SwipeState::Update(GestureStateMachine& machine)
{
    if (!IsOrbit(machine))
    {
        // This state is no longer current after the change, so Update must return without raising
        // a swipe.
        machine.ChangeState(machine.idleState());
        return;
    }
    // Needs no null check: IsOrbit has just required an active, dragging latest pointer.
    const GestureStateMachine::InputData* latest = machine.GetLatestTouch();
    machine.Events().SwipeEvent.Invoke(latest->current.Position, PerInch(latest->current.Delta));
}

void SwipeState::Exit(GestureStateMachine& machine)
{
    // The position comes from the machine because the latest pointer may already be gone from the
    // active list.
    machine.Events().SwipeEndedEvent.Invoke(machine.GetLatestsReleasePosition());
}

void PanState::Enter(GestureStateMachine& machine)
{
    RaiseAtLatest(machine, machine.Events().PanStartedEvent);
}

void PanState::Update(GestureStateMachine& machine)
{
    if (!IsPan())
    {
        // Switches straight to pinch when the fingers turn against each other, without passing
        // through idle and its TouchStartedAction.
        if (IsPinch())
            machine.ChangeState(machine.pinchState());
        else
            machine.ChangeState(machine.idleState());
        return;
    }
    const Engine::Vector2 current = GetCurrentTwoTouchCentre();
    const Engine::Vector2 previous = GetPreviousTwoTouchCentre();
    // The movement is that of the midpoint: if one finger moves 10 pixels right and the other 12,
    // the pan is 11 pixels before the conversion.
    machine.Events().PanEvent.Invoke(current, PerInch({current.x - previous.x, current.y - previous.y}));
}

void PanState::Exit(GestureStateMachine& machine)
{
    machine.Events().PanEndedEvent.Invoke(machine.GetLatestsReleasePosition());
}

void PinchState::Enter(GestureStateMachine& machine)
{
    RaiseAtLatest(machine, machine.Events().PinchStartedEvent);
}

float PinchState::PinchAmount() const
{
    // The mean length of the two movements: 20 and 12 pixels at 40 pixels per centimetre give 0.4.
    // The sign comes from the finger distance, and an unchanged distance counts as opening.
    const float amount =
        (FirstInput().current.Delta.magnitude() + SecondInput().current.Delta.magnitude()) / 2.0f / PixelsPerCm();
    return GetCurrentTwoTouchDistance() >= GetPreviousTwoTouchDistance() ? amount : -amount;
}

void PinchState::Update(GestureStateMachine& machine)
{
    // Pinch is tested first here, so movements that pass both tests keep a running pinch, just as
    // they keep a running pan in PanState.
    if (!IsPinch())
    {
        if (IsPan())
            machine.ChangeState(machine.panState());
        else
            machine.ChangeState(machine.idleState());
        return;
    }
    machine.Events().PinchEvent.Invoke(GetCurrentTwoTouchCentre(), PinchAmount());
}

void PinchState::Exit(GestureStateMachine& machine)
{
    machine.Events().PinchEndedEvent.Invoke(machine.GetLatestsReleasePosition());
}

void EditorIdleState::Update(GestureStateMachine& machine)
{
    const GestureStateMachine::InputData* latest = machine.GetLatestTouch();
    if (latest == nullptr || !latest->current.IsDragging())
        return;
    switch (latest->current.PointerId)
    {
    case -1:
    case 0:
        // The orbit state leaves at once when its test fails (two pointers dragging), and idle
        // would pick it again: stay idle instead.
        if (IsOrbit(machine))
            machine.ChangeState(machine.orbitState());
        break;
    case -2:
    case -3:
    case 2:
        // Needs no guard like the orbit above: the desktop pan and pinch do not test the pointers'
        // shape, only whether one is active.
        machine.ChangeState(machine.panState());
        break;
    case 1:
        machine.ChangeState(machine.pinchState());
        break;
    default:
        break;
    }
}

void EditorPanState::Enter(GestureStateMachine& machine)
{
    RaiseAtLatest(machine, machine.Events().PanStartedEvent);
}

void EditorPanState::Update(GestureStateMachine& machine)
{
    // If the latest pointer lifts while another stays active, the pan goes on but raises nothing
    // until there is a latest pointer again.
    const GestureStateMachine::InputData* latest = LatestOrIdle(machine, *activeInputs);
    if (latest == nullptr)
        return;
    machine.Events().PanEvent.Invoke(latest->current.Position, PerInch(latest->current.Delta));
}

void EditorPanState::Exit(GestureStateMachine& machine)
{
    machine.Events().PanEndedEvent.Invoke(machine.GetLatestsReleasePosition());
}

void EditorPinchState::Update(GestureStateMachine& machine)
{
    const GestureStateMachine::InputData* latest = LatestOrIdle(machine, *activeInputs);
    if (latest == nullptr)
        return;
    // The whole drag length sets the amount and the horizontal part just the sign: (-30, 40) has
    // length 50 and gives -1.25. The start and end events are inherited from PinchState.
    const float amount = latest->current.Delta.magnitude() * 0.025f;
    machine.Events().PinchEvent.Invoke(latest->current.Position, latest->current.Delta.x >= 0.0f ? amount : -amount);
}

}  // namespace ZORVPlatform::Gesture::States
