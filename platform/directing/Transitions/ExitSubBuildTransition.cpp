#include "platform/directing/Transitions/ExitSubBuildTransition.h"

#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

ExitSubBuildTransition::ExitSubBuildTransition(Base::ContextPtr context, std::shared_ptr<InstructionsTransitionHelper> helper)
    : CameraTransitionSequence(std::move(context)), _helper(std::move(helper))
{
}
float ExitSubBuildTransition::FadeDuration() const { return 0.3f; }
float ExitSubBuildTransition::MoveCameraTime() const { return 0.5f; }
Engine::Task<void> ExitSubBuildTransition::PreCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> ExitSubBuildTransition::CameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> ExitSubBuildTransition::PostCameraSequence() { return Engine::Tasks::CompletedTask(); }
void ExitSubBuildTransition::CompleteInternal() { CameraTransitionSequence::CompleteInternal(); }
Engine::Task<void> ExitSubBuildTransition::GetCameraSequenceForType() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> ExitSubBuildTransition::ExecuteMountingSubBuildCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> ExitSubBuildTransition::ExecuteSmallSubBuildCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> ExitSubBuildTransition::ExecuteRotatedMountingSubBuildCameraSequence() { return Engine::Tasks::CompletedTask(); }

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
