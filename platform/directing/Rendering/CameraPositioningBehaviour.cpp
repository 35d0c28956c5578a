#include "platform/directing/Rendering/CameraPositioningBehaviour.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "modelsdk/Bundles/GeometryUtils.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace ZORVPlatform::Rendering
{
namespace
{
using VEXO::ModelSDK::RenderConstants;

/// The nearest the projection blend lets its near plane come to the camera.
constexpr float MinBlendNearClipPlane = 0.01f;

float FrameTime()
{
    return Engine::SceneRuntime::Instance().deltaTime();
}

float Smoothstep(float u)
{
    return u * u * (3.0f - 2.0f * u);
}

bool ApproximatelyZero(float length)
{
    return std::fabs(length) < std::max(1e-6f * std::fabs(length), std::numeric_limits<float>::min() * 8.0f);
}

Engine::Vector3 Lerp(Engine::Vector3 a, Engine::Vector3 b, float t)
{
    return a + (b - a) * t;
}

/// Equal within `tolerance` in every element.
bool MatrixNear(const Engine::Matrix4x4& a, const Engine::Matrix4x4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) >= tolerance)
            return false;
    return true;
}

Engine::Matrix4x4 OrthographicMatrix(float size, float aspect, float nearPlane, float farPlane)
{
    return Engine::Matrix4x4::Ortho(-size * aspect, size * aspect, -size, size, nearPlane, farPlane);
}
}  // namespace

void CameraPositioningBehaviour::Awake()
{
    Camera = gameObject()->GetComponent<Engine::Camera>();
    RenderingCamera = gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>();
    OdrController = gameObject()->GetComponent<ODRController>();
    if (OdrController != nullptr)
        OdrController->Camera = RenderingCamera;
    IgnoreTouchGestures = false;
}

void CameraPositioningBehaviour::Start()
{
    RenderingCamera = gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>();
    OdrController = gameObject()->GetComponent<ODRController>();
    if (OdrController != nullptr)
        OdrController->Camera = RenderingCamera;
}

float CameraPositioningBehaviour::Aspect() const
{
    return Camera != nullptr ? Camera->aspect() : 1.0f;
}

bool CameraPositioningBehaviour::IsAnimating() const
{
    return _animationCoroutine != nullptr && !_animationCoroutine->IsFinished();
}

bool CameraPositioningBehaviour::IsInterpolating() const
{
    return _interpolationTween != nullptr && !_interpolationTween->IsFinished();
}

void CameraPositioningBehaviour::SetLightAngleX(float angle)
{
    if (lightTransform == nullptr)
        return;
    Engine::Vector3 euler = lightTransform->localEulerAngles();
    euler.x = angle;
    lightTransform->SetLocalEulerAngles(euler);
}

void CameraPositioningBehaviour::Initialize(std::vector<VEXO::ModelSDK::Model::SceneBrick*> sceneBricks,
                                            std::shared_ptr<StepCameraData> stepCameraData)
{
    Tracker = std::make_unique<BoundsTracker>(std::move(sceneBricks));
    transform()->SetPositionAndRotation(Engine::Vector3::zero, Engine::Quaternion::identity);
    StopCameraAnimation(false);
    if (stepCameraData)
        Position(std::move(stepCameraData));
}

void CameraPositioningBehaviour::Position(std::shared_ptr<StepCameraData> data)
{
    StopCameraAnimation(false);
    if (_stepCameraData)
        _stepCameraData->Reset();
    if (Camera != nullptr)
        Camera->ResetProjectionMatrix();
    _stepCameraData = std::move(data);
    if (!_stepCameraData)
        return;
    StepCameraData& d = *_stepCameraData;
    d.Reset();
    transform()->SetPositionAndRotation(d.position, d.rotation);
    if (Camera != nullptr)
    {
        Camera->farClipPlane = d.FarClipPlane();
        Camera->fieldOfView = d.fov;
        Camera->orthographic = d.orthographic;
        if (d.orthographic)
            Camera->orthographicSize = d.orthographicSize;
    }
    SetLightAngleX(d.orthographic ? RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION
                                  : RenderConstants::PERSPECTIVE_MAIN_LIGHT_ROTATION);
}

void CameraPositioningBehaviour::AnimateCamera(std::shared_ptr<StepCameraData> cameraData, float animationLength,
                                               std::function<void()> onCompleted)
{
    StopCameraAnimation(false);
    _onCompleteAnimation = onCompleted;
    if (!cameraData)
    {
        // Nothing to move to: the move is over at once.
        if (onCompleted)
            onCompleted();
        return;
    }
    if (ApproximatelyZero(animationLength) || !gameObject()->activeInHierarchy())
    {
        ForceCompleteAnimateCamera(cameraData, onCompleted);
        return;
    }
    auto routine = StartCoroutine(AnimateCameraRoutine(cameraData, animationLength, std::move(onCompleted)));
    // The routine's first step runs inside the start: a pose it already stands at ends there.
    if (routine != nullptr && !routine->IsFinished())
    {
        _animationCoroutine = routine;
        _animationTarget = std::move(cameraData);
    }
}

Engine::Routine CameraPositioningBehaviour::AnimateCameraRoutine(std::shared_ptr<StepCameraData> data, float length,
                                                                 std::function<void()> onCompleted)
{
    Engine::Transform& t = *transform();
    const float startDistance = _stepCameraData ? _stepCameraData->focusPointDistance : 0.0f;
    const Engine::Vector3 startTarget = t.position() + t.forward() * startDistance;
    const Engine::Quaternion startRotation = t.rotation();
    const float startFov = Camera != nullptr ? Camera->fieldOfView : data->fov;
    const float startSize = Camera != nullptr ? Camera->orthographicSize : data->orthographicSize;
    const Engine::Matrix4x4 startProjection = Camera != nullptr ? Camera->projectionMatrix() : Engine::Matrix4x4::identity;
    const Engine::Vector3 startLight = lightTransform != nullptr ? lightTransform->localEulerAngles() : Engine::Vector3::zero;
    Engine::Vector3 endLight = startLight;

    data->Reset();
    const float endDistance = data->focusPointDistance;
    const Engine::Vector3 endTarget = data->target;
    const Engine::Quaternion endRotation = data->rotation;
    Engine::Matrix4x4 endProjection = data->projectionMatrix;

    if (Camera != nullptr && Camera->orthographic != data->orthographic)
    {
        endLight.x = data->orthographic ? RenderConstants::ORTHOGRAPHIC_MAIN_LIGHT_ROTATION
                                        : RenderConstants::PERSPECTIVE_MAIN_LIGHT_ROTATION;
        Camera->orthographic = false;
    }
    if (Camera != nullptr)
        Camera->farClipPlane = data->FarClipPlane();
    if (endProjection == Engine::Matrix4x4::zero && Camera != nullptr)
    {
        endProjection = data->orthographic
                            ? OrthographicMatrix(data->orthographicSize, Aspect(), Camera->nearClipPlane, Camera->farClipPlane)
                            : Engine::Matrix4x4::Perspective(data->fov, Aspect(), Camera->nearClipPlane, Camera->farClipPlane);
    }

    float time = 0.0f;
    const bool atPose = std::fabs(startSize - data->orthographicSize) < 1e-4f && std::fabs(startFov - data->fov) < 1e-4f &&
                        Engine::Quaternion::Dot(startRotation, endRotation) > 0.999999f &&
                        (data->position - t.position()).sqrMagnitude() < 1e-7f;
    if (!atPose)
    {
        while (time < length)
        {
            const float s = Smoothstep(time / length);
            const float c = std::clamp(s, 0.0f, 1.0f);
            const Engine::Quaternion rotation = Engine::Quaternion::LerpUnclamped(startRotation, endRotation, s);
            t.SetRotation(rotation);
            const float distance = startDistance + (endDistance - startDistance) * c;
            const Engine::Vector3 target = Lerp(startTarget, endTarget, c);
            t.SetPosition(target - t.forward() * distance);
            t.LookAt(target, rotation * Engine::Vector3::up);
            if (Camera != nullptr)
                Camera->SetProjectionMatrix(VEXO::ModelSDK::GeometryUtils::MatrixLerp(startProjection, endProjection, s));
            if (lightTransform != nullptr)
                lightTransform->SetLocalEulerAngles(Lerp(startLight, endLight, c));
            _position = t.position();
            co_yield nullptr;
            time += FrameTime();
        }
    }

    _animationCoroutine = nullptr;
    _animationTarget.reset();
    t.SetRotation(endRotation);
    t.SetPosition(endTarget - t.forward() * endDistance);
    if (Camera != nullptr)
    {
        Camera->SetProjectionMatrix(endProjection);
        // The camera's own values follow, as placing at once sets them: a projection derived from
        // them later (a zoom, the end of a projection blend) goes on from this step's.
        Camera->fieldOfView = data->fov;
        if (data->orthographic)
            Camera->orthographicSize = data->orthographicSize;
    }
    if (lightTransform != nullptr)
        lightTransform->SetLocalEulerAngles(endLight);
    FinishAt(data);
    if (onCompleted)
        onCompleted();
}

void CameraPositioningBehaviour::FinishAt(const std::shared_ptr<StepCameraData>& data)
{
    if (_stepCameraData)
        _stepCameraData->Reset();
    _stepCameraData = data;
}

void CameraPositioningBehaviour::ForceCompleteAnimateCamera(const std::shared_ptr<StepCameraData>& data,
                                                            const std::function<void()>& onCompleted)
{
    Engine::Transform& t = *transform();
    const float keptFov = Camera != nullptr ? Camera->fieldOfView : data->fov;
    const float keptSize = Camera != nullptr ? Camera->orthographicSize : data->orthographicSize;
    data->Reset();
    const bool unset = MatrixNear(data->projectionMatrix, Engine::Matrix4x4::zero, 1e-4f);
    const bool current = Camera != nullptr && MatrixNear(data->projectionMatrix, Camera->projectionMatrix(), 1e-4f);
    t.SetRotation(data->rotation);
    t.SetPosition(data->target - t.forward() * data->focusPointDistance);
    if (Camera != nullptr)
    {
        Camera->orthographic = data->orthographic;
        Camera->farClipPlane = data->FarClipPlane();
        if (std::fabs(data->fov - keptFov) >= 1e-4f)
            Camera->fieldOfView = data->fov;
        if (unset || current)
            Camera->ResetProjectionMatrix();
        else
            Camera->SetProjectionMatrix(data->projectionMatrix);
        if (std::fabs(data->orthographicSize - keptSize) >= 1e-4f)
            Camera->orthographicSize = data->orthographicSize;
    }
    FinishAt(data);
    if (onCompleted)
        onCompleted();
}

Engine::Routine CameraPositioningBehaviour::AnimateFocus(std::shared_ptr<StepCameraData> data, float duration,
                                                         std::function<void()> onComplete)
{
    StopCameraAnimation(false);
    _onCompleteAnimation = onComplete;
    if (data && !gameObject()->activeInHierarchy())
    {
        // An inactive camera runs no animation: it is placed at once, as `AnimateCamera` does.
        ForceCompleteAnimateCamera(data, nullptr);
    }
    else if (data)
    {
        // The move runs as this camera's animation, whoever runs this routine: a later move or a
        // stop ends it as it ends any animation, without the completion.
        auto landed = std::make_shared<bool>(false);
        auto move =
            StartCoroutine(AnimateCameraRoutine(std::move(data), duration, [landed] { *landed = true; }));
        if (move != nullptr && !move->IsFinished())
        {
            _animationCoroutine = move;
            co_yield move;
        }
        if (!*landed)
            co_return;
    }
    if (onComplete)
        onComplete();
}

Engine::Routine CameraPositioningBehaviour::AnimatePanToViewportPosition(Engine::Vector2 viewport,
                                                                         Engine::Vector3 modelStart, float duration,
                                                                         std::function<void()> onComplete)
{
    StopCameraAnimation(false);
    Engine::Transform& t = *transform();
    const Engine::Vector3 startPos = t.position();
    Engine::Vector3 endPos = startPos;
    if (Camera != nullptr)
    {
        const float depth = Camera->WorldToViewportPoint(modelStart).z;
        const Engine::Vector3 w = Camera->ViewportToWorldPoint({viewport.x, viewport.y, depth});
        endPos = startPos + (modelStart - w);
    }
    float elapsed = 0.0f;
    while (elapsed < duration)
    {
        const float u = elapsed / duration;
        t.SetPosition(Lerp(startPos, endPos, std::clamp(Smoothstep(u), 0.0f, 1.0f)));
        co_yield nullptr;
        elapsed += FrameTime();
    }
    t.SetPosition(endPos);
    if (onComplete)
        onComplete();
}

void CameraPositioningBehaviour::AnimateZoom(float amount, float duration)
{
    StopCameraAnimation(false);
    // An inactive object runs no routine (starting one throws); there is no view to zoom.
    if (!gameObject()->activeInHierarchy())
        return;
    _zoomCoroutine = StartCoroutine(ZoomRoutine(amount, duration));
}

Engine::Routine CameraPositioningBehaviour::ZoomRoutine(float amount, float duration)
{
    Engine::Transform& tr = *transform();
    const Engine::Vector3 start = tr.position();
    const Engine::Vector3 end = start + tr.forward() * amount;
    float t = 0.0f;
    while (true)
    {
        t += duration > 0.0f ? FrameTime() / duration : 1.0f;
        tr.SetPosition(Lerp(start, end, std::min(t, 1.0f)));
        co_yield nullptr;
        if (t >= 1.0f)
            break;
    }
}

void CameraPositioningBehaviour::StopCameraAnimation(bool triggerCallback)
{
    // The callback comes last, from a copy: a move it starts is not stopped by the rest of this
    // stop, and setting the next animation's callback does not replace the one running.
    std::function<void()> callback;
    if (_animationCoroutine != nullptr)
    {
        auto running = std::move(_animationCoroutine);
        _animationCoroutine = nullptr;
        _animationTarget.reset();
        if (triggerCallback)
            callback = _onCompleteAnimation;
        StopCoroutine(running);
    }
    if (_zoomCoroutine != nullptr)
    {
        StopCoroutine(_zoomCoroutine);
        _zoomCoroutine = nullptr;
    }
    if (_pingPongCoroutine != nullptr)
    {
        StopCoroutine(_pingPongCoroutine);
        _pingPongCoroutine = nullptr;
    }
    if (_interpolationTween != nullptr)
    {
        StopCoroutine(_interpolationTween);
        _interpolationTween = nullptr;
        if (_keptClipPlanes && Camera != nullptr)
        {
            Camera->nearClipPlane = _keptClipPlanes->first;
            Camera->farClipPlane = _keptClipPlanes->second;
        }
        _keptClipPlanes.reset();
    }
    if (callback)
        callback();
}

void CameraPositioningBehaviour::SetPosition(Engine::Vector3 position)
{
    transform()->SetPosition(position);
}

void CameraPositioningBehaviour::ResetPosition()
{
    transform()->SetPosition(_position);
}

void CameraPositioningBehaviour::RotateAroundPoint(Engine::Vector3 point, Engine::Vector3 axis, float angle)
{
    transform()->RotateAround(point, axis, angle);
}

void CameraPositioningBehaviour::RotateAround(Engine::Vector3 axis, float angle)
{
    if (_stepCameraData)
        RotateAroundPoint(_stepCameraData->rotationPoint, axis, angle);
}

void CameraPositioningBehaviour::OrthographicZoom(float zoomDelta)
{
    if (Camera == nullptr)
        return;
    Camera->ResetProjectionMatrix();
    // A delta that is not a number would leave the size outside its bounds for good (every later
    // zoom goes on from it): the size stays.
    if (std::isnan(zoomDelta))
        return;
    Camera->orthographicSize = std::clamp(Camera->orthographicSize - zoomDelta, minOrthographicZoom, maxOrthographicZoom);
}

void CameraPositioningBehaviour::PingPongRotateAround(const IsRotatedResult& isRotatedResult, GetCameraData getCameraData)
{
    if (_pingPongCoroutine != nullptr && !_pingPongCoroutine->IsFinished())
        return;
    // A move like the others: a running animation would fight the turn for the camera.
    StopCameraAnimation(false);
    // The turn only shows the change to the eye: an inactive object (which runs no routine) has
    // nothing to show it in.
    if (!gameObject()->activeInHierarchy())
        return;
    auto routine = StartCoroutine(PingPongRoutine(isRotatedResult, std::move(getCameraData)));
    _pingPongCoroutine = routine != nullptr && !routine->IsFinished() ? routine : nullptr;
}

Engine::Routine CameraPositioningBehaviour::PingPongRoutine(IsRotatedResult isRotatedResult, GetCameraData getCameraData)
{
    if (auto from = getCameraData(isRotatedResult.FromView))
    {
        auto there = AnimateCameraRoutine(from, 1.0f, nullptr);
        co_yield std::move(there);
    }
    co_yield Engine::WaitForSeconds{1.0f};
    if (auto to = getCameraData(isRotatedResult.ToView))
    {
        auto back = AnimateCameraRoutine(to, 1.0f, nullptr);
        co_yield std::move(back);
    }
    _pingPongCoroutine = nullptr;
}

void CameraPositioningBehaviour::InterpolateToPerspective()
{
    if (Camera == nullptr || !_stepCameraData)
        return;
    StopCameraAnimation(false);
    const float keptNear = Camera->nearClipPlane;
    const float keptFar = Camera->farClipPlane;
    if (!gameObject()->activeInHierarchy())
    {
        // No routine runs on an inactive object: the blend ends at once, as one cut short does.
        EndProjectionBlend(keptNear, keptFar);
        return;
    }
    float m = 0.0f;
    if (_stepCameraData->actualFitting)
    {
        const Engine::Vector3 size = _stepCameraData->actualFitting->size;
        m = std::max({size.x, size.y, size.z});
    }
    const float d = _stepCameraData->focusPointDistance;
    // A box deep against its distance would put the near plane behind the camera, where no
    // perspective projection exists: it stays a little in front.
    float nearPlane = std::max(d - 2.0f * m, MinBlendNearClipPlane);
    float farPlane = d + 2.0f * m;
    // Without a framed box (none, or one without depth) the range is empty and both projections
    // would divide by it: the blend keeps the camera's own planes.
    if (!(farPlane > nearPlane) || !std::isfinite(farPlane))
    {
        nearPlane = keptNear;
        farPlane = keptFar;
    }
    const Engine::Matrix4x4 o = OrthographicMatrix(Camera->orthographicSize, Aspect(), nearPlane, farPlane);
    const Engine::Matrix4x4 p = Engine::Matrix4x4::Perspective(Camera->fieldOfView, Aspect(), nearPlane, farPlane);
    _keptClipPlanes = std::make_pair(keptNear, keptFar);
    auto routine = StartCoroutine(ProjectionBlendRoutine(o, p, nearPlane, farPlane, keptNear, keptFar));
    _interpolationTween = routine != nullptr && !routine->IsFinished() ? routine : nullptr;
}

Engine::Routine CameraPositioningBehaviour::ProjectionBlendRoutine(Engine::Matrix4x4 from, Engine::Matrix4x4 to,
                                                                   float nearPlane, float farPlane, float keptNear,
                                                                   float keptFar)
{
    const float duration = projectionMatrixInterpolationDuration;
    float elapsed = 0.0f;
    while (true)
    {
        const float u = duration > 0.0f ? std::min(elapsed / duration, 1.0f) : 1.0f;
        const float progress = ease ? ease(u) : u;
        Camera->orthographic = false;
        Camera->nearClipPlane = nearPlane;
        Camera->farClipPlane = farPlane;
        Camera->SetProjectionMatrix(VEXO::ModelSDK::GeometryUtils::MatrixLerp(from, to, progress));
        if (u >= 1.0f)
            break;
        co_yield nullptr;
        elapsed += FrameTime();
    }
    EndProjectionBlend(keptNear, keptFar);
}

void CameraPositioningBehaviour::EndProjectionBlend(float keptNear, float keptFar)
{
    // The blend ends in the camera's own perspective: the projection follows its field of view and
    // the clip planes it had again, not the blend's depth range, so a zoom keeps the model in view.
    Camera->orthographic = false;
    Camera->nearClipPlane = keptNear;
    Camera->farClipPlane = keptFar;
    Camera->ResetProjectionMatrix();
    _keptClipPlanes.reset();
    _interpolationTween = nullptr;
}

void CameraPositioningBehaviour::OnDisable()
{
    // Deactivating the object stops a camera move where it is, and its caller would wait for it for
    // ever: it ends at once at its pose, as a move asked of an inactive object does.
    if (_animationCoroutine != nullptr && _animationTarget && !gameObject()->IsDestroyRequested())
    {
        auto running = std::move(_animationCoroutine);
        _animationCoroutine = nullptr;
        std::shared_ptr<StepCameraData> target = std::move(_animationTarget);
        _animationTarget.reset();
        std::function<void()> callback = _onCompleteAnimation;
        StopCoroutine(running);
        ForceCompleteAnimateCamera(target, callback);
    }
    // Deactivating the object stops its routines, the blend's too; the blend is a tween that would
    // have run to its end, so it ends here rather than leaving a half-blended projection.
    if (_interpolationTween != nullptr && _interpolationTween->IsFinished() && _keptClipPlanes &&
        Camera != nullptr)
        EndProjectionBlend(_keptClipPlanes->first, _keptClipPlanes->second);
}

}  // namespace ZORVPlatform::Rendering
