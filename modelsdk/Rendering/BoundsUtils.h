#pragma once

#include <optional>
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
};

/// Background colour of snapshots of see-through bricks.
class SnapshotUtils
{
public:
    static Engine::Color GetTransparentColor(Engine::GameObject& brickObject);
};

}  // namespace VEXO::ModelSDK
