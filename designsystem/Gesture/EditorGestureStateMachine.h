#pragma once
// The desktop gesture machine: mouse buttons pick the gesture (left orbits, right and middle pan)
// and the scroll wheel pinches, through the "EditorPinchRecognizer" template's processor.

#include "designsystem/Gesture/GestureStateMachine.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace ZORVPlatform::Gesture
{

/// Turns the "Mouse ScrollWheel" axis into a start, steps and an end.
class EditorPinchGestureProcessor : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "EditorPinchGestureProcessor"; }
    static constexpr const char* TemplateName = "EditorPinchRecognizer";
    /// Registers the template (a scene object carrying the processor).
    static void RegisterTemplate();

    Engine::Event<> PanStartedEvent;
    Engine::Event<float> PinchEvent;
    Engine::Event<> PanEndedEvent;

protected:
    void Update() override;

private:
    bool _isPinching = false;
};

class EditorGestureStateMachine : public GestureStateMachine
{
public:
    EditorGestureStateMachine();
    ~EditorGestureStateMachine() override;
    /// Ignored while the wheel pinches.
    void SetGestureInput(const GestureInputData& input) override;
    EditorPinchGestureProcessor* processor() const { return _pinchGestureProcessor; }

protected:
    void OnDispose() override;

private:
    EditorPinchGestureProcessor* _pinchGestureProcessor = nullptr;
    Engine::Ref<Engine::GameObject> _processorObject;
    bool _scrollPinching = false;
    Engine::EventHandle _started = 0, _step = 0, _ended = 0;
};

}  // namespace ZORVPlatform::Gesture
