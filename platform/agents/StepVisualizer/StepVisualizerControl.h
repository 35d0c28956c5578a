#pragma once
// The step visualizer's control: the command surface of the 3D step view, the touch gestures that
// move its camera (orbit, pan, pinch, taps) and the events it raises up the agent tree.

#include <memory>
#include <optional>
#include <vector>

#include "designsystem/Gesture/GestureStateMachine.h"
#include "engine/core/Cancellation.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/Services/Tracking/ITrackingContext.h"
#include "platform/agents/StepVisualizer/StepVisualizerAbstraction.h"
#include "platform/agents/StepVisualizer/StepVisualizerPresentation.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"

namespace Engine
{
class Sequence;
class Transform;
}  // namespace Engine

namespace ZORVPlatform::Rendering
{
class CameraPositioningBehaviour;
}

namespace ZORVPlatform::Agents::StepVisualizer
{

/// What the running gestures have done so far.
struct InteractionState
{
    Engine::Vector2 PanStart;
    Engine::Vector2 SwipeStart;
    float TotalZoom = 0.0f;
    float OrbitX = 0.0f;
    float OrbitY = 0.0f;
};

class StepVisualizerControl : public PAC::Control<IStepVisualizerPresentation, IStepVisualizerAbstraction>,
                              public virtual IStepVisualizerControl
{
public:
    static constexpr float RESET_CAMERA_POSITION_ANIMATION_DURATION = 0.8f;

    StepVisualizerControl(IStepVisualizerPresentation* presentation,
                          std::unique_ptr<IStepVisualizerAbstraction> abstraction, PAC::IMediator* parent,
                          std::shared_ptr<StepVisualizerCustomization> customization, ScreenRefreshRate maxRefreshRate);
    ~StepVisualizerControl() override;

    // IMediator: a rendering-pipeline request from a child is applied here and goes no further.
    void Notify(const PAC::EventArgumentPtr& argument) override;

    // IInputLockable
    void EnableInput() override;
    void DisableInput() override;

    // IStepVisualizerControl
    Engine::Camera* GetStepCamera() override;
    AlignmentValidation::IAlignmentValidationControl* GetAlignmentValidation() override { return _alignmentValidation; }
    Engine::Vector3 GetFocusPoint() override { return _focusPoint; }
    void SetupStickers(const Bricks& bricks) override;
    void ToggleStickerAnimations(const Bricks& bricks, bool animate, float delayDuration,
                                 float animationDuration) override;
    void PauseStickerAnimations(bool skipToEnd) override;
    void ResumeStickerAnimations() override;
    void Setup(const Bricks& bricks) override;
    void SetCustomization(std::shared_ptr<StepVisualizerCustomization> customization) override;
    void SetBackgroundColor(Engine::Color color) override;
    void SetGesturesReferenceCameraData(StepCameraDataPtr data) override;
    StepCameraDataPtr GetCameraData() override { return _stepCameraData; }
    void SetBypassRenderingState(bool enabled) override;
    bool GetBypassRenderingState() override;
    void MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration, Callback onComplete) override;
    void RotateCamera(Engine::Vector2 delta) override;
    void SetBrickAnimations(std::optional<BrickAnimations> animations) override;
    void PlayBrickAnimations() override;
    void ReplayBrickAnimations() override;
    void StopBrickAnimations() override;
    float GetCameraDistance(const StepCameraData& to) override;
    void MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete) override;
    void FocusCamera(StepCameraDataPtr to, float duration, Callback onComplete) override;
    void PanCameraToViewportPosition(Engine::Vector2 viewportTarget, Engine::Vector3 modelStart, float duration,
                                     Callback onComplete) override;
    void ResetCameraPosition(float duration, Callback onComplete) override;
    void ClearResetCameraPositionFlag() override { _isResetingCameraPosition = false; }
    void ShowBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideBricks(float duration, Callback onComplete) override;
    void GhostBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                      std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting) override;
    void ApplySilhouette(const Bricks& bricks, float targetOpacity, float duration, Callback onComplete) override;
    void EnableShadows(bool enable) override;
    void ResetOutline() override;
    void ProcessFittings() override;
    void ShowAlignmentValidation(std::shared_ptr<DataModels::ViewInfo> view,
                                 const Bricks& bricksAlreadyIntroduced) override;
    void HideAlignmentValidation() override;
    void ToggleColliders(bool shouldCreateColliders) override;
    void ToggleColliders(const Bricks& bricks, bool shouldCreateColliders) override;
    void SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider) override;
    void BeginHighRefreshRateClip(HighRefreshRateType type) override;
    void EndHighRefreshRateClip(HighRefreshRateType type) override;
    void DoExpandAnimation(const std::vector<WhileBuildingBrowser::CustomizationAnimationKeyframe>& keyframes) override;
    void DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete) override;
    void DoLightenSceneAnimation(Callback onComplete, float duration) override;
    void ResetDarkenAnimation() override;
    void SetupCamera(StepCameraDataPtr data) override;
    void SetupAllowedGestures(Gestures gestures) override;
    void SetVerticalCameraRotationLimit(std::optional<float> verticalRotationLimitEuler) override
    {
        _verticalRotationLimitEuler = verticalRotationLimitEuler;
    }
    void SetShouldCreateBrickColliders(bool value) override;
    void ApplyGrayscale(const Bricks& bricks) override;
    void ResetGrayscaleBricks() override;
    Gesture::GestureInputField* GetGestureInputField() override;
    void RecalculateCameraData(float viewportWidth, float viewportHeight) override;
    void PingPongRotation(const IsRotatedResult& isRotatedResult, GetCameraDataForView getCameraData) override;
    bool HandleTutorialAnimation(std::shared_ptr<StepView::TutorialAnimation> tutorial) override;
    void HandleTutorialFinished(bool didComplete) override;
    void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options) override;
    void StopPanningCamera() override;
    void SetRotationAxis(AllowedRotationAxis axis) override { _allowedRotationAxis = axis; }

    // Gesture steps (overridable).
    virtual bool IsMoveValid(Engine::Vector3 candidate);
    virtual void OnPinch(Engine::Vector2 position, float delta);
    virtual void OnOrbit(Engine::Vector2 position, Engine::Vector2 delta);
    virtual void OnPan(Engine::Vector2 position, Engine::Vector2 delta);

    /// The recognizer the control feeds (tests drive it directly).
    Gesture::GestureStateMachine& GestureRecognizer() { return *_gestureRecognizer; }
    const InteractionState& Interaction() const { return _interactionState; }
    bool IsResetingCameraPosition() const { return _isResetingCameraPosition; }
    const StepCameraDataPtr& LastConfiguredCameraData() const { return _lastConfiguredCameraData; }
    std::size_t PendingSingleTaps() const { return _singleTapCancellationTokenSources.size(); }
    /// The tutorial sequences it keeps to kill when it goes.
    std::size_t KeptTutorialSequences() const { return _tutorialSequences.size(); }
    /// The vertical limit applied to a tilt of x degrees: x, or 0 when the step would end inside it.
    float ApplyVerticalLimit(float x) const;

protected:
    void OnConstruct() override;
    void OnDispose() override;
    PAC::DebugResponsePtr OnHandleDebugRequest(PAC::DebugRequest& request) override;

private:
    void ConfiguredCameraUpdate(const StepCameraDataPtr& to);
    void OnTouch(const GestureInputData& data);
    void ScheduleSingleTap(std::function<void()> action);
    void CancelSingleTaps();
    void OnDoubleTap(Engine::Vector2 position);
    void OnDiagnostics();
    void Track(Tracking::TrackingContextPtr event);
    Engine::Vector3 ModelUpAxis() const;
    void BuildRotateTutorial(StepView::TutorialAnimation& tutorial);
    void BuildZoomTutorial(StepView::TutorialAnimation& tutorial);
    void RaiseCameraChangedByInput();
    // Wraps the end of a camera move run by the view: the control's update and then the caller's
    // callback, both dropped once the control is disposed.
    Callback AfterCameraMove(std::function<void()> update, Callback onComplete);
    // Marks a continuous gesture as started.
    void BeginGesture(Gestures gesture);
    // Marks a continuous gesture as ended; false when it was not running.
    bool EndGesture(Gestures gesture);
    // The stored brick animation data without the bricks the scene destroyed since it was stored
    // (their entries carry no brick, which the view passes over).
    std::optional<BrickAnimations> LiveBrickAnimations() const;

    AlignmentValidation::IAlignmentValidationControl* _alignmentValidation = nullptr;
    bool _alignmentValidationRequested = false;
    // Checked handles: the scene may destroy bricks (a model unloaded) while these lists are kept
    // for later calls.
    std::vector<Engine::Ref<SceneBrick>> _bricks;
    std::vector<Engine::Ref<SceneBrick>> _visibleBricks;
    StepCameraDataPtr _lastConfiguredCameraData;
    std::unique_ptr<Gesture::GestureStateMachine> _gestureRecognizer;
    std::vector<Engine::EventHandle> _gestureSubscriptions;
    /// The continuous gestures (orbit, pan, pinch) between their start and end, as flags.
    std::int32_t _runningGestures = 0;
    std::vector<Engine::EventHandle> _presentationSubscriptions;
    Engine::EventHandle _touchSubscription = 0;
    // Checked handles: the view (with its camera) may be destroyed before this control.
    Engine::Ref<Engine::Transform> _cameraTransformRef;
    StepCameraDataPtr _stepCameraData;
    Engine::Ref<Rendering::CameraPositioningBehaviour> _cameraPositioningRef;
    float _panSensitivity = 0.1f;
    float _orbitSensitivity = 100.0f;
    float _zoomSensitivity = 18.0f;
    float _zoomInLimit = 5.0f;
    bool _isResetingCameraPosition = false;
    AllowedRotationAxis _allowedRotationAxis = AllowedRotationAxis::All;
    ScreenRefreshRate _maxRefreshRate = ScreenRefreshRate::Full;
    std::optional<BrickAnimations> _lastBrickAnimationData;
    // Checked handles of the stored entries' bricks, one per entry.
    std::vector<Engine::Ref<SceneBrick>> _lastBrickAnimationBricks;
    Engine::Vector3 _focusPoint;
    std::vector<std::shared_ptr<Engine::CancellationTokenSource>> _singleTapCancellationTokenSources;
    InteractionState _interactionState;
    std::shared_ptr<StepView::TutorialAnimation> _currentTutorialAnimation;
    /// The camera sequences joined to tutorials; killed with the control, since they call into it.
    std::vector<std::weak_ptr<Engine::Sequence>> _tutorialSequences;
    std::optional<float> _verticalRotationLimitEuler;
    std::shared_ptr<StepVisualizerCustomization> _initialCustomization;
    /// Lives until the disposal: the view ends camera moves after the control may be gone.
    std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace ZORVPlatform::Agents::StepVisualizer
