#pragma once

#include <string>

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace VEXO::ModelSDK
{

/// Puts its object (and with `updateChildren` every descendant) on the opaque or the transparent
/// brick layer when it starts.
class RenderingItem : public Engine::Component
{
public:
    enum class ItemType
    {
        opaque = 0,
        transparent = 1,
    };

    std::string GetTypeName() const override { return "RenderingItem"; }

    ItemType itemType = ItemType::opaque;
    bool updateChildren = true;

    void Start() override { UpdateItemType(); }
    /// The layer of `TRANSPARENT_LAYER` for a transparent item, of `OPAQUE_LAYER` for an opaque
    /// one, and layer 0 for any other value; descendants are visited breadth first.
    void UpdateItemType();
};

/// Holds its object on `currentLayer`: any other change of the object's layer is undone on the
/// next frame. Whoever means to move the object changes `currentLayer`.
class RenderingLayerHelper : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "RenderingLayerHelper"; }

    int originalLayer = -1;
    int currentLayer = -1;

    void Update() override;
};

/// Sets the global view-space light direction from `lightRotation` when it starts.
class DefaultLightSetter : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "DefaultLightSetter"; }

    /// Euler angles, degrees.
    Engine::Vector3 lightRotation{23.0f, 0.0f, 0.0f};

    void Start() override { SetDefaultLight(); }
    /// The forward axis turned by `lightRotation`, as the global `_ViewSpaceLightDir` (w = 0).
    void SetDefaultLight();
};

}  // namespace VEXO::ModelSDK
