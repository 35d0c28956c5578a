/*
 * Gives a button's RawImage its own copy of a reference material and feeds it the background
 * colour, size, corner and icon values. Enabling installs a hook that makes the image render with
 * the copy; disabling destroys the copy and removes the hook. The background colour is written
 * only when the copy is created, so new franchise data replaces the copy, while UpdateMaterial
 * refreshes just the size and icon values.
 */
#include "designsystem/UIElements/ButtonMeshEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace VEXO::ZORV::UI
{

namespace
{

// The bound grows with the larger value: around 100 it is about 0.0001, so 100 and 100.00005 count
// as equal. The tiny lower bound keeps it above zero, so that 0 and 0 pass the strict comparison.
bool NearlyEqual(float a, float b)
{
    const float bound = std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)),
                                 8.0f * std::numeric_limits<float>::denorm_min());
    return std::fabs(a - b) < bound;
}

}  // namespace

Engine::Color ButtonMeshEffect::BackgroundColor(ButtonType type, const Engine::Color& color, float factor,
                                                const Engine::Color& defaultColor)
{
    switch (type)
    {
    case ButtonType::cyp:
    {
        // The weights add up to 1, so white gives 1. Pure green gives 0.59 and gets black, pure
        // red gives 0.3 and gets white; exactly 0.5 also gets white.
        const float luminance = 0.3f * color.r + 0.59f * color.g + 0.11f * color.b;
        return luminance > 0.5f ? Engine::Color(0.0f, 0.0f, 0.0f, 1.0f) : Engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    }
    case ButtonType::step:
    {
        float h = 0.0f, s = 0.0f, v = 0.0f;
        Engine::Color::RGBToHSV(color, h, s, v);
        // Only the brightness is scaled, so hue and saturation stay: with a factor of 0.5, (1, 0,
        // 0) becomes (0.5, 0, 0). Alpha is then forced to 1 whatever the input had.
        Engine::Color result = Engine::Color::HSVToRGB(h, s, v * factor);
        result.a = 1.0f;
        return result;
    }
    case ButtonType::settings:
        return {0.0f, 0.0f, 0.0f, 1.0f};
    case ButtonType::custom:
        return defaultColor;
    }
    // Reached only by a value outside the listed types.
    return defaultColor;
}

// For the settings and custom types a non-null franchise leaves `_color` as it was, which has no
// effect there because BackgroundColor ignores the colour for both.
void ButtonMeshEffect::SetFranchiseData(const ZORVPlatform::FranchiseData* franchise)
{
    if (franchise == nullptr)
        _color = {0.0f, 0.0f, 0.0f, 1.0f};
    else if (buttonType == ButtonType::cyp)
        _color = franchise->CypBackgroundColor;
    else if (buttonType == ButtonType::step)
        _color = franchise->EopBackgroundColor;
    // Switched off, the effect holds no material and leaves the image alone: the colour is used
    // when it is enabled again. A material made now would render while the effect is off and stay
    // on the image if the effect were removed before that.
    if (!isActiveAndEnabled())
        return;
    // The old copy must go first: CreateMaterial overwrites `_material` without destroying what it
    // held.
    DestroyMaterial();
    CreateMaterial();
}

// Without a copy, as when no reference material is set, the image keeps its base material.
std::shared_ptr<Engine::Object> ButtonMeshEffect::GetModifiedMaterial(std::shared_ptr<Engine::Object> baseMaterial)
{
    if (_material)
        return _material;
    return baseMaterial;
}

void ButtonMeshEffect::OnEnable()
{
    // The hook captures this component by plain pointer, so OnDisable has to clear it.
    if (auto* image = gameObject()->GetComponent<Engine::RawImage>())
        image->materialModifier = [this](std::shared_ptr<Engine::Object> base) { return GetModifiedMaterial(base); };
    if (_material == nullptr)
        CreateMaterial();
}

void ButtonMeshEffect::OnDisable()
{
    DestroyMaterial();
    // The image renders with its own material again and keeps no call into this component, which
    // may be destroyed next.
    if (auto* image = gameObject()->GetComponent<Engine::RawImage>())
    {
        image->materialModifier = nullptr;
        image->SetMaterialForRendering(nullptr);
    }
}

void ButtonMeshEffect::CreateMaterial()
{
    if (referenceMaterial == nullptr)
        return;
    // A copy, so the values set here do not change the reference material that other buttons may
    // share.
    _material = std::make_shared<Engine::Material>(*referenceMaterial);
    _material->name = referenceMaterial->name + "_x";
    _material->SetColor("_BackgroundColor", BackgroundColor(buttonType, _color, francizeColorFactor, defaultColor));
    if (auto* image = gameObject()->GetComponent<Engine::RawImage>())
        image->material = _material;
    UpdateMaterial();
}

// Measures this element in the canvas's own units, or returns its local size when there is no
// canvas or the canvas has no extent to divide by.
Engine::Vector2 ButtonMeshEffect::CanvasSize() const
{
    Engine::RectTransform* rect = rectTransform();
    const Engine::Rect own = rect->rect();
    auto* canvas = gameObject()->GetComponentInParent<Engine::Canvas>();
    Engine::RectTransform* canvasRect = canvas ? canvas->gameObject()->GetComponent<Engine::RectTransform>() : nullptr;
    if (canvasRect == nullptr)
        return {own.width, own.height};
    const auto c = canvasRect->GetWorldCorners();  // bottom-left, top-left, top-right, bottom-right
    const float left = c[0].x, bottom = c[0].y, right = c[2].x, top = c[2].y;
    if (NearlyEqual(left, right) || NearlyEqual(bottom, top))
        return {own.width, own.height};
    const Engine::Rect area = canvasRect->rect();
    const auto e = rect->GetWorldCorners();
    // Converts a world position to a share of the canvas: with a canvas from 0 to 10 in the world
    // and 1000 wide, an element from 2 to 4 gives x = 200 and x2 = 400, a width of 200.
    const float x = area.width * (e[0].x - left) / (right - left);
    const float y = area.height * (e[0].y - bottom) / (top - bottom);
    const float x2 = area.width * (e[2].x - left) / (right - left);
    const float y2 = area.height * (e[2].y - bottom) / (top - bottom);
    return {x2 - x, y2 - y};
}

void ButtonMeshEffect::UpdateMaterial()
{
    if (_material == nullptr)
        return;
    const Engine::Vector2 size = CanvasSize();
    auto* image = gameObject()->GetComponent<Engine::RawImage>();
    // Stays -1 when there is no texture with a positive size, which also keeps the divisions below
    // away from zero.
    float s = -1.0f;
    if (image != nullptr && image->texture != nullptr && image->texture->width() > 0 && image->texture->height() > 0)
    {
        const float w = static_cast<float>(image->texture->width());
        const float h = static_cast<float>(image->texture->height());
        // The smaller ratio makes the icon fit both ways. For a size of 200 by 100, an `iconSize`
        // of 0.5 and a 64 by 64 texture, the ratios are 100/64 and 50/64, so `s` is 50.
        s = std::min(size.x * iconSize / w, size.y * iconSize / h) * w;
    }
    _material->SetVector("_Data", {size.x, size.y, radius, fallOff});
    _material->SetVector("_IconData", {s, s, 0.0f, 0.0f});
    if (image != nullptr)
        image->SetMaterialDirty();
}

// Does nothing without a copy, so repeated calls are harmless. The image lets go of the copy
// before it is destroyed, but a different material set on the image meanwhile is left in place.
void ButtonMeshEffect::DestroyMaterial()
{
    if (_material == nullptr)
        return;
    if (auto* image = gameObject()->GetComponent<Engine::RawImage>(); image && image->material == _material)
        image->material = nullptr;
    Engine::DestroyImmediate(_material.get());
    _material.reset();
}

}  // namespace VEXO::ZORV::UI
