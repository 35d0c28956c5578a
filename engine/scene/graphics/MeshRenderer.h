#pragma once

#include <memory>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Material.h"

namespace Engine
{

/// Base of the components that draw: shared materials and world bounds.
class Renderer : public Component
{
public:
    std::string GetTypeName() const override { return "Renderer"; }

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
};

/// Draws the mesh of the object's `MeshFilter`; its bounds are the mesh bounds in world space.
class MeshRenderer : public Renderer
{
public:
    std::string GetTypeName() const override { return "MeshRenderer"; }
    Bounds bounds() const override;
};

}  // namespace Engine
