#pragma once
// The gesture states and the recognition tests they share (all over the pointers' latest samples;
// distances in centimetres of screen).

#include <memory>

#include "designsystem/Gesture/GestureStateMachine.h"

namespace ZORVPlatform::Gesture::States
{

class BaseGestureState
{
public:
    explicit BaseGestureState(std::shared_ptr<GestureStateMachine::ActiveInputs> activeInputs)
        : activeInputs(std::move(activeInputs))
    {
    }
    virtual ~BaseGestureState() = default;

    virtual void Enter(GestureStateMachine& /*machine*/) {}
    virtual void Update(GestureStateMachine& /*machine*/) {}
    virtual void Exit(GestureStateMachine& /*machine*/) {}
    virtual Engine::Vector2 GetCurrentTwoTouchCentre() const;
    virtual Engine::Vector2 GetPreviousTwoTouchCentre() const;

    const GestureStateMachine::InputData& FirstInput() const { return (*activeInputs)[0].second; }
    const GestureStateMachine::InputData& SecondInput() const { return (*activeInputs)[1].second; }
    bool BothInputsDragging() const;
    bool AnyInputDragging() const;
    float GetCurrentTwoTouchDistance() const;
    float GetPreviousTwoTouchDistance() const;
    bool IsOrbit(const GestureStateMachine& machine) const;
    bool IsPan() const;
    bool IsPinch() const;

protected:
    std::shared_ptr<GestureStateMachine::ActiveInputs> activeInputs;
};

class IdleState : public BaseGestureState
{
public:
    using BaseGestureState::BaseGestureState;
    void Update(GestureStateMachine& machine) override;
    void Exit(GestureStateMachine& machine) override;
};

class SwipeState : public BaseGestureState
{
public:
    using BaseGestureState::BaseGestureState;
    void Enter(GestureStateMachine& machine) override;
    void Update(GestureStateMachine& machine) override;
    void Exit(GestureStateMachine& machine) override;
};

class PanState : public BaseGestureState
{
public:
    using BaseGestureState::BaseGestureState;
    void Enter(GestureStateMachine& machine) override;
    void Update(GestureStateMachine& machine) override;
    void Exit(GestureStateMachine& machine) override;
};

class PinchState : public BaseGestureState
{
public:
    using BaseGestureState::BaseGestureState;
    void Enter(GestureStateMachine& machine) override;
    void Update(GestureStateMachine& machine) override;
    void Exit(GestureStateMachine& machine) override;
    /// Half the two deltas' lengths in centimetres; negative while the fingers close.
    float PinchAmount() const;
};

/// Desktop idle: the dragging pointer's identifier picks the gesture.
class EditorIdleState : public IdleState
{
public:
    using IdleState::IdleState;
    void Update(GestureStateMachine& machine) override;
};

/// Desktop pan: follows the latest pointer.
class EditorPanState : public BaseGestureState
{
public:
    using BaseGestureState::BaseGestureState;
    void Enter(GestureStateMachine& machine) override;
    void Update(GestureStateMachine& machine) override;
    void Exit(GestureStateMachine& machine) override;
};

/// Desktop pinch: the latest pointer's horizontal drag zooms.
class EditorPinchState : public PinchState
{
public:
    using PinchState::PinchState;
    void Update(GestureStateMachine& machine) override;
};

}  // namespace ZORVPlatform::Gesture::States
