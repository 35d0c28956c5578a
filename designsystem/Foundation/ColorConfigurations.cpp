#include "designsystem/Foundation/ColorConfigurations.h"

#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Format.h"

namespace Mosskit::Utils::ColorExtensions
{

Engine::Color AdjustSaturation(const Engine::Color& color, float factor)
{
    float h = 0.0f, s = 0.0f, v = 0.0f;
    Engine::Color::RGBToHSV(color, h, s, v);
    s = std::clamp(s * factor, 0.0f, 1.0f);
    Engine::Color result = Engine::Color::HSVToRGB(h, s, v, true);
    result.a = 1.0f;
    return result;
}

}  // namespace Mosskit::Utils::ColorExtensions

namespace Mosskit::Foundation
{

namespace C = Colors;
using Types::ColorStyle;

const Background::ColorConfiguration Background::Primary{C::Action::Primary::Enabled, C::Text::On::Primary::Enabled,
                                                         ColorStyle::TransparentOnLight};
const Background::ColorConfiguration Background::Secondary{
    C::Action::Secondary::Enabled, C::Text::On::Secondary::Enabled, ColorStyle::TransparentOnLight};
const Background::ColorConfiguration Background::SecondaryOnWhite{
    C::Action::SecondaryOnWhite::Enabled, C::Text::On::Secondary::Enabled, ColorStyle::TransparentOnLight};
const Background::ColorConfiguration Background::Emphasis{C::Action::Emphasis::Enabled, C::Text::On::Emphasis::Enabled,
                                                          ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::Accent{C::Accent::Enabled, C::Text::On::Accent::Enabled,
                                                        ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::Negative{C::Action::Negative::Enabled, C::Text::On::Negative::Enabled,
                                                          ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::KonvoSecondary{
    C::Layer::Konvo::Default, C::Text::Konvo::On::Secondary::Enabled, ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::TonalOnLight{C::Action::TonalOnLight::Enabled, C::Text::Strong,
                                                              ColorStyle::TransparentOnLight};
const Background::ColorConfiguration Background::TonalOnWhite{C::Layer::Subdued, C::Text::Strong,
                                                              ColorStyle::TransparentOnLight};
const Background::ColorConfiguration Background::TransparentOnLight{C::Transparent, C::Text::Strong,
                                                                    ColorStyle::TransparentOnLight};
const Background::ColorConfiguration Background::TonalOnDark{C::Action::TonalOnDark::Enabled, C::Text::Inverse,
                                                             ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::TransparentOnDark{C::Transparent, C::Text::Inverse,
                                                                   ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::Positive{C::Action::Positive::Enabled, C::Text::On::Positive::Enabled,
                                                          ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::KonvoStrong{
    C::Layer::Konvo::Strong, C::Text::Konvo::On::Secondary::Enabled, ColorStyle::TransparentOnDark};
const Background::ColorConfiguration Background::KonvoSecondaryOnDefault{
    C::Action::Secondary::Konvo::OnDefault::Enabled, C::Text::Konvo::On::Secondary::Enabled,
    ColorStyle::TransparentOnDark};

const Background::ColorConfiguration& Background::GetColorConfiguration(ColorStyle style)
{
    switch (style)
    {
        case ColorStyle::Primary:
            return Primary;
        case ColorStyle::Secondary:
            return Secondary;
        case ColorStyle::Emphasis:
            return Emphasis;
        case ColorStyle::Accent:
            return Accent;
        case ColorStyle::Negative:
            return Negative;
        case ColorStyle::Konvo:
            return KonvoSecondary;
        case ColorStyle::TonalOnDark:
            return TonalOnDark;
        case ColorStyle::TonalOnLight:
            return TonalOnLight;
        case ColorStyle::TonalOnWhite:
            return TonalOnWhite;
        case ColorStyle::TransparentOnLight:
            return TransparentOnLight;
        case ColorStyle::TransparentOnDark:
            return TransparentOnDark;
        case ColorStyle::SecondaryOnWhite:
            return SecondaryOnWhite;
        case ColorStyle::KonvoStrong:
            return KonvoStrong;
        case ColorStyle::KonvoSecondaryOnDefault:
            return KonvoSecondaryOnDefault;
        case ColorStyle::Positive:
            return Positive;
        default:
            break;
    }
    Engine::Debug::LogWarning(Engine::Format("No background colour configuration for colour style {0}, using Secondary",
                                             static_cast<int>(style)));
    return Secondary;
}

// ---- Button ----

Engine::Color Button::State::BackgroundProgress() const
{
    const Engine::Color& p = _backgroundProgress;
    if (p.r * p.r + p.g * p.g + p.b * p.b + p.a * p.a < 1e-10f)
        return Utils::ColorExtensions::AdjustSaturation(Background, 0.6f);
    return p;
}

Button::State Button::State::CopyColors() const
{
    State copy;
    copy.Background = Background;
    copy._backgroundProgress = BackgroundProgress();
    copy.Text = Text;
    return copy;
}

const Button::State& Button::ColorConfiguration::GetState(Types::ButtonState state) const
{
    switch (state)
    {
        case Types::ButtonState::Disabled:
            return Disabled;
        case Types::ButtonState::Pressed:
            return Pressed;
        default:
            return Enabled;
    }
}

namespace
{
using State = Button::State;
constexpr Engine::Color Derived{0.0f, 0.0f, 0.0f, 0.0f};

State S(Engine::Color background, Engine::Color text, Engine::Color progress = Derived)
{
    return State{1.0f, 1.0f, background, progress, text};
}

Button::ColorConfiguration Config(State enabled, State pressed, State disabled)
{
    return Button::ColorConfiguration{enabled, pressed, disabled};
}
}  // namespace

const Button::ColorConfiguration Button::Primary =
    Config(S(C::Action::Primary::Enabled, C::Text::On::Primary::Enabled, C::Progress::Primary),
           S(C::Action::Primary::Pressed, C::Text::On::Primary::Enabled, C::Progress::Primary),
           S(C::Action::Primary::Disabled, C::Text::On::Primary::Disabled));
const Button::ColorConfiguration Button::KonvoPrimary =
    Config(S(C::Action::Primary::Enabled, C::Text::On::Primary::Enabled, C::Progress::Primary),
           S(C::Action::Primary::Pressed, C::Text::On::Primary::Enabled, C::Progress::Primary),
           S(C::Action::Primary::Konvo::Disabled, C::Text::Konvo::On::Primary::Disabled));
const Button::ColorConfiguration Button::Secondary =
    Config(S(C::Action::Secondary::Enabled, C::Text::On::Secondary::Enabled),
           S(C::Action::Secondary::Pressed, C::Text::On::Secondary::Enabled),
           S(C::Action::Secondary::Disabled, C::Text::On::Secondary::Disabled));
const Button::ColorConfiguration Button::SecondaryOnWhite =
    Config(S(C::Action::Secondary::OnDefault::Enabled, C::Text::On::Secondary::Enabled),
           S(C::Action::Secondary::OnDefault::Pressed, C::Text::On::Secondary::Enabled),
           S(C::Action::Secondary::OnDefault::Disabled, C::Text::On::Secondary::Disabled));
const Button::ColorConfiguration Button::Emphasis =
    Config(S(C::Action::Emphasis::Enabled, C::Text::On::Emphasis::Enabled, C::Progress::Emphasis),
           S(C::Action::Emphasis::Pressed, C::Text::On::Emphasis::Enabled, C::Progress::Emphasis),
           S(C::Action::Emphasis::Disabled, C::Text::On::Emphasis::Disabled));
const Button::ColorConfiguration Button::Accent =
    Config(S(C::Accent::Enabled, C::Text::On::Accent::Enabled, C::Progress::Accent),
           S(C::Accent::Pressed, C::Text::On::Accent::Enabled, C::Progress::Accent),
           S(C::Accent::Disabled, C::Text::On::Accent::Disabled));
const Button::ColorConfiguration Button::Negative =
    Config(S(C::Action::Negative::Enabled, C::Text::On::Negative::Enabled),
           S(C::Action::Negative::Pressed, C::Text::On::Negative::Enabled),
           S(C::Action::Negative::Disabled, C::Text::On::Negative::Disabled));
const Button::ColorConfiguration Button::Positive =
    Config(S(C::Action::Positive::Enabled, C::Text::On::Positive::Enabled),
           S(C::Action::Positive::Pressed, C::Text::On::Positive::Enabled),
           S(C::Action::Positive::Disabled, C::Text::On::Positive::Disabled));
const Button::ColorConfiguration Button::KonvoSecondary =
    Config(S(C::Action::Secondary::Konvo::Enabled, C::Text::Konvo::On::Secondary::Enabled),
           S(C::Action::Secondary::Konvo::Pressed, C::Text::Konvo::On::Secondary::Enabled),
           S(C::Action::Secondary::Konvo::Disabled, C::Text::Konvo::On::Secondary::Disabled));
const Button::ColorConfiguration Button::TonalOnLight =
    Config(S(C::Action::Tonal::Light::Enabled, C::Text::Strong), S(C::Action::Tonal::Light::Pressed, C::Text::Strong),
           S(C::Action::Tonal::Light::Enabled, C::Action::Secondary::Disabled));
const Button::ColorConfiguration Button::TonalOnWhite =
    Config(S(C::Action::Tonal::Light::Enabled, C::Text::Strong), S(C::Action::Tonal::Light::Pressed, C::Text::Strong),
           S(C::Action::Tonal::Light::Disabled, C::Action::Secondary::Disabled));
const Button::ColorConfiguration Button::TransparentOnLight =
    Config(S(C::Transparent, C::Text::Strong), S(C::Action::Tonal::Light::Pressed, C::Text::Strong),
           S(C::Transparent, C::Action::Secondary::Disabled));
const Button::ColorConfiguration Button::TonalOnDark =
    Config(S(C::Action::Tonal::Dark::Enabled, C::Text::Inverse), S(C::Action::Tonal::Dark::Pressed, C::Text::Inverse),
           S(C::Action::Tonal::Dark::Disabled, C::Action::Secondary::Disabled));
const Button::ColorConfiguration Button::TransparentOnDark =
    Config(S(C::Transparent, C::Text::Inverse), S(C::Action::Tonal::Dark::Enabled, C::Text::Inverse),
           S(C::Transparent, C::Action::Secondary::Disabled));
const Button::ColorConfiguration Button::KonvoStrong =
    Config(S(C::Layer::Konvo::Strong, C::Text::Konvo::On::Secondary::Enabled),
           S(C::Layer::Konvo::Strong, C::Text::Konvo::On::Secondary::Enabled),
           S(C::Layer::Konvo::Subdued, C::Text::Konvo::On::Secondary::Disabled));
const Button::ColorConfiguration Button::KonvoSecondaryOnDefault =
    Config(S(C::Action::Secondary::Konvo::OnDefault::Enabled, C::Text::Konvo::On::Secondary::Enabled),
           S(C::Action::Secondary::Konvo::OnDefault::Pressed, C::Text::Konvo::On::Secondary::Enabled),
           S(C::Action::Secondary::Konvo::OnDefault::Disabled, C::Text::Konvo::On::Secondary::Disabled));

bool Button::IsTonalStyle(ColorStyle style)
{
    return style == ColorStyle::TonalOnDark || style == ColorStyle::TonalOnLight || style == ColorStyle::TonalOnWhite ||
           style == ColorStyle::TransparentOnLight || style == ColorStyle::TransparentOnDark;
}

namespace
{
const Button::ColorConfiguration& ByStyle(ColorStyle style)
{
    switch (style)
    {
        case ColorStyle::Primary:
            return Button::Primary;
        case ColorStyle::Secondary:
            return Button::Secondary;
        case ColorStyle::Emphasis:
            return Button::Emphasis;
        case ColorStyle::Accent:
            return Button::Accent;
        case ColorStyle::Negative:
            return Button::Negative;
        case ColorStyle::Konvo:
            return Button::KonvoSecondary;
        case ColorStyle::TonalOnDark:
            return Button::TonalOnDark;
        case ColorStyle::TonalOnLight:
            return Button::TonalOnLight;
        case ColorStyle::TonalOnWhite:
            return Button::TonalOnWhite;
        case ColorStyle::TransparentOnLight:
            return Button::TransparentOnLight;
        case ColorStyle::TransparentOnDark:
            return Button::TransparentOnDark;
        case ColorStyle::SecondaryOnWhite:
            return Button::SecondaryOnWhite;
        case ColorStyle::KonvoStrong:
            return Button::KonvoStrong;
        case ColorStyle::KonvoSecondaryOnDefault:
            return Button::KonvoSecondaryOnDefault;
        case ColorStyle::Positive:
            return Button::Positive;
        case ColorStyle::KonvoPrimary:
            return Button::KonvoPrimary;
        default:
            return Button::Primary;
    }
}
}  // namespace

Button::ColorConfiguration Button::GetColorConfiguration(Types::Appearance appearance, ColorStyle style)
{
    ColorConfiguration configuration = ByStyle(style);
    const bool elevated = appearance == Types::Appearance::Elevated || appearance == Types::Appearance::ElevatedNoShadow;
    if (elevated && style != ColorStyle::SecondaryOnWhite)
        configuration.Pressed = configuration.Enabled.CopyColors();
    if (IsTonalStyle(style))
        configuration.Disabled.RootStateAlpha = 0.4f;
    else
        configuration.Disabled.ContentAlpha = 0.6f;
    return configuration;
}

}  // namespace Mosskit::Foundation
