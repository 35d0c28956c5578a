/*
 * Stamps the time on pointer down and compares it at each Update; the trigger flag stays set until
 * the next press, so holding on raises nothing more.
 */
#include "designsystem/Gesture/LongPressEvent.h"

#include "engine/core/Time.h"

namespace ZORVPlatform::Gesture
{

void LongPressEvent::OnPointerDown(Engine::PointerEventData& /*eventData*/)
{
    timePressStarted = Engine::Time::time();
    isPointerDown = true;
    longPressTriggered = false;
}

void LongPressEvent::Update()
{
    if (!isPointerDown || longPressTriggered)
        return;
    if (Engine::Time::time() - timePressStarted > durationThreshold)
    {
        longPressTriggered = true;
        onLongPress.Invoke();
    }
}

}  // namespace ZORVPlatform::Gesture
