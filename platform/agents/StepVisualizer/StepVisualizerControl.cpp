/*
 * Joins the step view to its parent agent: commands for the camera, the bricks and the rendering
 * go down to the view, and touches come back as camera moves, notifications and tracked
 * interactions. Touches pass through the gesture recognizer to OnOrbit, OnPan and OnPinch, which
 * work from a shared focus point and the reference camera data that a finished camera move
 * replaces. Setup has to run before gestures can move the camera, since it fetches the positioning
 * behaviour. OnDispose cuts the subscriptions, waits and tutorial sequences that could still call
 * back.
 */
#include "platform/agents/StepVisualizer/StepVisualizerControl.h"

#include <algorithm>
#include <cmath>

#include "designsystem/Gesture/GestureInputField.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/tween/Tween.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/Experience/Root/RoutedEventArguments.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/AlignmentValidation/IAlignmentValidationControl.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/agents/StepVisualizer/StepVisualizerEventArguments.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"

namespace ZORVPlatform::Agents::StepVisualizer
{

using Engine::Vector2;
using Engine::Vector3;

namespace
{
template <class T, class... Args>
PAC::EventArgumentPtr Make(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

// Waits, then runs done and action in that order, so the finished wait is already off the
// control's list when the action starts. A cancelled wait runs neither. The source is taken by
// value, which keeps it alive for as long as the wait lasts.
Engine::Task<void> RunAfter(Engine::InScope scope, int milliseconds, std::shared_ptr<Engine::CancellationTokenSource> source,
                            std::function<void()> action, std::function<void()> done)
{
    auto wait = Engine::Delay(milliseconds, source->Token());
    co_await wait;
    done();
    action();
    (void)scope;
}

// The hands' travel is measured as the recognizer measures a finger's (inches for an orbit,
// centimetres for a pinch), with its fallbacks for a screen whose dpi is unknown.
float ScreenDpi()
{
    return VEXO::ModelSDK::GeometryUtils::GetScreenDpi();
}

float ScreenPixelsPerCm()
{
    return VEXO::Base::DeviceUtils::ScreenPixelsPerCm();
}

using HeldBricks = std::vector<Engine::Ref<VEXO::ModelSDK::Model::SceneBrick>>;

// Turns plain pointers into checked handles for lists kept beyond the call; Live later leaves out
// the bricks destroyed in the meantime.
HeldBricks Hold(const IStepVisualizerControl::Bricks& bricks)
{
    return HeldBricks(bricks.begin(), bricks.end());
}

// The held bricks the scene has not destroyed, in their order.
IStepVisualizerControl::Bricks Live(const HeldBricks& held)
{
    IStepVisualizerControl::Bricks live;
    live.reserve(held.size());
    for (const auto& brick : held)
    {
        if (auto* b = brick.Get())
        {
            live.push_back(b);
        }
    }
    return live;
}

// Gives the first corner of the finger tip's rectangle, or (0, 0) without one. The tutorials
// measure movement as differences between such points, so a fixed corner serves as well as the
// centre.
Vector2 FingerTip(const StepView::TutorialHand& hand)
{
    if (hand.fingerTip == nullptr)
    {
        return Vector2{0.0f, 0.0f};
    }
    const auto corners = hand.fingerTip->GetWorldCorners();
    return Vector2{corners[0].x, corners[0].y};
}
}  // namespace

// Only stores the refresh rate and the customization; the view is first used in OnConstruct.
StepVisualizerControl::StepVisualizerControl(IStepVisualizerPresentation* presentation,
                                             std::unique_ptr<IStepVisualizerAbstraction> abstraction,
                                             PAC::IMediator* parent,
                                             std::shared_ptr<StepVisualizerCustomization> customization,
                                             ScreenRefreshRate maxRefreshRate)
    : Control(presentation, std::move(abstraction), parent), _maxRefreshRate(maxRefreshRate),
      _initialCustomization(std::move(customization))
{
}

StepVisualizerControl::~StepVisualizerControl() = default;

void StepVisualizerControl::OnConstruct()
{
    IStepVisualizerPresentation* view = Presentation();
    if (view != nullptr)
    {
        _cameraTransformRef = view->GetStepCameraTransform();
        _panSensitivity = view->GetPanSensitivity();
        _orbitSensitivity = view->GetOrbitSensitivity();
        _zoomSensitivity = view->GetZoomSensitivity();
        _zoomInLimit = view->GetZoomInLimit();
    }
    // The recognizer has to exist before the next call, which subscribes to its events.
    _gestureRecognizer = std::make_unique<Gesture::GestureStateMachine>();
    SetupAllowedGestures(Gestures::All);
    if (view != nullptr)
    {
        // The order of the three entries in this list matters: brick tapped, on-demand rendering,
        // animation completed. OnDispose removes them by index, so a new subscription has to be
        // added in both places.
        _presentationSubscriptions.push_back(view->AddBrickTapped(
            [this](SceneBrick* brick, Vector2 position) { Notify(Make<BrickTappedEventArgument>(brick, position)); }));
        _touchSubscription = view->AddTouchEvent([this](const GestureInputData& data) { OnTouch(data); });
        _presentationSubscriptions.push_back(view->AddOdrActivated(
            [this](bool active)
            {
                // While on-demand rendering is active the display may run at a third of its rate;
                // otherwise the rate given at construction is requested.
                Notify(Make<Experience::SetScreenRefreshEventArgument>(active ? ScreenRefreshRate::Third
                                                                              : _maxRefreshRate));
            }));
        _presentationSubscriptions.push_back(
            view->AddBrickAnimationCompleted([this] { Notify(Make<BrickAnimationCompleteEventArgument>()); }));
        view->SetDiagnosticsProcessor([this] { OnDiagnostics(); });
    }
    SetCustomization(_initialCustomization);
}

void StepVisualizerControl::OnDispose()
{
    // Goes first: camera callbacks and tutorial updates hold weak copies of this token and do
    // nothing once it is gone, even if a later step here makes them run.
    _lifetime.reset();
    CancelSingleTaps();
    for (auto& weak : _tutorialSequences)
    {
        // The entries are weak because a sequence may have ended with its tutorial; those are
        // simply passed over.
        if (auto sequence = weak.lock())
        {
            sequence->Kill(false);
        }
    }
    _tutorialSequences.clear();
    if (_gestureRecognizer)
    {
        _gestureRecognizer->Dispose();
    }
    // Still needs the view's handlers in place of nothing else: running moves are completed, so
    // the bricks stand at their end positions, and the view does not report this as a finished
    // animation.
    StopBrickAnimations();
    if (IStepVisualizerPresentation* view = Presentation())
    {
        view->SetDiagnosticsProcessor(nullptr);
        view->RemoveTouchEvent(_touchSubscription);
        // The view is destroyed at the end of the frame, possibly after this control: what it
        // raises until then reaches none of the control's handlers.
        if (_presentationSubscriptions.size() == 3)
        {
            view->RemoveBrickTapped(_presentationSubscriptions[0]);
            view->RemoveOdrActivated(_presentationSubscriptions[1]);
            view->RemoveBrickAnimationCompleted(_presentationSubscriptions[2]);
        }
    }
    _presentationSubscriptions.clear();
}

PAC::DebugResponsePtr StepVisualizerControl::OnHandleDebugRequest(PAC::DebugRequest& /*request*/)
{
    return nullptr;
}

// Handles the pipeline argument itself and stops it there, so the parent never receives it; other
// arguments go on through the base class.
void StepVisualizerControl::Notify(const PAC::EventArgumentPtr& argument)
{
    if (auto* pipeline = dynamic_cast<SetRenderingPipelineDataEventArgument*>(argument.get()))
    {
        SetBypassRenderingState(pipeline->BypassRenderingPipeline);
        return;
    }
    Control::Notify(argument);
}

void StepVisualizerControl::EnableInput()
{
    if (IStepVisualizerPresentation* view = Presentation())
    {
        view->SetInputEnabled(true);
    }
}

void StepVisualizerControl::DisableInput()
{
    if (IStepVisualizerPresentation* view = Presentation())
    {
        view->SetInputEnabled(false);
    }
}

// Without an abstraction or a tracking service the interaction is dropped, so callers need no
// check of their own.
void StepVisualizerControl::Track(Tracking::TrackingContextPtr event)
{
    if (IStepVisualizerAbstraction* data = Abstraction(); data != nullptr && data->TrackingService() != nullptr)
    {
        data->TrackingService()->TrackEvent(std::move(event));
    }
}

// ---- set-up and simple pass-throughs ----

Engine::Camera* StepVisualizerControl::GetStepCamera()
{
    IStepVisualizerPresentation* view = Presentation();
    return view != nullptr ? view->GetStepCamera() : nullptr;
}

// Prepares the view for a new set of bricks and may be called again for the next set. The bricks
// are kept as checked handles even when there is no view.
void StepVisualizerControl::Setup(const Bricks& bricks)
{
    IStepVisualizerPresentation* view = Presentation();
    _bricks = Hold(bricks);
    if (view == nullptr)
    {
        return;
    }
    view->SetupCamera(bricks, nullptr);
    // Read after the view has set up its camera. Until then this handle is empty, and orbit, pan
    // and pinch leave the camera alone.
    _cameraPositioningRef = view->GetCameraPositioningBehaviour();
    Rendering::CameraPositioningBehaviour* positioning = _cameraPositioningRef.Get();
    SetupStickers(bricks);
    using Request = PAC::CreateControlEventArgument<AlignmentValidation::IAlignmentValidationControl,
                                                    AlignmentValidation::CreateAlignmentValidationOptions>;
    // The overlay is made once per control, and only where an agent factory can build it.
    if (!_alignmentValidationRequested && positioning != nullptr &&
        PAC::AgentFactory::PlatformAgents().Contains<Request>())
    {
        // Marked before the child is requested, so another Setup does not ask for a second
        // overlay, whether or not the first has been delivered yet.
        _alignmentValidationRequested = true;
        AlignmentValidation::CreateAlignmentValidationOptions options;
        options.Camera = positioning->Camera;
        CreateChild<AlignmentValidation::IAlignmentValidationControl, AlignmentValidation::CreateAlignmentValidationOptions>(
            [this](AlignmentValidation::IAlignmentValidationControl& child)
            {
                // The overlay starts hidden and is shown only through ShowAlignmentValidation.
                _alignmentValidation = &child;
                child.Hide();
            },
            options, std::make_shared<PAC::SortOrderArgument>(view, PAC::InsertType::Above));
    }
    // Sent on each Setup, with null when the view has no camera.
    Engine::Camera* camera = view->GetStepCamera();
    Notify(Make<Experience::SetCameraForBlurEventArgument>(
        camera != nullptr ? camera->gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>() : nullptr));
}

void StepVisualizerControl::SetupStickers(const Bricks& bricks)
{
    if (auto* view = Presentation())
    {
        view->SetupStickers(bricks);
    }
}

void StepVisualizerControl::ToggleStickerAnimations(const Bricks& bricks, bool animate, float delayDuration,
                                                    float animationDuration)
{
    if (auto* view = Presentation())
    {
        view->ToggleStickerAnimations(bricks, animate, delayDuration, animationDuration);
    }
}

void StepVisualizerControl::PauseStickerAnimations(bool skipToEnd)
{
    if (auto* view = Presentation())
    {
        view->PauseStickerAnimations(skipToEnd);
    }
}

void StepVisualizerControl::ResumeStickerAnimations()
{
    if (auto* view = Presentation())
    {
        view->ResumeStickerAnimations();
    }
}

// A null customization changes nothing, so the background set before stays.
void StepVisualizerControl::SetCustomization(std::shared_ptr<StepVisualizerCustomization> customization)
{
    if (customization != nullptr)
    {
        if (auto* view = Presentation())
        {
            view->ApplyCustomization(customization->BackgroundTexture);
        }
    }
}

void StepVisualizerControl::SetBackgroundColor(Engine::Color color)
{
    if (auto* view = Presentation())
    {
        view->ApplyCustomization(color);
    }
}

// Sets what the gestures work from and moves the focus point to the data's target. Null data stops
// orbit and pan, and pinch with a perspective camera, but leaves the focus point where it was.
void StepVisualizerControl::SetGesturesReferenceCameraData(StepCameraDataPtr data)
{
    _stepCameraData = std::move(data);
    if (_stepCameraData)
    {
        _focusPoint = _stepCameraData->target;
    }
}

void StepVisualizerControl::SetBypassRenderingState(bool enabled)
{
    if (auto* view = Presentation())
    {
        view->SetBypassRenderingState(enabled);
    }
}

bool StepVisualizerControl::GetBypassRenderingState()
{
    auto* view = Presentation();
    return view != nullptr && view->GetBypassRenderingState();
}

// ---- camera moves ----

StepVisualizerControl::Callback StepVisualizerControl::AfterCameraMove(std::function<void()> update,
                                                                       Callback onComplete)
{
    // The callback may be held by the view for longer than the control lives, so it tests a weak
    // copy of the lifetime token before it touches anything. The update runs before onComplete, so
    // the caller already finds the new reference data.
    std::weak_ptr<int> alive = _lifetime;
    return [alive, update = std::move(update), onComplete = std::move(onComplete)]
    {
        if (alive.expired())
        {
            return;
        }
        update();
        if (onComplete)
        {
            onComplete();
        }
    };
}

// Makes the given data both the place a reset returns to and the reference for gestures, then
// tells the parent.
void StepVisualizerControl::ConfiguredCameraUpdate(const StepCameraDataPtr& to)
{
    _lastConfiguredCameraData = to;
    SetGesturesReferenceCameraData(to);
    Notify(Make<StepView::CameraMovedToConfiguredPositionEventArgument>());
}

// The reference data changes only when the move ends; gestures during the move still work from the
// earlier data. The target is passed on as a copy because the callback needs it too.
void StepVisualizerControl::MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration,
                                       Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->MoveCamera(std::move(from), to, duration,
                         AfterCameraMove([this, to] { ConfiguredCameraUpdate(to); }, std::move(onComplete)));
    }
}

void StepVisualizerControl::MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->MoveCamera(to, duration,
                         AfterCameraMove([this, to] { ConfiguredCameraUpdate(to); }, std::move(onComplete)));
    }
}

void StepVisualizerControl::FocusCamera(StepCameraDataPtr to, float duration, Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->FocusCamera(to, duration,
                          AfterCameraMove([this, to] { ConfiguredCameraUpdate(to); }, std::move(onComplete)));
    }
}

void StepVisualizerControl::PanCameraToViewportPosition(Vector2 viewportTarget, Vector3 modelStart, float duration,
                                                        Callback onComplete)
{
    if (auto* view = Presentation())
    {
        // A pan still running at the disposal ends in the view after the control (and its caller)
        // may be gone: it then calls no one back.
        view->PanCameraToViewportPosition(viewportTarget, modelStart, duration,
                                          AfterCameraMove([] {}, std::move(onComplete)));
    }
}

void StepVisualizerControl::StopPanningCamera()
{
    if (auto* view = Presentation())
    {
        view->StopPanningCamera();
    }
}

// A result of 0 means either that the camera is at the position or that there is no camera
// transform.
float StepVisualizerControl::GetCameraDistance(const StepCameraData& to)
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    return cameraTransform != nullptr ? Vector3::Distance(cameraTransform->position(), to.position) : 0.0f;
}

// Returns to the last configured position. A call during a running reset, or before any position
// was configured, is ignored, and its callback is not run.
void StepVisualizerControl::ResetCameraPosition(float duration, Callback onComplete)
{
    if (_isResetingCameraPosition || !_lastConfiguredCameraData)
    {
        return;
    }
    _isResetingCameraPosition = true;
    StepCameraDataPtr target = _lastConfiguredCameraData;
    // Unlike MoveCamera, this replaces the reference data before the move starts, so gestures made
    // on the way already refer to the target.
    ConfiguredCameraUpdate(target);
    if (auto* view = Presentation())
    {
        view->MoveCamera(target, duration,
                         AfterCameraMove(
                             [this, target]
                             {
                                 _isResetingCameraPosition = false;
                                 // Set once more at the end, since a pan during the move may have
                                 // shifted the focus point.
                                 _focusPoint = target->target;
                                 Notify(Make<StepView::CameraReachedTheConfiguredPositionEventArgument>());
                             },
                             std::move(onComplete)));
    }
}

// Uses the bricks given to Setup, without those destroyed since then.
void StepVisualizerControl::SetupCamera(StepCameraDataPtr data)
{
    if (auto* view = Presentation())
    {
        view->SetupCamera(Live(_bricks), std::move(data));
    }
}

void StepVisualizerControl::PingPongRotation(const IsRotatedResult& isRotatedResult, GetCameraDataForView getCameraData)
{
    // Before Setup there is no behaviour to ask, and then neither of the two functions is called.
    Rendering::CameraPositioningBehaviour* const positioning = _cameraPositioningRef.Get();
    if (positioning != nullptr)
    {
        positioning->PingPongRotateAround(isRotatedResult, std::move(getCameraData));
    }
}

void StepVisualizerControl::RecalculateCameraData(float viewportWidth, float viewportHeight)
{
    // Rounds down to a whole number, such as 1079.6 to 1079. Converting a float outside the range
    // of int is undefined, so the value is first limited to 2.0e9 either way, and NaN or infinity
    // becomes 0.
    const auto whole = [](float v)
    { return std::isfinite(v) ? static_cast<int>(std::clamp(std::floor(v), -2.0e9f, 2.0e9f)) : 0; };
    Notify(Make<RecalculateCameraDataEventArgument>(whole(viewportWidth), whole(viewportHeight)));
}

// ---- bricks ----

void StepVisualizerControl::SetBrickAnimations(std::optional<BrickAnimations> animations)
{
    _lastBrickAnimationData = std::move(animations);
    // The data is kept until the next step sets its own, and the scene may destroy some of its
    // bricks meanwhile (a model unloaded): a tap's replay must not reach them.
    _lastBrickAnimationBricks.clear();
    // One handle is stored for each entry, including entries without a brick, because
    // LiveBrickAnimations matches the two lists by index.
    if (_lastBrickAnimationData)
    {
        for (const auto& entry : *_lastBrickAnimationData)
        {
            _lastBrickAnimationBricks.emplace_back(entry.Brick);
        }
    }
}

// Returns a copy in which each destroyed brick is null. The view skips such entries when it plays
// or replays, so the rest of the step still animates. Missing data stays missing.
std::optional<StepVisualizerControl::BrickAnimations> StepVisualizerControl::LiveBrickAnimations() const
{
    std::optional<BrickAnimations> live = _lastBrickAnimationData;
    if (live)
    {
        for (size_t i = 0; i < live->size() && i < _lastBrickAnimationBricks.size(); ++i)
        {
            (*live)[i].Brick = _lastBrickAnimationBricks[i].Get();
        }
    }
    return live;
}

void StepVisualizerControl::PlayBrickAnimations()
{
    StopBrickAnimations();
    if (auto* view = Presentation())
    {
        view->PlayBricksAnimations(LiveBrickAnimations());
    }
}

void StepVisualizerControl::ReplayBrickAnimations()
{
    // Without data for the step a tap replays nothing; the view also ignores the call while an
    // animation is running.
    if (!_lastBrickAnimationData)
    {
        return;
    }
    if (auto* view = Presentation())
    {
        view->ReplayBricksAnimations(LiveBrickAnimations());
    }
}

void StepVisualizerControl::StopBrickAnimations()
{
    if (auto* view = Presentation())
    {
        view->StopBricksAnimations();
    }
}

void StepVisualizerControl::ShowBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    // Remembered so that ToggleColliders can later add colliders to these bricks without being
    // given them again.
    _visibleBricks = Hold(bricks);
    if (auto* view = Presentation())
    {
        view->ShowBricks(bricks, duration, std::move(onComplete));
    }
}

void StepVisualizerControl::HideBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->HideBricks(bricks, duration, std::move(onComplete));
    }
}

// Hides every brick from Setup that still exists. The outlines are cleared first, so none remains
// around a hidden brick.
void StepVisualizerControl::HideBricks(float duration, Callback onComplete)
{
    ResetOutline();
    if (auto* view = Presentation())
    {
        view->HideBricks(Live(_bricks), duration, std::move(onComplete));
    }
}

void StepVisualizerControl::GhostBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    auto* view = Presentation();
    // With the rendering pipeline bypassed there is no ghosting. The callback still runs, at once,
    // so a caller waiting for it can go on.
    if (view == nullptr || view->GetBypassRenderingState())
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    view->GhostBricks(bricks, duration, std::move(onComplete));
}

void StepVisualizerControl::HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete)
{
    auto* view = Presentation();
    // Follows the same rule as GhostBricks, so showing and hiding ghosts both finish at once while
    // the pipeline is bypassed.
    if (view == nullptr || view->GetBypassRenderingState())
    {
        if (onComplete)
        {
            onComplete();
        }
        return;
    }
    view->HideGhostBricks(bricks, duration, std::move(onComplete));
}

void StepVisualizerControl::ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                                         std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting)
{
    if (auto* view = Presentation())
    {
        view->ApplyOutline(singleBricks, groupedBricks, std::move(inBricksFitting));
    }
}

void StepVisualizerControl::ApplySilhouette(const Bricks& bricks, float targetOpacity, float duration,
                                            Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->ApplySilhouette(bricks, targetOpacity, duration, std::move(onComplete));
    }
}

void StepVisualizerControl::EnableShadows(bool enable)
{
    if (auto* view = Presentation())
    {
        view->EnableShadows(enable);
    }
}

void StepVisualizerControl::ResetOutline()
{
    if (auto* view = Presentation())
    {
        view->ResetOutline();
    }
}

void StepVisualizerControl::ProcessFittings()
{
    if (auto* view = Presentation())
    {
        view->ProcessFittings(_lastConfiguredCameraData);
    }
}

void StepVisualizerControl::ShowAlignmentValidation(std::shared_ptr<DataModels::ViewInfo> view,
                                                    const Bricks& bricksAlreadyIntroduced)
{
    // The overlay exists only if Setup could request it and it was delivered; otherwise showing it
    // does nothing.
    if (_alignmentValidation != nullptr)
    {
        _alignmentValidation->Show(std::move(view), bricksAlreadyIntroduced);
    }
}

void StepVisualizerControl::HideAlignmentValidation()
{
    if (_alignmentValidation != nullptr)
    {
        _alignmentValidation->Hide();
    }
}

// Changes the setting as well as the colliders that exist now. All are removed before any are
// added, so switching on twice does not leave a brick with two sets.
void StepVisualizerControl::ToggleColliders(bool shouldCreateColliders)
{
    SetShouldCreateBrickColliders(shouldCreateColliders);
    if (auto* view = Presentation())
    {
        view->RemoveColliders();
        if (shouldCreateColliders)
        {
            view->AddColliders(Live(_visibleBricks));
        }
    }
}

// Affects only the given bricks and leaves the general setting alone, unlike the overload without
// bricks.
void StepVisualizerControl::ToggleColliders(const Bricks& bricks, bool shouldCreateColliders)
{
    if (auto* view = Presentation())
    {
        shouldCreateColliders ? view->AddColliders(bricks) : view->RemoveColliders(bricks);
    }
}

void StepVisualizerControl::SetShouldCreateBrickColliders(bool value)
{
    if (auto* view = Presentation())
    {
        view->SetShouldCreateBrickColliders(value);
    }
}

void StepVisualizerControl::SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider)
{
    if (auto* view = Presentation())
    {
        view->SetOdrSettingProvider(provider);
    }
}

void StepVisualizerControl::BeginHighRefreshRateClip(HighRefreshRateType type)
{
    if (auto* view = Presentation())
    {
        view->BeginHighRefreshRate(type, "debug");
    }
}

void StepVisualizerControl::EndHighRefreshRateClip(HighRefreshRateType type)
{
    if (auto* view = Presentation())
    {
        view->EndHighRefreshRate(type, "debug");
    }
}

void StepVisualizerControl::DoExpandAnimation(
    const std::vector<WhileBuildingBrowser::CustomizationAnimationKeyframe>& keyframes)
{
    if (auto* view = Presentation())
    {
        view->DoExpandAnimation(keyframes);
    }
}

void StepVisualizerControl::DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete)
{
    if (auto* view = Presentation())
    {
        view->DoDarkenSceneAnimation(emissiveBricks, std::move(onComplete));
    }
}

void StepVisualizerControl::DoLightenSceneAnimation(Callback onComplete, float duration)
{
    if (auto* view = Presentation())
    {
        view->DoLightenSceneAnimation(std::move(onComplete), duration);
    }
}

void StepVisualizerControl::ResetDarkenAnimation()
{
    if (auto* view = Presentation())
    {
        view->ResetDarkenAnimation();
    }
}

void StepVisualizerControl::ApplyGrayscale(const Bricks& bricks)
{
    if (auto* view = Presentation())
    {
        view->ApplyGrayscale(bricks);
    }
}

void StepVisualizerControl::ResetGrayscaleBricks()
{
    if (auto* view = Presentation())
    {
        view->ResetGrayscaleBricks();
    }
}

Gesture::GestureInputField* StepVisualizerControl::GetGestureInputField()
{
    auto* view = Presentation();
    return view != nullptr ? view->GetGestureInputField() : nullptr;
}

void StepVisualizerControl::SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options)
{
    if (auto* view = Presentation())
    {
        view->SetBackgroundGradientOptions(options);
    }
}

// ---- gestures ----

void StepVisualizerControl::BeginGesture(Gestures gesture)
{
    // Each gesture has its own bit, so a pan and a pinch can be marked as running at the same
    // time.
    _runningGestures |= static_cast<std::int32_t>(gesture);
}

// Clears the mark and tells whether it was set. A gesture can be ended by the recognizer or by
// SetupAllowedGestures; whichever comes first gets true, so the parent hears of one end only.
bool StepVisualizerControl::EndGesture(Gestures gesture)
{
    const auto flag = static_cast<std::int32_t>(gesture);
    const bool running = (_runningGestures & flag) != 0;
    _runningGestures &= ~flag;
    return running;
}

// Rebuilds the subscriptions from nothing on each call, so the last call alone decides what is
// heard. Gestures that are no longer allowed are closed before their handlers go.
void StepVisualizerControl::SetupAllowedGestures(Gestures gestures)
{
    auto& events = _gestureRecognizer->Events();
    // A running orbit, pan or pinch no longer allowed ends here for the parent: its end from the
    // recognizer is no longer heard, and the parent's overlay would stay hidden until the next
    // gesture. Its interaction is not tracked: the user did not end it.
    for (const Gestures continuous : {Gestures::Pan, Gestures::Swipe, Gestures::Pinch})
    {
        if (!HasGesture(gestures, continuous) && EndGesture(continuous))
        {
            Notify(Make<ShowHideControlEventArgument>(true));
        }
    }
    // A tap still waiting out the double-tap window is a single tap no longer allowed: it neither
    // replays nor picks when the window ends.
    if (!HasGesture(gestures, Gestures::SingleTap))
    {
        CancelSingleTaps();
    }
    // The list does not record which event a handle came from, so each one is offered to all of
    // the events.
    for (Engine::EventHandle h : _gestureSubscriptions)
    {
        events.PanEvent.Remove(h);
        events.PanStartedEvent.Remove(h);
        events.PanEndedEvent.Remove(h);
        events.SwipeEvent.Remove(h);
        events.SwipeStartedEvent.Remove(h);
        events.SwipeEndedEvent.Remove(h);
        events.PinchEvent.Remove(h);
        events.PinchStartedEvent.Remove(h);
        events.PinchEndedEvent.Remove(h);
        events.SingleTapEvent.Remove(h);
        events.DoubleTapEvent.Remove(h);
    }
    _gestureSubscriptions.clear();
    // Nothing is subscribed for None, but the work above has still ended the running gestures and
    // the waiting taps.
    if (gestures == Gestures::None)
    {
        return;
    }
    auto& subs = _gestureSubscriptions;
    if (HasGesture(gestures, Gestures::Pan))
    {
        subs.push_back(events.PanEvent.Add([this](Vector2 p, Vector2 d) { OnPan(p, d); }));
        subs.push_back(events.PanStartedEvent.Add(
            [this](Vector2 p)
            {
                BeginGesture(Gestures::Pan);
                Notify(Make<ShowHideControlEventArgument>(false));
                // Kept until the pan ends, where the start and end positions are tracked together.
                _interactionState.PanStart = p;
            }));
        subs.push_back(events.PanEndedEvent.Add(
            [this](Vector2 p)
            {
                // A pan cut off while it was not allowed has ended for the parent already.
                if (!EndGesture(Gestures::Pan))
                {
                    return;
                }
                Notify(Make<ShowHideControlEventArgument>(true));
                Track(std::make_shared<Tracking::PanInteraction>(_interactionState.PanStart.x,
                                                                 _interactionState.PanStart.y, p.x, p.y));
            }));
    }
    if (HasGesture(gestures, Gestures::Swipe))
    {
        subs.push_back(events.SwipeEvent.Add([this](Vector2 p, Vector2 d) { OnOrbit(p, d); }));
        subs.push_back(events.SwipeStartedEvent.Add(
            [this](Vector2 p)
            {
                BeginGesture(Gestures::Swipe);
                Notify(Make<ShowHideControlEventArgument>(false));
                _interactionState.SwipeStart = p;
                // The totals start at zero for each orbit; OnOrbit adds the angles it really
                // applied, and the end handler tracks the sums.
                _interactionState.OrbitX = 0.0f;
                _interactionState.OrbitY = 0.0f;
                Notify(Make<StepView::TutorialActionPerformedEventArgument>("TUTORIAL_MOVE"));
            }));
        subs.push_back(events.SwipeEndedEvent.Add(
            [this](Vector2 p)
            {
                if (!EndGesture(Gestures::Swipe))
                {
                    return;
                }
                Notify(Make<ShowHideControlEventArgument>(true));
                const InteractionState& s = _interactionState;
                Track(std::make_shared<Tracking::RotateInteraction>(s.SwipeStart.x, s.SwipeStart.y, p.x, p.y,
                                                                    s.OrbitX, s.OrbitY));
            }));
    }
    if (HasGesture(gestures, Gestures::Pinch))
    {
        subs.push_back(events.PinchEvent.Add([this](Vector2 p, float d) { OnPinch(p, d); }));
        subs.push_back(events.PinchStartedEvent.Add(
            [this](Vector2)
            {
                BeginGesture(Gestures::Pinch);
                Notify(Make<ShowHideControlEventArgument>(false));
                // Collects the pinch amounts of this one gesture for the tracked zoom.
                _interactionState.TotalZoom = 0.0f;
                Notify(Make<StepView::TutorialActionPerformedEventArgument>("TUTORIAL_ZOOM"));
            }));
        subs.push_back(events.PinchEndedEvent.Add(
            [this](Vector2)
            {
                if (!EndGesture(Gestures::Pinch))
                {
                    return;
                }
                Notify(Make<ShowHideControlEventArgument>(true));
                auto zoom = std::make_shared<Tracking::ZoomInteraction>();
                zoom->ZoomAmount = _interactionState.TotalZoom;
                Track(zoom);
            }));
    }
    if (HasGesture(gestures, Gestures::SingleTap))
    {
        // A single tap has two handlers, one that tracks and replays and one that picks a brick.
        // Each schedules its own wait, so one tap puts two sources on the list, and a double tap
        // cancels both.
        subs.push_back(events.SingleTapEvent.Add(
            [this](Vector2 p)
            {
                ScheduleSingleTap(
                    [this, p]
                    {
                        Track(std::make_shared<Tracking::SingleTapInteraction>(p.x, p.y));
                        ReplayBrickAnimations();
                    });
            }));
        subs.push_back(events.SingleTapEvent.Add(
            [this](Vector2 p)
            {
                ScheduleSingleTap(
                    [this, p]
                    {
                        // The view is looked up when the wait is over, not when the tap is made.
                        if (auto* view = Presentation())
                        {
                            view->TryGetBrick(p);
                        }
                    });
            }));
    }
    if (HasGesture(gestures, Gestures::DoubleTap))
    {
        subs.push_back(events.DoubleTapEvent.Add([this](Vector2 p) { OnDoubleTap(p); }));
    }
}

// Any other input, even one that never becomes a gesture, interrupts a tutorial. A cancel skips
// the notification but still goes to the recognizer, which needs it to end what it has begun.
void StepVisualizerControl::OnTouch(const GestureInputData& data)
{
    // A pointer cancelled as the surface stops taking input is no new touch of the user's.
    if (data.TouchType != GestureInputData::InputType::Cancel)
    {
        Notify(Make<StepView::TutorialInterruptEventArgument>());
    }
    _gestureRecognizer->SetGestureInput(data);
}

// Holds the action back for the length of the double-tap window, since only then is it clear that
// no second tap follows.
void StepVisualizerControl::ScheduleSingleTap(std::function<void()> action)
{
    // Rounded instead of cut off: a product such as 299.99 gives 300 and not 299.
    const int delay = static_cast<int>(std::nearbyint(Gesture::GestureStateMachine::DoubleTapDuration() * 1000.0f));
    auto source = std::make_shared<Engine::CancellationTokenSource>();
    _singleTapCancellationTokenSources.push_back(source);
    // The callback holds the source weakly; RunAfter still owns it while the callback runs, so the
    // lock finds the entry to remove.
    std::weak_ptr<Engine::CancellationTokenSource> weak = source;
    auto task = RunAfter(Scope(), delay, source, std::move(action),
                         [this, weak]
                         {
                             auto self = weak.lock();
                             std::erase(_singleTapCancellationTokenSources, self);
                         });
    task.Forget();
}

void StepVisualizerControl::CancelSingleTaps()
{
    // The list is moved out before cancelling, because a cancelled wait may run code that changes
    // the member while it is being walked.
    auto sources = std::move(_singleTapCancellationTokenSources);
    _singleTapCancellationTokenSources.clear();
    for (auto& source : sources)
    {
        source->Cancel();
    }
}

// The waiting single taps are cancelled first, so a double tap does not also replay the animation
// or pick a brick. It then resets the camera, but only on a step without animation data; an empty
// list counts as data here.
void StepVisualizerControl::OnDoubleTap(Vector2 position)
{
    CancelSingleTaps();
    if (_lastBrickAnimationData)
    {
        return;
    }
    ResetCameraPosition(RESET_CAMERA_POSITION_ANIMATION_DURATION, nullptr);
    auto tap = std::make_shared<Tracking::DoubleTapInteraction>();
    tap->PositionX = position.x;
    tap->PositionY = position.y;
    Track(tap);
    Notify(Make<DoubleTapEventArgument>());
}

void StepVisualizerControl::RaiseCameraChangedByInput()
{
    Notify(Make<StepView::CameraPositionChangedByInputEventArgument>());
}

// Gives the axis for horizontal orbiting in world space. It reads the reference camera data
// without a check, so callers have to test that first, as OnOrbit and RotateCamera do.
Vector3 StepVisualizerControl::ModelUpAxis() const
{
    return _stepCameraData->emt.rotation() * Vector3::up;
}

// Returns the step unchanged or 0, never a part of it. It turns the direction from the camera to
// the focus point by x and drops the step when the result lies within the limit of straight up.
// With a limit of 10 and a direction 15 away from up, a step that closes 8 leaves 7 and is
// dropped; one that closes 4 leaves 11 and passes.
float StepVisualizerControl::ApplyVerticalLimit(float x) const
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    if (!_verticalRotationLimitEuler || cameraTransform == nullptr)
    {
        return x;
    }
    const Vector3 toFocus = _focusPoint - cameraTransform->position();
    const Vector3 d = toFocus.magnitude() <= 1e-5f ? Vector3::zero : toFocus.normalized();
    const Vector3 right = cameraTransform->right();
    const Vector3 r = Engine::Quaternion::AngleAxis(x, right) * d;
    const float a = Vector3::SignedAngle(r, Vector3::up, right);
    return std::abs(a) <= *_verticalRotationLimitEuler ? 0.0f : x;
}

// Turns the camera around the focus point: sideways travel around the model's up axis, vertical
// travel around the camera's right axis. An axis that is not allowed has its angle set to zero,
// which also keeps it out of the tracked totals.
void StepVisualizerControl::OnOrbit(Vector2 /*position*/, Vector2 delta)
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    Rendering::CameraPositioningBehaviour* const positioning = _cameraPositioningRef.Get();
    if (!_stepCameraData || positioning == nullptr || cameraTransform == nullptr)
    {
        return;
    }
    float yRotation = delta.x * _orbitSensitivity;
    float xRotation = -delta.y * _orbitSensitivity;
    switch (_allowedRotationAxis)
    {
    case AllowedRotationAxis::Vertical:
        yRotation = 0.0f;
        break;
    case AllowedRotationAxis::Horizontal:
        xRotation = 0.0f;
        break;
    case AllowedRotationAxis::None:
        xRotation = 0.0f;
        yRotation = 0.0f;
        break;
    case AllowedRotationAxis::All:
        break;
    }
    positioning->RotateAroundPoint(_focusPoint, ModelUpAxis(), yRotation);
    // Evaluated after the horizontal turn, which has already changed the camera's position and
    // right axis; measuring earlier would test the wrong direction.
    const float limited = ApplyVerticalLimit(xRotation);
    positioning->RotateAroundPoint(_focusPoint, cameraTransform->right(), limited);
    // Adds the limited angle, so a step that was dropped is not tracked as rotation.
    _interactionState.OrbitX += limited;
    _interactionState.OrbitY += yRotation;
    // The first orbit away from an orthographic view starts the change to perspective; the
    // interpolation test keeps later orbit events from starting it again.
    if (_stepCameraData->orthographic && positioning->IsOrthographic() && !positioning->IsInterpolating())
    {
        positioning->InterpolateToPerspective();
    }
    RaiseCameraChangedByInput();
}

// Turns around the data's rotation point instead of the focus point. It applies neither the
// allowed axes nor the vertical limit, and adds nothing to the tracked orbit.
void StepVisualizerControl::RotateCamera(Vector2 delta)
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    Rendering::CameraPositioningBehaviour* const positioning = _cameraPositioningRef.Get();
    if (!_stepCameraData || positioning == nullptr || cameraTransform == nullptr)
    {
        return;
    }
    positioning->RotateAroundPoint(_stepCameraData->rotationPoint, ModelUpAxis(),
                                   delta.x * _orbitSensitivity);
    positioning->RotateAroundPoint(_stepCameraData->rotationPoint, cameraTransform->right(),
                                   -delta.y * _orbitSensitivity);
    RaiseCameraChangedByInput();
}

void StepVisualizerControl::OnPan(Vector2 /*position*/, Vector2 delta)
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    Rendering::CameraPositioningBehaviour* const positioning = _cameraPositioningRef.Get();
    if (!_stepCameraData || positioning == nullptr || cameraTransform == nullptr)
    {
        return;
    }
    const float distance = _stepCameraData->focusPointDistance;
    // Moves the camera against the finger, so the scene appears to follow it, and by more the
    // farther away the focus is. With a sensitivity of 0.01, a delta of 20 and a distance of 50
    // the camera moves by -10 along its right axis.
    const float dx = _panSensitivity * (-delta.x) * distance;
    const float dy = _panSensitivity * (-delta.y) * distance;
    const Vector3 candidate =
        cameraTransform->position() + cameraTransform->right() * dx + cameraTransform->up() * dy;
    // Tested before anything is written, so a refused pan leaves the camera and the focus point
    // together.
    if (!IsMoveValid(candidate))
    {
        return;
    }
    // The focus point stays straight ahead at the same distance, so the next orbit turns around
    // what is now in the middle of the view.
    _focusPoint = candidate + cameraTransform->forward() * distance;
    positioning->SetPosition(candidate);
    RaiseCameraChangedByInput();
}

void StepVisualizerControl::OnPinch(Vector2 /*position*/, float delta)
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    Rendering::CameraPositioningBehaviour* const positioning = _cameraPositioningRef.Get();
    // Counted before the checks below, so the tracked zoom is what the fingers did, even where the
    // camera could not follow.
    _interactionState.TotalZoom += delta;
    if (positioning == nullptr || cameraTransform == nullptr)
    {
        return;
    }
    // Moving an orthographic camera forward does not change the size of what it shows, so the zoom
    // goes through the behaviour instead, without the distance limits below.
    if (positioning->IsOrthographic())
    {
        positioning->OrthographicZoom(delta);
        RaiseCameraChangedByInput();
        return;
    }
    if (!_stepCameraData)
    {
        return;
    }
    const float current = _stepCameraData->focusPointDistance;
    // The step grows with the distance, so zooming feels alike near and far; the lower bound of 1
    // keeps it from fading away close to the focus. With a frame time of 0.02, a distance of 40, a
    // sensitivity of 5 and a delta of 0.5 the step is 2.
    const float step = Engine::Time::deltaTime() * std::max(current, 1.0f) * _zoomSensitivity * delta;
    const Vector3 forward = cameraTransform->forward();
    const Vector3 moved = cameraTransform->position() + forward * step;
    // Zooming in stops at the view's zoom-in limit (or where the camera already is, when nearer),
    // so the focus distance never reaches 0 and panning keeps working.
    const float maxOut = _stepCameraData->maxZoomOutDistance;
    const float minIn = std::max(0.0f, std::min({_zoomInLimit, maxOut, current}));
    // A step that carries the camera past the focus point is a full zoom in, not the distance to the
    // point beyond it.
    const bool passed = Vector3::Dot(_focusPoint - moved, forward) < 0.0f;
    // From a distance of 4, a step of 10 ends 6 beyond the focus point; taking that 6 as the
    // distance would move the camera outwards while the user zooms in.
    const float reached = passed ? minIn : Vector3::Distance(moved, _focusPoint);
    // The upper bound is never below the lower one, even for a negative maximum, since std::clamp
    // requires ordered bounds.
    const float distance = std::clamp(reached, minIn, std::max(minIn, maxOut));
    const Vector3 candidate = _focusPoint - forward * distance;
    if (!IsMoveValid(candidate))
    {
        return;
    }
    // Stored only once the move is accepted. OnPan and the next pinch read this distance, so it
    // has to match the camera's real position.
    _stepCameraData->focusPointDistance = distance;
    positioning->SetPosition(candidate);
    RaiseCameraChangedByInput();
}

// Tells whether some of the visible box would remain on screen with the camera at the candidate
// position. Without reference data, a box or a camera there is nothing to test, and the move is
// allowed.
bool StepVisualizerControl::IsMoveValid(Vector3 candidate)
{
    Engine::Transform* const cameraTransform = _cameraTransformRef.Get();
    auto* view = Presentation();
    Engine::Camera* camera = view != nullptr ? view->GetStepCamera() : nullptr;
    if (!_stepCameraData || !_stepCameraData->visibleFitting || camera == nullptr ||
        cameraTransform == nullptr)
    {
        return true;
    }
    // The projection works from the camera's current transform, so the camera is moved for the two
    // calls and put back before returning; the caller makes the real move.
    const Vector3 remembered = cameraTransform->position();
    cameraTransform->SetPosition(candidate);
    const Vector3 a = camera->WorldToViewportPoint(_stepCameraData->visibleFitting->min);
    const Vector3 b = camera->WorldToViewportPoint(_stepCameraData->visibleFitting->max);
    cameraTransform->SetPosition(remembered);
    // Either corner may come out on the left or at the bottom, depending on the view direction, so
    // the edges are sorted first.
    const float left = std::min(a.x, b.x);
    const float right = std::max(a.x, b.x);
    const float bottom = std::min(a.y, b.y);
    const float top = std::max(a.y, b.y);
    // The viewport runs from 0 to 1 on both axes. A box from 0.9 to 1.4 across still shows a tenth
    // of the screen's width and passes; one that begins at 1.05 is out of sight and fails.
    return right > 0.0f && left < 1.0f && top > 0.0f && bottom < 1.0f;
}

// ---- diagnostics and tutorials ----

void StepVisualizerControl::OnDiagnostics()
{
    // Reads the view's state anew on each call and sends one notification per value.
    auto* view = Presentation();
    if (view == nullptr)
    {
        return;
    }
    const auto text = [](bool v) { return std::string(v ? "True" : "False"); };
    Notify(Make<Experience::DiagnosticsUpdatedEventArgument>("Rendering transparency",
                                                             text(view->GetIsRenderingTransparentBricks())));
    Notify(Make<Experience::DiagnosticsUpdatedEventArgument>("Bypass rendering pipeline",
                                                             text(view->GetBypassRenderingState())));
    Notify(Make<Experience::DiagnosticsUpdatedEventArgument>("ODRActive", text(view->IsODROn())));
}

// Returns true in every case, also for a tutorial that is not played in the scene. Only a scene
// tutorial is stored, and only the two names tested below get sequences.
bool StepVisualizerControl::HandleTutorialAnimation(std::shared_ptr<StepView::TutorialAnimation> tutorial)
{
    if (tutorial == nullptr || tutorial->Type != StepView::TutorialAnimationType::Scene)
    {
        return true;
    }
    // Keeps the tutorial alive while it plays; the sequences hold it weakly, so they do not
    // prolong its life.
    _currentTutorialAnimation = tutorial;
    // The sequences of earlier plays are gone once their tutorial ended; an expired entry still
    // holds its sequence's storage, and a tutorial is played again on every visit of its step.
    std::erase_if(_tutorialSequences,
                  [](const std::weak_ptr<Engine::Sequence>& weak) { return weak.expired(); });
    if (tutorial->Name == "TUTORIAL_MOVE")
    {
        BuildRotateTutorial(*tutorial);
    }
    else if (tutorial->Name == "TUTORIAL_ZOOM")
    {
        BuildZoomTutorial(*tutorial);
    }
    return true;
}

namespace
{
// Both tweens lead to 0, where the value already stands, so they only make a pause of 0.75 before
// the part that loops. They keep a plain pointer to the float, whose owner has to outlive the
// sequence.
std::shared_ptr<Engine::Sequence> LeadIn(float& timing)
{
    float* value = &timing;
    auto sequence = Engine::Tweens::NewSequence();
    const auto tween = [value](float to, float duration)
    { return Engine::Tweens::To([value] { return *value; }, [value](const float& v) { *value = v; }, to, duration); };
    sequence->Append(tween(0.0f, 0.25f));
    sequence->Append(tween(0.0f, 0.5f));
    return sequence;
}
}  // namespace

// Lets the hand shown on screen turn the real camera. The tweened number only gives the loop its
// length of 2.6; the movement itself is read from the finger tip in each update and sent through
// OnOrbit like a user's drag.
void StepVisualizerControl::BuildRotateTutorial(StepView::TutorialAnimation& tutorial)
{
    // The tweens use this float through a plain pointer. The update handler captures the shared
    // pointer without reading it, which keeps the float alive as long as the looping sequence.
    auto timing = std::make_shared<float>(0.0f);
    auto previous = std::make_shared<Vector2>();
    auto sequence = LeadIn(*timing);
    auto inner = Engine::Tweens::NewSequence();
    float* value = timing.get();
    const auto tween = [value](float to, float duration)
    { return Engine::Tweens::To([value] { return *value; }, [value](const float& v) { *value = v; }, to, duration); };
    inner->Append(tween(1.0f, 1.0f)).Append(tween(1.0f, 0.3f)).Append(tween(-1.0f, 1.0f)).Append(tween(-1.0f, 0.3f));
    std::weak_ptr<StepView::TutorialAnimation> weak = _currentTutorialAnimation;
    // Joined into the tutorial's sequence, these play on with it after this agent is disposed (the
    // kill in `OnDispose` does not reach a nested sequence): they then do nothing.
    std::weak_ptr<int> alive = _lifetime;
    inner->SetLoops(-1, Engine::LoopType::Restart);
    inner->OnStart(
        [this, alive, weak, previous]
        {
            if (auto t = weak.lock(); t && !alive.expired())
            {
                *previous = FingerTip(t->LeftHand);
                // Starting from the hand's present place, the first update measures a small step
                // and not a jump from (0, 0).
                _interactionState.SwipeStart = *previous;
                _interactionState.OrbitX = 0.0f;
                _interactionState.OrbitY = 0.0f;
            }
        });
    inner->OnUpdate(
        [this, alive, weak, previous, timing]
        {
            auto t = weak.lock();
            if (!t || alive.expired())
            {
                return;
            }
            const Vector2 current = FingerTip(t->LeftHand);
            // Only a pressed hand turns the camera. The previous point is updated in either case,
            // so the way back with a lifted finger is not added to the next press.
            if (t->LeftHand.IsPressed)
            {
                // Pixels become inches, the unit of a real drag: 80 pixels at 160 dpi count as
                // 0.5.
                OnOrbit(current, (current - *previous) / ScreenDpi());
            }
            *previous = current;
        });
    sequence->Append(inner);
    // Both sequences are recorded, the looping one as well as the one around it, so that OnDispose
    // can kill whichever still exists.
    _tutorialSequences.push_back(sequence);
    _tutorialSequences.push_back(inner);
    if (tutorial.Sequence)
    {
        tutorial.Sequence->Join(sequence);
    }
}

// Works like the rotate tutorial, but with two hands and a loop of 2.4, and sends the change in
// their positions to OnPinch.
void StepVisualizerControl::BuildZoomTutorial(StepView::TutorialAnimation& tutorial)
{
    auto timing = std::make_shared<float>(0.0f);
    auto previous = std::make_shared<std::pair<Vector2, Vector2>>();
    auto sequence = LeadIn(*timing);
    auto inner = Engine::Tweens::NewSequence();
    float* value = timing.get();
    const auto tween = [value](float to, float duration)
    { return Engine::Tweens::To([value] { return *value; }, [value](const float& v) { *value = v; }, to, duration); };
    inner->Append(tween(1.0f, 1.2f)).Append(tween(-1.0f, 1.2f));
    std::weak_ptr<StepView::TutorialAnimation> weak = _currentTutorialAnimation;
    // Joined into the tutorial's sequence, these play on with it after this agent is disposed (the
    // kill in `OnDispose` does not reach a nested sequence): they then do nothing.
    std::weak_ptr<int> alive = _lifetime;
    inner->SetLoops(-1, Engine::LoopType::Restart);
    inner->OnStart(
        [this, alive, weak, previous]
        {
            // Both hands are recorded together, so the first update compares each with its own
            // starting place.
            if (auto t = weak.lock(); t && !alive.expired())
            {
                *previous = {FingerTip(t->LeftHand), FingerTip(t->RightHand)};
                _interactionState.TotalZoom = 0.0f;
            }
        });
    inner->OnUpdate(
        [this, alive, weak, previous, timing]
        {
            auto t = weak.lock();
            if (!t || alive.expired())
            {
                return;
            }
            const Vector2 L = FingerTip(t->LeftHand);
            const Vector2 R = FingerTip(t->RightHand);
            // The average travel of the two hands in centimetres: 30 pixels each at 60 pixels per
            // centimetre give 0.5.
            const float move = ((L - previous->first).magnitude() + (R - previous->second).magnitude()) /
                               ScreenPixelsPerCm() * 0.5f;
            // The travel has no sign of its own; it counts as zooming in when the hands are at
            // least as far apart as before, and as zooming out otherwise.
            const bool spreading = (L - R).magnitude() >= (previous->first - previous->second).magnitude();
            *previous = {L, R};
            // Hands at rest send nothing, so the parent is not told of a camera change in each
            // update.
            if (move >= 1e-4f)
            {
                OnPinch((L + R) * 0.5f, spreading ? move : -move);
            }
        });
    sequence->Append(inner);
    _tutorialSequences.push_back(sequence);
    _tutorialSequences.push_back(inner);
    if (tutorial.Sequence)
    {
        tutorial.Sequence->Join(sequence);
    }
}

// A completed tutorial has moved the camera, so it is brought back to the configured position.
// After an interrupted one it stays where it is, as the user has taken over. Releasing the
// tutorial then lets the weak references in its sequences expire once no one else holds it.
void StepVisualizerControl::HandleTutorialFinished(bool didComplete)
{
    if (_currentTutorialAnimation && didComplete)
    {
        ResetCameraPosition(0.25f, nullptr);
    }
    _currentTutorialAnimation.reset();
}

}  // namespace ZORVPlatform::Agents::StepVisualizer
