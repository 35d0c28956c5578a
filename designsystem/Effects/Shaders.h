#pragma once
// The shaders the design system's drawing components make their materials from, by name. The
// components set only the properties named beside each; the renderer supplies the programs.

#include <memory>
#include <string>

#include "engine/scene/graphics/Material.h"

namespace Mosskit::Effects::Shaders
{

/// Rounded rectangle: _Color, _SecondaryColor, _Rounding, _WidthHeight, _Insets.
inline constexpr const char* Rectangle = "Sdf/Rectangle";
/// Soft shadow of the same shape: _Color, _SecondaryColor, _Rounding, _WidthHeight, _ShadowSize.
inline constexpr const char* SoftShadow = "Sdf/SoftShadow";
/// Corner-rounding mask of an image: _Rounding, _WidthHeight.
inline constexpr const char* CornerRounding = "Sdf/CornerRounding";
/// Rounded outline: _Color, _Rounding, _WidthHeight, _OutlineWidth.
inline constexpr const char* Outline = "Sdf/Outline";
/// Two-colour linear gradient: _Color1, _Color2, _GradientStart, _GradientEnd, _GradientDirection (int).
inline constexpr const char* LinearGradient = "Sdf/LinearGradient";
/// Two-colour radial gradient: _Color1, _Color2, _Center (y flipped), _GradientSize, _GradientEnd.
inline constexpr const char* RadialGradient = "Sdf/RadialGradientCSS";
/// Hue, saturation and brightness tint: _HSBC (hue, saturation, brightness, colorize), _Blend.
inline constexpr const char* HSB = "VEXO/HSB";

/// The UI render queue the design system's shaders draw in.
inline constexpr int UIQueue = 3000;

/// Registers every shader above (the design system's registration calls it).
void RegisterAll();
/// The registered shader of that name; registered now when it is not yet.
std::shared_ptr<Engine::Shader> Get(const std::string& name);
/// A new material from the named shader, named `materialName` ("" leaves it unnamed).
std::shared_ptr<Engine::Material> NewMaterial(const std::string& shaderName, const std::string& materialName);

}  // namespace Mosskit::Effects::Shaders
