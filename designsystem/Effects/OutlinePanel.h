#pragma once
// Effects drawing on the image of their own object: a rounded outline and a corner-rounding mask.

#include <memory>
#include <string>

#include "designsystem/Foundation/Tokens.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Effects
{

/// A rounded outline of `width` in the image's colour.
class OutlinePanel : public Engine::Component
{
public:
    OutlinePanel() = default;
    OutlinePanel(const OutlinePanel& other);
    std::string GetTypeName() const override { return "OutlinePanel"; }

    void SetColor(const Engine::Color& color);
    void SetRounding(float rounding);
    void SetWidth(float width);
    bool IsDirty() const { return _isDirty; }
    /// Writes colour, rounding, size and outline width on the image's rendering material.
    void SetShaderProperties();
    const std::shared_ptr<Engine::Material>& material() const { return _material; }
    /// The image of its object (added when the object has none). Held as a handle: when that image
    /// is destroyed, the next use finds (or adds) the object's image of then and puts the outline's
    /// material on it.
    Engine::Image* image();

protected:
    void Awake() override;
    void Update() override;
    void OnRectTransformDimensionsChange() override { _isDirty = true; }

private:
    float _rounding = 0.0f;
    float _width = 0.0f;
    bool _isDirty = true;
    std::shared_ptr<Engine::Material> _material;
    Engine::Ref<Engine::Image> _image;
};

/// Clips the image of its object to rounded corners: a radius token (not doubled; `Round` gives
/// the smaller side) or a raw rounding.
class SdfRoundedCorners : public Engine::Component
{
public:
    SdfRoundedCorners() = default;
    SdfRoundedCorners(const SdfRoundedCorners& other);
    std::string GetTypeName() const override { return "SdfRoundedCorners"; }

    void SetRounding(Foundation::BorderRadius rounding);
    void SetRounding(float rounding);
    bool IsDirty() const { return _dirty; }
    /// The rounding drawn for a rectangle of this size.
    float EffectiveRounding(float width, float height) const;
    void Redraw();
    const std::shared_ptr<Engine::Material>& material() const { return _baseMaterial; }
    /// The image of its object (added when the object has none); found again once it is destroyed.
    Engine::Image* image();

protected:
    void Start() override { _dirty = true; }
    void OnEnable() override { Redraw(); }
    void Update() override;
    void OnRectTransformDimensionsChange() override { _dirty = true; }
    void OnDestroy() override;

private:
    Foundation::BorderRadius _mosskitRounding = Foundation::BorderRadius::None;
    bool _overrideRounding = false;
    float _roundingOverride = 0.0f;
    std::shared_ptr<Engine::Material> _baseMaterial;
    Engine::Ref<Engine::Image> _baseImage;
    bool _dirty = false;
};

}  // namespace Mosskit::Effects
