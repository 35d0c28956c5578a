#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace Engine
{
class Camera;
class RectTransform;
}  // namespace Engine

namespace VEXO::ModelSDK
{
namespace Model
{
class SceneBrick;
}

/// World-space bounds of renderers and bricks.
class BoundsUtils
{
public:
    enum class BoundType
    {
        MeshBounds = 0,
        Vertex = 1,
    };

    /// Union of the world bounds of the active renderers (skinned ones only with `includeSkin`);
    /// none when no renderer counts.
    static std::optional<Engine::Bounds> CalculateBounds(const std::vector<Engine::Renderer*>& renderers, bool includeSkin);
    /// Box of the transformed vertices of the active renderers; the zero box without any vertex.
    static Engine::Bounds CalculateVerticesBounds(const std::vector<Engine::Renderer*>& renderers);
    /// Every brick recomputes its bounds, then the union of them (the zero box for no brick).
    static Engine::Bounds GetBounds(const std::vector<Model::SceneBrick*>& bricks, BoundType boundType);

    /// The pixel rectangle the eight projected corners of `bounds` cover (`camDistance` is not
    /// used; kept for callers that pass it).
    static Engine::Rect GetScreenBounds(const Engine::Camera& camera, const Engine::Bounds& bounds, float camDistance = 0.0f);
    /// The element's rectangle at its world position: (x − w·pivot.x, y − h·pivot.y, w, h) with w, h
    /// its rect size scaled by the hierarchy's scale (`includeHierarchyScale`) or its world scale.
    static Engine::Rect RectTransformToScreenSpace(const Engine::RectTransform& transform, bool includeHierarchyScale);
    /// Product of the local scales of the transform and all its ancestors.
    static Engine::Vector3 GetHierarchyScale(const Engine::Transform& transform);
    /// Scales the object uniformly so that `pixelSize` pixels at its screen position are one unit.
    static void MatchPixelSize(Engine::Transform& transform, const Engine::Camera& camera, float pixelSize);
    /// Moves the object so that the centre of `bounds` on screen lands on the centre of
    /// `targetScreenRect` (at the object's distance; in the camera's plane when orthographic).
    static void MatchScreenRectPosition(Engine::Transform& transform, const Engine::Camera& camera,
                                        const Engine::Rect& targetScreenRect, const Engine::Bounds& bounds);
    /// The position match, then scales the object by s = the smaller of the width and height
    /// ratios (target over current) on every axis, or with `matchBothAxis` by the width ratio on x
    /// and z and the height ratio on y. Returns the world offset applied and s. A current
    /// rectangle without width or height leaves the scale alone (s = 1).
    static std::pair<Engine::Vector3, float> MatchScreenRect(Engine::Transform& transform, const Engine::Camera& camera,
                                                             const Engine::Rect& targetScreenRect,
                                                             const Engine::Bounds& bounds, bool matchBothAxis);
};

/// Framing of bricks for a camera.
class CameraUtils
{
public:
    /// The scene bricks on `go` and below that are active and visible.
    static std::vector<Model::SceneBrick*> VisibleBricks(Engine::GameObject& go);
    static Engine::Bounds GetBounds(Engine::GameObject& go);
    /// (width, height, where the root lies across, where it lies up) of the bricks' vertices in
    /// the camera's view. Without any vertex (or of zero extent) the fractions are 0, not the
    /// division by zero they would be.
    static Engine::Vector4 ComputeBrickSize(const Engine::Transform& cameraTransform,
                                            const std::vector<Model::SceneBrick*>& bricks, const Engine::Transform& root);
    /// The same for the active, visible bricks under `root`.
    static Engine::Vector4 ComputeBrickSize(const Engine::Transform& cameraTransform, Engine::GameObject& root);
    /// Perspective (vertical field of view 17.06101 degrees) or orthographic.
    static void SetCameraMode(Engine::Camera& camera, bool orthographic);
    /// Frames the visible bricks under `go`: a perspective camera turns to their centre and backs
    /// off until their extents fit the field of view (`padding` is not used); an orthographic one
    /// is fitted by `ZoomFitOrtho`.
    static void ZoomFit(Engine::Camera& c, Engine::GameObject& go, float padding);
    /// Puts the camera 20 units in front of the centre of `bounds`, looking at it, and sizes it so
    /// that the bricks under `root` (measured in the camera's current orientation) fill the screen
    /// less `padding` (a fraction, below 1) along the tighter axis. The near plane becomes 0.0001.
    /// Nothing to frame keeps the orthographic size.
    static void ZoomFitOrtho(Engine::Camera& c, Engine::GameObject& root, const Engine::Bounds& bounds, float padding);

    static constexpr float PERSPECTIVE_FIELD_OF_VIEW = 17.06101f;
};

/// Scene lookups.
class SceneUtils
{
public:
    /// The active scene object named "BI_Path", or null.
    static Engine::GameObject* GetBricksOnScreen();
};

/// Background colour of snapshots of see-through bricks.
class SnapshotUtils
{
public:
    static Engine::Color GetTransparentColor(Engine::GameObject& brickObject);
};

}  // namespace VEXO::ModelSDK
