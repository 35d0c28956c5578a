#pragma once
// Rounds the corners of the graphic on its object with the "UI/RoundedCorners" shader, fed the
// rectangle's size and the radius.

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/graphics/Material.h"

namespace VEXO::ZORV::UI
{

class ImageWithRoundedCorners : public Engine::Component
{
public:
    ImageWithRoundedCorners() = default;
    /// A copy keeps the radius and sets itself up on its own graphic. The copied graphic still
    /// carries the material the original made; the copy makes its own instead of sharing it, or
    /// each would write its size into the other's corners and the first destroyed would take the
    /// other's material with it.
    ImageWithRoundedCorners(const ImageWithRoundedCorners& other)
        : Component(other),
          Radius(other.Radius),
          _originalsMaterial(other._destroyMaterial ? other.material : nullptr)
    {
    }
    ~ImageWithRoundedCorners() override;
    std::string GetTypeName() const override { return "ImageWithRoundedCorners"; }

    static constexpr const char* ShaderName = "UI/RoundedCorners";

    std::shared_ptr<Engine::Material> material;
    float Radius = 80.0f;

    void Refresh();

protected:
    void Awake() override;
    void OnRectTransformDimensionsChange() override { Refresh(); }
    void OnDestroy() override;

private:
    bool _destroyMaterial = false;
    /// On a copy: the material the original made for itself (not to be reused).
    std::weak_ptr<Engine::Material> _originalsMaterial;
};

}  // namespace VEXO::ZORV::UI
