#pragma once
// What a gesture state machine raises. Positions are screen pixels; swipe and pan deltas are
// inches of screen per sample, pinch amounts centimetres (positive while the fingers spread).

#include "engine/core/Event.h"
#include "engine/math/Vector2.h"

namespace ZORVPlatform::Gesture
{

class GestureEvents
{
public:
    Engine::Event<Engine::Vector2> TouchStartedAction;
    /// The last active pointer was released (after any gesture it ended).
    Engine::Event<Engine::Vector2> TouchEndedEvent;
    Engine::Event<Engine::Vector2> SingleTapEvent;
    Engine::Event<Engine::Vector2> DoubleTapEvent;
    Engine::Event<Engine::Vector2> SwipeStartedEvent;
    Engine::Event<Engine::Vector2> SwipeEndedEvent;
    Engine::Event<Engine::Vector2, Engine::Vector2> SwipeEvent;
    Engine::Event<Engine::Vector2> PinchStartedEvent;
    Engine::Event<Engine::Vector2> PinchEndedEvent;
    Engine::Event<Engine::Vector2, float> PinchEvent;
    Engine::Event<Engine::Vector2> PanStartedEvent;
    Engine::Event<Engine::Vector2> PanEndedEvent;
    Engine::Event<Engine::Vector2, Engine::Vector2> PanEvent;
};

}  // namespace ZORVPlatform::Gesture
