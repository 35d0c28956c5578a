#pragma once
// Button-state animations announce every step here. The event itself lives in the agent
// framework (the experience root listens to it to raise the frame rate), so both see one event.

#include "platform/agents-framework/PAC/DesignSystem/AnimationEventBroadcaster.h"

namespace Mosskit::Button
{

class AnimationEventBroadcaster
{
public:
    static Engine::Event<>& OnAnimationUpdate() { return ZORVPlatform::DesignSystem::AnimationEventBroadcaster::OnAnimationUpdate(); }
    /// Raises `OnAnimationUpdate` when it has handlers.
    static void NotifyAnimationUpdate() { OnAnimationUpdate().Invoke(); }
};

}  // namespace Mosskit::Button
