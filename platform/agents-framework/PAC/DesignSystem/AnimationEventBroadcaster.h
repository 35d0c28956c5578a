#pragma once
// The design system's button-state animations announce each update here, so an experience can ask
// for a high frame rate while they run. The event is process-wide.

#include "engine/core/Event.h"

namespace ZORVPlatform::DesignSystem
{

class AnimationEventBroadcaster
{
public:
    static Engine::Event<>& OnAnimationUpdate()
    {
        static Engine::Event<> event;
        return event;
    }
};

}  // namespace ZORVPlatform::DesignSystem
