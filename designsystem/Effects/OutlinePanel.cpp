/*
 * Two components that shape the image on their own object by feeding a shader the image's size and
 * a rounding. Setters and size changes only raise a dirty flag, and the next Update writes the
 * properties. The outline makes its material in Awake and writes to whatever material the image
 * renders with; the corner mask makes its material at the first redraw and writes to both that one
 * and the rendering one. The static helpers for size and rendering material serve both.
 */
#include "designsystem/Effects/OutlinePanel.h"

#include <algorithm>

#include "designsystem/Effects/Shaders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

namespace Mosskit::Effects
{

namespace
{
Engine::Material* RenderingMaterial(const Engine::Graphic& graphic)
{
    return dynamic_cast<Engine::Material*>(graphic.materialForRendering().get());
}

// Packs the size as (width, height, 0, 0), the layout both components write to "_WidthHeight";
// without a rect transform the result is a default vector.
Engine::Vector4 WidthHeight(const Engine::Component& component)
{
    const Engine::RectTransform* rect = component.rectTransform();
    if (rect == nullptr)
        return {};
    const Engine::Rect r = rect->rect();
    return {r.width, r.height, 0.0f, 0.0f};
}
}  // namespace

// ---- OutlinePanel ----

OutlinePanel::OutlinePanel(const OutlinePanel& other)
    : Component(other), _rounding(other._rounding), _width(other._width)
{
}

Engine::Image* OutlinePanel::image()
{
    if (_image == nullptr)
    {
        _image = gameObject()->GetOrAddComponent<Engine::Image>();
        // A setter can get here before Awake has made the material; Awake then assigns it itself.
        if (_material)
            _image->material = _material;
    }
    return _image.Get();
}

void OutlinePanel::SetColor(const Engine::Color& color)
{
    image()->color = color;
    _isDirty = true;
}

void OutlinePanel::SetRounding(float rounding)
{
    _rounding = rounding;
    _isDirty = true;
}

void OutlinePanel::SetWidth(float width)
{
    _width = width;
    _isDirty = true;
}

void OutlinePanel::Awake()
{
    _material = Shaders::NewMaterial(Shaders::Outline, "");
    image()->material = _material;
}

void OutlinePanel::Update()
{
    if (!_isDirty)
        return;
    SetShaderProperties();
    _isDirty = false;
}

void OutlinePanel::SetShaderProperties()
{
    static const int color = Engine::Shader::PropertyToID("_Color");
    static const int rounding = Engine::Shader::PropertyToID("_Rounding");
    static const int widthHeight = Engine::Shader::PropertyToID("_WidthHeight");
    static const int outlineWidth = Engine::Shader::PropertyToID("_OutlineWidth");
    Engine::Material* m = RenderingMaterial(*image());
    if (m == nullptr)
        return;
    // The colour has no field here: SetColor stores it on the image, and it is read back from
    // there at each write.
    m->SetColor(color, image()->color);
    m->SetFloat(rounding, _rounding);
    m->SetVector(widthHeight, WidthHeight(*this));
    m->SetFloat(outlineWidth, _width);
}

// ---- SdfRoundedCorners ----

SdfRoundedCorners::SdfRoundedCorners(const SdfRoundedCorners& other)
    : Component(other),
      _mosskitRounding(other._mosskitRounding),
      _overrideRounding(other._overrideRounding),
      _roundingOverride(other._roundingOverride),
      _dirty(true)
{
}

// Puts no material on an image it finds or adds; Redraw assigns it each time.
Engine::Image* SdfRoundedCorners::image()
{
    if (_baseImage == nullptr)
        _baseImage = gameObject()->GetOrAddComponent<Engine::Image>();
    return _baseImage.Get();
}

void SdfRoundedCorners::SetRounding(Foundation::BorderRadius rounding)
{
    // The last call decides between token and raw rounding; the raw value is kept but ignored from
    // here on.
    _overrideRounding = false;
    _mosskitRounding = rounding;
    _dirty = true;
}

void SdfRoundedCorners::SetRounding(float rounding)
{
    _overrideRounding = true;
    _roundingOverride = rounding;
    _dirty = true;
}

// A raw rounding wins and is returned as it is, whatever the size. For the `Round` token a 120 by
// 40 rectangle gives 40; other tokens ignore the size.
float SdfRoundedCorners::EffectiveRounding(float width, float height) const
{
    if (_overrideRounding)
        return _roundingOverride;
    if (_mosskitRounding == Foundation::BorderRadius::Round)
        return std::min(width, height);
    return Foundation::Border::Radius::Get(_mosskitRounding);
}

void SdfRoundedCorners::Update()
{
    if (!_dirty)
        return;
    // Lowered before the redraw, so a change reported while redrawing raises it again for the next
    // frame.
    _dirty = false;
    Redraw();
}

void SdfRoundedCorners::Redraw()
{
    static const int rounding = Engine::Shader::PropertyToID("_Rounding");
    static const int widthHeight = Engine::Shader::PropertyToID("_WidthHeight");
    // OnEnable can redraw before any Update, so the material is made on demand; the instance id
    // tells the materials of different objects apart by name.
    if (_baseMaterial == nullptr)
        _baseMaterial = Shaders::NewMaterial(Shaders::CornerRounding, "RoundingMaterial_" + std::to_string(GetInstanceID()));
    const Engine::Vector4 size = WidthHeight(*this);
    const float r = EffectiveRounding(size.x, size.y);
    _baseMaterial->SetFloat(rounding, r);
    _baseMaterial->SetVector(widthHeight, size);
    image()->material = _baseMaterial;
    // The image may render with a different material from the one assigned, which then needs the
    // same values; the comparison avoids writing the same material twice.
    if (Engine::Material* m = RenderingMaterial(*image()); m != nullptr && m != _baseMaterial.get())
    {
        m->SetVector(widthHeight, size);
        m->SetFloat(rounding, r);
    }
}

void SdfRoundedCorners::OnDestroy()
{
    Engine::DestroyImmediate(_baseMaterial.get());
}

}  // namespace Mosskit::Effects
