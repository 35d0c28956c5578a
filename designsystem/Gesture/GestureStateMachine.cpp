#include "designsystem/Gesture/GestureStateMachine.h"

#include <algorithm>
#include <exception>

#include "designsystem/Gesture/GestureStates.h"
#include "modelsdk/Utils/DeviceFacts.h"

bool GestureInputData::IsDragging() const
{
    return TouchType == InputType::Drag && Delta.magnitude() / VEXO::Base::DeviceUtils::ScreenPixelsPerCm() > 0.005f;
}

namespace ZORVPlatform::Gesture
{

GestureStateMachine::GestureStateMachine()
    : _idleState(std::make_unique<States::IdleState>(_activeInputs)),
      _orbitState(std::make_unique<States::SwipeState>(_activeInputs)),
      _panState(std::make_unique<States::PanState>(_activeInputs)),
      _pinchState(std::make_unique<States::PinchState>(_activeInputs)),
      _currentState(_idleState.get())
{
}

GestureStateMachine::~GestureStateMachine() = default;

void GestureStateMachine::ChangeState(States::BaseGestureState* state)
{
    // A listener of the old state's end that throws does not keep the machine in that state: the
    // next sample would end the gesture a second time. Its failure is passed on once the new
    // state has begun.
    std::exception_ptr exitFailure;
    if (_currentState != nullptr)
    {
        try
        {
            _currentState->Exit(*this);
        }
        catch (...)
        {
            exitFailure = std::current_exception();
        }
    }
    _currentState = state;
    if (state != _idleState.get())
        for (auto& [id, data] : *_activeInputs)
            data.inGesture = true;
    _currentState->Enter(*this);
    _currentState->Update(*this);
    if (exitFailure)
        std::rethrow_exception(exitFailure);
}

const GestureStateMachine::InputData* GestureStateMachine::GetLatestTouch() const
{
    for (const auto& [id, data] : *_activeInputs)
        if (id == _latestTouch)
            return &data;
    return nullptr;
}

void GestureStateMachine::SetGestureInput(const GestureInputData& input)
{
    ActiveInputs& inputs = *_activeInputs;
    auto entry = std::find_if(inputs.begin(), inputs.end(), [&](const auto& e) { return e.first == input.PointerId; });
    if (entry == inputs.end())
    {
        // A pointer ignored as a third one stays out for the rest of its touch, also once the others
        // have lifted: its release would otherwise tap and its drags start a gesture of their own.
        const bool ends = input.TouchType == GestureInputData::InputType::PointerUp ||
                          input.TouchType == GestureInputData::InputType::Cancel;
        auto ignored = std::find(_ignoredInputs.begin(), _ignoredInputs.end(), input.PointerId);
        if (ignored != _ignoredInputs.end())
        {
            // A new press of it (its release went elsewhere) counts again.
            if (input.TouchType != GestureInputData::InputType::PointerDown)
            {
                if (ends)
                    _ignoredInputs.erase(ignored);
                return;
            }
            _ignoredInputs.erase(ignored);
        }
        if (inputs.size() >= 2)
        {
            if (!ends)
                _ignoredInputs.push_back(input.PointerId);
            return;
        }
    }
    if (input.TouchType == GestureInputData::InputType::Cancel)
    {
        // A pointer gone without a release: it leaves the gesture it was part of, but raises no tap
        // and no later release completes a double tap with it.
        if (entry == inputs.end())
            return;
        inputs.erase(entry);
        _latestTouch = input.PointerId;
        _latestReleaseTime = -std::numeric_limits<float>::max();
        _latestReleasePosition = input.Position;
        // As for a release: a listener of the gesture's end that throws does not keep the touch
        // from ending.
        std::exception_ptr endFailure;
        try
        {
            _currentState->Update(*this);
        }
        catch (...)
        {
            endFailure = std::current_exception();
        }
        if (inputs.empty())
            _events.TouchEndedEvent.Invoke(input.Position);
        if (endFailure)
            std::rethrow_exception(endFailure);
        return;
    }
    if (entry == inputs.end())
        inputs.emplace_back(input.PointerId, InputData(input));
    else if (input.TouchType == GestureInputData::InputType::PointerDown)
    {
        // A new press of a pointer still active (its release never came) is a new touch: it
        // starts afresh, not as part of the gesture the lost touch was in, whose end it would
        // otherwise be taken for (no tap on its release).
        entry->second = InputData(input);
    }
    else
    {
        entry->second.previous = entry->second.current;
        entry->second.current = input;
    }
    _latestTouch = input.PointerId;

    bool released = false;
    // A tap listener that throws does not keep the release from ending the touch: the pointer
    // would stay active for good. Its failure is passed on once the release is done.
    std::exception_ptr tapFailure;
    if (input.TouchType == GestureInputData::InputType::PointerUp)
    {
        const bool endsGesture = std::find_if(inputs.begin(), inputs.end(),
                                              [&](const auto& e) { return e.first == input.PointerId; })
                                     ->second.inGesture;
        if (_currentState == _idleState.get() && !endsGesture)
        {
            try
            {
                _events.SingleTapEvent.Invoke(input.Position);
                const float distanceCm = (input.Position - _latestReleasePosition).magnitude() /
                                         VEXO::Base::DeviceUtils::ScreenPixelsPerCm();
                if (input.Time - _latestReleaseTime < _doubleTapDuration && distanceCm < 1.0f)
                    _events.DoubleTapEvent.Invoke(input.Position);
            }
            catch (...)
            {
                tapFailure = std::current_exception();
            }
        }
        // A tap's listener may have ended this touch already (a cancel, the release passed on
        // again): the pointer is then gone, and the other finger's entry stays.
        auto releasedEntry = std::find_if(inputs.begin(), inputs.end(),
                                          [&](const auto& e) { return e.first == input.PointerId; });
        if (releasedEntry != inputs.end())
            inputs.erase(releasedEntry);
        _latestReleaseTime = input.Time;
        _latestReleasePosition = input.Position;
        released = true;
    }
    // A listener of the gesture's end that throws does not keep the last finger's release from
    // ending the touch either.
    try
    {
        _currentState->Update(*this);
    }
    catch (...)
    {
        if (!released)
            throw;
        if (!tapFailure)
            tapFailure = std::current_exception();
    }
    // The element list ends its scrolling when the last finger lifts.
    if (released && inputs.empty())
        _events.TouchEndedEvent.Invoke(input.Position);
    if (tapFailure)
        std::rethrow_exception(tapFailure);
}

}  // namespace ZORVPlatform::Gesture
