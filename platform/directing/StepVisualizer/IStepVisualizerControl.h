#pragma once
// The command surface of the 3D step view. Transitions, the step views and the screens that embed
// a 3D view drive the step visualizer agent through it: camera moves, brick visibility, outlines,
// silhouettes, shadows, brick and sticker animations, tap colliders, the glow-in-the-dark
// darkening and the camera tutorials. The agent (platform/agents/StepVisualizer) implements it.
//
// Operations that change bricks or the camera take a duration and a completion callback: a
// duration of 0, or nothing to change, takes effect at once and calls back at once.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "designsystem/Effects/GradientBackground.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/graphics/Color.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateType.h"
#include "platform/directing/StepVisualizer/IInputLockable.h"
#include "platform/directing/StepVisualizer/StepVisualizerTypes.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"
#include "platform/loading/DataModels/Timeline/IsRotatedResult.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace Engine
{
class Camera;
}

namespace ZORVPlatform::Gesture
{
class GestureInputField;
}

namespace ZORVPlatform::DataStorage
{
class IOdrSettingProvider;
}

namespace ZORVPlatform::DataModels
{
class ViewInfo;
}

namespace ZORVPlatform::Agents::AlignmentValidation
{
class IAlignmentValidationControl;
}

namespace ZORVPlatform::Agents::StepVisualizer
{

class IStepVisualizerControl : public virtual PAC::IControl,
                               public virtual Directing::Timeline::TimelinePlaying::Transitions::IInputLockable
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    using Bricks = std::vector<SceneBrick*>;
    using StepCameraData = Directing::Timeline::StepCameraData;
    using StepCameraDataPtr = std::shared_ptr<StepCameraData>;
    using Callback = std::function<void()>;
    using BrickAnimations = std::vector<DataModels::SceneBrickAnimationData>;
    using IsRotatedResult = Directing::Timeline::TimelinePlaying::Transitions::IsRotatedResult;
    using GetCameraDataForView = std::function<StepCameraDataPtr(const std::shared_ptr<DataModels::ViewInfo>&)>;

    ~IStepVisualizerControl() override = default;

    /* 1 */ virtual Engine::Camera* GetStepCamera() = 0;
    /// The alignment-validation child; none before `Setup` made it.
    /* 2 */ virtual AlignmentValidation::IAlignmentValidationControl* GetAlignmentValidation() = 0;
    /* 3 */ virtual Engine::Vector3 GetFocusPoint() = 0;
    /* 4 */ virtual void SetupStickers(const Bricks& bricks) = 0;
    /* 5 */ virtual void ToggleStickerAnimations(const Bricks& bricks, bool animate, float delayDuration,
                                                 float animationDuration) = 0;
    /* 6 */ virtual void PauseStickerAnimations(bool skipToEnd) = 0;
    /* 7 */ virtual void ResumeStickerAnimations() = 0;
    /// Prepares the view for the bricks of a build (camera, stickers, alignment-validation child).
    /* 8 */ virtual void Setup(const Bricks& bricks) = 0;
    /* 9 */ virtual void SetCustomization(std::shared_ptr<StepVisualizerCustomization> customization) = 0;
    /* 10 */ virtual void SetBackgroundColor(Engine::Color color) = 0;
    /// Gestures work from this data; the focus point becomes its target.
    /* 11 */ virtual void SetGesturesReferenceCameraData(StepCameraDataPtr data) = 0;
    /* 12 */ virtual StepCameraDataPtr GetCameraData() = 0;
    /* 13 */ virtual void SetBypassRenderingState(bool enabled) = 0;
    /* 14 */ virtual bool GetBypassRenderingState() = 0;
    /// Places the camera at `from` at once and animates it to `to`.
    /* 15 */ virtual void MoveCamera(StepCameraDataPtr from, StepCameraDataPtr to, float duration,
                                    Callback onComplete) = 0;
    /// Free rotation for callers: no axis filter, limit or view test.
    /* 16 */ virtual void RotateCamera(Engine::Vector2 delta) = 0;
    /* 17 */ virtual void SetBrickAnimations(std::optional<BrickAnimations> animations) = 0;
    /* 18 */ virtual void PlayBrickAnimations() = 0;
    /* 19 */ virtual void ReplayBrickAnimations() = 0;
    /* 20 */ virtual void StopBrickAnimations() = 0;
    /// Distance from the camera's current world position to `to.position`.
    /* 21 */ virtual float GetCameraDistance(const StepCameraData& to) = 0;
    /* 22 */ virtual void MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete) = 0;
    /* 23 */ virtual void FocusCamera(StepCameraDataPtr to, float duration, Callback onComplete) = 0;
    /* 24 */ virtual void PanCameraToViewportPosition(Engine::Vector2 viewportTarget, Engine::Vector3 modelStart,
                                                     float duration, Callback onComplete) = 0;
    /// Back to the last configured camera; does nothing (no callback) while a reset runs or before
    /// any camera move completed.
    /* 25 */ virtual void ResetCameraPosition(float duration, Callback onComplete) = 0;
    /* 26 */ virtual void ClearResetCameraPositionFlag() = 0;
    /* 27 */ virtual void ShowBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    /* 28 */ virtual void HideBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    /// Removes the outlines and fades out every brick of the view.
    /* 29 */ virtual void HideBricks(float duration, Callback onComplete) = 0;
    /// While the pipeline is bypassed: nothing changes and the callback runs at once.
    /* 30 */ virtual void GhostBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    /* 31 */ virtual void HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete) = 0;
    /* 32 */ virtual void ApplyOutline(const Bricks& singleBricks, const std::vector<Bricks>& groupedBricks,
                                      std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting) = 0;
    /* 33 */ virtual void ApplySilhouette(const Bricks& bricks, float targetOpacity, float duration,
                                         Callback onComplete) = 0;
    /* 34 */ virtual void EnableShadows(bool enable) = 0;
    /* 35 */ virtual void ResetOutline() = 0;
    /* 36 */ virtual void ProcessFittings() = 0;
    /* 37 */ virtual void ShowAlignmentValidation(std::shared_ptr<DataModels::ViewInfo> view,
                                                 const Bricks& bricksAlreadyIntroduced) = 0;
    /* 38 */ virtual void HideAlignmentValidation() = 0;
    /* 39 */ virtual void ToggleColliders(bool shouldCreateColliders) = 0;
    /* 40 */ virtual void ToggleColliders(const Bricks& bricks, bool shouldCreateColliders) = 0;
    /* 41 */ virtual void SetOdrSettingProvider(DataStorage::IOdrSettingProvider* provider) = 0;
    /* 42 */ virtual void BeginHighRefreshRateClip(HighRefreshRateType type) = 0;
    /* 43 */ virtual void EndHighRefreshRateClip(HighRefreshRateType type) = 0;
    /* 44 */ virtual void DoExpandAnimation(
        const std::vector<WhileBuildingBrowser::CustomizationAnimationKeyframe>& keyframes) = 0;
    /* 45 */ virtual void DoDarkenSceneAnimation(const Bricks& emissiveBricks, Callback onComplete) = 0;
    /* 46 */ virtual void DoLightenSceneAnimation(Callback onComplete, float duration) = 0;
    /* 47 */ virtual void ResetDarkenAnimation() = 0;
    /// Re-initialises the camera over the view's bricks at that data.
    /* 48 */ virtual void SetupCamera(StepCameraDataPtr data) = 0;
    /* 49 */ virtual void SetupAllowedGestures(Gestures gestures) = 0;
    /// Degrees; none clears the limit.
    /* 50 */ virtual void SetVerticalCameraRotationLimit(std::optional<float> verticalRotationLimitEuler) = 0;
    /* 51 */ virtual void SetShouldCreateBrickColliders(bool value) = 0;
    /* 52 */ virtual void ApplyGrayscale(const Bricks& bricks) = 0;
    /* 53 */ virtual void ResetGrayscaleBricks() = 0;
    /* 54 */ virtual Gesture::GestureInputField* GetGestureInputField() = 0;
    /// Raises the recalculation request with both sizes rounded down.
    /* 55 */ virtual void RecalculateCameraData(float viewportWidth, float viewportHeight) = 0;
    /* 56 */ virtual void PingPongRotation(const IsRotatedResult& isRotatedResult,
                                          GetCameraDataForView getCameraData) = 0;
    /// Always true; a tutorial of another type than `Scene` is left alone.
    /* 57 */ virtual bool HandleTutorialAnimation(std::shared_ptr<StepView::TutorialAnimation> tutorial) = 0;
    /* 58 */ virtual void HandleTutorialFinished(bool didComplete) = 0;
    /* 59 */ virtual void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options) = 0;
    /* 60 */ virtual void StopPanningCamera() = 0;
    /* 61 */ virtual void SetRotationAxis(AllowedRotationAxis axis) = 0;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer
