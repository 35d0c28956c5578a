/*
 * Tints a UI graphic by giving it a material of its own and writing two shader properties on it.
 * Awake makes and assigns that material and writes the starting values; the setters then only
 * store new values and raise a flag, and Update carries them to the material the graphic renders
 * with.
 */
#include "designsystem/Effects/HSBEffect.h"

#include "designsystem/Effects/Shaders.h"
#include "engine/scene/GameObject.h"

namespace Mosskit
{

namespace
{
int HsbcId()
{
    static const int id = Engine::Shader::PropertyToID("_HSBC");
    return id;
}
int BlendId()
{
    static const int id = Engine::Shader::PropertyToID("_Blend");
    return id;
}
}  // namespace

// The graphic, material and dirty flag are left out, so a copy finds its own graphic and makes its
// own material in Awake, written from the copied values.
HSBEffect::HSBEffect(const HSBEffect& other)
    : Component(other),
      _hue(other._hue),
      _saturation(other._saturation),
      _brightness(other._brightness),
      _colorizeAmount(other._colorizeAmount),
      _blendAmount(other._blendAmount)
{
}

void HSBEffect::SetHSB(float hue, float saturation, float brightness)
{
    _hue = hue;
    _saturation = saturation;
    _brightness = brightness;
    _isDirty = true;
}

void HSBEffect::SetColorizeAmount(float colorizeAmount)
{
    _colorizeAmount = colorizeAmount;
    _isDirty = true;
}

void HSBEffect::SetBlendAmount(float blendAmount)
{
    _blendAmount = blendAmount;
    _isDirty = true;
}

void HSBEffect::Write(Engine::Material& material) const
{
    material.SetVector(HsbcId(), HSBC());
    material.SetFloat(BlendId(), _blendAmount);
}

void HSBEffect::Awake()
{
    _graphic = GetComponent<Engine::Graphic>();
    if (_graphic == nullptr)  // nothing to tint
        return;
    _material = Effects::Shaders::NewMaterial(Effects::Shaders::HSB, "");
    _graphic->material = _material;
    Write(*_material);
}

void HSBEffect::Update()
{
    if (!_isDirty || _graphic == nullptr)
        return;
    // The rendering material need not be the one assigned in Awake, so it is asked for at each
    // write.
    if (auto* rendering = dynamic_cast<Engine::Material*>(_graphic->materialForRendering().get()))
        Write(*rendering);
}

void HSBEffect::OnDestroy()
{
    Engine::DestroyImmediate(_material.get());
}

}  // namespace Mosskit
