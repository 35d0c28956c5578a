#pragma once
// The options of a stylized panel: the raw form the shaders take (colours, rounding, insets,
// shadow extents), the token form (radius, border-width and shadow-level names) and the holder a
// panel keeps, which switches between the two.

#include "designsystem/Foundation/Tokens.h"
#include "engine/math/Vector4.h"
#include "engine/scene/graphics/Color.h"

namespace Mosskit::Effects
{

/// Raw panel options. `Padding` and `ShadowSize` are (x, y, z, w) = (left, right, top, bottom).
struct StylizedPanelOptions
{
    Engine::Color PrimaryColor = Engine::Color::white();
    /// White means "derived from the primary colour" (its red, green and blue × 0.8).
    Engine::Color SecondaryColor = Engine::Color::white();
    /// In rectangle units as the rectangle shader takes it; token radii arrive doubled.
    float Rounding = 0.0f;
    Engine::Vector4 Padding{0.0f, 0.0f, 0.0f, 0.0f};
    bool ShadowEnabled = true;
    Engine::Vector4 ShadowSize{0.0f, 0.0f, 0.0f, 5.0f};

    StylizedPanelOptions Copy() const { return *this; }
};

struct BorderWidthVector4
{
    Foundation::BorderWidth left = Foundation::BorderWidth::None;
    Foundation::BorderWidth right = Foundation::BorderWidth::None;
    Foundation::BorderWidth top = Foundation::BorderWidth::None;
    Foundation::BorderWidth bottom = Foundation::BorderWidth::None;

    constexpr BorderWidthVector4() = default;
    constexpr BorderWidthVector4(Foundation::BorderWidth x, Foundation::BorderWidth y, Foundation::BorderWidth z,
                                 Foundation::BorderWidth w)
        : left(x), right(y), top(z), bottom(w)
    {
    }
    friend bool operator==(const BorderWidthVector4&, const BorderWidthVector4&) = default;
};

struct ShadowSizeVector4
{
    Foundation::ShadowLevel left = Foundation::ShadowLevel::None;
    Foundation::ShadowLevel right = Foundation::ShadowLevel::None;
    Foundation::ShadowLevel top = Foundation::ShadowLevel::None;
    Foundation::ShadowLevel bottom = Foundation::ShadowLevel::None;

    constexpr ShadowSizeVector4() = default;
    constexpr ShadowSizeVector4(Foundation::ShadowLevel x, Foundation::ShadowLevel y, Foundation::ShadowLevel z,
                                Foundation::ShadowLevel w)
        : left(x), right(y), top(z), bottom(w)
    {
    }
    friend bool operator==(const ShadowSizeVector4&, const ShadowSizeVector4&) = default;
};

/// Token panel options.
struct StylizedPanelMossKitOptions
{
    Engine::Color PrimaryColor = Engine::Color::white();
    Engine::Color SecondaryColor = Engine::Color::white();
    Foundation::BorderRadius Rounding = Foundation::BorderRadius::None;
    BorderWidthVector4 Padding;
    bool ShadowEnabled = true;
    ShadowSizeVector4 ShadowSize{Foundation::ShadowLevel::None, Foundation::ShadowLevel::None,
                                 Foundation::ShadowLevel::None, Foundation::ShadowLevel::Level1};

    StylizedPanelMossKitOptions Copy() const { return *this; }
};

struct StylizedPanelMossKitOptionsExtensions
{
    /// Twice the token's border radius (the rectangle shader's units).
    static float ToRounding(Foundation::BorderRadius radius);
    static Engine::Vector4 ToPadding(const BorderWidthVector4& padding);
    static Engine::Vector4 ToShadowSize(const ShadowSizeVector4& shadow);
    /// Colours and the shadow switch copied; rounding, padding and shadow sizes from the tokens.
    static StylizedPanelOptions ToStylizedPanelOptions(const StylizedPanelMossKitOptions& options);
};

/// Shared raw options of elevated surfaces: white, no rounding or padding, shadow (0, −5, 0, 0).
struct StylizedPanelOptionsVariants
{
    static const StylizedPanelOptions ElevatedEnabled;
    static const StylizedPanelOptions ElevatedPressed;
};

}  // namespace Mosskit::Effects

namespace Mosskit
{

/// What a panel keeps: token options, raw overrides and which of the two is in force. Token and
/// colour setters keep both forms in step; a raw setter switches to the overrides until token
/// options are set again.
class ConfigurableStylizedPanelOptions
{
public:
    Effects::StylizedPanelMossKitOptions mossKitOptions;
    bool overrideMossKit = false;
    Effects::StylizedPanelOptions overrideOptions;

    /// The overrides while they are in force, else a fresh conversion of the token options.
    Effects::StylizedPanelOptions GetOptions() const;
    void SetOverrides(const Effects::StylizedPanelOptions& options);
    void SetOptions(const Effects::StylizedPanelMossKitOptions& options);
    void SetPrimaryColor(const Engine::Color& color);
    void SetSecondaryColor(const Engine::Color& color);
    void SetRounding(Foundation::BorderRadius rounding);
    void SetRounding(float rounding);
    /// Turning the overrides on starts them from the token options.
    void SetOverRideMossKit(bool value);
    void SetPadding(const Effects::BorderWidthVector4& padding);
    void SetPadding(float x, float y, float z, float w);
    void SetShadowEnabled(bool enabled);
    void SetShadowSize(const Effects::ShadowSizeVector4& shadowSize);
    void SetShadowSize(float x, float y, float z, float w);
    bool IsOverridingDefaults() const { return overrideMossKit; }
};

}  // namespace Mosskit
