/*
 * Measures a list of bricks set once at construction. The box over all of them is kept in
 * `_bounds` and changes only when a caller asks `GetBounds` to recalculate, so moves made since
 * then are otherwise missed. The figures for visible bricks are worked out anew on each call and
 * leave `_bounds` alone. The brick pointers are not owned, so the bricks must outlive the tracker.
 */
#include "platform/directing/Rendering/BoundsTracker.h"

#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

namespace ZORVPlatform::Rendering
{

BoundsTracker::BoundsTracker(std::vector<SceneBrick*> bricks) : _allBricks(std::move(bricks))
{
    ProcessBounds();
}

void BoundsTracker::ProcessBounds()
{
    _bounds = Engine::Bounds();
    bool first = true;
    for (SceneBrick* brick : _allBricks)
    {
        if (brick == nullptr)
            continue;
        // The first brick's box replaces the default one instead of growing it; otherwise the
        // origin would count as part of the model.
        if (first)
            _bounds = brick->GetBrickBounds();
        else
            _bounds.Encapsulate(brick->GetBrickBounds());
        first = false;
    }
}

Engine::Bounds BoundsTracker::GetBounds(float boundsOverExtent, bool recalculate)
{
    if (recalculate)
        ProcessBounds();
    // The margin goes onto a copy, so repeated calls do not pile it up. A width of 4 with a margin
    // of 1 becomes 5, half a unit on each side.
    Engine::Bounds copy = _bounds;
    copy.Expand(boundsOverExtent);
    return copy;
}

Engine::Bounds BoundsTracker::ComputeVisibleBricksBounds() const
{
    Engine::Bounds box;
    bool first = true;
    for (SceneBrick* brick : _allBricks)
    {
        if (brick == nullptr || brick->IsHidden())
            continue;
        brick->CalculateBounds(true);
        if (first)
            box = brick->GetBrickBounds();
        else
            box.Encapsulate(brick->GetBrickBounds());
        first = false;
    }
    return box;
}

Engine::Vector3 BoundsTracker::ComputeCenterOfMass() const
{
    Engine::Vector3 sum;
    float volume = 0.0f;
    for (SceneBrick* brick : _allBricks)
    {
        if (brick == nullptr || brick->IsHidden())
            continue;
        brick->CalculateBounds(true);
        const Engine::Bounds b = brick->GetBrickBounds();
        // Extents are half sizes, hence the 8. Bricks with extents of 1 and 0.5 on every axis
        // weigh 8 and 1; with centres at x = 0 and x = 9 the result is x = 1.
        const float v = 8.0f * b.extents.x * b.extents.y * b.extents.z;
        sum = sum + b.center * v;
        volume += v;
    }
    if (volume == 0.0f)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    return sum / volume;
}

Engine::Vector3 BoundsTracker::ComputeAverageCenter() const
{
    Engine::Vector3 sum;
    int count = 0;
    for (SceneBrick* brick : _allBricks)
    {
        if (brick == nullptr || brick->IsHidden())
            continue;
        brick->CalculateBounds(true);
        sum = sum + brick->GetBrickBounds().center;
        ++count;
    }
    return sum / static_cast<float>(count);
}

float BoundsTracker::RefineShadowPlaneHeight() const
{
    float height = NoShadowPlaneHeight;
    for (SceneBrick* brick : _allBricks)
    {
        if (brick == nullptr || brick->IsHidden() || brick->IsFlexBrick())
            continue;
        const Engine::Bounds b = brick->GetBrickBounds();
        // A brick whose box starts at or above the lowest point so far cannot lower it, so its
        // meshes are not read.
        if (b.center.y - b.extents.y >= height)
            continue;
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            if (renderer == nullptr || !renderer->gameObject()->activeInHierarchy())
                continue;
            if (height <= renderer->bounds().min().y)
                continue;
            const std::vector<Engine::Vector3>* vertices = SceneBrick::GetVertices(*renderer);
            if (vertices == nullptr)
            {
                auto* filter = renderer->gameObject()->GetComponent<Engine::MeshFilter>();
                if (filter == nullptr || filter->sharedMesh == nullptr)
                    continue;
                vertices = &filter->sharedMesh->vertices();
            }
            const Engine::Transform& space = *renderer->transform();
            // Real vertices are taken to world space because a box around a rotated mesh can reach
            // lower than the mesh itself.
            for (const Engine::Vector3& v : *vertices)
                height = std::min(height, space.TransformPoint(v).y);
        }
    }
    return height;
}

Engine::Bounds BoundsTracker::GetExtendedBoundsWithPoint(Engine::Bounds box, Engine::Vector3 point,
                                                         float boundsOverExtent)
{
    // The point goes in before the margin, so it gets the margin too: 0 to 2 with a point at 4 and
    // a margin of 1 gives -0.5 to 4.5.
    box.Encapsulate(point);
    box.Expand(boundsOverExtent);
    return box;
}

}  // namespace ZORVPlatform::Rendering
