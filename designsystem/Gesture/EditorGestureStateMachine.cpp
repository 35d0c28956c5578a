/*
 * Turns scroll wheel movement into pinch events and feeds mouse button gestures through
 * editor-specific states. The processor component polls the wheel each frame and raises start,
 * step and end; the state machine forwards these straight to its own gesture events, bypassing its
 * states. A shared flag shuts out pointer samples between start and end.
 */
#include "designsystem/Gesture/EditorGestureStateMachine.h"

#include "designsystem/Gesture/GestureStates.h"
#include "engine/scene/Resources.h"
#include "engine/scene/input/Input.h"

namespace ZORVPlatform::Gesture
{

void EditorPinchGestureProcessor::RegisterTemplate()
{
    Engine::Resources::RegisterTemplate(
        TemplateName, [](Engine::GameObject& root) { root.AddComponent<EditorPinchGestureProcessor>(); },
        Engine::TemplateRoot::Object);
}

// The wheel has no release, so the first frame with a zero axis counts as the end of the pinch.
void EditorPinchGestureProcessor::Update()
{
    const float axis = Engine::Input::GetAxis("Mouse ScrollWheel");
    if (_isPinching && axis == 0.0f)
    {
        // Changed before the event is raised, so a listener that throws does not cause a second
        // end on the next frame.
        _isPinching = false;
        PanEndedEvent.Invoke();
    }
    else if (!_isPinching && axis != 0.0f)
    {
        _isPinching = true;
        PanStartedEvent.Invoke();
        PinchEvent.Invoke(axis);
    }
    if (_isPinching && axis != 0.0f)
        PinchEvent.Invoke(axis);
}

namespace
{
Engine::Vector2 MousePosition()
{
    const Engine::Vector3 p = Engine::Input::mousePosition();
    return {p.x, p.y};
}
}  // namespace

// The base constructor has already made touch states. Idle, pinch and pan are replaced here, while
// the orbit state stays the base's.
EditorGestureStateMachine::EditorGestureStateMachine()
{
    _idleState = std::make_unique<States::EditorIdleState>(_activeInputs);
    _pinchState = std::make_unique<States::EditorPinchState>(_activeInputs);
    _panState = std::make_unique<States::EditorPanState>(_activeInputs);
    // Replacing the idle state destroyed the object this pointer referred to, so it must be set
    // again before any sample arrives.
    _currentState = _idleState.get();

    Engine::GameObject* recognizer = Engine::Resources::LoadTemplate(EditorPinchGestureProcessor::TemplateName);
    // Without the template or its processor the machine still handles the mouse buttons, but the
    // wheel raises nothing.
    if (recognizer == nullptr)
        return;
    Engine::GameObject* instance = Engine::Instantiate(recognizer);
    _processorObject = instance;
    _pinchGestureProcessor = instance->GetComponent<EditorPinchGestureProcessor>();
    if (_pinchGestureProcessor == nullptr)
        return;
    _started = _pinchGestureProcessor->PanStartedEvent.Add(
        [this]
        {
            _events.PinchStartedEvent.Invoke(MousePosition());
            _scrollPinching = true;
        });
    // Steps are scaled by 3: an axis value of 0.1 is reported as a pinch of about 0.3.
    _step = _pinchGestureProcessor->PinchEvent.Add([this](float step)
                                                   { _events.PinchEvent.Invoke(MousePosition(), step * 3.0f); });
    _ended = _pinchGestureProcessor->PanEndedEvent.Add(
        [this]
        {
            // Cleared ahead of the listeners: one that throws must not leave the pointers shut out.
            _scrollPinching = false;
            _events.PinchEndedEvent.Invoke(MousePosition());
        });
}

// The handlers capture `this`, so they must be removed before the machine goes. The scene object
// itself is destroyed only in OnDispose.
EditorGestureStateMachine::~EditorGestureStateMachine()
{
    if (_processorObject && _pinchGestureProcessor != nullptr)
    {
        _pinchGestureProcessor->PanStartedEvent.Remove(_started);
        _pinchGestureProcessor->PinchEvent.Remove(_step);
        _pinchGestureProcessor->PanEndedEvent.Remove(_ended);
    }
}

void EditorGestureStateMachine::SetGestureInput(const GestureInputData& input)
{
    if (_scrollPinching)
        return;
    GestureStateMachine::SetGestureInput(input);
}

void EditorGestureStateMachine::OnDispose()
{
    if (Engine::GameObject* go = _processorObject.Get())
    {
        if (_pinchGestureProcessor != nullptr)
        {
            _pinchGestureProcessor->PanStartedEvent.Remove(_started);
            _pinchGestureProcessor->PinchEvent.Remove(_step);
            _pinchGestureProcessor->PanEndedEvent.Remove(_ended);
        }
        Engine::Destroy(go);
    }
    // Clearing both members makes the destructor skip its own removal after a dispose.
    _processorObject.Reset();
    _pinchGestureProcessor = nullptr;
}

}  // namespace ZORVPlatform::Gesture
