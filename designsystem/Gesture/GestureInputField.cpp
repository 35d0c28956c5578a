#include "designsystem/Gesture/GestureInputField.h"

#include "engine/core/Time.h"

namespace ZORVPlatform::Gesture
{

void GestureInputField::OnPointerDown(Engine::PointerEventData& eventData)
{
    InvokeTouchEvent(eventData, GestureInputData::InputType::PointerDown);
}

void GestureInputField::OnPointerUp(Engine::PointerEventData& eventData)
{
    InvokeTouchEvent(eventData, GestureInputData::InputType::PointerUp);
}

void GestureInputField::OnDrag(Engine::PointerEventData& eventData)
{
    InvokeTouchEvent(eventData, GestureInputData::InputType::Drag);
}

void GestureInputField::InvokeTouchEvent(Engine::PointerEventData& eventData, GestureInputData::InputType type)
{
    if (_inputProcessor)
        _inputProcessor->ProcessInput(eventData);
    if (eventData.used() || TouchEvent.Empty())
        return;
    TouchEvent.Invoke(GestureInputData(eventData, type, Engine::Time::time()));
}

}  // namespace ZORVPlatform::Gesture
