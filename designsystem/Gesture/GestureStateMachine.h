#pragma once
// Turns pointer samples into taps and continuous gestures: at most two active pointers, single and
// double taps on release while idle, and the idle, orbit, pan and pinch states.

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "designsystem/Gesture/GestureEvents.h"
#include "designsystem/Gesture/GestureInputData.h"

namespace ZORVPlatform::Gesture
{

namespace States
{
class BaseGestureState;
}

class IGestureStateMachine
{
public:
    virtual ~IGestureStateMachine() = default;
    virtual void ChangeState(States::BaseGestureState* state) = 0;
};

class GestureStateMachine : public IGestureStateMachine
{
public:
    /// The samples of one active pointer.
    class InputData
    {
    public:
        explicit InputData(const GestureInputData& first) : previous(first), current(first) {}
        GestureInputData previous;
        GestureInputData current;
        /// The pointer was down when the machine left the idle state: its release ends that
        /// gesture, also once the machine is idle again (the last finger of a pan or pinch), and
        /// raises no tap.
        bool inGesture = false;
    };
    /// Active pointers in the order they became active.
    using ActiveInputs = std::vector<std::pair<int, InputData>>;

    GestureStateMachine();
    ~GestureStateMachine() override;
    GestureStateMachine(const GestureStateMachine&) = delete;
    GestureStateMachine& operator=(const GestureStateMachine&) = delete;

    /// The current state's Exit, the new state current, its Enter and Update.
    void ChangeState(States::BaseGestureState* state) override;
    virtual void Dispose() { OnDispose(); }
    /// Feeds one sample; a third pointer is ignored while two are active (and for the rest of its
    /// touch), a cancelled pointer is dropped without a tap, and the release of a pointer that took
    /// part in a gesture raises no tap.
    virtual void SetGestureInput(const GestureInputData& input);

    const GestureEvents& Events() const { return _events; }
    GestureEvents& Events() { return _events; }
    static constexpr float DoubleTapDuration() { return _doubleTapDuration; }
    /// The latest pointer's samples while it is active, else none.
    const InputData* GetLatestTouch() const;
    Engine::Vector2 GetLatestsReleasePosition() const { return _latestReleasePosition; }

    States::BaseGestureState* idleState() const { return _idleState.get(); }
    States::BaseGestureState* orbitState() const { return _orbitState.get(); }
    States::BaseGestureState* panState() const { return _panState.get(); }
    States::BaseGestureState* pinchState() const { return _pinchState.get(); }
    States::BaseGestureState* currentState() const { return _currentState; }
    const ActiveInputs& activeInputs() const { return *_activeInputs; }

protected:
    virtual void OnDispose() {}

    static constexpr float _doubleTapDuration = 0.5f;
    GestureEvents _events;
    std::shared_ptr<ActiveInputs> _activeInputs = std::make_shared<ActiveInputs>();
    /// Pointers that came while two others were active, until they lift.
    std::vector<int> _ignoredInputs;
    int _latestTouch = 0;
    float _latestReleaseTime = -std::numeric_limits<float>::max();
    Engine::Vector2 _latestReleasePosition{0.0f, 0.0f};
    std::unique_ptr<States::BaseGestureState> _idleState;
    std::unique_ptr<States::BaseGestureState> _orbitState;
    std::unique_ptr<States::BaseGestureState> _panState;
    std::unique_ptr<States::BaseGestureState> _pinchState;
    States::BaseGestureState* _currentState = nullptr;
};

}  // namespace ZORVPlatform::Gesture
