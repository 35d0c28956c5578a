/*
 * Supplies the scene objects that are looked up by resource name. Registration pairs each template
 * name with a builder function; a builder receives a root object and fills it with mesh, material
 * and, for the fitting box, child objects and a controller. Two helpers carry the shared work: one
 * makes a coloured material on a platform shader, the other attaches mesh and material and sets
 * the layer. Registration has to happen before a template can be found under its name.
 */
#include "platform/directing/Rendering/SceneTemplates.h"

#include <cmath>
#include <vector>

#include "engine/render/BuiltinShaders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/FittingController.h"
#include "platform/directing/Rendering/PlatformShaders.h"

namespace ZORVPlatform::Rendering
{
namespace
{
constexpr float Pi = 3.14159265358979f;

// Sets the layer along with the mesh, so an object that passes through here needs no separate
// layer step. The builders below ignore the returned renderer.
Engine::MeshRenderer* AddMesh(Engine::GameObject& object, std::shared_ptr<Engine::Mesh> mesh,
                              std::shared_ptr<Engine::Material> material)
{
    object.AddComponent<Engine::MeshFilter>()->sharedMesh = std::move(mesh);
    auto* renderer = object.AddComponent<Engine::MeshRenderer>();
    renderer->SetSharedMaterial(std::move(material));
    object.layer = VEXO::ModelSDK::RenderConstants::OPAQUE_LAYER().GetMask();
    return renderer;
}

std::shared_ptr<Engine::Material> Named(const char* shader, const char* name, Engine::Color color)
{
    auto material = PlatformShaders::MakeMaterial(shader);
    material->name = name;
    material->SetColor("_Color", color);
    return material;
}

/// The unit cube stretched to run from −1 to 1 along y: a bar whose y scale is half its length.
std::shared_ptr<Engine::Mesh> BarMesh()
{
    // Built on the first call and kept for the life of the program. The twelve edges of every
    // fitting box share this one mesh, so editing it later would change them all.
    static std::shared_ptr<Engine::Mesh> bar;
    if (bar == nullptr)
    {
        bar = Engine::CreateCubeMesh();
        std::vector<Engine::Vector3> vertices = bar->vertices();
        for (Engine::Vector3& v : vertices)
            v.y *= 2.0f;
        bar->SetVertices(std::move(vertices));
        // The bounds of the unstretched cube would be only half as tall as the bar. The normals
        // can stay, because stretching an axis-aligned box does not turn its faces.
        bar->RecalculateBounds();
        bar->name = "FittingEdge";
    }
    return bar;
}

void BuildGroundPlane(Engine::GameObject& root)
{
    AddMesh(root, SceneTemplates::CreateQuadMesh(), Named(PlatformShaders::GroundPlane, "GroundPlane", Engine::Color::white()));
}

void BuildEnvironment(Engine::GameObject& root)
{
    AddMesh(root, SceneTemplates::CreateInsideSphereMesh(16, 32),
            Named(PlatformShaders::ModelEnvironment, "ModelEnvironment", Engine::Color::white()));
}

void BuildShadowPlane(Engine::GameObject& root)
{
    // Differs from the ground plane only in material name and colour: black with an alpha of 0.3.
    AddMesh(root, SceneTemplates::CreateQuadMesh(), Named(PlatformShaders::GroundPlane, "ShadowPlane", {0.0f, 0.0f, 0.0f, 0.3f}));
}

// The edges of a box around its centre: four along each axis, offset by the half sizes of the
// other two axes. The bars' own y axis is turned onto the edge's axis.
void BuildFittingBox(Engine::GameObject& root)
{
    auto* controller = root.AddComponent<FittingController>();
    // The edges and both markers get this same material object, so a change to its colour shows on
    // all of them.
    controller->baseMaterial = Named(PlatformShaders::GroundPlane, "FittingBase", Engine::Color::white());
    auto* center = Engine::GameObject::Create("Center", root.transform());
    controller->center = center->transform();
    const Engine::Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // One turn per entry of `axes`. The bar is symmetric about its centre, so it does not matter
    // whether its y axis lands on the positive or the negative direction of the edge's axis.
    const Engine::Quaternion turns[3] = {Engine::Quaternion::Euler(0, 0, 90), Engine::Quaternion::identity,
                                         Engine::Quaternion::Euler(90, 0, 0)};
    int n = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The modulo picks the two axes across the edge: for axis 0 they are y and z, for axis 1 z
        // and x, for axis 2 x and y. The four sign pairs then give the four parallel edges.
        const Engine::Vector3 u = axes[(axis + 1) % 3];
        const Engine::Vector3 v = axes[(axis + 2) % 3];
        for (float su : {-1.0f, 1.0f})
            for (float sv : {-1.0f, 1.0f})
            {
                auto* edge = Engine::GameObject::Create("Edge" + std::to_string(n++), center->transform());
                edge->transform()->SetLocalRotation(turns[axis]);
                AddMesh(*edge, BarMesh(), controller->baseMaterial);
                // No position or scale is set here; the record carries what is needed to place the
                // bar. Edge0, for example, is stored with axis (1, 0, 0) and offset signs (0, −1,
                // −1).
                controller->edges.push_back({edge->transform(), axes[axis], u * su + v * sv});
            }
    }
    // The markers hang on the root and not on "Center", so moving the centre leaves them where
    // they are.
    for (const char* name : {"Min", "Max"})
    {
        auto* marker = Engine::GameObject::Create(name, root.transform());
        AddMesh(*marker, Engine::CreateCubeMesh(), controller->baseMaterial);
        (std::string(name) == "Min" ? controller->minPoint : controller->maxPoint) = marker->transform();
    }
    // The root has no mesh of its own, so `AddMesh` never set its layer.
    root.layer = VEXO::ModelSDK::RenderConstants::OPAQUE_LAYER().GetMask();
}
}  // namespace

std::shared_ptr<Engine::Mesh> SceneTemplates::CreateQuadMesh()
{
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = "Quad";
    mesh->SetVertices({{-0.5f, 0.0f, -0.5f}, {-0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.5f}, {0.5f, 0.0f, -0.5f}});
    mesh->SetNormals({{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}});
    mesh->SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Clockwise seen from above (the scene is left-handed).
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Engine::Mesh> SceneTemplates::CreateInsideSphereMesh(int rings, int segments)
{
    // Below these minimums the grid encloses no volume, and a count of zero would divide by zero
    // in the angles and uvs.
    rings = std::max(rings, 2);
    segments = std::max(segments, 3);
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = "InsideSphere";
    std::vector<Engine::Vector3> vertices, normals;
    std::vector<Engine::Vector2> uvs;
    for (int r = 0; r <= rings; ++r)
    {
        const float theta = Pi * static_cast<float>(r) / static_cast<float>(rings);  // from the top
        // Runs to `segments` inclusive: the last column repeats the first column's positions with
        // u = 1 instead of 0. Without it the last strip would run the texture backwards from near
        // 1 to 0.
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 2.0f * Pi * static_cast<float>(s) / static_cast<float>(segments);
            const Engine::Vector3 p{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            vertices.push_back(p);
            normals.push_back(-p);
            uvs.push_back({static_cast<float>(s) / static_cast<float>(segments), 1.0f - static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    std::vector<int> triangles;
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // Vertices lie row by row. With 32 segments `row` is 33, so r = 1, s = 0 gives a = 33,
            // b = 34, c = 66, d = 67. In the first and last ring one triangle of each quad
            // collapses at the pole.
            const int a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
}

void SceneTemplates::Register()
{
    Engine::Resources::RegisterTemplate(GroundPlane, &BuildGroundPlane, Engine::TemplateRoot::Object);
    Engine::Resources::RegisterTemplate(Environment, &BuildEnvironment, Engine::TemplateRoot::Object);
    Engine::Resources::RegisterTemplate(ShadowPlane, &BuildShadowPlane, Engine::TemplateRoot::Object);
    Engine::Resources::RegisterTemplate(FittingBox, &BuildFittingBox, Engine::TemplateRoot::Object);
}

}  // namespace ZORVPlatform::Rendering
