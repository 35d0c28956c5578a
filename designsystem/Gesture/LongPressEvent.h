#pragma once
// Raises `onLongPress` once when its element has been held down longer than the threshold;
// lifting the pointer or moving it off first cancels it.

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/EventSystem.h"

namespace ZORVPlatform::Gesture
{

class LongPressEvent : public Engine::Component,
                       public Engine::IPointerDownHandler,
                       public Engine::IPointerUpHandler,
                       public Engine::IPointerExitHandler
{
public:
    LongPressEvent() = default;
    /// A copy keeps the threshold; its handlers are wired again by its template.
    LongPressEvent(const LongPressEvent& other)
        : Component(other), IPointerDownHandler(other), IPointerUpHandler(other), IPointerExitHandler(other),
          durationThreshold(other.durationThreshold)
    {
    }
    std::string GetTypeName() const override { return "LongPressEvent"; }

    float durationThreshold = 1.0f;
    Engine::Event<> onLongPress;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& /*eventData*/) override { isPointerDown = false; }
    void OnPointerExit(Engine::PointerEventData& /*eventData*/) override { isPointerDown = false; }

protected:
    void Update() override;
    /// Hidden or switched off, the element gets no release or exit of the pointer: the press ends.
    void OnDisable() override { isPointerDown = false; }

private:
    bool isPointerDown = false;
    bool longPressTriggered = false;
    float timePressStarted = 0.0f;
};

}  // namespace ZORVPlatform::Gesture
