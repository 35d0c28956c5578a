/*
 * Decides on each update whether the camera renders a new 3D image or reuses its last one. Decide
 * compares the camera's transform, projection and resolution with the values kept from the
 * previous run, adds the outside demands, and counts the unchanged frames. It passes the outcome
 * to EnableHighRefreshRate3DRendering, which sets the camera's render mode and informs the
 * listener.
 */
#include "platform/directing/Rendering/ODRController.h"

#include <algorithm>

#include "engine/scene/graphics/Camera.h"

namespace ZORVPlatform::Rendering
{
namespace
{
constexpr float kSquaredEpsilon = 9.99999944e-11f;

bool SameMatrix(const Engine::Matrix4x4& a, const Engine::Matrix4x4& b)
{
    // Columns are compared one at a time, each by its squared distance, so one differing column is
    // enough to report a change.
    for (int column = 0; column < 4; ++column)
    {
        float squared = 0.0f;
        for (int row = 0; row < 4; ++row)
        {
            const float d = a(row, column) - b(row, column);
            squared += d * d;
        }
        if (squared >= kSquaredEpsilon)
            return false;
    }
    return true;
}
}  // namespace

TransformStore TransformStore::FromTransform(const Engine::Transform& transform)
{
    return {transform.position(), transform.rotation(), transform.localScale()};
}

bool TransformStore::HasChanged(const Engine::Transform& transform) const
{
    // The rotation test uses the quaternion dot product, which is 1 for equal values. The negated
    // comparison makes a NaN count as changed, which leads to a new render and not to a stale
    // image.
    return (transform.position() - Position).sqrMagnitude() >= kSquaredEpsilon ||
           !(Engine::Quaternion::Dot(transform.rotation(), Rotation) > 0.999999f) ||
           (transform.localScale() - Scale).sqrMagnitude() >= kSquaredEpsilon;
}

void ODRController::Decide()
{
    if (Camera == nullptr)
        return;
    const bool needs3D =
        HighRefreshRateManager != nullptr && HighRefreshRateManager->NeedsHighRefreshRate(HighRefreshRateType::ThreeDimensional);
    const Engine::Transform& cameraTransform = *Camera->transform();
    // The comparison must come before the snapshot is replaced on the next line. On the first run
    // there is no snapshot, so the transform alone reports no movement.
    const bool moved = _prevCamTransform.has_value() && _prevCamTransform->HasChanged(cameraTransform);
    _prevCamTransform = TransformStore::FromTransform(cameraTransform);

    bool projectionChanged = false;
    bool resolutionChanged = false;
    if (Engine::Camera* engineCamera = Camera->LocalCamera())
    {
        const Engine::Matrix4x4 projection = engineCamera->projectionMatrix();
        projectionChanged = !SameMatrix(projection, _prevCamProjectionMatrix);
        _prevCamProjectionMatrix = projection;
        const std::pair<int, int> resolution{engineCamera->pixelWidth(), engineCamera->pixelHeight()};
        resolutionChanged = resolution != _lastResolution;
        _lastResolution = resolution;
    }
    const bool changed = needs3D || moved || projectionChanged || resolutionChanged ||
                         Camera->CameraType == VEXO::ModelSDK::KRPCameraType::SimpleBypassCamera;
    // Any change restarts the count. Unchanged frames 1 to 29 still render, and the 30th brings
    // the counter to 30 and allows reuse. The counter also runs while on-demand rendering is
    // disabled, so enabling it later can take effect at once.
    graceFrameCounter = changed ? 0 : std::min(graceFrameCounter + 1, MaxGraceFrames);
    const bool needsFullRate = changed || graceFrameCounter < MaxGraceFrames || !IsODREnabled();
    EnableHighRefreshRate3DRendering(needsFullRate);
}

void ODRController::EnableHighRefreshRate3DRendering(bool needs3DHighRefreshRate)
{
    IsODRActive = needs3DHighRefreshRate;
    if (Camera != nullptr)
        Camera->SetRenderMode(needs3DHighRefreshRate ? VEXO::ModelSDK::KRPCameraRenderMode::Generate
                                                     : VEXO::ModelSDK::KRPCameraRenderMode::Reuse);
    // A 2D demand does not make the camera render; it only stops the listener from being told that
    // a low rate is enough.
    const bool needs2D =
        HighRefreshRateManager != nullptr && HighRefreshRateManager->NeedsHighRefreshRate(HighRefreshRateType::TwoDimensional);
    // The listener is called on every decision, not just when the value changes, so it has to cope
    // with repeats.
    if (OnOdrActive)
        OnOdrActive(!needs3DHighRefreshRate && !needs2D);
    lastNeeds3DHighRefreshRate = needs3DHighRefreshRate;
}

}  // namespace ZORVPlatform::Rendering
