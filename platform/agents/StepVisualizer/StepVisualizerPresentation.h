#pragma once
// The scene side of the step visualizer: the step camera object with its rendering, positioning
// and on-demand-rendering components, the touch surface over it, brick fades across frames, tap
// colliders, outlines, silhouettes, shadows and backgrounds, the brick move-in, replay and expand
// animations, the darkening of the scene for glowing bricks, and the sticker animations.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "designsystem/Effects/GradientBackground.h"
#include "designsystem/Gesture/GestureInputData.h"
#include "engine/core/Event.h"
#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/tween/Ease.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/directing/StepVisualizer/StepVisualizerTypes.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace Engine
{
class BoxCollider;
class Camera;
class Sequence;
class Sprite;
class Texture2D;
class Transform;
class Tween;
}  // namespace Engine

namespace ZORVPlatform::Gesture
{
class GestureInputField;
}

namespace ZORVPlatform::DataStorage
{
class IOdrSettingProvider;
}

namespace ZORVPlatform::Rendering
{
class CameraPositioningBehaviour;
class ODRController;
class PlatformMainCamera;
}  // namespace ZORVPlatform::Rendering

namespace ZORVPlatform::Agents::StepVisualizer
{

namespace Stickers
{
class StickerManager;
}

/// The six accessibility callbacks the view exposes (nothing raises them yet).
struct AccessibilityEvents
{
    std::function<void()> OnRotateRight;
    std::function<void()> OnRotateLeft;
    std::function<void()> OnTiltUp;
    std::function<void()> OnTiltDown;
    std::function<void()> OnZoomIn;
    std::function<void()> OnZoomOut;
};

/// Maps a tap collider's object to the brick it belongs to.
class ParentSceneBrick : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "ParentSceneBrick"; }
    Engine::GameObject* reference = nullptr;
};

class IStepVisualizerPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    using Bricks = std::vector<SceneBrick*>;
    using StepCameraDataPtr = std::shared_ptr<Directing::Timeline::StepCameraData>;
    using Callback = std::function<void()>;
    using BrickAnimations = std::vector<DataModels::SceneBrickAnimationData>;
    using Keyframes = std::vector<WhileBuildingBrowser::CustomizationAnimationKeyframe>;

    ~IStepVisualizerPresentation() override = default;

    virtual Engine::EventHandle AddBrickTapped(std::function<void(SceneBrick*, Engine::Vector2)> handler) = 0;
    virtual void RemoveBrickTapped(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddOdrActivated(std::function<void(bool)> handler) = 0;
    virtual void RemoveOdrActivated(Engine::EventHandle handle) = 0;
    virtual Engine::EventHandle AddBrickAnimationCompleted(std::function<void()> handler) = 0;
    virtual void RemoveBrickAnimationCompleted(Engine::EventHandle handle) = 0;
    virtual Engine::Camera* GetStepCamera() = 0;
    virtual void SetupStickers(const Bricks& bricks) = 0;
    virtual void ToggleStickerAnimations(const Bricks& bricks, bool animate, float delayDuration,
                                         float animationDuration) = 0;
    virtual void PauseStickerAnimations(bool skipToEnd) = 0;
    virtual void ResumeStickerAnimations() = 0;
    virtual void SetupCamera(const Bricks& bricks, StepCameraDataPtr data) = 0;
    virtual void MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration, Callback onComplete) = 0;
    virtual void MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete) = 0;
    virtual void PanCameraToViewportPosition(Engine::Vector2 target, Engine::Vector3 modelStart, float duration,
                                             Callback onComplete) = 0;
    virtual void StopPanningCamera() = 0;
    virtual void HideBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    virtual void ShowBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    virtual void GhostBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    virtual void HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    virtual void FocusCamera(StepCameraDataPtr data, float duration, Callback onComplete) = 0;
    virtual Engine::Transform* GetStepCameraTransform() = 0;
    virtual Rendering::CameraPositioningBehaviour* GetCameraPositioningBehaviour() = 0;
    virtual float GetPanSensitivity() = 0;
    virtual float GetOrbitSensitivity() = 0;
    virtual float GetZoomSensitivity() = 0;
    virtual float GetZoomInLimit() = 0;
    virtual float GetZoomOutPercentageLimit() = 0;
    virtual void SetBypassRenderingState(bool enableBypass) = 0;
    virtual bool GetBypassRenderingState() = 0;
    virtual bool GetIsRenderingTransparentBricks() = 0;
    virtual bool IsODROn() = 0;
    virtual void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks) = 0;
    virtual void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                              std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting) = 0;
    virtual void ResetOutline() = 0;
    virtual void ApplySilhouette(const Bricks& bricks, float targetOpacity, float duration, Callback onComplete) = 0;
    virtual void EnableShadows(bool enable) = 0;
    virtual void ProcessFittings(StepCameraDataPtr data) = 0;
    virtual void SetDiagnosticsProcessor(std::function<void()> processor) = 0;
    virtual void TryGetBrick(Engine::Vector2 screenPosition) = 0;
    virtual void SetShouldCreateBrickColliders(bool value) = 0;
    virtual void AddColliders(const Bricks& bricks) = 0;
    virtual void RemoveColliders() = 0;
    virtual void RemoveColliders(const Bricks& bricks) = 0;
    virtual void ApplyCustomization(std::shared_ptr<Engine::Sprite> sprite) = 0;
    virtual void ApplyCustomization(Engine::Color color) = 0;
    virtual Engine::EventHandle AddTouchEvent(std::function<void(const GestureInputData&)> handler) = 0;
    virtual void RemoveTouchEvent(Engine::EventHandle handle) = 0;
    virtual void SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider) = 0;
    virtual void PlayBricksAnimations(const std::optional<BrickAnimations>& data) = 0;
    virtual void ReplayBricksAnimations(const std::optional<BrickAnimations>& data) = 0;
    virtual void StopBricksAnimations() = 0;
    virtual void DoExpandAnimation(const Keyframes& keyframes) = 0;
    virtual StepVisualizer::AccessibilityEvents& AccessibilityEvents() = 0;
    virtual void DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete) = 0;
    virtual void DoLightenSceneAnimation(Callback onComplete, float duration) = 0;
    virtual void ResetDarkenAnimation() = 0;
    virtual void ApplyGrayscale(const Bricks& bricks) = 0;
    virtual void ResetGrayscaleBricks() = 0;
    virtual Gesture::GestureInputField* GetGestureInputField() = 0;
    virtual void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options) = 0;
    /// Switches the touch surface (and the view's raycaster) on or off.
    virtual void SetInputEnabled(bool enabled) = 0;
};

class StepVisualizerPresentation : public PAC::Presentation, public virtual IStepVisualizerPresentation
{
public:
    /// Each level pairs the camera's ghost alpha with the visibility a brick ends in.
    enum class AlphaLevel
    {
        Zero = 0,
        Ghost = 1,
        One = 2,
    };

    StepVisualizerPresentation();
    StepVisualizerPresentation(const StepVisualizerPresentation& other);
    ~StepVisualizerPresentation() override;
    std::string GetTypeName() const override { return "StepVisualizerPresentation"; }

    // Set on the template.
    Engine::Camera* _camera = nullptr;
    Rendering::PlatformMainCamera* _krpCamera = nullptr;
    Rendering::CameraPositioningBehaviour* _cameraPositioningBehaviour = nullptr;
    Gesture::GestureInputField* _gestureInputField = nullptr;
    float _panSensitivity = 0.1f;
    float _orbitSensitivity = 100.0f;
    float _zoomSensitivity = 18.0f;
    float _zoomInLimit = 5.0f;
    float _zoomOutPercentageExtraFromFittingDistance = 0.5f;
    Engine::Ease _brickAnimationsEasing = Engine::Ease::InOutSine;
    float _brickAnimationDuration = 0.6f;
    float _delayBetweenBrickAnimations = 0.5f;
    float _customizationMovementDuration = 0.35f;
    float _customizationPauseDuration = 1.0f;

    Engine::EventHandle AddBrickTapped(std::function<void(SceneBrick*, Engine::Vector2)> handler) override
    {
        return BrickTapped.Add(std::move(handler));
    }
    void RemoveBrickTapped(Engine::EventHandle handle) override { BrickTapped.Remove(handle); }
    Engine::EventHandle AddOdrActivated(std::function<void(bool)> handler) override
    {
        return OnOdrActivated.Add(std::move(handler));
    }
    void RemoveOdrActivated(Engine::EventHandle handle) override { OnOdrActivated.Remove(handle); }
    Engine::EventHandle AddBrickAnimationCompleted(std::function<void()> handler) override
    {
        return BrickAnimationCompleted.Add(std::move(handler));
    }
    void RemoveBrickAnimationCompleted(Engine::EventHandle handle) override { BrickAnimationCompleted.Remove(handle); }
    Engine::EventHandle AddTouchEvent(std::function<void(const GestureInputData&)> handler) override
    {
        return TouchEvent.Add(std::move(handler));
    }
    void RemoveTouchEvent(Engine::EventHandle handle) override { TouchEvent.Remove(handle); }

    Engine::Camera* GetStepCamera() override { return _camera; }
    void SetupStickers(const Bricks& bricks) override;
    void ToggleStickerAnimations(const Bricks& bricks, bool animate, float delayDuration,
                                 float animationDuration) override;
    void PauseStickerAnimations(bool skipToEnd) override;
    void ResumeStickerAnimations() override;
    void SetupCamera(const Bricks& bricks, StepCameraDataPtr data) override;
    void MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration, Callback onComplete) override;
    void MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete) override;
    void PanCameraToViewportPosition(Engine::Vector2 target, Engine::Vector3 modelStart, float duration,
                                     Callback onComplete) override;
    void StopPanningCamera() override;
    void HideBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void ShowBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void GhostBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete) override;
    void FocusCamera(StepCameraDataPtr data, float duration, Callback onComplete) override;
    Engine::Transform* GetStepCameraTransform() override;
    Rendering::CameraPositioningBehaviour* GetCameraPositioningBehaviour() override
    {
        return _cameraPositioningBehaviour;
    }
    float GetPanSensitivity() override { return _panSensitivity; }
    float GetOrbitSensitivity() override { return _orbitSensitivity; }
    float GetZoomSensitivity() override { return _zoomSensitivity; }
    float GetZoomInLimit() override { return _zoomInLimit; }
    float GetZoomOutPercentageLimit() override { return _zoomOutPercentageExtraFromFittingDistance; }
    void SetBypassRenderingState(bool enableBypass) override;
    bool GetBypassRenderingState() override;
    bool GetIsRenderingTransparentBricks() override;
    bool IsODROn() override;
    void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks) override;
    void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                      std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting) override;
    void ResetOutline() override;
    void ApplySilhouette(const Bricks& bricks, float targetOpacity, float duration, Callback onComplete) override;
    void EnableShadows(bool enable) override;
    void ProcessFittings(StepCameraDataPtr data) override;
    void SetDiagnosticsProcessor(std::function<void()> processor) override;
    void TryGetBrick(Engine::Vector2 screenPosition) override;
    void SetShouldCreateBrickColliders(bool value) override { _shouldCreateBrickColliders = value; }
    void AddColliders(const Bricks& bricks) override;
    void RemoveColliders() override;
    void RemoveColliders(const Bricks& bricks) override;
    void ApplyCustomization(std::shared_ptr<Engine::Sprite> sprite) override;
    void ApplyCustomization(Engine::Color color) override;
    void SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider) override;
    void PlayBricksAnimations(const std::optional<BrickAnimations>& data) override;
    void ReplayBricksAnimations(const std::optional<BrickAnimations>& data) override;
    void StopBricksAnimations() override;
    void DoExpandAnimation(const Keyframes& keyframes) override;
    StepVisualizer::AccessibilityEvents& AccessibilityEvents() override { return _accessibilityEvents; }
    void DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete) override;
    void DoLightenSceneAnimation(Callback onComplete, float duration) override;
    void ResetDarkenAnimation() override;
    void ApplyGrayscale(const Bricks& bricks) override;
    void ResetGrayscaleBricks() override;
    Gesture::GestureInputField* GetGestureInputField() override { return _gestureInputField; }
    void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options) override;
    void SetInputEnabled(bool enabled) override;

    /// The direction a brick's move-in animation comes from, along the axes of its first child.
    static Engine::Vector3 GetDirection(Engine::Transform& transform, AnimationDirection direction);

    // Inspection (tests, diagnostics).
    const Bricks& ShouldShowBricks() const { return _shouldShowBricks; }
    /// The tap colliders made for a brick. The handles are weak: a brick destroyed with its
    /// colliders (its model unloaded) leaves an entry whose handles are gone.
    struct BrickColliders
    {
        Engine::Ref<SceneBrick> brick;
        std::vector<Engine::Ref<Engine::BoxCollider>> boxes;
    };
    const std::map<SceneBrick*, BrickColliders>& Colliders() const { return _colliders; }
    bool WasBrickAnimationForceCompleted() const { return _wasBrickAnimationForceCompleted; }
    Stickers::StickerManager* GetStickerManager() const { return _stickerManager.get(); }
    /// Whether any play, replay or expand sequence is still running.
    bool IsAnimatingBricks() const;

    Engine::Event<SceneBrick*, Engine::Vector2> BrickTapped;
    Engine::Event<const GestureInputData&> TouchEvent;
    Engine::Event<bool> OnOdrActivated;
    Engine::Event<> BrickAnimationCompleted;

protected:
    void OnCloned(const Engine::CloneMap& map) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void InternalOnDestroy() override;
    PAC::DebugResponsePtr OnHandleDebugRequest(PAC::DebugRequest& request) override;

private:
    /// One running fade: its routine, the callback it owes, whether its clip is still open and the
    /// bricks it still fades (a later call on some of them takes them over).
    struct RunningFade
    {
        std::shared_ptr<Engine::Coroutine> routine;
        Callback onComplete;
        bool clipOpen = false;
        // Checked handles: the scene may destroy a brick while its fade runs.
        std::vector<Engine::Ref<SceneBrick>> bricks;
        AlphaLevel end = AlphaLevel::One;
        bool ghostAfter = false;
    };

    void Initialise();
    void FadeBricksInstant(const Bricks& bricks, AlphaLevel level);
    Engine::Routine FadeBricks(AlphaLevel start, AlphaLevel end, float duration,
                               std::shared_ptr<RunningFade> fade);
    std::shared_ptr<RunningFade> StartFade(const Bricks& bricks, AlphaLevel start, AlphaLevel end, float duration,
                                           Callback onComplete, bool ghostAfter);
    /// Stops a running fade where it stands: its clip ends and its callback runs.
    void StopFade(std::shared_ptr<RunningFade>& fade);
    /// Stops the fade a slot holds, and any that the callbacks of those stops put there.
    void StopFades(std::shared_ptr<RunningFade>& slot);
    void StopFocusing();
    /// Brings a fade to its end: the end alpha and visibility, its clip ended, its callback run.
    void EndFade(RunningFade& fade);
    /// Takes the bricks out of every running fade; a fade left with none of its bricks stops.
    void TakeBricksFromFades(const Bricks& bricks);
    /// One running silhouette ramp: its routine, the alpha it ends at, the callback it owes and
    /// whether its clip is still open.
    struct RunningSilhouette
    {
        std::shared_ptr<Engine::Coroutine> routine;
        float target = 0.0f;
        Callback onComplete;
        bool clipOpen = false;
    };
    Engine::Routine SilhouetteRoutine(float duration, std::shared_ptr<RunningSilhouette> ramp);
    /// Brings a silhouette ramp to its end: the end alpha, its clip ended, its callback run.
    void EndSilhouette(const std::shared_ptr<RunningSilhouette>& ramp);
    /// Stops the running silhouette ramps where they stand: their clips ended, their callbacks run.
    void StopSilhouettes();
    /// A fade's or a ramp's end, finished or stopped: its clip ended, its callback run once.
    template <class Run>
    void CloseRun(Run& run);
    void ShowAnimatedBrick(SceneBrick* brick);
    Engine::Ease PickMoveBackEase() const;
    void SetAmbient(float intensity);
    void TriggerHighRefresh3D();

    Engine::Ref<Rendering::ODRController> _odrController;
    std::unique_ptr<Stickers::StickerManager> _stickerManager;
    // Held shared: a frame calls the processor itself (what it keeps in its captures carries over)
    // through its own reference (one that replaces or clears itself runs to its end).
    std::vector<std::shared_ptr<std::function<void()>>> _diagnosticsProcessor;
    bool _shouldCreateBrickColliders = false;
    Bricks _shouldShowBricks;
    std::vector<std::shared_ptr<Engine::Sequence>> _brickAnimationsSequences;
    bool _resetCameraOnAnimation = false;
    bool _wasBrickAnimationForceCompleted = false;
    bool _expandClipOpen = false;
    std::shared_ptr<Engine::Texture2D> _backgroundTemporaryTexture;
    std::shared_ptr<Engine::Sequence> _darkenSequence;
    std::shared_ptr<Engine::Sequence> _lightSequence;
    Callback _darkenCallback;
    Callback _lightenCallback;
    Engine::Color _backgroundBeforeDarkening{0.0f, 0.0f, 0.0f, 1.0f};
    bool _hasBackgroundBeforeDarkening = false;
    // The ambient colours below are the lit scene's, saved by a darkening, until a reset or a
    // finished lightening gives them back.
    bool _hasAmbientBeforeDarkening = false;
    Engine::Color _skyColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Color _equatorColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Color _groundColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Engine::Coroutine> _panRoutine;
    /// The running focus move: the next camera move stops it, as it stops a running camera animation.
    std::shared_ptr<Engine::Coroutine> _focusRoutine;
    /// What the running pan and focus were asked, for ending them at once when the view is hidden.
    struct PendingPan
    {
        Engine::Vector2 target;
        Engine::Vector3 modelStart;
        Callback onComplete;
    };
    struct PendingFocus
    {
        StepCameraDataPtr data;
        Callback onComplete;
    };
    std::optional<PendingPan> _pendingPan;
    std::optional<PendingFocus> _pendingFocus;
    void EndCameraMovesAtOnce();
    std::shared_ptr<RunningFade> _hideRoutine;
    std::shared_ptr<RunningFade> _showRoutine;
    std::shared_ptr<RunningFade> _ghostRoutine;
    std::shared_ptr<RunningFade> _hideGhostRoutine;
    std::vector<std::shared_ptr<RunningSilhouette>> _silhouetteRamps;
    Bricks _sceneBricks;
    StepVisualizer::AccessibilityEvents _accessibilityEvents;
    std::shared_ptr<Engine::Tween> _shadowSequence;
    std::map<SceneBrick*, BrickColliders> _colliders;
    std::vector<Engine::Ref<ParentSceneBrick>> _referencesComponents;
    Engine::EventHandle _touchSubscription = 0;
};

/// Builds the view's template: a canvas with the touch surface and the step camera object.
void BuildStepVisualizerPresentation(Engine::GameObject& root);

}  // namespace ZORVPlatform::Agents::StepVisualizer
