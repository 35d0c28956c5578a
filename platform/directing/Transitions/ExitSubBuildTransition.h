#pragma once

// The camera transition that leaves a finished sub-build: mounted onto the model in the target
// step (the sub-build stays, the camera moves, the rest fades in) or small (the sub-build fades
// out, the camera jumps).

#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

class InstructionsTransitionHelper;

class ExitSubBuildTransition : public Base::CameraTransitionSequence
{
public:
    static constexpr float SmallTransitionTargetX = 0.25f;
    static constexpr float SmallTransitionTargetY = 0.4f;

    ExitSubBuildTransition(Base::ContextPtr context, std::shared_ptr<InstructionsTransitionHelper> helper);
    std::string GetTypeName() const override { return "ExitSubBuildTransition"; }

    /// Not read by the transition.
    Engine::Vector2 TargetViewportPosition{SmallTransitionTargetX, SmallTransitionTargetY};

    /// 0.6 s with the parts panel preferred full screen, else 0.3 s; read when each fade starts.
    float FadeDuration() const;
    /// 0.8 s with the parts panel preferred full screen, else 0.5 s.
    float MoveCameraTime() const;

protected:
    Engine::Task<void> PreCameraSequence() override;
    Engine::Task<void> CameraSequence() override;
    Engine::Task<void> PostCameraSequence() override;
    void CompleteInternal() override;

private:
    Engine::Task<void> GetCameraSequenceForType();
    Engine::Task<void> ExecuteMountingSubBuildCameraSequence();
    Engine::Task<void> ExecuteSmallSubBuildCameraSequence();
    Engine::Task<void> ExecuteRotatedMountingSubBuildCameraSequence();

    std::shared_ptr<InstructionsTransitionHelper> _helper;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
