#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"

namespace Engine
{

class RenderTexture;

enum class CameraClearFlags
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

/// A camera's state and the maths of its view: projection (perspective or orthographic, or a
/// matrix set by hand until `ResetProjectionMatrix`), viewport rectangle, pixel size (the target
/// texture's, else the screen's, times the rectangle) and the conversions between world, viewport
/// and screen points. Drawing belongs to the render pipeline. Camera space looks down −z while the
/// camera's forward is its +z; screen points are pixels from the lower-left corner with the
/// distance in front of the camera as z.
class Camera : public Component
{
public:
    Camera() = default;
    Camera(const Camera&) = default;
    ~Camera() override;
    std::string GetTypeName() const override { return "Camera"; }

    float fieldOfView = 60.0f;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
    std::shared_ptr<RenderTexture> targetTexture;

    /// Width over height of the pixel rectangle unless set by hand (`ResetAspect` goes back).
    float aspect() const;
    void SetAspect(float value) { _aspect = value; }
    void ResetAspect() { _aspect.reset(); }

    /// Normalised viewport rectangle (0..1 of the target), default the whole target.
    Rect rect() const { return _rect; }
    void SetRect(const Rect& value) { _rect = value; }
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 projectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& value) { _projection = value; }
    void ResetProjectionMatrix() { _projection.reset(); }
    bool HasCustomProjection() const { return _projection.has_value(); }
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    /// The ray from the near plane through the screen point (parallel rays when orthographic).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    /// Takes every setting of `other` and this object's pose from `other`'s object.
    void CopyFrom(const Camera& other);

protected:
    /// While enabled on an active object the camera is in the camera list (`RenderRegistry`).
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector3 TargetSize() const;
    std::optional<float> _aspect;
    std::optional<Matrix4x4> _projection;
    Rect _rect{0.0f, 0.0f, 1.0f, 1.0f};
};

}  // namespace Engine
