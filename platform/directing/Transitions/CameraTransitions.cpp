#include "platform/directing/Transitions/CameraTransitions.h"

#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

MoveSimpleCameraTransition::MoveSimpleCameraTransition(Base::ContextPtr context) : CameraTransitionSequence(std::move(context)) {}
float MoveSimpleCameraTransition::DurationForDistance(float) const { return 0.0f; }
Engine::Task<void> MoveSimpleCameraTransition::PreCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MoveSimpleCameraTransition::CameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MoveSimpleCameraTransition::PostCameraSequence() { return Engine::Tasks::CompletedTask(); }

ElementOverviewTransitionSequence::ElementOverviewTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::ElementOverview::IElementOverviewControl> elementOverviewControl,
    std::shared_ptr<Agents::AlignmentElements::IAlignmentElementsControl> alignmentElementsControl, bool instant)
    : BaseTransitionSequence(std::move(context)),
      _elementOverviewControl(std::move(elementOverviewControl)),
      _alignmentElementsControl(std::move(alignmentElementsControl)),
      _seamless(instant)
{
}
ElementOverviewTransitionSequence::~ElementOverviewTransitionSequence() = default;
void ElementOverviewTransitionSequence::Proceed() {}
Engine::Task<void> ElementOverviewTransitionSequence::PlaySequence() { return Engine::Tasks::CompletedTask(); }
void ElementOverviewTransitionSequence::HandleEop(std::shared_ptr<DataModels::BiStep>, bool, std::function<void()>) {}
void ElementOverviewTransitionSequence::ShowAlignmentElements(std::shared_ptr<DataModels::BiStep>, std::function<void()>) {}
std::shared_ptr<DataModels::BiStep> ElementOverviewTransitionSequence::_to() const { return _context ? _context->ToBiStep() : nullptr; }
std::shared_ptr<Agents::StepNavigation::IStepNavigationControl> ElementOverviewTransitionSequence::_stepNavigation() const
{
    return _context ? _context->StepNavigation : nullptr;
}
void ElementOverviewTransitionSequence::Finalize(bool) {}
bool ElementOverviewTransitionSequence::ShouldShowAlignmentElements(const std::shared_ptr<DataModels::BiStep>&) const { return false; }

AdvancedCalloutTransitionSequence::AdvancedCalloutTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::AdvancedCallouts::IAdvancedCalloutsControl> advancedCalloutsControl)
    : CameraTransitionSequence(std::move(context)), _advancedCalloutsControl(std::move(advancedCalloutsControl))
{
}
Engine::Task<void> AdvancedCalloutTransitionSequence::PreCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> AdvancedCalloutTransitionSequence::CameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> AdvancedCalloutTransitionSequence::PostCameraSequence() { return Engine::Tasks::CompletedTask(); }

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
