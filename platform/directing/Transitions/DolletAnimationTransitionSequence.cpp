/*
 * Plays a finished figure's celebration as one coroutine. PlaySequence runs inside the
 * transition's scope: it builds the animation driver, fades the other bricks, turns the light and
 * awaits the camera flight, then starts particles, sounds and a camera punch and waits for the
 * teardown request. Two cancellation signals matter: the transition's own token ends the waits up
 * to the flight, while the teardown source ends the final wait and the pending sounds. Proceed
 * cancels that source; Cleanup cancels and drops it, completes the tweens and puts arrows,
 * shadows, navigation and input back.
 */
#include "platform/directing/Transitions/DolletAnimationTransitionSequence.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/core/Debug.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/media/ParticleSystem.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/directing/DolletAnimation/DolletAnimationUtility.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::TransitionSelecting
{

using Engine::Vector3;
using VEXO::ModelSDK::Model::SceneBrick;

namespace
{
// The tween is moved out of the member before Kill runs, because completing it can raise its
// callbacks: code reached from there finds the member already empty. An empty pointer is skipped,
// so Cleanup and the destructor can both go through here for the same tween.
template <class T>
void KillTween(std::shared_ptr<T>& tween, bool complete)
{
    if (tween)
    {
        auto kept = std::move(tween);
        tween.reset();
        kept->Kill(complete);
    }
}
}  // namespace

DolletAnimationTransitionSequence::DolletAnimationTransitionSequence(DolletAnimation::DolletAnimationArgs args,
                                                                     Transitions::Sequenced::Base::ContextPtr context)
    : BaseTransitionSequence(std::move(context)), _args(std::move(args))
{
    // Made here rather than in PlaySequence, so that an early Proceed is remembered until the
    // final wait. Cleanup drops the source and nothing in this class makes another, so an instance
    // can play through one time.
    _tearDownCancellation.emplace();
}

// Covers a transition dropped without Cleanup. The scope goes first, since its coroutine reads
// members through `this`. The tweens are killed without completing, so that a running punch does
// not switch the input on, nor a flight move the camera, during destruction.
DolletAnimationTransitionSequence::~DolletAnimationTransitionSequence()
{
    _scope.Dispose();
    // The sound waits run outside the scope, on the teardown token: a dropped source would leave
    // them uncancelled, and they would still play once the celebration is gone.
    if (_tearDownCancellation)
    {
        _tearDownCancellation->Cancel();
    }
    KillTween(_updateSequence, false);
    KillTween(_cameraTween, false);
    KillTween(_cameraShake, false);
    if (_animationDriver)
    {
        _animationDriver->Dispose();
    }
    if (auto* particles = _particles.Get())
    {
        Engine::DestroyImmediate(particles);
    }
}

// Does not cut the celebration short: the waits for the fade, the frame and the flight hang on the
// transition's own token, so a request made during them takes effect at the final wait. After
// Cleanup the source is gone and the call does nothing.
void DolletAnimationTransitionSequence::Proceed()
{
    if (_tearDownCancellation)
    {
        _tearDownCancellation->Cancel();
    }
}

// Matches the ids of the hand attachments against the ids of the bricks' parts. The result follows
// the order of the attachments; one with no matching part is left out, and two attachments on
// parts of the same brick list that brick twice.
std::vector<SceneBrick*> DolletAnimationTransitionSequence::GetHandAttachmentBricks() const
{
    std::vector<SceneBrick*> result;
    const auto& data = _args.DolletAnimationData;
    if (!data.AttachmentData || !data.AttachmentData->Attachments)
    {
        return result;
    }
    std::map<std::string, SceneBrick*> byPersistentId;
    for (auto* brick : _args.Bricks)
    {
        if (!brick)
        {
            continue;
        }
        for (auto* part : brick->Parts)
        {
            if (part && part->PartRef)
            {
                byPersistentId[part->PartRef->PersistentId] = brick;  // a later brick wins
            }
        }
    }
    for (const auto& attachment : DolletAnimation::DolletAnimationUtility::GetAttachmentsToHands(*data.AttachmentData->Attachments))
    {
        auto it = byPersistentId.find(attachment.PersistentId);
        if (it != byPersistentId.end())
        {
            result.push_back(it->second);
        }
    }
    return result;
}

// The position is rebuilt from pivot, direction and distance on each update, so the camera swings
// round the pivot instead of cutting the corner. With offsets of length 10 and 4 at right angles,
// halfway gives a distance of 7 at 45 degrees, seen from the middle of the two pivots; the
// midpoint of a straight line would be about 5.4 away. A null camera gives a null tween.
std::shared_ptr<Engine::Tween> DolletAnimationTransitionSequence::TweenCameraAroundPivot(
    Engine::Camera* camera, Vector3 startPivot, Vector3 endPivot, Vector3 startPosition, Vector3 endPosition, float duration,
    Vector3 up)
{
    if (!camera)
    {
        return nullptr;
    }
    Vector3 startOffset = startPosition - startPivot;
    Vector3 endOffset = endPosition - endPivot;
    const float s = startOffset.magnitude();
    const float e = endOffset.magnitude();
    // A start on top of the pivot has no direction to turn from. It is replaced by a point behind
    // the pivot along the camera's present view, at the end distance: with e = 5 the flight begins
    // 5 units back.
    if (s < 0.01f)
    {
        startOffset = camera->transform()->forward() * -e;
    }
    // An end on top of the pivot takes over the start's direction and distance. CameraTween gets
    // here when there are no settings: its distance is then 0, the end position equals the end
    // pivot, and with s = 8 the camera slides along with the pivot, 8 units away throughout.
    if (e < 0.01f)
    {
        endOffset = (startOffset.magnitude() > 0.00001f ? startOffset.normalized() : Vector3::zero) * s;
    }
    auto unit = [](Vector3 v) { return v.magnitude() > 0.00001f ? v.normalized() : Vector3::zero; };
    const Vector3 startDirection = unit(startOffset);
    const Vector3 endDirection = unit(endOffset);
    const float startDistance = startOffset.magnitude();
    const float endDistance = endOffset.magnitude();
    // Shared by getter and setter, which outlive this call inside the tween; a plain local would
    // be gone by the first update.
    auto value = std::make_shared<float>(0.0f);
    Engine::Ref<Engine::Transform> cameraTransform(camera->transform());
    auto tween = Engine::Tweens::To([value]() { return *value; },
                                    [value, cameraTransform, startPivot, endPivot, startDirection, endDirection, startDistance,
                                     endDistance, up](const float& v)
                                    {
                                        *value = v;
                                        auto* transform = cameraTransform.Get();
                                        if (!transform)
                                        {
                                            return;
                                        }
                                        // An ease that overshoots 1 would otherwise carry the
                                        // camera past its end point: 1.1 is used as 1.
                                        const float x = std::clamp(v, 0.0f, 1.0f);
                                        const Vector3 pivot = startPivot + (endPivot - startPivot) * x;
                                        const Vector3 direction = Vector3::Slerp(startDirection, endDirection, x);
                                        const float distance = startDistance + (endDistance - startDistance) * x;
                                        transform->SetPosition(pivot + direction * distance);
                                        transform->LookAt(pivot, up);
                                    },
                                    1.0f, duration);
    return tween;
}

// Reads the camera's and the figure's places as they are now, so it has to be called right before
// the flight. Null means no flight, and PlaySequence then goes straight on to the particles.
std::shared_ptr<Engine::Tween> DolletAnimationTransitionSequence::CameraTween(Engine::Camera* camera)
{
    auto* driver = _animationDriver.get();
    // The scene may have destroyed the rig since the last frame step: then there is no figure to
    // face, and its bones must not be read.
    auto* root = driver ? driver->LiveRoot() : nullptr;
    if (!camera || !root || !driver->DolletAnimationComponent || !driver->DolletAnimationComponent->Torso)
    {
        return nullptr;
    }
    const auto settings = _args.ResourceProvider ? _args.ResourceProvider->GetDolletSettings() : std::nullopt;
    const float d = settings ? settings->CameraDistance : 0.0f;
    auto* rig = root->transform();
    auto* cameraTransform = camera->transform();
    auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
    auto data = visualizer ? visualizer->GetCameraData() : nullptr;
    const Vector3 startPivot = data ? data->target : cameraTransform->position() + cameraTransform->forward();
    const Vector3 endPivot = driver->DolletAnimationComponent->Torso->position();
    const Vector3 startPosition = cameraTransform->position();
    // In front of the figure, a little above and to the left as the camera sees it: with d = 10
    // that is 10 units along the rig's forward, 2.5 along the camera's up and 1 against its right.
    // The camera's axes are those before the flight.
    const Vector3 endPosition =
        endPivot + (rig->forward() + cameraTransform->up() * 0.25f - cameraTransform->right() * 0.1f) * d;
    // Without the transition's tween id: a kill would stop the flight where it is, and Cleanup
    // completes it however the transition ends.
    return TweenCameraAroundPivot(camera, startPivot, endPivot, startPosition, endPosition, 1.0f, rig->up());
}

std::shared_ptr<Engine::Tween> DolletAnimationTransitionSequence::CameraShake(Engine::Camera* camera)
{
    if (!camera)
    {
        return nullptr;
    }
    const auto settings = _args.ResourceProvider ? _args.ResourceProvider->GetDolletSettings() : std::nullopt;
    const float power = settings ? settings->PunchPower : 0.0f;
    const float duration = settings ? settings->PunchDuration : 0.0f;
    const int vibrato = settings ? settings->Vibrato : 10;
    // Completed by Cleanup however the transition ends, as the flight is.
    return Engine::DOPunchPosition(camera->transform(), camera->transform()->forward() * power, duration,
                                   vibrato, 1.0f, false);
}

Engine::GameObject* DolletAnimationTransitionSequence::SetupParticles(const DolletAnimation::DolletAnimationArgs& args,
                                                                      Engine::Camera* camera,
                                                                      DolletAnimation::DolletAnimationDriver& driver)
{
    // The provider hands out a new instance of its template: that instance is the burst (the
    // transition destroys it at the end), so it is placed here rather than copied.
    auto* particles = args.ResourceProvider ? args.ResourceProvider->GetDolletAnimationParticles() : nullptr;
    if (!particles)
    {
        // No particle template: the celebration goes on without the burst.
        return nullptr;
    }
    if (!camera || !driver.LiveRoot() || !driver.DolletAnimationComponent ||
        !driver.DolletAnimationComponent->Torso)
    {
        // The instance was handed over to this function, so a burst that cannot be placed is
        // destroyed here; returning null alone would leave it in the scene.
        Engine::DestroyImmediate(particles);
        return nullptr;
    }
    auto* torso = driver.DolletAnimationComponent->Torso;
    Vector3 screen = camera->WorldToScreenPoint(torso->position());
    // The third screen coordinate is the depth from the camera. Adding 1 keeps the burst at the
    // torso's point on the screen but behind it: a torso at depth 8 gives a burst at depth 9.
    screen.z += 1.0f;
    particles->transform()->SetPositionAndRotation(camera->ScreenToWorldPoint(screen), torso->rotation());
    return particles;
}

Engine::Task<void> DolletAnimationTransitionSequence::PlaySoundAfter(float delaySeconds, bool explosion,
                                                                     Engine::CancellationToken token)
{
    // Copied into the coroutine's frame, so that no member is read once the wait is over. The task
    // is started with Forget and can be pending while the transition is torn down; keep it free of
    // `this` after the wait.
    auto provider = _args.ResourceProvider;
    // In whole milliseconds, held within an int: a delay beyond that range does not convert (in
    // practice it came out negative, and the sound played at once). Not a number plays at once.
    const double milliseconds = static_cast<double>(delaySeconds) * 1000.0 + 0.5;
    // The half added above rounds to the nearest millisecond: 0.25 s gives 250.5 and so 250,
    // 0.0006 s gives 1.1 and so 1. The first test is a negation because comparing with
    // not-a-number is false, which puts that case at 0 together with negative delays. The upper
    // limit is tested before the cast, since converting a double that does not fit an int is
    // undefined.
    const int delay = !(milliseconds > 0.0) ? 0
                      : milliseconds >= static_cast<double>(std::numeric_limits<int>::max())
                          ? std::numeric_limits<int>::max()
                          : static_cast<int>(milliseconds);
    auto wait = Engine::Tasks::Delay(delay, token);
    co_await wait;
    if (!provider)
    {
        co_return;
    }
    auto clip = explosion ? provider->GetExplosionAudioClip() : provider->GetCelebrationAudioClip();
    auto audio = provider->AudioManager();
    if (clip && audio)
    {
        audio->PlaySfx(clip, 0.0f, false);
    }
}

Engine::Task<void> DolletAnimationTransitionSequence::PlaySequence()
{
    return _scope.Run(
        [this](Engine::InScope scope) -> Engine::Task<void>
        {
            auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
            auto from = _context ? std::dynamic_pointer_cast<DataModels::BiStep>(_context->FromStep) : nullptr;
            if (!visualizer)
            {
                co_return;
            }
            const Engine::CancellationToken token = Token();
            visualizer->ResetOutline();
            // The celebration starts from the step's main view. The change is written to the step
            // itself, so it stays on that view afterwards.
            if (from && from->MainView && from->CurrentView != from->MainView)
            {
                from->CurrentView = from->MainView;
                if (_context->ExplosionsManager)
                {
                    _context->ExplosionsManager->SetExplosions(*from->MainView);
                }
            }
            if (_context->ExplosionsManager)
            {
                // Taken back here and applied again in Cleanup with the same mask; change the two
                // together.
                _context->ExplosionsManager->RevertExplosions(DataModels::ExplosionMask::Arrows);
            }
            if (_context->ElementOverviewControl)
            {
                static_cast<PAC::IShowHideControl&>(*_context->ElementOverviewControl).Hide(nullptr);
            }

            // Keeps the 3D frame rate up for as long as the celebration runs.
            auto refresh = _context->RequestHighRefreshRate;
            // The animated number is not used for anything: the tween exists for its update
            // callback, which repeats the refresh request, and it loops until it is killed. The
            // callback holds its own copy of the request function and so does not read the
            // context.
            auto tick = std::make_shared<float>(0.0f);
            _updateSequence = Engine::Tweens::NewSequence();
            _updateSequence->Append(Engine::Tweens::To([tick]() { return *tick; }, [tick](const float& v) { *tick = v; }, 1.0f, 1.0f)
                                        ->OnUpdate(
                                            [refresh]()
                                            {
                                                if (refresh)
                                                {
                                                    refresh(HighRefreshRateType::ThreeDimensional);
                                                }
                                            })
                                        .shared_from_this());
            _updateSequence->SetLoops(-1);
            _updateSequence->SetId(TweenId());

            _animationDriver = DolletAnimation::DolletAnimationDriverFactory::Create(_args);
            if (!_animationDriver)
            {
                Engine::Debug::LogWarning("The figure celebration found no whole figure");
                co_return;
            }

            std::vector<SceneBrick*> toHide;
            std::vector<std::string> figureIds = _args.DolletAnimationData.BrickIds.value_or(std::vector<std::string>());
            for (auto* brick : _args.Bricks)
            {
                const bool figure = brick && brick->Brick &&
                                    std::find(figureIds.begin(), figureIds.end(), brick->Brick->PersistentId) != figureIds.end();
                if (brick && !figure)
                {
                    toHide.push_back(brick);
                }
            }
            // The bricks in the figure's hands are added separately, since the loop above keeps
            // those whose ids are among the figure's.
            for (auto* brick : GetHandAttachmentBricks())
            {
                toHide.push_back(brick);
            }
            if (!toHide.empty())
            {
                // No callback reports the end of the fade, so the wait below is its length written
                // again: 0.25 s and 250 ms have to change together.
                visualizer->HideBricks(toHide, 0.25f, nullptr);
                auto fade = Engine::Tasks::Delay(250, token);
                co_await fade;
            }

            auto* camera = visualizer->GetStepCamera();
            auto* krp = camera ? camera->gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>() : nullptr;
            auto* light = krp ? krp->MainLight() : nullptr;
            if (light)
            {
                Engine::Ref<Engine::Transform> lightTransform(light->transform());
                const Vector3 position = light->transform()->localPosition();
                const Engine::Quaternion rotation = light->transform()->localRotation();
                // The undo is registered before the light is turned. It stores the local pose,
                // although the turn sets the world rotation, so the light goes back to its place
                // relative to its parent.
                _animationDriver->RestoreScope.Add(
                    [lightTransform, position, rotation]()
                    {
                        if (auto* t = lightTransform.Get())
                        {
                            t->SetLocalPosition(position);
                            t->SetLocalRotation(rotation);
                        }
                    });
                light->transform()->SetRotation(Engine::Quaternion::Euler(45.0f, -120.0f, 0.0f));
            }
            visualizer->EnableShadows(true);
            {
                // The step camera is in the scene, which may destroy it during the frame.
                const Engine::Ref<Engine::Camera> stepCamera(camera);
                auto frame = Engine::Tasks::YieldFrames(1, token);
                co_await frame;
                camera = stepCamera.Get();
            }

            _cameraTween = CameraTween(camera);
            if (_cameraTween)
            {
                // The step camera is in the scene, which may destroy it during the flight.
                const Engine::Ref<Engine::Camera> flyingCamera(camera);
                auto flight = _cameraTween;
                // Both tests are needed: a flight killed without completing is no longer active
                // but may not count as complete, and waiting for completion alone could hang. The
                // lambda has its own pointer, as Cleanup empties the member.
                auto flown = Engine::Tasks::WaitUntil([flight]() { return !flight->IsActive() || flight->IsComplete(); }, token);
                co_await flown;
                camera = flyingCamera.Get();
            }

            if (_animationDriver)
            {
                _particles = SetupParticles(_args, camera, *_animationDriver);
            }
            if (auto* particles = _particles.Get())
            {
                if (auto* system = particles->GetComponent<Engine::ParticleSystem>())
                {
                    system->Play();
                }
            }

            const auto settings = _args.ResourceProvider ? _args.ResourceProvider->GetDolletSettings() : std::nullopt;
            const Engine::CancellationToken tearDown =
                _tearDownCancellation ? _tearDownCancellation->Token() : Engine::CancellationToken();
            if (settings)
            {
                // Neither call is awaited, so both delays count from this moment: 0.5 and 2 s play
                // at 500 and 2000 ms. They hang on the teardown token so that Proceed can stop
                // them.
                PlaySoundAfter(settings->Audio.ExplosionDelay, true, tearDown).Forget();
                PlaySoundAfter(settings->Audio.CelebrationDelay, false, tearDown).Forget();
            }

            auto lockInput = _context->RequestLockInput;
            _cameraShake = CameraShake(camera);
            if (_cameraShake)
            {
                // The step view's input switch: true switches its input ON.
                _cameraShake->OnComplete(
                    [lockInput]()
                    {
                        if (lockInput)
                        {
                            lockInput(true);
                        }
                    });
            }

            // The predicate reads the transition, so the wait ends with its scope (a transition
            // dropped while it waits); Complete and Kill end it through Cleanup's teardown.
            auto waitForUser = Engine::Tasks::WaitUntil(
                [this]()
                { return !_tearDownCancellation || _tearDownCancellation->IsCancellationRequested(); },
                scope);
            co_await waitForUser;
        });
}

// Has to work from different points of PlaySequence, including its early returns, so the objects
// are tested before use; the driver, for one, is missing when no figure was found.
void DolletAnimationTransitionSequence::Cleanup()
{
    if (_tearDownCancellation)
    {
        // Cancel comes before the reset so that pending sound waits are stopped; with the source
        // gone, nothing could reach them. The final wait also takes an empty source as a request
        // to end.
        _tearDownCancellation->Cancel();
        _tearDownCancellation->Dispose();
        _tearDownCancellation.reset();
    }
    // Completed first: a running flight jumps to its end, a running punch raises its callback.
    KillTween(_updateSequence, true);
    KillTween(_cameraTween, true);
    KillTween(_cameraShake, true);
    if (_animationDriver)
    {
        _animationDriver->Dispose();
    }
    if (_context && _context->ExplosionsManager)
    {
        _context->ExplosionsManager->ApplyExplosions(DataModels::ExplosionMask::Arrows);
    }
    if (auto* particles = _particles.Get())
    {
        Engine::Destroy(particles);
    }
    // Emptied so that the destructor does not destroy the same object again.
    _particles.Reset();
    auto* visualizer = _context ? _context->StepVisualizer.get() : nullptr;
    if (visualizer)
    {
        visualizer->EnableShadows(false);
    }
    if (_context && _context->StepNavigation)
    {
        _context->StepNavigation->Show(nullptr);
        _context->StepNavigation->EnableInput();
    }
    if (visualizer)
    {
        visualizer->EnableInput();
    }
}

}  // namespace ZORVPlatform::Directing::TransitionSelecting
