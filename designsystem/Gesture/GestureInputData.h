#pragma once
// One pointer sample of a gesture surface: position and movement in screen pixels, the pointer's
// identifier (touches from 0; mouse buttons −1 left, −2 right, −3 middle), the kind of callback and
// the frame time it was made at. A surface that stops taking input while pointers are down on it
// reports each of them as cancelled: their releases no longer reach it.

#include "engine/math/Vector2.h"
#include "engine/scene/ui/EventSystem.h"

struct GestureInputData
{
    enum class InputType
    {
        PointerDown = 0,
        PointerUp = 1,
        Drag = 2,
        /// The pointer is gone without a release (its surface was hidden or switched off).
        Cancel = 3,
    };

    Engine::Vector2 Position;
    Engine::Vector2 Delta;
    int PointerId = 0;
    InputType TouchType = InputType::PointerDown;
    float Time = 0.0f;

    GestureInputData() = default;
    GestureInputData(Engine::Vector2 position, Engine::Vector2 delta, int pointerId, InputType type, float time)
        : Position(position), Delta(delta), PointerId(pointerId), TouchType(type), Time(time)
    {
    }
    GestureInputData(const Engine::PointerEventData& eventData, InputType type, float time)
        : Position(eventData.position), Delta(eventData.delta), PointerId(eventData.pointerId), TouchType(type),
          Time(time)
    {
    }

    /// A drag that moved more than 0.005 cm of screen.
    bool IsDragging() const;
};
