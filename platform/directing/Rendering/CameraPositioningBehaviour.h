#pragma once

// Places and moves the step camera: at once to a step's camera data, animated from the current
// pose to another step's data (pose, projection and main-light angle together), zoom, pan, turns
// around points, the back-and-forth turn that shows a view rotated, and the blend from an
// orthographic to a perspective projection.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/scene/graphics/Camera.h"
#include "platform/directing/Rendering/BoundsTracker.h"
#include "platform/directing/Rendering/ODRController.h"
#include "platform/loading/DataModels/Timeline/IsRotatedResult.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"

namespace ZORVPlatform::DataModels
{
class ViewInfo;
}

namespace ZORVPlatform::Rendering
{

class CameraPositioningBehaviour : public Engine::Component
{
public:
    using StepCameraData = Directing::Timeline::StepCameraData;
    using IsRotatedResult = Directing::Timeline::TimelinePlaying::Transitions::IsRotatedResult;
    using GetCameraData = std::function<std::shared_ptr<StepCameraData>(const std::shared_ptr<DataModels::ViewInfo>&)>;

    std::string GetTypeName() const override { return "CameraPositioningBehaviour"; }

    /// The scene's main light (its local x angle follows the projection); another object, which
    /// may be destroyed first: held by a checked handle.
    Engine::Ref<Engine::Transform> lightTransform;
    float boundsExtents = 2.0f;
    Engine::Camera* Camera = nullptr;
    VEXO::ModelSDK::KRPCamera* RenderingCamera = nullptr;
    ODRController* OdrController = nullptr;
    bool IgnoreTouchGestures = false;
    std::unique_ptr<BoundsTracker> Tracker;
    float minOrthographicZoom = 1.0f;
    float maxOrthographicZoom = 100.0f;
    float projectionMatrixInterpolationDuration = 0.5f;
    /// The easing of the projection blend (progress 0..1 to 0..1); linear when none.
    std::function<float(float)> ease;

    void Initialize(std::vector<VEXO::ModelSDK::Model::SceneBrick*> sceneBricks,
                    std::shared_ptr<StepCameraData> stepCameraData);
    /// Places the camera at the data at once; its far clip plane becomes the data's
    /// `FarClipPlane()` (animations set it too, when they start and when they complete at once).
    void Position(std::shared_ptr<StepCameraData> data);
    /// Animates to the data; a length of about zero, an inactive object or no data completes at
    /// once (the callback still runs). A later move cancels this one without its callback.
    void AnimateCamera(std::shared_ptr<StepCameraData> cameraData, float animationLength, std::function<void()> onCompleted);
    /// A routine for the caller to run: the camera animation, then onComplete. The move is this
    /// camera's animation while it runs: a later move or a stop ends it without onComplete.
    Engine::Routine AnimateFocus(std::shared_ptr<StepCameraData> data, float duration, std::function<void()> onComplete);
    Engine::Routine AnimatePanToViewportPosition(Engine::Vector2 viewport, Engine::Vector3 modelStart, float duration,
                                                 std::function<void()> onComplete);
    void AnimateZoom(float amount, float duration);
    void StopCameraAnimation(bool triggerCallback);

    void SetPosition(Engine::Vector3 position);
    void ResetPosition();
    void SetActive(bool active) { SetEnabled(active); }
    void RotateAroundPoint(Engine::Vector3 point, Engine::Vector3 axis, float angle);
    void RotateAround(Engine::Vector3 axis, float angle);
    void OrthographicZoom(float zoomDelta);
    std::pair<float, float> GetOrthographicMinAndMaxZoom() const { return {minOrthographicZoom, maxOrthographicZoom}; }
    bool IsOrthographic() const { return Camera != nullptr && Camera->orthographic; }
    void PingPongRotateAround(const IsRotatedResult& isRotatedResult, GetCameraData getCameraData);
    void InterpolateToPerspective();
    bool IsInterpolating() const;
    float FocusPointDistance() const { return _stepCameraData ? _stepCameraData->focusPointDistance : 0.0f; }

    const std::shared_ptr<StepCameraData>& CurrentStepCameraData() const { return _stepCameraData; }
    bool IsAnimating() const;

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;

private:
    Engine::Routine AnimateCameraRoutine(std::shared_ptr<StepCameraData> data, float length,
                                         std::function<void()> onCompleted);
    Engine::Routine ZoomRoutine(float amount, float duration);
    Engine::Routine PingPongRoutine(IsRotatedResult isRotatedResult, GetCameraData getCameraData);
    Engine::Routine ProjectionBlendRoutine(Engine::Matrix4x4 from, Engine::Matrix4x4 to, float nearPlane,
                                           float farPlane, float keptNear, float keptFar);
    void ForceCompleteAnimateCamera(const std::shared_ptr<StepCameraData>& data, const std::function<void()>& onCompleted);
    void FinishAt(const std::shared_ptr<StepCameraData>& data);
    /// The end of the projection blend: the camera's own perspective and clip planes.
    void EndProjectionBlend(float keptNear, float keptFar);
    void SetLightAngleX(float angle);
    float Aspect() const;

    std::shared_ptr<StepCameraData> _stepCameraData;
    std::shared_ptr<Engine::Coroutine> _animationCoroutine;
    std::function<void()> _onCompleteAnimation;
    /// Where the running `AnimateCamera` goes, for ending it at once when the object is deactivated.
    std::shared_ptr<StepCameraData> _animationTarget;
    Engine::Vector3 _position;
    std::shared_ptr<Engine::Coroutine> _pingPongCoroutine;
    std::shared_ptr<Engine::Coroutine> _interpolationTween;
    std::shared_ptr<Engine::Coroutine> _zoomCoroutine;
    std::optional<std::pair<float, float>> _keptClipPlanes;
};

}  // namespace ZORVPlatform::Rendering
