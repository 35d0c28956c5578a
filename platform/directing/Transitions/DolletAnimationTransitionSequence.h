#pragma once

// The figure celebration: when the user moves forward from a step that completes a figure, the
// figure comes alive (the rest of the model fades, the light turns, the camera swings round to the
// figure, particles burst, two sounds, a camera punch) until the user presses Next; then
// everything is put back.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Object.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/TransitionSequence.h"

namespace Engine
{
class Camera;
class GameObject;
class Tween;
class Sequence;
}  // namespace Engine

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::Directing::TransitionSelecting
{

class DolletAnimationTransitionSequence : public Transitions::Sequenced::Base::BaseTransitionSequence,
                                          public Transitions::Sequenced::IProceedableSequence
{
public:
    DolletAnimationTransitionSequence(DolletAnimation::DolletAnimationArgs args,
                                      Transitions::Sequenced::Base::ContextPtr context);
    ~DolletAnimationTransitionSequence() override;
    std::string GetTypeName() const override { return "DolletAnimationTransitionSequence"; }

    /// Requests the teardown: the wait for the user ends (and so do pending sound waits).
    void Proceed() override;

    /// The camera swing: the pivot slides from start to end pivot while the camera turns on an arc
    /// round it and its distance changes linearly; the camera looks at the pivot with `up`.
    static std::shared_ptr<Engine::Tween> TweenCameraAroundPivot(Engine::Camera* camera, Engine::Vector3 startPivot,
                                                                 Engine::Vector3 endPivot, Engine::Vector3 startPosition,
                                                                 Engine::Vector3 endPosition, float duration,
                                                                 Engine::Vector3 up);

protected:
    void Cleanup() override;
    Engine::Task<void> PlaySequence() override;

private:
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> GetHandAttachmentBricks() const;
    std::shared_ptr<Engine::Tween> CameraTween(Engine::Camera* camera);
    std::shared_ptr<Engine::Tween> CameraShake(Engine::Camera* camera);
    /// None when the provider has no particle template.
    static Engine::GameObject* SetupParticles(const DolletAnimation::DolletAnimationArgs& args, Engine::Camera* camera,
                                              DolletAnimation::DolletAnimationDriver& driver);
    Engine::Task<void> PlaySoundAfter(float delaySeconds, bool explosion, Engine::CancellationToken token);

    DolletAnimation::DolletAnimationArgs _args;
    std::shared_ptr<Engine::Sequence> _updateSequence;
    std::unique_ptr<DolletAnimation::DolletAnimationDriver> _animationDriver;
    std::optional<Engine::CancellationTokenSource> _tearDownCancellation;
    std::shared_ptr<Engine::Tween> _cameraTween;
    std::shared_ptr<Engine::Tween> _cameraShake;
    /// In the scene, which may destroy it first (an unloaded scene).
    Engine::Ref<Engine::GameObject> _particles;
};

}  // namespace ZORVPlatform::Directing::TransitionSelecting
