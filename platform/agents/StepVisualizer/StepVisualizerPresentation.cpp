#include "platform/agents/StepVisualizer/StepVisualizerPresentation.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "designsystem/Gesture/GestureInputField.h"
#include "engine/core/Time.h"
#include "engine/io/Random.h"
#include "engine/render/Light.h"
#include "engine/scene/Colliders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Physics.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/graphics/Mesh.h"
#include <cmath>
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/agents/StepVisualizer/DebugRequestIsOdrActive.h"
#include "platform/agents/StepVisualizer/Stickers/StickerManager.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Rendering/ODRController.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/VisibilityManager.h"

namespace ZORVPlatform::Agents::StepVisualizer
{

using Rendering::VisibilityManager;
using VEXO::ModelSDK::Model::SceneBrickVisibility;
using VEXO::ModelSDK::RenderConstants;

namespace
{
constexpr const char* kDebug = "debug";

float AlphaOf(StepVisualizerPresentation::AlphaLevel level, const char* name)
{
    switch (level)
    {
    case StepVisualizerPresentation::AlphaLevel::Zero:
        return 0.0f;
    case StepVisualizerPresentation::AlphaLevel::Ghost:
        return RenderConstants::DEFAULT_GHOST_ALPHA;
    case StepVisualizerPresentation::AlphaLevel::One:
        return 1.0f;
    }
    throw std::out_of_range(name);
}

SceneBrickVisibility VisibilityOf(StepVisualizerPresentation::AlphaLevel level)
{
    switch (level)
    {
    case StepVisualizerPresentation::AlphaLevel::Zero:
        return SceneBrickVisibility::Hidden;
    case StepVisualizerPresentation::AlphaLevel::Ghost:
        return SceneBrickVisibility::Ghosted;
    case StepVisualizerPresentation::AlphaLevel::One:
        return SceneBrickVisibility::Visible;
    }
    throw std::out_of_range("end");
}

/// The bricks of a fade the scene has not destroyed meanwhile.
std::vector<VEXO::ModelSDK::Model::SceneBrick*> LiveBricks(
    const std::vector<Engine::Ref<VEXO::ModelSDK::Model::SceneBrick>>& handles)
{
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> live;
    live.reserve(handles.size());
    for (const auto& handle : handles)
    {
        if (auto* brick = handle.Get())
        {
            live.push_back(brick);
        }
    }
    return live;
}
}  // namespace

StepVisualizerPresentation::StepVisualizerPresentation() = default;

StepVisualizerPresentation::StepVisualizerPresentation(const StepVisualizerPresentation& other)
    : PAC::Presentation(other), _camera(other._camera), _krpCamera(other._krpCamera),
      _cameraPositioningBehaviour(other._cameraPositioningBehaviour), _gestureInputField(other._gestureInputField),
      _panSensitivity(other._panSensitivity), _orbitSensitivity(other._orbitSensitivity),
      _zoomSensitivity(other._zoomSensitivity), _zoomInLimit(other._zoomInLimit),
      _zoomOutPercentageExtraFromFittingDistance(other._zoomOutPercentageExtraFromFittingDistance),
      _brickAnimationsEasing(other._brickAnimationsEasing), _brickAnimationDuration(other._brickAnimationDuration),
      _delayBetweenBrickAnimations(other._delayBetweenBrickAnimations),
      _customizationMovementDuration(other._customizationMovementDuration),
      _customizationPauseDuration(other._customizationPauseDuration)
{
}

StepVisualizerPresentation::~StepVisualizerPresentation() = default;

void StepVisualizerPresentation::OnCloned(const Engine::CloneMap& map)
{
    _camera = map.Map(_camera);
    _krpCamera = map.Map(_krpCamera);
    _cameraPositioningBehaviour = map.Map(_cameraPositioningBehaviour);
    _gestureInputField = map.Map(_gestureInputField);
}

// ---- engine callbacks ----

void StepVisualizerPresentation::OnEnable()
{
    Presentation::OnEnable();
    if (_camera != nullptr)
    {
        _camera->gameObject()->SetActive(true);
    }
    if (_gestureInputField != nullptr && _touchSubscription == 0)
    {
        _touchSubscription = _gestureInputField->TouchEvent.Add(
            [this](const GestureInputData& data)
            {
                _resetCameraOnAnimation = false;
                TouchEvent.Invoke(data);
            });
    }
}

void StepVisualizerPresentation::OnDisable()
{
    // A deactivated object's routines are stopped without reaching their end: the fades that were
    // running end here at once, so their bricks do not stay half faded, their clips end and their
    // callers hear of them.
    if (!gameObject()->IsDestroyRequested())
    {
        for (std::shared_ptr<RunningFade>* slot :
             {&_showRoutine, &_hideRoutine, &_ghostRoutine, &_hideGhostRoutine})
        {
            if (std::shared_ptr<RunningFade> fade = std::move(*slot); fade && fade->clipOpen)
            {
                if (fade->routine)
                {
                    StopCoroutine(fade->routine);
                }
                EndFade(*fade);
            }
        }
        // So do the silhouette ramps.
        for (const std::shared_ptr<RunningSilhouette>& ramp : std::vector(_silhouetteRamps))
        {
            if (ramp->routine)
            {
                StopCoroutine(ramp->routine);
            }
            EndSilhouette(ramp);
        }
        // A focus or a pan is stopped as well, and its caller would wait for it for ever.
        EndCameraMovesAtOnce();
    }
    else if (_cameraPositioningBehaviour != nullptr)
    {
        // Going away: the camera move it still runs is dropped, as the view's own routines are.
        _cameraPositioningBehaviour->StopCameraAnimation(false);
    }
    if (_camera != nullptr)
    {
        _camera->gameObject()->SetActive(false);
    }
    if (_gestureInputField != nullptr && _touchSubscription != 0)
    {
        // The gestures hear no more of the pointers down on the surface (which, hidden with the
        // view, is switched off only after it): they end here, unless the view is going away.
        if (!gameObject()->IsDestroyRequested())
        {
            for (const GestureInputData& cancel : _gestureInputField->CancelSamples())
            {
                TouchEvent.Invoke(cancel);
            }
        }
        _gestureInputField->TouchEvent.Remove(_touchSubscription);
    }
    _touchSubscription = 0;
}

void StepVisualizerPresentation::Update()
{
    for (const auto& processor : std::vector<std::shared_ptr<std::function<void()>>>(_diagnosticsProcessor))
    {
        (*processor)();
    }
    Presentation::Update();
}

void StepVisualizerPresentation::InternalOnDestroy()
{
    if (_shadowSequence)
    {
        _shadowSequence->Kill();
        _shadowSequence.reset();
    }
    if (_krpCamera != nullptr)
    {
        _krpCamera->ShadowStrength = 0.0f;
    }
    _backgroundTemporaryTexture.reset();
    if (_odrController)
    {
        _odrController->Cleanup();
        Engine::Destroy(_odrController.Get());
    }
    if (_camera != nullptr)
    {
        Engine::Destroy(_camera->gameObject());
    }
}

PAC::DebugResponsePtr StepVisualizerPresentation::OnHandleDebugRequest(PAC::DebugRequest& request)
{
    if (dynamic_cast<DebugHelper::DebugRequests::DebugRequestIsOdrActive*>(&request) != nullptr)
    {
        return std::make_shared<PAC::DebugRequestResponse<bool>>(IsODROn());
    }
    return nullptr;
}

void StepVisualizerPresentation::SetInputEnabled(bool enabled)
{
    enabled ? EnableInput() : DisableInput();
    if (_gestureInputField != nullptr)
    {
        _gestureInputField->gameObject()->SetActive(enabled);
    }
}

// ---- wiring ----

void StepVisualizerPresentation::Initialise()
{
    if (_odrController && _stickerManager)
    {
        return;
    }
    if (_krpCamera != nullptr)
    {
        _odrController = Engine::Ref<Rendering::ODRController>(
            _krpCamera->gameObject()->GetComponent<Rendering::ODRController>());
    }
    if (_odrController)
    {
        _odrController->OnOdrActive = [this](bool active) { OnOdrActivated.Invoke(active); };
        _odrController->HighRefreshRateManager = GetHighRefreshRateManager();
    }
    if (!_stickerManager)
    {
        _stickerManager = std::make_unique<Stickers::StickerManager>(_odrController.Get());
    }
}

void StepVisualizerPresentation::SetupCamera(const Bricks& bricks, StepCameraDataPtr data)
{
    Initialise();
    _sceneBricks = bricks;
    if (_camera == nullptr)
    {
        return;
    }
    Engine::Transform* cameraTransform = _camera->transform();
    cameraTransform->SetParent(nullptr, true);
    cameraTransform->SetLocalScale(Engine::Vector3{1.0f, 1.0f, 1.0f});
    _krpCamera = _camera->gameObject()->GetComponent<Rendering::PlatformMainCamera>();
    if (_krpCamera != nullptr)
    {
        _krpCamera->IsODROn = [this] { return IsODROn(); };
        _krpCamera->PrepareOutline(_sceneBricks);
    }
    if (_cameraPositioningBehaviour == nullptr)
    {
        _cameraPositioningBehaviour = _camera->gameObject()->GetComponent<Rendering::CameraPositioningBehaviour>();
    }
    if (_cameraPositioningBehaviour != nullptr)
    {
        _cameraPositioningBehaviour->Initialize(_sceneBricks, std::move(data));
    }
}

void StepVisualizerPresentation::SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider)
{
    Initialise();
    if (_odrController)
    {
        _odrController->SetOdrSettingProvider(provider);
    }
}

bool StepVisualizerPresentation::IsODROn()
{
    Rendering::ODRController* odr =
        _cameraPositioningBehaviour != nullptr ? _cameraPositioningBehaviour->OdrController : nullptr;
    return odr != nullptr && odr->IsODRActive && odr->IsODREnabled();
}

void StepVisualizerPresentation::TriggerHighRefresh3D()
{
    TriggerHighRefreshRate(HighRefreshRateType::ThreeDimensional);
}

Engine::Transform* StepVisualizerPresentation::GetStepCameraTransform()
{
    return _camera != nullptr ? _camera->transform() : nullptr;
}

// ---- stickers ----

void StepVisualizerPresentation::SetupStickers(const Bricks& bricks)
{
    Initialise();
    _stickerManager->AddStickerAnimationControllers(bricks);
}

void StepVisualizerPresentation::ToggleStickerAnimations(const Bricks& bricks, bool animate, float delayDuration,
                                                         float animationDuration)
{
    Initialise();
    _stickerManager->ToggleStickerAnimations(bricks, animate, delayDuration, animationDuration,
                                             [this] { TriggerHighRefresh3D(); }, nullptr);
}

void StepVisualizerPresentation::PauseStickerAnimations(bool skipToEnd)
{
    Initialise();
    _stickerManager->PauseStickerAnimations(skipToEnd);
}

void StepVisualizerPresentation::ResumeStickerAnimations()
{
    Initialise();
    _stickerManager->ResumeStickerAnimations();
}

// ---- camera ----

void StepVisualizerPresentation::MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration,
                                            Callback onComplete)
{
    if (_cameraPositioningBehaviour == nullptr)
    {
        return;
    }
    StopFocusing();
    _cameraPositioningBehaviour->Position(std::move(from));
    _cameraPositioningBehaviour->AnimateCamera(std::move(to), duration, std::move(onComplete));
}

void StepVisualizerPresentation::MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete)
{
    if (_cameraPositioningBehaviour == nullptr)
    {
        return;
    }
    StopFocusing();
    _cameraPositioningBehaviour->AnimateCamera(std::move(to), duration, std::move(onComplete));
}

void StepVisualizerPresentation::PanCameraToViewportPosition(Engine::Vector2 target, Engine::Vector3 modelStart,
                                                             float duration, Callback onComplete)
{
    if (_cameraPositioningBehaviour == nullptr)
    {
        return;
    }
    StopPanningCamera();
    // A hidden view runs no routines (starting one fails): the pan ends at once where it would end.
    if (!gameObject()->activeInHierarchy())
    {
        Engine::Routine now = _cameraPositioningBehaviour->AnimatePanToViewportPosition(
            target, modelStart, 0.0f, std::move(onComplete));
        now.Step();
        return;
    }
    auto done = std::make_shared<Callback>(std::move(onComplete));
    _pendingPan = PendingPan{target, modelStart,
                             [done]
                             {
                                 if (*done)
                                     (*done)();
                             }};
    auto routine =
        StartCoroutine(_cameraPositioningBehaviour->AnimatePanToViewportPosition(target, modelStart, duration,
                                                                                 [this, done]
                                                                                 {
                                                                                     _pendingPan.reset();
                                                                                     if (*done)
                                                                                     {
                                                                                         (*done)();
                                                                                     }
                                                                                 }));
    // An instant pan has ended inside the call, and the pan its callback started is the running
    // one: the handle of the ended pan must not replace it.
    if (routine && routine->IsRunning())
    {
        _panRoutine = std::move(routine);
    }
}

void StepVisualizerPresentation::StopPanningCamera()
{
    if (_panRoutine)
    {
        StopCoroutine(_panRoutine);
        _panRoutine.reset();
    }
    _pendingPan.reset();
}

void StepVisualizerPresentation::FocusCamera(StepCameraDataPtr data, float duration, Callback onComplete)
{
    if (_cameraPositioningBehaviour == nullptr)
    {
        return;
    }
    // A focus is a camera animation run here: like one, it ends (without its callback) when the next
    // move starts, instead of taking the camera back to its own pose when its time is up.
    StopFocusing();
    // A hidden view runs no routines (starting one fails): the focus ends at once at its pose, as a
    // camera move does on a hidden view.
    if (!gameObject()->activeInHierarchy())
    {
        Engine::Routine now =
            _cameraPositioningBehaviour->AnimateFocus(std::move(data), 0.0f, std::move(onComplete));
        now.Step();
        return;
    }
    auto done = std::make_shared<Callback>(std::move(onComplete));
    _pendingFocus = PendingFocus{data, [done]
                                 {
                                     if (*done)
                                         (*done)();
                                 }};
    auto routine = StartCoroutine(_cameraPositioningBehaviour->AnimateFocus(std::move(data), duration,
                                                                            [this, done]
                                                                            {
                                                                                _pendingFocus.reset();
                                                                                if (*done)
                                                                                {
                                                                                    (*done)();
                                                                                }
                                                                            }));
    if (routine && routine->IsRunning())
    {
        _focusRoutine = std::move(routine);
    }
}

void StepVisualizerPresentation::StopFocusing()
{
    if (_focusRoutine)
    {
        StopCoroutine(_focusRoutine);
        _focusRoutine.reset();
    }
    _pendingFocus.reset();
}

void StepVisualizerPresentation::EndCameraMovesAtOnce()
{
    if (_cameraPositioningBehaviour == nullptr)
    {
        return;
    }
    // Each ends where it would have ended, as when it is asked of a hidden view.
    // A focus whose move the positioning already stopped (a new set-up of the camera) is over.
    std::optional<PendingFocus> focus = std::exchange(_pendingFocus, std::nullopt);
    if (focus && _cameraPositioningBehaviour->IsAnimating())
    {
        StopFocusing();
        Engine::Routine now = _cameraPositioningBehaviour->AnimateFocus(focus->data, 0.0f, focus->onComplete);
        now.Step();
    }
    if (std::optional<PendingPan> pan = std::exchange(_pendingPan, std::nullopt))
    {
        StopPanningCamera();
        Engine::Routine now = _cameraPositioningBehaviour->AnimatePanToViewportPosition(
            pan->target, pan->modelStart, 0.0f, pan->onComplete);
        now.Step();
    }
}

// ---- fades ----

void StepVisualizerPresentation::FadeBricksInstant(const Bricks& bricks, AlphaLevel level)
{
    VisibilityManager::SetVisibility(bricks, VisibilityOf(level), false);
    // Nothing the on-demand rendering watches sees a brick change: on a still camera that already
    // reuses its last frame the change would not be drawn.
    if (!bricks.empty())
    {
        TriggerHighRefresh3D();
    }
}

Engine::Routine StepVisualizerPresentation::FadeBricks(AlphaLevel start, AlphaLevel end, float duration,
                                                       std::shared_ptr<RunningFade> fade)
{
    const float startAlpha = AlphaOf(start, "start");
    const float endAlpha = AlphaOf(end, "end");
    VisibilityManager::SetVisibility(LiveBricks(fade->bricks), SceneBrickVisibility::Ghosted, false);
    float elapsed = 0.0f;
    while (elapsed < duration)
    {
        if (_krpCamera != nullptr)
        {
            _krpCamera->GhostAlpha = startAlpha + std::clamp(elapsed / duration, 0.0f, 1.0f) * (endAlpha - startAlpha);
        }
        co_yield nullptr;
        elapsed += Engine::Time::deltaTime();
    }
    EndFade(*fade);
}

template <class Run>
void StepVisualizerPresentation::CloseRun(Run& run)
{
    if (run.clipOpen)
    {
        run.clipOpen = false;
        EndHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug);
    }
    Callback done = std::move(run.onComplete);
    run.onComplete = nullptr;
    if (done)
    {
        done();
    }
}

void StepVisualizerPresentation::EndFade(RunningFade& fade)
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->GhostAlpha = AlphaOf(fade.end, "end");
    }
    // Only the bricks no later call took over get the end visibility.
    const Bricks bricks = LiveBricks(fade.bricks);
    fade.bricks.clear();
    VisibilityManager::SetVisibility(bricks, VisibilityOf(fade.end), false);
    if (fade.ghostAfter)
    {
        VisibilityManager::SetVisibility(bricks, SceneBrickVisibility::Ghosted, false);
    }
    fade.routine.reset();
    CloseRun(fade);
}

std::shared_ptr<StepVisualizerPresentation::RunningFade> StepVisualizerPresentation::StartFade(
    const Bricks& bricks, AlphaLevel start, AlphaLevel end, float duration, Callback onComplete, bool ghostAfter)
{
    auto fade = std::make_shared<RunningFade>();
    fade->onComplete = std::move(onComplete);
    fade->clipOpen = true;
    fade->bricks.assign(bricks.begin(), bricks.end());
    fade->end = end;
    fade->ghostAfter = ghostAfter;
    BeginHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug);
    // A hidden view runs no routines (starting one fails): the fade ends at once, as it would when
    // the view is hidden during it.
    if (!gameObject()->activeInHierarchy())
    {
        EndFade(*fade);
        return fade;
    }
    auto routine = StartCoroutine(FadeBricks(start, end, duration, fade));
    if (routine && routine->IsRunning())
    {
        fade->routine = std::move(routine);
    }
    return fade;
}

void StepVisualizerPresentation::StopFade(std::shared_ptr<RunningFade>& fade)
{
    if (!fade)
    {
        return;
    }
    std::shared_ptr<RunningFade> stopped = std::move(fade);
    fade.reset();
    if (stopped->routine)
    {
        StopCoroutine(stopped->routine);
        stopped->routine.reset();
    }
    // A fade stopped where it stands still ends its clip and calls back, so callers waiting on it
    // go on and the view can drop back to on-demand rendering.
    CloseRun(*stopped);
}

void StepVisualizerPresentation::StopFades(std::shared_ptr<RunningFade>& slot)
{
    // A stopped fade's callback may start the next fade of the same operation at once (its caller
    // going on): that one is stopped too, as by any later call, rather than overwritten and left
    // running out of reach of the next call, of a hidden view and of the later calls on its bricks.
    while (slot)
    {
        StopFade(slot);
    }
}

void StepVisualizerPresentation::TakeBricksFromFades(const Bricks& bricks)
{
    // The latest call on a brick decides its visibility: a fade that is still running must not
    // give it its own end visibility later. A fade with nothing left to fade would only drive the
    // shared ghost alpha on under the bricks now ghosted, so it stops where it stands.
    const std::unordered_set<SceneBrick*> taken(bricks.begin(), bricks.end());
    for (std::shared_ptr<RunningFade>* slot :
         {&_showRoutine, &_hideRoutine, &_ghostRoutine, &_hideGhostRoutine})
    {
        if (!*slot || (*slot)->bricks.empty())
        {
            continue;
        }
        std::erase_if((*slot)->bricks,
                      [&](const Engine::Ref<SceneBrick>& b) { return taken.contains(b.RawUnchecked()); });
        if ((*slot)->bricks.empty())
        {
            StopFade(*slot);
        }
    }
}

void StepVisualizerPresentation::ShowBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    if (bricks.empty())
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    // Through a set of what is held: a step shows all its active bricks at once.
    std::unordered_set<SceneBrick*> held(_shouldShowBricks.begin(), _shouldShowBricks.end());
    for (SceneBrick* brick : bricks)
    {
        if (held.insert(brick).second)
        {
            _shouldShowBricks.push_back(brick);
        }
    }
    StopFade(_showRoutine);
    // A ghost fade-out still running (the step was left during it) would take the ghost alpha
    // down under these bricks and hide them at its end.
    StopFade(_hideGhostRoutine);
    TakeBricksFromFades(bricks);
    // The colliders are placed now, before the completion runs: what it shows or hides next is
    // not undone here afterwards.
    if (_shouldCreateBrickColliders)
    {
        AddColliders(bricks);
    }
    const bool allVisible =
        std::all_of(bricks.begin(), bricks.end(), [](SceneBrick* b) { return b->IsVisible(); });
    if (duration > 0.0f && !allVisible)
    {
        StopFades(_showRoutine);
        _showRoutine = StartFade(bricks, AlphaLevel::Zero, AlphaLevel::One, duration, std::move(onComplete), false);
    }
    else
    {
        FadeBricksInstant(bricks, AlphaLevel::One);
        if (onComplete)
        {
            onComplete();
        }
    }
}

void StepVisualizerPresentation::HideBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    if (bricks.empty())
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    const std::unordered_set<SceneBrick*> hidden(bricks.begin(), bricks.end());
    std::erase_if(_shouldShowBricks, [&](SceneBrick* b) { return hidden.contains(b); });
    StopFade(_hideRoutine);
    TakeBricksFromFades(bricks);
    // Removed now, before the completion runs: the bricks it shows next keep theirs.
    if (_shouldCreateBrickColliders)
    {
        RemoveColliders();
    }
    const bool allHidden = std::all_of(bricks.begin(), bricks.end(), [](SceneBrick* b) { return b->IsHidden(); });
    if (duration > 0.0f && !allHidden)
    {
        StopFades(_hideRoutine);
        _hideRoutine = StartFade(bricks, AlphaLevel::One, AlphaLevel::Zero, duration, std::move(onComplete), false);
    }
    else
    {
        FadeBricksInstant(bricks, AlphaLevel::Zero);
        if (onComplete)
        {
            onComplete();
        }
    }
}

void StepVisualizerPresentation::GhostBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    // As for a show: a ghost fade-out still running ends here, so it does not undo this ghosting.
    StopFade(_hideGhostRoutine);
    if (bricks.empty())
    {
        if (_krpCamera != nullptr)
        {
            _krpCamera->GhostAlpha = RenderConstants::DEFAULT_GHOST_ALPHA;
        }
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    StopFade(_ghostRoutine);
    TakeBricksFromFades(bricks);
    if (duration > 0.0f)
    {
        StopFades(_ghostRoutine);
        _ghostRoutine = StartFade(bricks, AlphaLevel::Zero, AlphaLevel::Ghost, duration, std::move(onComplete), true);
        return;
    }
    FadeBricksInstant(bricks, AlphaLevel::Ghost);
    if (_krpCamera != nullptr)
    {
        _krpCamera->GhostAlpha = RenderConstants::DEFAULT_GHOST_ALPHA;
    }
    if (onComplete)
    {
        onComplete();
    }
}

void StepVisualizerPresentation::HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    if (bricks.empty())
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    StopFade(_hideGhostRoutine);
    TakeBricksFromFades(bricks);
    // Removed now, before the completion runs: the bricks it shows next keep theirs.
    if (_shouldCreateBrickColliders)
    {
        RemoveColliders();
    }
    if (duration > 0.0f)
    {
        StopFades(_hideGhostRoutine);
        _hideGhostRoutine =
            StartFade(bricks, AlphaLevel::Ghost, AlphaLevel::Zero, duration, std::move(onComplete), false);
    }
    else
    {
        FadeBricksInstant(bricks, AlphaLevel::Zero);
        if (onComplete)
        {
            onComplete();
        }
    }
}

// ---- tap colliders ----

void StepVisualizerPresentation::AddColliders(const Bricks& bricks)
{
    for (SceneBrick* brick : bricks)
    {
        if (brick == nullptr)
        {
            continue;
        }
        // A brick that already has its colliders keeps them; the bricks after it still get theirs.
        // An entry left by a destroyed brick whose address a new brick took is not this brick's.
        if (auto it = _colliders.find(brick); it != _colliders.end())
        {
            if (it->second.brick == brick)
            {
                continue;
            }
            _colliders.erase(it);
        }
        BrickColliders& entry = _colliders[brick];
        entry.brick = Engine::Ref<SceneBrick>(brick);
        auto& list = entry.boxes;
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            if (renderer == nullptr || dynamic_cast<Engine::SkinnedMeshRenderer*>(renderer) != nullptr)
            {
                continue;
            }
            Engine::GameObject* object = renderer->gameObject();
            auto* box = object->AddComponent<Engine::BoxCollider>();
            auto* filter = object->GetComponent<Engine::MeshFilter>();
            if (filter != nullptr && filter->sharedMesh != nullptr)
            {
                box->center = filter->sharedMesh->bounds().center;
                box->size = filter->sharedMesh->bounds().size();
            }
            else
            {
                const Engine::Bounds world = renderer->bounds();
                const Engine::Vector3 scale = object->transform()->lossyScale();
                box->center = object->transform()->InverseTransformPoint(world.center);
                box->size = Engine::Vector3{scale.x != 0.0f ? world.size().x / std::abs(scale.x) : 0.0f,
                                            scale.y != 0.0f ? world.size().y / std::abs(scale.y) : 0.0f,
                                            scale.z != 0.0f ? world.size().z / std::abs(scale.z) : 0.0f};
            }
            list.emplace_back(box);
            auto* parent = object->AddComponent<ParentSceneBrick>();
            parent->reference = brick->gameObject();
            _referencesComponents.emplace_back(parent);
        }
    }
}

void StepVisualizerPresentation::RemoveColliders()
{
    // Colliders and references that went with their brick's object are passed over.
    auto colliders = std::move(_colliders);
    _colliders.clear();
    for (auto& [brick, entry] : colliders)
    {
        for (const auto& box : entry.boxes)
        {
            if (Engine::BoxCollider* alive = box.Get())
            {
                Engine::DestroyImmediate(alive);
            }
        }
    }
    auto references = std::move(_referencesComponents);
    _referencesComponents.clear();
    for (const auto& parent : references)
    {
        if (ParentSceneBrick* alive = parent.Get())
        {
            Engine::DestroyImmediate(alive);
        }
    }
}

void StepVisualizerPresentation::RemoveColliders(const Bricks& bricks)
{
    for (SceneBrick* brick : bricks)
    {
        auto it = _colliders.find(brick);
        if (it == _colliders.end())
        {
            continue;
        }
        BrickColliders entry = std::move(it->second);
        _colliders.erase(it);
        for (const auto& box : entry.boxes)
        {
            if (Engine::BoxCollider* alive = box.Get())
            {
                Engine::DestroyImmediate(alive);
            }
        }
    }
}

void StepVisualizerPresentation::TryGetBrick(Engine::Vector2 screenPosition)
{
    if (!_shouldCreateBrickColliders || _camera == nullptr)
    {
        return;
    }
    const Engine::Ray ray = _camera->ScreenPointToRay(Engine::Vector3{screenPosition.x, screenPosition.y, 0.0f});
    Engine::RaycastHit hit;
    if (!Engine::Physics::Raycast(ray, hit))
    {
        return;
    }
    auto* parent = hit.collider->gameObject()->GetComponent<ParentSceneBrick>();
    if (parent == nullptr || parent->reference == nullptr)
    {
        return;
    }
    if (auto* brick = parent->reference->GetComponent<SceneBrick>())
    {
        BrickTapped.Invoke(brick, screenPosition);
    }
}

// ---- rendering state ----

void StepVisualizerPresentation::SetBypassRenderingState(bool enableBypass)
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->SetBypassRenderingState(enableBypass);
    }
}

bool StepVisualizerPresentation::GetBypassRenderingState()
{
    return _krpCamera != nullptr && _krpCamera->CameraType == VEXO::ModelSDK::KRPCameraType::SimpleBypassCamera;
}

bool StepVisualizerPresentation::GetIsRenderingTransparentBricks()
{
    return VisibilityManager::HasTransparentBricks();
}

// The outline and the grayscale change the picture without anything the on-demand rendering watches
// changing: each asks for a 3D refresh, or a still camera would keep showing its last frame.
void StepVisualizerPresentation::ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks)
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->ApplyOutline(singleBricks, groupedBricks);
        TriggerHighRefresh3D();
    }
}

void StepVisualizerPresentation::ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                                              std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting)
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->ApplyOutline(singleBricks, groupedBricks, std::move(inBricksFitting));
        TriggerHighRefresh3D();
    }
}

void StepVisualizerPresentation::ResetOutline()
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->ResetOutline();
        TriggerHighRefresh3D();
    }
}

void StepVisualizerPresentation::ApplyGrayscale(const Bricks& bricks)
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->ApplyGrayscale(bricks);
        TriggerHighRefresh3D();
    }
}

void StepVisualizerPresentation::ResetGrayscaleBricks()
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->ResetGrayscale();
        TriggerHighRefresh3D();
    }
}

void StepVisualizerPresentation::SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options)
{
    if (_krpCamera != nullptr)
    {
        _krpCamera->SetBackgroundGradientOptions(options);
        TriggerHighRefresh3D();
    }
}

void StepVisualizerPresentation::ProcessFittings(StepCameraDataPtr data)
{
    // The platform camera has no fitting visualisation to hand the data to yet.
    (void)data;
}

void StepVisualizerPresentation::SetDiagnosticsProcessor(std::function<void()> processor)
{
    // One processor at a time: setting it again replaces it, so it never runs twice a frame.
    _diagnosticsProcessor.clear();
    if (processor)
    {
        _diagnosticsProcessor.push_back(std::make_shared<std::function<void()>>(std::move(processor)));
    }
}

Engine::Routine StepVisualizerPresentation::SilhouetteRoutine(float duration,
                                                              std::shared_ptr<RunningSilhouette> ramp)
{
    const float start = _krpCamera->SilhouetteAlpha;
    const float targetOpacity = ramp->target;
    float elapsed = 0.0f;
    while (elapsed < duration)
    {
        _krpCamera->SilhouetteAlpha = start + std::clamp(elapsed / duration, 0.0f, 1.0f) * (targetOpacity - start);
        co_yield nullptr;
        elapsed += Engine::Time::deltaTime();
    }
    EndSilhouette(ramp);
}

void StepVisualizerPresentation::EndSilhouette(const std::shared_ptr<RunningSilhouette>& ramp)
{
    std::erase(_silhouetteRamps, ramp);
    ramp->routine.reset();
    if (_krpCamera != nullptr)
    {
        _krpCamera->SilhouetteAlpha = ramp->target;
    }
    CloseRun(*ramp);
}

void StepVisualizerPresentation::StopSilhouettes()
{
    // Each ramp stops where it stands; it still ends its clip and calls back, so its caller goes on
    // and the view can drop back to on-demand rendering.
    const std::vector<std::shared_ptr<RunningSilhouette>> running = std::move(_silhouetteRamps);
    _silhouetteRamps.clear();
    for (const std::shared_ptr<RunningSilhouette>& ramp : running)
    {
        if (ramp->routine)
        {
            StopCoroutine(ramp->routine);
            ramp->routine.reset();
        }
        CloseRun(*ramp);
    }
}

void StepVisualizerPresentation::ApplySilhouette(const Bricks& bricks, float targetOpacity, float duration,
                                                 Callback onComplete)
{
    if (_krpCamera == nullptr)
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    // The camera has one silhouette alpha: a ramp still running would set its own end alpha over
    // this call's. So would one that the callback of a stopped ramp starts at once (its caller
    // going on): it is stopped as well.
    while (!_silhouetteRamps.empty())
    {
        StopSilhouettes();
    }
    if (bricks.empty() || duration == 0.0f)
    {
        if (!bricks.empty())
        {
            VisibilityManager::SetVisibility(bricks, SceneBrickVisibility::Silhouette, false);
        }
        _krpCamera->SilhouetteAlpha = targetOpacity;
        TriggerHighRefresh3D();
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    auto ramp = std::make_shared<RunningSilhouette>();
    ramp->target = targetOpacity;
    ramp->onComplete = std::move(onComplete);
    ramp->clipOpen = true;
    BeginHighRefreshRate(HighRefreshRateType::ThreeDimensional, kDebug);
    _silhouetteRamps.push_back(ramp);
    // A hidden view runs no routines (starting one fails): the ramp ends at once, as it would when
    // the view is hidden during it.
    if (!gameObject()->activeInHierarchy())
    {
        EndSilhouette(ramp);
        return;
    }
    auto routine = StartCoroutine(SilhouetteRoutine(duration, ramp));
    if (routine && routine->IsRunning())
    {
        ramp->routine = std::move(routine);
    }
}

void StepVisualizerPresentation::EnableShadows(bool enable)
{
    if (_krpCamera != nullptr)
    {
        if (_shadowSequence)
        {
            _shadowSequence->Kill();
            _shadowSequence.reset();
        }
        _krpCamera->ShadowStrength = 0.0f;
        if (enable)
        {
            _krpCamera->DeparentMainLight();
            Rendering::PlatformMainCamera* camera = _krpCamera;
            auto tween = Engine::Tweens::To([camera] { return camera->ShadowStrength; },
                                            [camera](const float& v) { camera->ShadowStrength = v; }, 1.0f, 1.0f);
            tween->SetTarget(this).OnUpdate([this] { TriggerHighRefresh3D(); });
            _shadowSequence = tween;
        }
        else
        {
            _krpCamera->ReparentMainLight();
        }
    }
    TriggerHighRefresh3D();
}

void StepVisualizerPresentation::ApplyCustomization(std::shared_ptr<Engine::Sprite> sprite)
{
    if (sprite == nullptr || _krpCamera == nullptr)
    {
        return;
    }
    _krpCamera->SpecialClearMode = VEXO::ModelSDK::KRPSpecialClearMode::Texture;
    _krpCamera->BackgroundTexture = sprite->texture();
    // A new background on a still camera that reuses its last frame is drawn on the next one.
    TriggerHighRefresh3D();
}

void StepVisualizerPresentation::ApplyCustomization(Engine::Color color)
{
    _backgroundTemporaryTexture = std::make_shared<Engine::Texture2D>(1, 1);
    _backgroundTemporaryTexture->SetPixel(0, 0, color);
    _backgroundTemporaryTexture->Apply();
    ApplyCustomization(Engine::Sprite::Create(_backgroundTemporaryTexture, Engine::Rect{0.0f, 0.0f, 1.0f, 1.0f},
                                              Engine::Vector2{0.0f, 0.0f}));
}

// ---- template ----

void BuildStepVisualizerPresentation(Engine::GameObject& root)
{
    root.AddComponent<Engine::Canvas>();
    auto* view = root.AddComponent<StepVisualizerPresentation>();

    auto* input = Engine::GameObject::CreateUI("GestureInputField", root.transform());
    auto* rect = input->GetComponent<Engine::RectTransform>();
    rect->SetAnchorMin(Engine::Vector2{0.0f, 0.0f});
    rect->SetAnchorMax(Engine::Vector2{1.0f, 1.0f});
    rect->SetSizeDelta(Engine::Vector2{0.0f, 0.0f});
    // An invisible graphic makes the whole surface a raycast target.
    input->AddComponent<Engine::Touchable>();
    view->_gestureInputField = input->AddComponent<Gesture::GestureInputField>();

    auto* cameraObject = Engine::GameObject::Create("StepCamera");
    cameraObject->SetParent(&root, false);
    view->_camera = cameraObject->AddComponent<Engine::Camera>();
    // The render pipeline tints a background texture with the camera's background colour: opaque
    // white shows the theme's image as it is.
    view->_camera->backgroundColor = Engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
    view->_krpCamera = cameraObject->AddComponent<Rendering::PlatformMainCamera>();
    cameraObject->AddComponent<Rendering::ODRController>();
    view->_cameraPositioningBehaviour = cameraObject->AddComponent<Rendering::CameraPositioningBehaviour>();
}

}  // namespace ZORVPlatform::Agents::StepVisualizer
