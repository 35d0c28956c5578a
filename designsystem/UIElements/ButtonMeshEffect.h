#pragma once
// Gives a button's raw image its own copy of a reference material, fed with the button's size in
// canvas units, corner radius, icon size and a background colour from the franchise data.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/ui/Graphic.h"

namespace ZORVPlatform
{
struct FranchiseData;
}

namespace VEXO::ZORV::UI
{

class ButtonMeshEffect : public Engine::Component
{
public:
    enum class ButtonType
    {
        cyp = 0,
        step = 1,
        settings = 2,
        custom = 3,
    };

    ButtonMeshEffect() = default;
    /// A copy keeps its settings and makes its own material.
    ButtonMeshEffect(const ButtonMeshEffect& other)
        : Component(other), radius(other.radius), fallOff(other.fallOff), iconSize(other.iconSize),
          buttonType(other.buttonType), francizeColorFactor(other.francizeColorFactor),
          referenceMaterial(other.referenceMaterial), defaultColor(other.defaultColor), _color(other._color)
    {
    }
    std::string GetTypeName() const override { return "ButtonMeshEffect"; }

    float radius = 5.0f;
    float fallOff = 1.0f;
    float iconSize = 0.75f;
    ButtonType buttonType = ButtonType::custom;
    float francizeColorFactor = 0.75f;
    std::shared_ptr<Engine::Material> referenceMaterial;
    Engine::Color defaultColor{0.0f, 0.0f, 0.0f, 1.0f};

    /// Takes the background colour from the franchise (none: black) and rebuilds the material; a
    /// disabled effect keeps the colour for when it is enabled.
    void SetFranchiseData(const ZORVPlatform::FranchiseData* franchise);
    /// The button's own material (the raw image renders with it).
    std::shared_ptr<Engine::Object> GetModifiedMaterial(std::shared_ptr<Engine::Object> baseMaterial);
    const std::shared_ptr<Engine::Material>& material() const { return _material; }

    /// The background colour a button of `type` gets for a franchise colour.
    static Engine::Color BackgroundColor(ButtonType type, const Engine::Color& color, float factor,
                                         const Engine::Color& defaultColor);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override { UpdateMaterial(); }

private:
    void CreateMaterial();
    void UpdateMaterial();
    void DestroyMaterial();
    Engine::Vector2 CanvasSize() const;

    std::shared_ptr<Engine::Material> _material;
    Engine::Color _color{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace VEXO::ZORV::UI
