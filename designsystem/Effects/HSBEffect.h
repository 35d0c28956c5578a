#pragma once
// A hue, saturation and brightness tint of the UI graphic on its object, through its own material.

#include <memory>
#include <string>

#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit
{

class HSBEffect : public Engine::Component
{
public:
    HSBEffect() = default;
    HSBEffect(const HSBEffect& other);
    std::string GetTypeName() const override { return "HSBEffect"; }

    void SetHSB(float hue, float saturation, float brightness);
    void SetColorizeAmount(float colorizeAmount);
    void SetBlendAmount(float blendAmount);

    /// (hue, saturation, brightness, colorize amount), as "_HSBC" takes it.
    Engine::Vector4 HSBC() const { return {_hue, _saturation, _brightness, _colorizeAmount}; }
    float blendAmount() const { return _blendAmount; }
    /// Once changed, the values are written every frame from then on.
    bool IsDirty() const { return _isDirty; }
    const std::shared_ptr<Engine::Material>& material() const { return _material; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Write(Engine::Material& material) const;

    float _hue = 0.0f;
    float _saturation = 0.0f;
    float _brightness = 0.0f;
    float _colorizeAmount = 0.0f;
    float _blendAmount = 0.0f;
    bool _isDirty = false;
    // A handle: once the graphic is destroyed there is nothing left to tint.
    Engine::Ref<Engine::Graphic> _graphic;
    std::shared_ptr<Engine::Material> _material;
};

}  // namespace Mosskit
