#include "platform/directing/Transitions/DolletAnimationTransitionSequence.h"

#include "engine/scene/tween/Tween.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"

namespace ZORVPlatform::Directing::TransitionSelecting
{

DolletAnimationTransitionSequence::DolletAnimationTransitionSequence(DolletAnimation::DolletAnimationArgs args,
                                                                     Transitions::Sequenced::Base::ContextPtr context)
    : BaseTransitionSequence(std::move(context)), _args(std::move(args))
{
    _tearDownCancellation.emplace();
}
DolletAnimationTransitionSequence::~DolletAnimationTransitionSequence() = default;
void DolletAnimationTransitionSequence::Proceed() {}
std::shared_ptr<Engine::Tween> DolletAnimationTransitionSequence::TweenCameraAroundPivot(Engine::Camera*, Engine::Vector3,
                                                                                         Engine::Vector3, Engine::Vector3,
                                                                                         Engine::Vector3, float,
                                                                                         Engine::Vector3)
{
    return nullptr;
}
void DolletAnimationTransitionSequence::Cleanup() {}
Engine::Task<void> DolletAnimationTransitionSequence::PlaySequence() { return Engine::Tasks::CompletedTask(); }
std::vector<VEXO::ModelSDK::Model::SceneBrick*> DolletAnimationTransitionSequence::GetHandAttachmentBricks() const { return {}; }
std::shared_ptr<Engine::Tween> DolletAnimationTransitionSequence::CameraTween(Engine::Camera*) { return nullptr; }
std::shared_ptr<Engine::Tween> DolletAnimationTransitionSequence::CameraShake(Engine::Camera*) { return nullptr; }
Engine::GameObject* DolletAnimationTransitionSequence::SetupParticles(const DolletAnimation::DolletAnimationArgs&, Engine::Camera*,
                                                                      DolletAnimation::DolletAnimationDriver&)
{
    return nullptr;
}
Engine::Task<void> DolletAnimationTransitionSequence::PlaySoundAfter(float, bool, Engine::CancellationToken)
{
    return Engine::Tasks::CompletedTask();
}

}  // namespace ZORVPlatform::Directing::TransitionSelecting
