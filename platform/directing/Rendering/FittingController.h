#pragma once

// A development aid that draws a fitting (the box a step camera frames) as a box of twelve edge
// bars and two corner markers. The camera debug tools place one per fitting type. Its template is
// "Rendering/FittingBox" (`SceneTemplates`).

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Color.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"

namespace Engine
{
class Material;
}

namespace ZORVPlatform::Rendering
{

class FittingController : public Engine::Component
{
public:
    /// One edge bar: its length is the dot product of the fitting size with `scaleMode`, its offset
    /// from the centre the size times `offsetMode`, halved. The bar's mesh runs from −1 to 1 along y.
    struct EdgeData
    {
        Engine::Transform* t = nullptr;
        Engine::Vector3 scaleMode;
        Engine::Vector3 offsetMode;
    };

    std::string GetTypeName() const override { return "FittingController"; }

    std::shared_ptr<Engine::Material> baseMaterial;
    std::shared_ptr<Engine::Material> actualMaterial;
    Engine::Transform* minPoint = nullptr;
    Engine::Transform* maxPoint = nullptr;
    std::vector<EdgeData> edges;
    Engine::Transform* center = nullptr;
    float edgeThickness = 0.1f;

    /// Places the bars and markers on the fitting, colours them `color` and puts every renderer
    /// below the object on the opaque layer.
    void SetFitting(const Directing::Timeline::Fitting& fitting, const Engine::Color& color);

protected:
    void OnEnable() override;
    void OnCloned(const Engine::CloneMap& map) override;
};

}  // namespace ZORVPlatform::Rendering
