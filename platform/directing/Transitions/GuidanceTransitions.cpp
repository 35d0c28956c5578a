#include "platform/directing/Transitions/GuidanceTransitions.h"

#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

AlignmentValidationTransitionSequence::AlignmentValidationTransitionSequence(Base::ContextPtr context)
    : MoveSimpleCameraTransition(std::move(context))
{
}
Engine::Task<void> AlignmentValidationTransitionSequence::PlaySequence() { return MoveSimpleCameraTransition::PlaySequence(); }

RightVsWrongTransitionSequence::RightVsWrongTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::RightVsWrong::IRightVsWrongControl> rightVsWrongControl)
    : BaseTransitionSequence(std::move(context)), _rightVsWrongControl(std::move(rightVsWrongControl))
{
}
void RightVsWrongTransitionSequence::Cleanup() {}
Engine::Task<void> RightVsWrongTransitionSequence::PlaySequence() { return Engine::Tasks::CompletedTask(); }

GlowInTheDarkTransitionSequence::GlowInTheDarkTransitionSequence(Base::ContextPtr context) : BaseTransitionSequence(std::move(context)) {}
void GlowInTheDarkTransitionSequence::Cleanup() {}
Engine::Task<void> GlowInTheDarkTransitionSequence::PlaySequence() { return Engine::Tasks::CompletedTask(); }

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
