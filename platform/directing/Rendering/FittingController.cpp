/*
 * Shows a fitting as a box made of edge objects, two corner markers and a centre transform.
 * OnEnable gives the markers and edges one shared material, so SetFitting recolours them together
 * through that single object. SetFitting can run before the material exists: it still places the
 * parts and sets their layers, but the colour passed in is not kept for later.
 */
#include "platform/directing/Rendering/FittingController.h"

#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace ZORVPlatform::Rendering
{
namespace
{
/// The main colour, and "_Color" as well: the box template's unlit shader reads that one.
void SetColor(Engine::Material& material, const Engine::Color& color)
{
    VEXO::ModelSDK::MaterialExtensions::SetMainColor(material, color);
    material.SetColor("_Color", color);
}
}  // namespace

void FittingController::OnCloned(const Engine::CloneMap& map)
{
    // Swaps the references for their mapped counterparts, so that the clone moves its own parts
    // and not the source's.
    minPoint = map.Map(minPoint);
    maxPoint = map.Map(maxPoint);
    center = map.Map(center);
    for (EdgeData& edge : edges)
        edge.t = map.Map(edge.t);
}

void FittingController::OnEnable()
{
    // The material is made once; enabling again keeps it with its last colour.
    if (actualMaterial != nullptr || baseMaterial == nullptr)
        return;
    // A copy, so that recolouring this box leaves baseMaterial unchanged. Red stays until
    // SetFitting supplies a colour.
    actualMaterial = std::make_shared<Engine::Material>(*baseMaterial);
    actualMaterial->name = "FittingMaterial";
    SetColor(*actualMaterial, {1.0f, 0.0f, 0.0f, 1.0f});
    auto give = [&](Engine::Transform* t)
    {
        if (t == nullptr)
            return;
        if (auto* renderer = t->gameObject()->GetComponent<Engine::Renderer>())
            renderer->SetSharedMaterial(actualMaterial);
    };
    give(minPoint);
    give(maxPoint);
    for (const EdgeData& edge : edges)
        give(edge.t);
}

void FittingController::SetFitting(const Directing::Timeline::Fitting& fitting, const Engine::Color& color)
{
    const Engine::Vector3 size = fitting.size;
    if (center != nullptr)
        center->SetPositionAndRotation(fitting.Center(), fitting.GetRotation());
    for (const EdgeData& edge : edges)
    {
        if (edge.t == nullptr)
            continue;
        // With size (4, 2, 6) and offsetMode (0, 1, -1) the edge sits at (0, 1, -3), half the size
        // out from its parent's origin.
        edge.t->SetLocalPosition(Engine::Vector3{size.x * edge.offsetMode.x, size.y * edge.offsetMode.y,
                                                 size.z * edge.offsetMode.z} * 0.5f);
        // The dot product picks the box dimension the edge runs along: scaleMode (1, 0, 0) with
        // size x of 4 gives a local y scale of 2.
        edge.t->SetLocalScale({edgeThickness, Engine::Vector3::Dot(size, edge.scaleMode) * 0.5f, edgeThickness});
    }
    const float marker = 2.0f * edgeThickness;
    if (minPoint != nullptr)
    {
        minPoint->SetPosition(fitting.min);
        minPoint->SetLocalScale({marker, marker, marker});
    }
    if (maxPoint != nullptr)
    {
        maxPoint->SetPosition(fitting.max);
        maxPoint->SetLocalScale({marker, marker, marker});
    }
    if (actualMaterial != nullptr)
        SetColor(*actualMaterial, color);
    const int opaque = VEXO::ModelSDK::RenderConstants::OPAQUE_LAYER().GetMask();
    gameObject()->layer = opaque;
    // The layer is set per object, so the assignment on the root does not reach the child
    // renderers.
    for (Engine::Renderer* renderer : gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
        renderer->gameObject()->layer = opaque;
}

}  // namespace ZORVPlatform::Rendering
