/*
 * Works out a camera's view from its settings, its object's pose and its target's size, caching
 * nothing, so a changed setting or a turned screen counts from the next call. World points go
 * through the view matrix and the projection to viewport coordinates, then through the pixel
 * rectangle to screen pixels; the inverse methods walk the same path backwards. The screen
 * variants only add the pixel step to the viewport ones, so the two sets cannot drift apart.
 * Enabling and disabling put the camera in the shared registry and take it out.
 */
#include "engine/scene/graphics/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/RenderRegistry.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/RenderTexture.h"

namespace Engine
{

Camera::~Camera()
{
    // The registry is handed a reference to this object, so the entry has to go before the memory
    // does, even if `OnDisable` has already run.
    RenderRegistry::Remove(RenderRegistry::Kind::Camera, *this);
}

void Camera::OnEnable()
{
    RenderRegistry::Add(RenderRegistry::Kind::Camera, *this);
}

void Camera::OnDisable()
{
    RenderRegistry::Remove(RenderRegistry::Kind::Camera, *this);
}

Vector3 Camera::TargetSize() const
{
    if (targetTexture != nullptr)
        return Vector3(static_cast<float>(targetTexture->width()), static_cast<float>(targetTexture->height()), 0.0f);
    return Vector3(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()), 0.0f);
}

Rect Camera::pixelRect() const
{
    const Vector3 size = TargetSize();
    // The viewport is clipped to the target, as the engine does.
    const float x0 = std::clamp(_rect.x, 0.0f, 1.0f), y0 = std::clamp(_rect.y, 0.0f, 1.0f);
    // The far edges are clamped rather than the width, so a part hanging outside is cut off: x =
    // -0.25 with width 0.5 leaves 0 to 0.25, a quarter of the target.
    const float x1 = std::clamp(_rect.x + _rect.width, 0.0f, 1.0f), y1 = std::clamp(_rect.y + _rect.height, 0.0f, 1.0f);
    return Rect(x0 * size.x, y0 * size.y, (x1 - x0) * size.x, (y1 - y0) * size.y);
}

int Camera::pixelWidth() const
{
    return static_cast<int>(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const
{
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const
{
    if (_aspect)
        return *_aspect;
    const Rect r = pixelRect();
    // A rectangle without height yields 1, which keeps a division by zero out of the projection
    // matrix.
    return r.height > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const
{
    // A matrix set by hand wins over everything below: field of view, orthographic size, aspect
    // and clip planes then have no effect here.
    if (_projection)
        return *_projection;
    if (orthographic)
    {
        // Size 5 at aspect 2 spans -10 to 10 across and -5 to 5 up.
        const float h = orthographicSize, w = orthographicSize * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const
{
    const Transform* t = transform();
    // Unit scale keeps the object's own scale from stretching the picture. The flip is applied
    // after the inverse pose, so a point 5 units ahead ends at view z = -5.
    return Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) *
           Matrix4x4::TRS(t->position(), t->rotation(), Vector3(1.0f, 1.0f, 1.0f)).inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const
{
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector3 ndc = projectionMatrix().MultiplyPoint(view);
    // Maps -1..1 to 0..1, while z is the distance along the view, not the clip depth; it is
    // negative behind the camera.
    return Vector3((ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, -view.z);
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const
{
    // A point at distance z in front of the camera: find the clip depth of that distance, then
    // undo the projection and the view.
    const Matrix4x4 projection = projectionMatrix();
    const Matrix4x4 inverse = projection.inverse();
    const float x = viewport.x * 2.0f - 1.0f, y = viewport.y * 2.0f - 1.0f;
    // In the built-in projections depth depends on z alone, so a point on the axis gives the depth
    // of the whole plane at that distance.
    const Vector3 atDepth = projection.MultiplyPoint(Vector3(0.0f, 0.0f, -viewport.z));
    Vector3 view = inverse.MultiplyPoint(Vector3(x, y, atDepth.z));
    if (!std::isfinite(atDepth.z))
    {
        // A perspective projection has no clip depth at distance 0 (the camera's own plane): take
        // the point where the line of sight through the near and far planes crosses that plane,
        // the camera's position.
        const Vector3 nearPoint = inverse.MultiplyPoint(Vector3(x, y, -1.0f));
        const Vector3 farPoint = inverse.MultiplyPoint(Vector3(x, y, 1.0f));
        // With planes at 0.3 and 1000 and distance 0, t is 0.3 / -999.7, slightly negative: the
        // line is extended back from the near plane to the camera.
        const float t = (-viewport.z - nearPoint.z) / (farPoint.z - nearPoint.z);
        view = nearPoint + (farPoint - nearPoint) * t;
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const
{
    const Rect r = pixelRect();
    return Vector3(r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const
{
    const Rect r = pixelRect();
    // An empty rectangle gives 0 instead of dividing by zero.
    return Vector3(r.width > 0.0f ? (screen.x - r.x) / r.width : 0.0f, r.height > 0.0f ? (screen.y - r.y) / r.height : 0.0f,
                   screen.z);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const
{
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const
{
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const
{
    const Vector3 nearPoint = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, nearClipPlane));
    // A custom matrix need not give parallel rays even with `orthographic` set, so that case
    // derives its direction from two points.
    if (orthographic && !_projection)
        return Ray(nearPoint, transform()->forward());
    // One unit past the near plane is enough for a direction, and does not depend on the far
    // plane.
    const Vector3 farPoint = ViewportToWorldPoint(Vector3(viewport.x, viewport.y, nearClipPlane + 1.0f));
    return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const
{
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

void Camera::CopyFrom(const Camera& other)
{
    fieldOfView = other.fieldOfView;
    orthographic = other.orthographic;
    orthographicSize = other.orthographicSize;
    nearClipPlane = other.nearClipPlane;
    farClipPlane = other.farClipPlane;
    depth = other.depth;
    cullingMask = other.cullingMask;
    clearFlags = other.clearFlags;
    backgroundColor = other.backgroundColor;
    // The texture is shared, not duplicated: both cameras then draw to the same target.
    targetTexture = other.targetTexture;
    // The optionals are copied even when empty, so an override missing in `other` is also cleared
    // here.
    _aspect = other._aspect;
    _projection = other._projection;
    _rect = other._rect;
    // Position and rotation are copied in world space but scale is local, so parents with
    // different scales still give different world sizes.
    transform()->SetPositionAndRotation(other.transform()->position(), other.transform()->rotation());
    transform()->SetLocalScale(other.transform()->localScale());
}

}  // namespace Engine
