/*
 * Turns token options into the raw numbers the panel's shaders take, and keeps both forms side by
 * side with a switch telling which is in force. GetOptions returns the raw overrides when the
 * switch is on and converts the tokens afresh when it is off. Token, colour and shadow-switch
 * setters write both forms and leave the switch as it is, while raw setters turn it on first.
 * Setting a whole set of options replaces the form given and puts it in force.
 */
#include "designsystem/Effects/StylizedPanelOptions.h"

namespace Mosskit::Effects
{

using Foundation::Border;
using Foundation::Shadow;

// A token radius of 8 becomes 16. StylizedPanel compares against this doubled value to recognise
// `Round`, so both must go through this function.
float StylizedPanelMossKitOptionsExtensions::ToRounding(Foundation::BorderRadius radius)
{
    return 2.0f * Border::Radius::Get(radius);
}

// The order is left, right, top, bottom, matching the x, y, z, w of the raw form and not a
// clockwise order.
Engine::Vector4 StylizedPanelMossKitOptionsExtensions::ToPadding(const BorderWidthVector4& padding)
{
    return {Border::Width::Get(padding.left), Border::Width::Get(padding.right), Border::Width::Get(padding.top),
            Border::Width::Get(padding.bottom)};
}

Engine::Vector4 StylizedPanelMossKitOptionsExtensions::ToShadowSize(const ShadowSizeVector4& shadow)
{
    return {Shadow::Size::Get(shadow.left), Shadow::Size::Get(shadow.right), Shadow::Size::Get(shadow.top),
            Shadow::Size::Get(shadow.bottom)};
}

StylizedPanelOptions StylizedPanelMossKitOptionsExtensions::ToStylizedPanelOptions(
    const StylizedPanelMossKitOptions& options)
{
    StylizedPanelOptions raw;
    raw.PrimaryColor = options.PrimaryColor;
    raw.SecondaryColor = options.SecondaryColor;
    raw.ShadowEnabled = options.ShadowEnabled;
    raw.Rounding = ToRounding(options.Rounding);
    raw.Padding = ToPadding(options.Padding);
    raw.ShadowSize = ToShadowSize(options.ShadowSize);
    return raw;
}

namespace
{
StylizedPanelOptions Elevated()
{
    StylizedPanelOptions options;
    options.ShadowSize = {0.0f, -5.0f, 0.0f, 0.0f};
    return options;
}
}  // namespace

// Built by a function call during static initialisation, so static initialisers in other source
// files cannot rely on these being ready.
const StylizedPanelOptions StylizedPanelOptionsVariants::ElevatedEnabled = Elevated();
const StylizedPanelOptions StylizedPanelOptionsVariants::ElevatedPressed = Elevated();

}  // namespace Mosskit::Effects

namespace Mosskit
{

using Effects::StylizedPanelMossKitOptionsExtensions;

Effects::StylizedPanelOptions ConfigurableStylizedPanelOptions::GetOptions() const
{
    if (overrideMossKit)
        return overrideOptions;
    return StylizedPanelMossKitOptionsExtensions::ToStylizedPanelOptions(mossKitOptions);
}

void ConfigurableStylizedPanelOptions::SetOverrides(const Effects::StylizedPanelOptions& options)
{
    overrideMossKit = true;
    overrideOptions = options.Copy();
}

void ConfigurableStylizedPanelOptions::SetOptions(const Effects::StylizedPanelMossKitOptions& options)
{
    overrideMossKit = false;
    mossKitOptions = options.Copy();
    // Refreshed although the tokens are now in force, so the raw form does not keep values from
    // earlier overrides.
    overrideOptions = StylizedPanelMossKitOptionsExtensions::ToStylizedPanelOptions(mossKitOptions);
}

void ConfigurableStylizedPanelOptions::SetPrimaryColor(const Engine::Color& color)
{
    mossKitOptions.PrimaryColor = color;
    overrideOptions.PrimaryColor = color;
}

void ConfigurableStylizedPanelOptions::SetSecondaryColor(const Engine::Color& color)
{
    mossKitOptions.SecondaryColor = color;
    overrideOptions.SecondaryColor = color;
}

// While overrides are in force they stay so: only the rounding changes, and raw padding or shadow
// sizes set earlier survive.
void ConfigurableStylizedPanelOptions::SetRounding(Foundation::BorderRadius rounding)
{
    mossKitOptions.Rounding = rounding;
    overrideOptions.Rounding = StylizedPanelMossKitOptionsExtensions::ToRounding(rounding);
}

void ConfigurableStylizedPanelOptions::SetRounding(float rounding)
{
    // The switch must come before the assignment: turning it on copies the converted tokens over
    // the overrides and would wipe out a rounding stored earlier.
    SetOverRideMossKit(true);
    overrideOptions.Rounding = rounding;
}

void ConfigurableStylizedPanelOptions::SetOverRideMossKit(bool value)
{
    // Converts only on the change from off to on, so raw setters add up: SetRounding(12.0f)
    // followed by SetPadding(1, 1, 2, 2) keeps the 12. Turning the switch off leaves the overrides
    // stored, but turning it on again replaces them.
    if (!overrideMossKit && value)
        overrideOptions = StylizedPanelMossKitOptionsExtensions::ToStylizedPanelOptions(mossKitOptions);
    overrideMossKit = value;
}

void ConfigurableStylizedPanelOptions::SetPadding(const Effects::BorderWidthVector4& padding)
{
    mossKitOptions.Padding = padding;
    overrideOptions.Padding = StylizedPanelMossKitOptionsExtensions::ToPadding(padding);
}

void ConfigurableStylizedPanelOptions::SetPadding(float x, float y, float z, float w)
{
    SetOverRideMossKit(true);
    overrideOptions.Padding = {x, y, z, w};
}

void ConfigurableStylizedPanelOptions::SetShadowEnabled(bool enabled)
{
    mossKitOptions.ShadowEnabled = enabled;
    overrideOptions.ShadowEnabled = enabled;
}

void ConfigurableStylizedPanelOptions::SetShadowSize(const Effects::ShadowSizeVector4& shadowSize)
{
    mossKitOptions.ShadowSize = shadowSize;
    overrideOptions.ShadowSize = StylizedPanelMossKitOptionsExtensions::ToShadowSize(shadowSize);
}

void ConfigurableStylizedPanelOptions::SetShadowSize(float x, float y, float z, float w)
{
    // The token shadow size is left alone, so it applies again once the overrides are turned off.
    SetOverRideMossKit(true);
    overrideOptions.ShadowSize = {x, y, z, w};
}

}  // namespace Mosskit
