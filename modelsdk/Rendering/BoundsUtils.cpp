/*
 * Measures bricks and renderers as world boxes, screen rectangles or extents in camera space, and
 * uses the results to place objects and cameras. Exact measurements go through one vertex walk
 * that takes a target matrix, so the same code yields world or camera coordinates. Camera fitting
 * builds on this: the visible bricks are collected and measured, then the camera is turned, moved
 * and sized. The vertex walk shares one static buffer, so walks must neither nest nor run on
 * several threads at once. Boxes and rectangles are snapshots and have to be computed again after
 * an object moves.
 */
#include "modelsdk/Rendering/BoundsUtils.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/core/Time.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Utils/DeviceFacts.h"
#include "modelsdk/Rendering/MaterialExtensions.h"

namespace VEXO::ModelSDK
{

namespace
{
// Vertex reads reuse one list so bricks of ordinary size cause no growth.
std::vector<Engine::Vector3>& BufferedVertices()
{
    // Built on first use and kept for the life of the program. A mesh of more than 10000 vertices
    // makes it grow, and it keeps that larger capacity.
    static std::vector<Engine::Vector3> buffer = []
    {
        std::vector<Engine::Vector3> v;
        v.reserve(10000);
        return v;
    }();
    return buffer;
}

// The vertices of a renderer's mesh in world space, visited one by one; false without a mesh.
template <class F>
bool ForEachWorldVertex(Engine::Renderer& renderer, const Engine::Matrix4x4& target, F&& visit)
{
    std::shared_ptr<Engine::Mesh> mesh;
    if (auto* filter = renderer.gameObject()->GetComponent<Engine::MeshFilter>())
    {
        mesh = filter->sharedMesh;
    }
    else if (auto* skinned = renderer.gameObject()->GetComponent<Engine::SkinnedMeshRenderer>())
    {
        skinned->forceMatrixRecalculationPerRender = true;
        // A skinned mesh is baked in its current pose into a temporary mesh, so the shared mesh is
        // not modified.
        mesh = std::make_shared<Engine::Mesh>();
        skinned->BakeMesh(*mesh);
    }
    if (mesh == nullptr)
        return false;
    auto& buffer = BufferedVertices();
    // `visit` runs while this buffer is being iterated, so it must not start another walk: that
    // would refill the buffer under the loop.
    buffer.assign(mesh->vertices().begin(), mesh->vertices().end());
    const Engine::Matrix4x4 m = target * renderer.transform()->localToWorldMatrix();
    for (const auto& v : buffer)
        visit(m.MultiplyPoint3x4(v));
    // Also true for a mesh that has no vertices, in which case nothing was visited; callers
    // therefore keep their own flag for whether a point was seen.
    return true;
}
}  // namespace

std::optional<Engine::Bounds> BoundsUtils::CalculateBounds(const std::vector<Engine::Renderer*>& renderers, bool includeSkin)
{
    // Starts empty rather than as a zero box, which would pull the world origin into the union:
    // boxes around x = 10 and x = 12 would then reach back to 0.
    std::optional<Engine::Bounds> result;
    for (Engine::Renderer* renderer : renderers)
    {
        if (renderer == nullptr || !renderer->gameObject()->activeInHierarchy())
            continue;
        auto* skinned = dynamic_cast<Engine::SkinnedMeshRenderer*>(renderer);
        if (skinned != nullptr)
        {
            if (!includeSkin)
                continue;
            // Set before the bounds are read, and left on afterwards.
            skinned->forceMatrixRecalculationPerRender = true;
        }
        const Engine::Bounds b = renderer->bounds();
        if (!result)
            result = b;
        else
            result->Encapsulate(b);
    }
    return result;
}

Engine::Bounds BoundsUtils::CalculateVerticesBounds(const std::vector<Engine::Renderer*>& renderers)
{
    bool any = false;
    Engine::Vector3 min, max;
    for (Engine::Renderer* renderer : renderers)
    {
        if (renderer == nullptr || !renderer->gameObject()->activeInHierarchy())
            continue;
        ForEachWorldVertex(*renderer, Engine::Matrix4x4::identity,
                           [&](const Engine::Vector3& p)
                           {
                               // The first point seeds both corners; starting from zero would
                               // stretch the box to the origin.
                               if (!any)
                               {
                                   min = max = p;
                                   any = true;
                                   return;
                               }
                               min = Engine::Vector3::Min(min, p);
                               max = Engine::Vector3::Max(max, p);
                           });
    }
    if (!any)
        return Engine::Bounds();
    // Bounds takes the centre and the full size, not the half size: min.x = 1 and max.x = 5 give
    // centre 3 and size 4.
    return Engine::Bounds(min + (max - min) * 0.5f, (max - min));
}

Engine::Bounds BoundsUtils::GetBounds(const std::vector<Model::SceneBrick*>& bricks, BoundType boundType)
{
    if (bricks.empty())
        return Engine::Bounds();
    std::optional<Engine::Bounds> result;
    for (Model::SceneBrick* brick : bricks)
    {
        if (brick == nullptr)
            continue;
        // The brick stores the box it computes, so this changes the brick, and it has to come
        // before GetBrickBounds is read below.
        if (boundType == BoundType::Vertex)
            brick->CalculateVerticesBounds();
        else
            brick->CalculateBounds(true);
        if (!result)
            result = brick->GetBrickBounds();
        else
            result->Encapsulate(brick->GetBrickBounds());
    }
    return result.value_or(Engine::Bounds());
}

Engine::Rect BoundsUtils::GetScreenBounds(const Engine::Camera& camera, const Engine::Bounds& bounds, float /*camDistance*/)
{
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of `corner` choose the side on x, y and z: corner 5 (binary 101) gives
        // (+1, -1, +1).
        const Engine::Vector3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        const Engine::Vector3 point = camera.WorldToScreenPoint(bounds.center + Engine::Vector3::Scale(bounds.extents, sign));
        // The first corner seeds the rectangle, so that pixel (0, 0) is not drawn into it.
        if (corner == 0)
        {
            minX = maxX = point.x;
            minY = maxY = point.y;
            continue;
        }
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    return Engine::Rect(minX, minY, maxX - minX, maxY - minY);
}

Engine::Rect BoundsUtils::RectTransformToScreenSpace(const Engine::RectTransform& transform, bool includeHierarchyScale)
{
    const Engine::Vector3 scale = includeHierarchyScale ? GetHierarchyScale(transform) : transform.lossyScale();
    const Engine::Rect rect = transform.rect();
    // The transform's position is taken directly as the rectangle's coordinates, with no camera
    // involved. A width of 100 at scale 2 gives w = 200; with pivot.x = 0.5 and position.x = 300
    // the left edge is 200.
    const float w = scale.x * rect.width;
    const float h = scale.y * rect.height;
    const Engine::Vector3 position = transform.position();
    const Engine::Vector2 pivot = transform.pivot();
    return Engine::Rect(position.x - w * pivot.x, position.y - h * pivot.y, w, h);
}

Engine::Vector3 BoundsUtils::GetHierarchyScale(const Engine::Transform& transform)
{
    // Rotation plays no part: the factors are multiplied axis by axis up to the root, so a local
    // scale of 2 under a parent of 0.5 gives 1.
    Engine::Vector3 scale = Engine::Vector3::one;
    for (const Engine::Transform* t = &transform; t != nullptr; t = t->parent())
        scale = Engine::Vector3::Scale(scale, t->localScale());
    return scale;
}

void BoundsUtils::MatchPixelSize(Engine::Transform& transform, const Engine::Camera& camera, float pixelSize)
{
    const Engine::Vector3 screen = camera.WorldToScreenPoint(transform.position());
    // Both points are unprojected at the depth in screen.z, so their distance is the world length
    // that pixelSize pixels cover at the object. A different depth would add distance along the
    // view.
    const Engine::Vector3 a = camera.ScreenToWorldPoint(screen);
    const Engine::Vector3 b = camera.ScreenToWorldPoint(Engine::Vector3(screen.x, screen.y + pixelSize, screen.z));
    const float d = Engine::Vector3::Distance(a, b);
    // Replaces the local scale on all axes; the scale of any parent still multiplies it.
    transform.SetLocalScale(Engine::Vector3(d, d, d));
}

namespace
{
// Where the screen centre of `bounds` and the centre of `target` lie in the world at the object's
// depth: (current, target).
std::pair<Engine::Vector3, Engine::Vector3> ScreenCentres(const Engine::Transform& transform, const Engine::Camera& camera,
                                                          const Engine::Rect& target, const Engine::Rect& current)
{
    // An orthographic view has no perspective shrink, so depth does not alter the offset between
    // two unprojected points. Both centres use the same depth, so the resulting move stays
    // parallel to the screen.
    const float depth =
        camera.orthographic ? 0.0f : Engine::Vector3::Distance(camera.transform()->position(), transform.position());
    const Engine::Vector3 from = camera.ScreenToWorldPoint(Engine::Vector3(current.center().x, current.center().y, depth));
    const Engine::Vector3 to = camera.ScreenToWorldPoint(Engine::Vector3(target.center().x, target.center().y, depth));
    return {from, to};
}
}  // namespace

void BoundsUtils::MatchScreenRectPosition(Engine::Transform& transform, const Engine::Camera& camera,
                                          const Engine::Rect& targetScreenRect, const Engine::Bounds& bounds)
{
    const auto [from, to] = ScreenCentres(transform, camera, targetScreenRect, GetScreenBounds(camera, bounds));
    // Only the difference of the centres is applied, so the object's pivot need not lie at the
    // centre of `bounds`. The caller's `bounds` still describe the old place afterwards.
    transform.SetPosition(transform.position() + (to - from));
}

std::pair<Engine::Vector3, float> BoundsUtils::MatchScreenRect(Engine::Transform& transform, const Engine::Camera& camera,
                                                               const Engine::Rect& targetScreenRect,
                                                               const Engine::Bounds& bounds, bool matchBothAxis)
{
    // Measured before the move and used for both the offset and the ratios.
    const Engine::Rect current = GetScreenBounds(camera, bounds);
    const auto [from, to] = ScreenCentres(transform, camera, targetScreenRect, current);
    VEXOLogger::LogWarning(ModelSDKLogCategories::Utils, "TARGET = {0} ||| CURRENT = {1} ||| {2}",
                           targetScreenRect.ToString(), current.ToString(), Engine::Time::time());
    const Engine::Vector3 offset = to - from;
    transform.SetPosition(transform.position() + offset);
    // A box that covers no area on screen has no ratio to match; scaling by it would give an
    // infinite scale.
    if (!(current.width > 0.0f) || !(current.height > 0.0f))
        return {offset, 1.0f};
    // Current 100 x 100 and target 200 x 100 give sx = 2, sy = 1 and s = 1: the object fits inside
    // the target without distortion. With matchBothAxis it is stretched by (2, 1, 2) instead, yet
    // the returned factor is still s = 1.
    const float sx = targetScreenRect.width / current.width;
    const float sy = targetScreenRect.height / current.height;
    const float s = std::min(sx, sy);
    const Engine::Vector3 scale = transform.localScale();
    transform.SetLocalScale(matchBothAxis ? Engine::Vector3(scale.x * sx, scale.y * sy, scale.z * sx) : scale * s);
    return {offset, s};
}

std::vector<Model::SceneBrick*> CameraUtils::VisibleBricks(Engine::GameObject& go)
{
    std::vector<Model::SceneBrick*> bricks;
    for (auto* brick : go.GetComponentsInChildren<Model::SceneBrick>(false))
        if (brick->gameObject()->activeInHierarchy() && brick->IsVisible())
            bricks.push_back(brick);
    return bricks;
}

Engine::Bounds CameraUtils::GetBounds(Engine::GameObject& go)
{
    // The vertex variant makes each visible brick recompute and store its box, so this is more
    // than a read.
    return BoundsUtils::GetBounds(VisibleBricks(go), BoundsUtils::BoundType::Vertex);
}

Engine::Vector4 CameraUtils::ComputeBrickSize(const Engine::Transform& cameraTransform,
                                              const std::vector<Model::SceneBrick*>& bricks, const Engine::Transform& root)
{
    // In camera space x runs across the view and y up it, so the extents of those two are the
    // visible size; z is not needed.
    const Engine::Matrix4x4 toCamera = cameraTransform.worldToLocalMatrix();
    bool any = false;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (Model::SceneBrick* brick : bricks)
    {
        if (brick == nullptr)
            continue;
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            if (renderer == nullptr || !renderer->gameObject()->activeInHierarchy())
                continue;
            ForEachWorldVertex(*renderer, toCamera,
                               [&](const Engine::Vector3& p)
                               {
                                   if (!any)
                                   {
                                       minX = maxX = p.x;
                                       minY = maxY = p.y;
                                       any = true;
                                       return;
                                   }
                                   minX = std::min(minX, p.x);
                                   maxX = std::max(maxX, p.x);
                                   minY = std::min(minY, p.y);
                                   maxY = std::max(maxY, p.y);
                               });
        }
    }
    const float width = maxX - minX, height = maxY - minY;
    // The root is brought into the same space as the vertices. With minX = -2, maxX = 6 and the
    // root at 0, across is 2 / 8 = 0.25. The fraction is not clamped: a root outside the set gives
    // a value below 0 or above 1.
    const Engine::Vector3 r = cameraTransform.InverseTransformPoint(root.position());
    // Framing nothing (or a flat set) must not divide by zero: the root then counts as at the
    // set's corner.
    const float across = width > 0.0f ? (r.x - minX) / width : 0.0f;
    const float up = height > 0.0f ? (r.y - minY) / height : 0.0f;
    return Engine::Vector4(width, height, across, up);
}

Engine::Vector4 CameraUtils::ComputeBrickSize(const Engine::Transform& cameraTransform, Engine::GameObject& root)
{
    return ComputeBrickSize(cameraTransform, VisibleBricks(root), *root.transform());
}

void CameraUtils::SetCameraMode(Engine::Camera& camera, bool orthographic)
{
    camera.orthographic = orthographic;
    // The field of view is left as it was when switching to orthographic, and the orthographic
    // size is not set here in either mode.
    if (!orthographic)
        camera.fieldOfView = PERSPECTIVE_FIELD_OF_VIEW;
}

void CameraUtils::ZoomFit(Engine::Camera& c, Engine::GameObject& go, float padding)
{
    const Engine::Bounds b = GetBounds(go);
    if (c.orthographic)
    {
        ZoomFitOrtho(c, go, b, padding);
        return;
    }
    Engine::Transform& t = *c.transform();
    // A camera already at the centre has no direction to look in, so it keeps its rotation and
    // just backs off.
    if (t.position() != b.center)
        t.LookAt(b.center);
    // The extents' length is the radius of a sphere around the box, and the field of view's edge
    // touches that sphere at radius / sin(half angle). The factor turns degrees into radians. For
    // radius 1 and 17.06101 degrees, d is about 6.74.
    const float d = b.extents.magnitude() / std::sin(c.fieldOfView * 0.017453292f / 2.0f);
    // Uses the forward direction left by LookAt, so the turn has to come first.
    t.SetPosition(b.center - t.forward() * d);
}

void CameraUtils::ZoomFitOrtho(Engine::Camera& c, Engine::GameObject& root, const Engine::Bounds& bounds, float padding)
{
    Engine::Transform& t = *c.transform();
    // Measured before the camera is moved or turned. Only width and height are used below, and
    // moving the camera alone does not change those.
    const Engine::Vector4 size = ComputeBrickSize(t, root);
    t.SetPosition(bounds.center);
    // Stepping back along the camera's own forward leaves the centre straight ahead, so the LookAt
    // that follows keeps the viewing direction.
    t.SetPosition(t.position() - t.forward() * 20.0f);
    t.LookAt(bounds.center);
    // The padding is a fraction of the screen; a padding of 1 or more would leave no room at all.
    const float p = std::max(1.0f - padding, 0.01f);
    // (p · 2a · aspect) / (p · 2a) is the screen's aspect itself, so it is taken directly: the
    // quotient would be 0 / 0 for an orthographic size of 0.
    const float screenRatio = Base::DeviceUtils::GetAspectRatio();
    // Bricks wider than the screen are fitted across (height · brickRatio / screenRatio, which is
    // width / screenRatio), the others up; written so that a flat set does not divide by its zero
    // height, and a set without any vertex keeps the camera's size.
    if (size.x <= 0.0f && size.y <= 0.0f)
    {
        // The camera has already been moved and turned by now; only its size is left alone.
        c.nearClipPlane = 0.0001f;
        return;
    }
    const float across = screenRatio > 0.0f ? size.x / screenRatio : 0.0f;
    // The orthographic size is half the view's height, hence the division by 2. Bricks 8 wide and
    // 2 high on a screen of ratio 2 give across = 4; max(2, 4) / 2 = 2, and a padding of 0.2 (p =
    // 0.8) makes it 2.5.
    c.orthographicSize = std::max(size.y, across) / 2.0f / p;
    c.nearClipPlane = 0.0001f;
}

Engine::GameObject* SceneUtils::GetBricksOnScreen()
{
    // Looked up by name on each call and not cached; callers must allow for null.
    return Engine::GameObject::Find("BI_Path");
}

Engine::Color SnapshotUtils::GetTransparentColor(Engine::GameObject& brickObject)
{
    // Inactive children are included here, unlike in VisibleBricks; the brick's own visibility
    // still decides.
    for (auto* brick : brickObject.GetComponentsInChildren<Model::SceneBrick>(true))
    {
        if (!brick->IsVisible())
            continue;
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            auto material = renderer ? renderer->sharedMaterial() : nullptr;
            if (material == nullptr)
                continue;
            const Engine::Color c = MaterialExtensions::GetMainColor(*material);
            // The first see-through material wins and later ones are not blended in. Its colour is
            // kept with alpha 0: (0.2, 0.4, 1, 0.5) becomes (0.2, 0.4, 1, 0). An alpha of 0.99 or
            // more counts as opaque.
            if (c.a < 0.99f)
                return Engine::Color(c.r, c.g, c.b, 0.0f);
        }
    }
    // No visible brick has a see-through material: fully transparent black.
    return Engine::Color(0, 0, 0, 0);
}

}  // namespace VEXO::ModelSDK
