#include "platform/directing/Transitions/BagAndMultiBuildTransitions.h"

#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

BagOpeningTransitionSequence::BagOpeningTransitionSequence(
    Base::ContextPtr context, int bagNumber, BagServiceAccess bagService,
    std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> bagVisualizer,
    std::shared_ptr<DataModels::IImageService> imageService)
    : BaseTransitionSequence(std::move(context)),
      _bagService(std::move(bagService)),
      _bagToOpen(bagNumber),
      _imageService(std::move(imageService)),
      _bagVisualizer(std::move(bagVisualizer))
{
}
void BagOpeningTransitionSequence::Proceed() {}
void BagOpeningTransitionSequence::Cleanup() {}
Engine::Task<void> BagOpeningTransitionSequence::PlaySequence() { return Engine::Tasks::CompletedTask(); }
std::vector<std::pair<VEXO::ModelSDK::Model::SceneBrick*, int>> BagOpeningTransitionSequence::GetLooseSceneBricks() { return {}; }
std::vector<Agents::BagVisualizer::LooseElementViewInfo> BagOpeningTransitionSequence::GetLooseElementViewInfos() { return {}; }

MultiBuildTransitionSequence::MultiBuildTransitionSequence(
    Base::ContextPtr context, std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl)
    : CameraTransitionSequence(std::move(context)), _multiBuildPreviewControl(std::move(multiBuildPreviewControl))
{
}
Engine::Task<void> MultiBuildTransitionSequence::PreCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MultiBuildTransitionSequence::CameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MultiBuildTransitionSequence::PostCameraSequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MultiBuildTransitionSequence::AnimateCameraFromLastStepToFirstStep() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MultiBuildTransitionSequence::HideInactiveSubBuildBricks() { return Engine::Tasks::CompletedTask(); }

MultiBuildOverviewTransition::MultiBuildOverviewTransition(
    Base::ContextPtr context, std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl,
    float duration)
    : BaseTransitionSequence(std::move(context)), _multiBuildPreviewControl(std::move(multiBuildPreviewControl)), _duration(duration)
{
}
Engine::Task<void> MultiBuildOverviewTransition::PlaySequence() { return Engine::Tasks::CompletedTask(); }
Engine::Task<void> MultiBuildOverviewTransition::HandleOverviewStep() { return Engine::Tasks::CompletedTask(); }

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
