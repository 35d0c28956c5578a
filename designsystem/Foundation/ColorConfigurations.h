#pragma once
// Colour configurations: what a background shows (its colour, its text colour and the button
// colour style to use on it) and what a button shows in each state, by colour style.

#include "designsystem/Foundation/Colors.h"
#include "designsystem/Foundation/Tokens.h"

namespace Mosskit::Foundation
{

struct Background
{
    struct ColorConfiguration
    {
        Engine::Color Background;
        Engine::Color Text;
        Types::ColorStyle DefaultButtonColorStyle = Types::ColorStyle::TransparentOnLight;
    };

    static const ColorConfiguration Primary, Secondary, SecondaryOnWhite, Emphasis, Accent, Negative, KonvoSecondary,
        TonalOnLight, TonalOnWhite, TransparentOnLight, TonalOnDark, TransparentOnDark, Positive, KonvoStrong,
        KonvoSecondaryOnDefault;

    /// The configuration of a style. A style without one (KonvoPrimary, the themed styles, a value
    /// outside the enumeration) logs a warning and gives Secondary.
    static const ColorConfiguration& GetColorConfiguration(Types::ColorStyle style);
};

struct Button
{
    struct State
    {
        float ContentAlpha = 1.0f;
        float RootStateAlpha = 1.0f;
        Engine::Color Background;
        Engine::Color _backgroundProgress{0.0f, 0.0f, 0.0f, 0.0f};
        Engine::Color Text;

        /// `_backgroundProgress`, or the background at 60 % saturation while that is unset (zero).
        Engine::Color BackgroundProgress() const;
        /// A copy of the colours (the progress one through `BackgroundProgress`), alphas at 1.
        State CopyColors() const;
    };

    struct ColorConfiguration
    {
        State Enabled;
        State Pressed;
        State Disabled;
        /// Disabled for Disabled, Pressed for Pressed, else Enabled.
        const State& GetState(Types::ButtonState state) const;
    };

    static const ColorConfiguration Primary, KonvoPrimary, Secondary, SecondaryOnWhite, Emphasis, Accent, Negative,
        Positive, KonvoSecondary, TonalOnLight, TonalOnWhite, TransparentOnLight, TonalOnDark, TransparentOnDark,
        KonvoStrong, KonvoSecondaryOnDefault;

    /// TonalOnDark, TonalOnLight, TonalOnWhite, TransparentOnLight and TransparentOnDark.
    static bool IsTonalStyle(Types::ColorStyle style);
    /// A copy of the style's configuration (themed and unknown styles: Primary). Elevated
    /// appearances press by movement, so their pressed state is the enabled one (not for
    /// SecondaryOnWhite). The disabled state fades: root alpha 0.4 for tonal styles, content alpha
    /// 0.6 for the others.
    static ColorConfiguration GetColorConfiguration(Types::Appearance appearance, Types::ColorStyle style);
};

}  // namespace Mosskit::Foundation
