#pragma once

#include <memory>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Material.h"

namespace Engine
{

class Mesh;
class Transform;

enum class ShadowCastingMode
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};

enum class MotionVectorGenerationMode
{
    Camera = 0,
    Object = 1,
    ForceNoMotion = 2,
};

enum class LightProbeUsage
{
    Off = 0,
    BlendProbes = 1,
    UseProxyVolume = 2,
    CustomProvided = 4,
};

enum class ReflectionProbeUsage
{
    Off = 0,
    BlendProbes = 1,
    BlendProbesAndSkybox = 2,
    Simple = 3,
};

/// Base of the components that draw: shared materials, world bounds and the lighting flags the
/// render pipeline reads.
class Renderer : public Component
{
public:
    Renderer() = default;
    /// Takes the settings and the shared materials; the copy `material()` made stays the
    /// original's (a copied renderer makes its own on first use).
    Renderer(const Renderer& other);
    std::string GetTypeName() const override { return "Renderer"; }

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    MotionVectorGenerationMode motionVectorGenerationMode = MotionVectorGenerationMode::Object;
    LightProbeUsage lightProbeUsage = LightProbeUsage::BlendProbes;
    ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::BlendProbes;

    /// The renderer's own copy of its first material: made on first use from the shared one,
    /// named "<name> (Instance)" and put in the first slot; later calls return the same copy while
    /// it is still there. Null without a first material.
    std::shared_ptr<Material> material();

    /// The first shared material, or null.
    std::shared_ptr<Material> sharedMaterial() const;
    /// Replaces the first shared material (a null one clears the slot).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return _sharedMaterials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { _sharedMaterials = std::move(materials); }

    /// World-space box of what is drawn.
    virtual Bounds bounds() const = 0;

private:
    std::vector<std::shared_ptr<Material>> _sharedMaterials;
    std::shared_ptr<Material> _instance;
};

/// Draws the mesh of the object's `MeshFilter`; its bounds are the mesh bounds in world space.
/// While enabled on an active object it is in the renderer list culling reads
/// (`RenderRegistry`).
class MeshRenderer : public Renderer
{
public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer&) = default;
    ~MeshRenderer() override;
    std::string GetTypeName() const override { return "MeshRenderer"; }
    Bounds bounds() const override;
    /// A mesh the renderer makes itself and draws without a mesh filter (line strips); none here.
    virtual const Mesh* DrawnMesh() const { return nullptr; }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Draws a mesh deformed by bones on the CPU: each vertex is moved by its weighted bones
/// (bone local-to-world times the mesh's bind pose), then taken into this object's space.
class SkinnedMeshRenderer : public Renderer
{
public:
    std::string GetTypeName() const override { return "SkinnedMeshRenderer"; }

    std::shared_ptr<Mesh> sharedMesh;
    /// One transform per bind pose of the mesh (a missing bone leaves its vertices unmoved).
    std::vector<Transform*> bones;
    Transform* rootBone = nullptr;
    bool updateWhenOffscreen = false;
    bool forceMatrixRecalculationPerRender = false;

    /// Writes the current pose into `mesh` (vertices and normals in this object's local space,
    /// the other streams and the triangles copied; a sub-mesh whose triangles name vertices past
    /// the mesh bakes empty).
    void BakeMesh(Mesh& mesh) const;
    /// World box of the current pose.
    Bounds bounds() const override;
};

}  // namespace Engine
