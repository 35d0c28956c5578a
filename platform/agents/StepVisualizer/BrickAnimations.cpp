// The timed effects of the step visualizer view: the move-in animation of a step's bricks, its
// replay on a tap, the expand animation of a customization option, and the darkening of the scene
// for glowing bricks with its lightening and reset.

#include <algorithm>
#include <stdexcept>

#include "engine/io/Random.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "platform/agents/StepVisualizer/StepVisualizerPresentation.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/VisibilityManager.h"

namespace ZORVPlatform::Agents::StepVisualizer
{

using Rendering::VisibilityManager;
using VEXO::ModelSDK::Model::SceneBrickVisibility;

namespace
{
constexpr const char* kDebug = "debug";
// Length of each of the darkening's two phases: the scene dims first, then the bricks begin to
// glow, so the whole change lasts 3.0.
constexpr float kDarkenDuration = 1.5f;

// Mixes opaque black with the saved colour, t being the share of the saved one. With saved (0.8,
// 0.6, 0.4, 1) and t 0.05 the result is (0.04, 0.03, 0.02, 1); alpha goes towards 1 rather than 0,
// so dimming never makes the colour transparent. The clamp keeps an overshooting tween value
// within the two ends.
Engine::Color Blend(Engine::Color saved, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return Engine::Color{saved.r * t, saved.g * t, saved.b * t, saved.a * t + (1.0f - t)};
}

// Reads its start through the pointer, so a change that replaces another goes on from the value
// reached. The pointer is held for the tween's whole life, so the float must outlive it; the
// callers pass fields of the main camera and of the global render settings.
std::shared_ptr<Engine::Tweener<float>> FloatTween(float* value, float end, float duration)
{
    return Engine::Tweens::To([value] { return *value; }, [value](const float& v) { *value = v; }, end, duration);
}
}  // namespace

// Takes the axis from the given transform, so the direction turns with the part instead of
// following the world axes. Callers multiply the result by the entry's distance; a zero vector
// therefore leaves the brick at its place.
Engine::Vector3 StepVisualizerPresentation::GetDirection(Engine::Transform& transform, AnimationDirection direction)
{
    switch (direction)
    {
    case AnimationDirection::None:
        return Engine::Vector3::zero;
    case AnimationDirection::Up:
        return transform.up();
    case AnimationDirection::Down:
        return -transform.up();
    case AnimationDirection::Right:
        return transform.right();
    case AnimationDirection::Left:
        return -transform.right();
    case AnimationDirection::Forward:
        return transform.forward();
    case AnimationDirection::Back:
        return -transform.forward();
    }
    // A direction this build does not know (from newer authoring data) moves nothing.
    return Engine::Vector3::zero;
}

namespace
{
// The first child, when there is one, supplies the axes for the direction, while the moves
// themselves are applied to the brick's own transform.
Engine::Transform& PartTransform(VEXO::ModelSDK::Model::SceneBrick& brick)
{
    Engine::Transform* t = brick.transform();
    return t->childCount() > 0 ? *t->GetChild(0) : *t;
}

// Ends a darkening or lightening still running (its tweens stop where they stand) and tells its
// caller that it ended.
void EndRunning(std::shared_ptr<Engine::Sequence>& sequence, StepVisualizerPresentation::Callback& callback)
{
    if (sequence)
    {
        // The member is emptied before the kill, so anything that runs from here on sees no change
        // in progress.
        auto previous = std::move(sequence);
        previous->Kill(false);
    }
    // The callback is taken out and its member cleared before the call, because the call may start
    // a new change that stores its own callback in the same member. Clearing afterwards would lose
    // that one.
    if (StepVisualizerPresentation::Callback pending = std::move(callback))
    {
        callback = nullptr;
        pending();
    }
}
}  // namespace

// Draws a number from 0 to 1000 and bounces when it is at most 1, which is about one move in a
// thousand; otherwise the configured easing is used. It is asked once per brick, so one brick of a
// step may bounce while the others do not.
Engine::Ease StepVisualizerPresentation::PickMoveBackEase() const
{
    return Engine::Random::Range(0.0f, 1000.0f) <= 1.0f ? Engine::Ease::OutBounce : _brickAnimationsEasing;
}

// Shows a brick only while it is still in the list of bricks to be shown, so a turn that comes up
// after the step has changed cannot bring back a hidden brick.
void StepVisualizerPresentation::ShowAnimatedBrick(SceneBrick* brick)
{
    if (std::find(_shouldShowBricks.begin(), _shouldShowBricks.end(), brick) == _shouldShowBricks.end())
    {
        return;
    }
    VisibilityManager::SetVisibility(*brick, SceneBrickVisibility::Visible, false);
    ApplyOutline(Bricks{brick}, {});
}

// Also true during an expand animation, which shares the same list, and during the closing wait of
// a replay, so a new replay is refused until that wait is over.
bool StepVisualizerPresentation::IsAnimatingBricks() const
{
    return std::any_of(_brickAnimationsSequences.begin(), _brickAnimationsSequences.end(),
                       [](const std::shared_ptr<Engine::Sequence>& s) { return s && s->IsActive() && s->IsPlaying(); });
}

void StepVisualizerPresentation::PlayBricksAnimations(const std::optional<BrickAnimations>& data)
{
    // Completes the earlier moves before any position is read below, so a brick caught halfway is
    // not taken to be at home there. It also sets the force-completed flag, which is why the flag
    // is cleared only after this call.
    StopBricksAnimations();
    if (!data || data->empty())
    {
        // A step without animation data switches the camera moves of later expand animations on;
        // they test this flag before moving the camera.
        _resetCameraOnAnimation = true;
        return;
    }
    _wasBrickAnimationForceCompleted = false;
    Bricks all;
    for (const auto& entry : *data)
    {
        if (entry.Brick != nullptr)
        {
            all.push_back(entry.Brick);
        }
    }
    // Every brick of the step is made invisible first. Those without a direction are shown again
    // at once, the others when their turn comes.
    FadeBricksInstant(all, AlphaLevel::Zero);
    std::vector<std::shared_ptr<Engine::Sequence>> sequences;
    int animated = 0;
    for (const auto& entry : *data)
    {
        if (entry.Brick != nullptr && entry.AnimationDirection == AnimationDirection::None)
        {
            ShowAnimatedBrick(entry.Brick);
        }
    }
    for (const auto& entry : *data)
    {
        if (entry.Brick == nullptr || entry.AnimationDirection == AnimationDirection::None)
        {
            continue;
        }
        SceneBrick* brick = entry.Brick;
        Engine::Transform* t = brick->transform();
        const Engine::Vector3 start = t->position();
        const Engine::Vector3 out = start + GetDirection(PartTransform(*brick), entry.AnimationDirection) * entry.Distance;
        auto sequence = Engine::Tweens::NewSequence();
        sequence->Pause();
        // Bricks start one delay apart, counting only those that move: with a delay of 0.2, three
        // bricks start at 0, 0.2 and 0.4.
        sequence->AppendInterval(static_cast<float>(animated) * _delayBetweenBrickAnimations);
        // The jump to the outer position comes before the callback that shows the brick, so it is
        // not seen at its home place before it moves in.
        sequence->Append(Engine::DOMove(t, out, 0.0f));
        // Held by a checked handle: the brick may be destroyed while it waits for its turn.
        sequence->AppendCallback(
            [this, brick = Engine::Ref<SceneBrick>(brick)]
            {
                if (SceneBrick* live = brick.Get())
                    ShowAnimatedBrick(live);
            });
        auto back = Engine::DOMove(t, start, _brickAnimationDuration);
        back->SetEase(PickMoveBackEase());
        sequence->Append(back);
        sequence->SetTarget(this);
        sequences.push_back(sequence);
        ++animated;
    }
    auto completion = Engine::Tweens::NewSequence();
    completion->Pause();
    // Ends one delay after the last brick has landed: with three bricks, a delay of 0.2 and a
    // duration of 0.5, the last one lands at 0.9 and this fires at 1.1. When no brick moves, it
    // still waits for the duration.
    completion->AppendInterval(static_cast<float>(animated) * _delayBetweenBrickAnimations + _brickAnimationDuration);
    completion->AppendCallback(
        [this]
        {
            if (!_wasBrickAnimationForceCompleted)
            {
                BrickAnimationCompleted.Invoke();
            }
        });
    // This sequence spans the whole animation, so its updates alone keep the refresh rate up for
    // all bricks.
    completion->OnUpdate([this] { TriggerHighRefresh3D(); });
    completion->SetTarget(this);
    sequences.push_back(completion);
    _brickAnimationsSequences = sequences;
    // Plays from the local list, not from the member, which a callback could empty by stopping the
    // animations.
    for (auto& s : sequences)
    {
        s->Play();
    }
}

// Moves the bricks out in reverse order and back in their original order, each move taking half
// the usual duration. Nothing happens while an animation runs, so repeated taps do not pile up,
// and BrickAnimationCompleted is not raised for a replay.
void StepVisualizerPresentation::ReplayBricksAnimations(const std::optional<BrickAnimations>& data)
{
    if (IsAnimatingBricks())
    {
        return;
    }
    StopBricksAnimations();
    if (!data || data->empty())
    {
        return;
    }
    const float d = _delayBetweenBrickAnimations;
    const float D = _brickAnimationDuration;
    std::vector<std::shared_ptr<Engine::Sequence>> sequences;
    auto first = Engine::Tweens::NewSequence();
    first->Pause();
    first->AppendCallback([this] { BeginHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug); });
    first->SetTarget(this);
    sequences.push_back(first);
    std::vector<const DataModels::SceneBrickAnimationData*> animated;
    for (const auto& entry : *data)
    {
        if (entry.Brick == nullptr)
        {
            continue;
        }
        if (entry.AnimationDirection == AnimationDirection::None)
        {
            ShowAnimatedBrick(entry.Brick);
        }
        else
        {
            // These pointers reach into the caller's data and are used only within this call; the
            // sequences keep transforms and positions instead.
            animated.push_back(&entry);
        }
    }
    // Homes are read before anything moves, so the way out and the way back use the same position.
    std::vector<Engine::Vector3> recorded;
    for (const auto* entry : animated)
    {
        recorded.push_back(entry->Brick->transform()->position());
    }
    float t = 0.0f;
    // Counts down from the last brick; testing before decrementing keeps the unsigned index from
    // wrapping and skips the loop for an empty list.
    for (size_t k = animated.size(); k-- > 0;)
    {
        const auto* entry = animated[k];
        Engine::Transform* transform = entry->Brick->transform();
        const Engine::Vector3 current = recorded[k];
        const Engine::Vector3 out =
            current + GetDirection(PartTransform(*entry->Brick), entry->AnimationDirection) * entry->Distance;
        auto sequence = Engine::Tweens::NewSequence();
        sequence->Pause();
        sequence->AppendInterval(t);
        sequence->Append(Engine::DOMove(transform, current, 0.0f));
        auto move = Engine::DOMove(transform, out, D / 2.0f);
        move->SetEase(_brickAnimationsEasing);
        sequence->Append(move);
        sequence->SetTarget(this);
        sequences.push_back(sequence);
        t += d / 2.0f;
    }
    // The extra half delay puts the first brick's return one full d after its outward start. With
    // three bricks, d 0.4 and D 0.8, it leaves at 0.4, arrives at 0.8 and turns back at 0.8; the
    // others return at 1.0 and 1.2.
    t += d / 2.0f;
    for (size_t k = 0; k < animated.size(); ++k)
    {
        Engine::Transform* transform = animated[k]->Brick->transform();
        const Engine::Vector3 home = recorded[k];
        auto sequence = Engine::Tweens::NewSequence();
        sequence->Pause();
        sequence->AppendInterval(t);
        auto move = Engine::DOMove(transform, home, D / 2.0f);
        move->SetEase(PickMoveBackEase());
        sequence->Append(move);
        // A move of zero length closes the return, so the brick ends exactly on its recorded
        // position.
        sequence->Append(Engine::DOMove(transform, home, 0.0f));
        sequence->SetTarget(this);
        sequences.push_back(sequence);
        t += d / 2.0f;
    }
    auto closing = Engine::Tweens::NewSequence();
    closing->Pause();
    // Waits past the last return before the high refresh rate ends: in the example above that
    // return is over at 1.6 and this fires at 2.2.
    closing->AppendInterval(t + D);
    closing->AppendCallback([this] { EndHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug); });
    closing->SetTarget(this);
    sequences.push_back(closing);
    _brickAnimationsSequences = sequences;
    for (auto& s : sequences)
    {
        s->Play();
    }
}

void StepVisualizerPresentation::StopBricksAnimations()
{
    // Set before the sequences are completed, because completing them also runs the closing
    // callback, which would otherwise report a stopped animation as finished.
    _wasBrickAnimationForceCompleted = true;
    std::vector<std::shared_ptr<Engine::Sequence>> running;
    // The member is emptied first, so a callback that stops or starts animations does not change
    // the list being walked.
    running.swap(_brickAnimationsSequences);
    for (auto& sequence : running)
    {
        if (sequence && sequence->IsActive())
        {
            sequence->Complete(true);
        }
    }
}

void StepVisualizerPresentation::DoExpandAnimation(const Keyframes& keyframes)
{
    // Must come before the clip is opened: an expand animation still running closes its own clip
    // here, and would close the new one if that were already marked open.
    StopBricksAnimations();
    if (keyframes.empty())
    {
        return;
    }
    BeginHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug);
    _expandClipOpen = true;
    auto sequence = Engine::Tweens::NewSequence();
    for (const auto& keyframe : keyframes)
    {
        const float move = keyframe.IsInstant ? 0.0f : _customizationMovementDuration;
        const float pause = keyframe.IsInstant ? 0.0f : _customizationPauseDuration;
        // Held by checked handles: the scene may destroy a brick before its keyframe comes.
        const std::vector<Engine::Ref<SceneBrick>> shown(keyframe.Bricks.begin(), keyframe.Bricks.end());
        // Where this keyframe begins: its parts move from there, with its callbacks. (Join would
        // start them with the tween added last, the keyframe before's moves.)
        const float begins = sequence->Duration(false);
        sequence->AppendCallback(
            [this, shown]
            {
                Bricks live;
                for (const Engine::Ref<SceneBrick>& brick : shown)
                {
                    if (SceneBrick* alive = brick.Get())
                        live.push_back(alive);
                }
                HideBricks(_sceneBricks, 0.0f, nullptr);
                ShowBricks(live, 0.0f, nullptr);
            });
        auto cameraData = keyframe.CameraData;
        sequence->AppendCallback(
            [this, cameraData, move]
            {
                if (_resetCameraOnAnimation && _cameraPositioningBehaviour != nullptr && cameraData != nullptr)
                {
                    _cameraPositioningBehaviour->AnimateCamera(cameraData, move, nullptr);
                }
            });
        for (const auto& entry : keyframe.CustomizeBrickAnimationData)
        {
            if (entry.Part == nullptr)
            {
                continue;
            }
            Engine::Transform* partTransform = entry.Part->transform();
            sequence->Insert(begins, Engine::DOMove(partTransform, entry.FinalPosition, move));
            sequence->Insert(begins, Engine::DORotateQuaternion(partTransform, entry.FinalRotation, move));
        }
        // Appended after the moves inserted above, so the next keyframe begins when both are over:
        // with a movement of 0.5 and a pause of 0.3 the second one begins at 0.8. The camera's
        // move is not part of the sequence and does not lengthen it.
        sequence->AppendInterval(pause);
    }
    // The clip this animation began ends with it, whether it completes or is stopped.
    auto endClip = [this]
    {
        // Both completion and kill lead here; the flag lets only the first of them end the clip,
        // which keeps begin and end calls paired.
        if (_expandClipOpen)
        {
            _expandClipOpen = false;
            EndHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug);
        }
    };
    sequence->OnComplete(endClip);
    sequence->OnKill(endClip);
    sequence->SetTarget(this);
    _brickAnimationsSequences = {sequence};
    sequence->Play();
}

// The intensity also serves as the blend share, so one tween drives all four settings together; at
// 1 the saved colours are back unchanged.
void StepVisualizerPresentation::SetAmbient(float intensity)
{
    Engine::RenderSettings::ambientIntensity = intensity;
    Engine::RenderSettings::ambientLight = Blend(_skyColor, intensity);
    Engine::RenderSettings::ambientEquatorColor = Blend(_equatorColor, intensity);
    Engine::RenderSettings::ambientGroundColor = Blend(_groundColor, intensity);
}

// Dims the scene, then raises the glow of the given bricks, and calls back once both phases are
// over. The dark look stays until a lightening or a reset. Without a main camera nothing is
// changed and the callback runs at once.
void StepVisualizerPresentation::DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete)
{
    if (_krpCamera == nullptr)
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    // The strength goes to zero before the bricks are marked, so they do not light up until the
    // last tween raises it.
    _krpCamera->SetEmissionValue(0.0f);
    _krpCamera->ApplyEmission(emissiveBricks);
    _krpCamera->EnableOutline = false;
    if (_camera != nullptr)
    {
        // Saved once, since a second darkening would find the background already black. A
        // lightening keeps this copy and the black background; ResetDarkenAnimation is what puts
        // the saved colour back.
        if (!_hasBackgroundBeforeDarkening)
        {
            _backgroundBeforeDarkening = _camera->backgroundColor;
            _hasBackgroundBeforeDarkening = true;
        }
        _camera->backgroundColor = Engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // A darkening that replaces a running one still calls that one's callback. So does a lightening
    // still running: left to go on, it would light the scene again under this darkening and, at its
    // end, turn the outlines on and clear the glowing bricks' marks. Either callback may start the
    // next change at once (its caller going on): that one ends here as well, rather than run on
    // beside this darkening with its callback overwritten.
    while (_darkenSequence || _lightSequence)
    {
        EndRunning(_darkenSequence, _darkenCallback);
        EndRunning(_lightSequence, _lightenCallback);
    }
    // Stored only after the loop, which would otherwise call it as if it belonged to the darkening
    // that was replaced. It is a member so that a replacement or a reset can still deliver it.
    _darkenCallback = std::move(onComplete);
    // Saved once: a darkening that replaces one, or follows one not yet lightened, finds the
    // scene already dimmed.
    if (!_hasAmbientBeforeDarkening)
    {
        _skyColor = Engine::RenderSettings::ambientLight;
        _equatorColor = Engine::RenderSettings::ambientEquatorColor;
        _groundColor = Engine::RenderSettings::ambientGroundColor;
        _hasAmbientBeforeDarkening = true;
    }

    Rendering::PlatformMainCamera* camera = _krpCamera;
    auto sequence = Engine::Tweens::NewSequence();
    auto ambient = Engine::Tweens::To([] { return Engine::RenderSettings::ambientIntensity; },
                                      [this](const float& v) { SetAmbient(v); }, 0.05f, kDarkenDuration);
    ambient->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Append(ambient);
    auto reflection = FloatTween(&Engine::RenderSettings::reflectionIntensity, 0.3f, kDarkenDuration);
    reflection->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Join(reflection);
    auto overlay = FloatTween(&camera->TextureOverlayRatio, 0.01f, kDarkenDuration);
    overlay->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Join(overlay);
    auto bloom = FloatTween(&camera->BloomIntensity, 1.0f, kDarkenDuration);
    bloom->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Join(bloom);
    auto emission = FloatTween(&camera->EmissiveStrength, 1.5f, kDarkenDuration);
    emission->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Append(emission);
    sequence->OnComplete(
        [this]
        {
            // The finished sequence is dropped before the callback runs, so a callback that starts
            // the next change does not find this one still registered.
            _darkenSequence.reset();
            if (Callback done = std::move(_darkenCallback))
            {
                _darkenCallback = nullptr;
                done();
            }
        });
    sequence->SetTarget(this);
    _darkenSequence = sequence;
}

void StepVisualizerPresentation::DoLightenSceneAnimation(Callback onComplete, float duration)
{
    if (_camera != nullptr)
    {
        _camera->backgroundColor = Engine::Color{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // A lightening still running is completed. A darkening still running ends here (its caller is
    // told): its tweens would go on dimming the scene and lighting the glowing bricks under this
    // lightening. Either callback may start the next change at once: that one ends here as well.
    while (_lightSequence || _darkenSequence)
    {
        if (_lightSequence)
        {
            // Completing runs the sequence's own end handler, which restores the outlines and
            // calls its callback. The local copy keeps the sequence alive when that handler resets
            // the member.
            auto previous = std::move(_lightSequence);
            previous->Complete(true);
            previous->Kill(false);
        }
        EndRunning(_darkenSequence, _darkenCallback);
    }
    if (_krpCamera == nullptr)
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    _lightenCallback = std::move(onComplete);
    Rendering::PlatformMainCamera* camera = _krpCamera;
    auto sequence = Engine::Tweens::NewSequence();
    auto emission = FloatTween(&camera->EmissiveStrength, 0.0f, duration);
    emission->OnUpdate([this] { TriggerHighRefresh3D(); });
    // The glow fades alone first; the light returns in the tweens after it, so the whole change
    // takes twice the given duration.
    sequence->Append(emission);
    auto ambient = Engine::Tweens::To([] { return Engine::RenderSettings::ambientIntensity; },
                                      [this](const float& v) { SetAmbient(v); }, 1.0f, duration);
    ambient->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Append(ambient);
    auto reflection = FloatTween(&Engine::RenderSettings::reflectionIntensity, 1.0f, duration);
    reflection->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Join(reflection);
    auto overlay = FloatTween(&camera->TextureOverlayRatio, 1.0f, duration);
    overlay->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Join(overlay);
    auto bloom = FloatTween(&camera->BloomIntensity, 0.0f, duration);
    bloom->OnUpdate([this] { TriggerHighRefresh3D(); });
    sequence->Join(bloom);
    sequence->OnComplete(
        [this, camera]
        {
            _lightSequence.reset();
            // The ambient colours are back at their saved values, so the next darkening has to
            // record them afresh.
            _hasAmbientBeforeDarkening = false;
            camera->EnableOutline = true;
            camera->ResetEmission();
            if (Callback done = std::move(_lightenCallback))
            {
                _lightenCallback = nullptr;
                done();
            }
        });
    sequence->SetTarget(this);
    _lightSequence = sequence;
}

// Jumps to the lit look without playing a tween: running changes are killed where they stand and
// the end values are written directly. The callbacks come last, so code they run sees the finished
// state.
void StepVisualizerPresentation::ResetDarkenAnimation()
{
    if (_darkenSequence)
    {
        auto s = std::move(_darkenSequence);
        s->Kill(false);
    }
    if (_lightSequence)
    {
        auto s = std::move(_lightSequence);
        s->Kill(false);
    }
    Engine::RenderSettings::reflectionIntensity = 1.0f;
    Engine::RenderSettings::ambientIntensity = 1.0f;
    Engine::RenderSettings::ambientLight = _skyColor;
    Engine::RenderSettings::ambientEquatorColor = _equatorColor;
    Engine::RenderSettings::ambientGroundColor = _groundColor;
    if (_krpCamera != nullptr)
    {
        _krpCamera->BloomIntensity = 0.0f;
        _krpCamera->TextureOverlayRatio = 1.0f;
        _krpCamera->EmissiveStrength = 0.0f;
        // A reset returns the scene to its lit look: outlines on, no emission marks.
        _krpCamera->EnableOutline = true;
        _krpCamera->ResetEmission();
    }
    if (_camera != nullptr && _hasBackgroundBeforeDarkening)
    {
        _camera->backgroundColor = _backgroundBeforeDarkening;
    }
    _hasBackgroundBeforeDarkening = false;
    _hasAmbientBeforeDarkening = false;
    // The lit look is back at once: a still camera that reuses its last frame must draw it.
    TriggerHighRefresh3D();
    // A killed darkening or lightening still tells its caller it ended. Both callbacks are taken
    // before either runs: a change that the first starts at once keeps its own for its end.
    Callback darkened = std::move(_darkenCallback);
    _darkenCallback = nullptr;
    Callback lightened = std::move(_lightenCallback);
    _lightenCallback = nullptr;
    if (darkened)
    {
        darkened();
    }
    if (lightened)
    {
        lightened();
    }
}

}  // namespace ZORVPlatform::Agents::StepVisualizer
