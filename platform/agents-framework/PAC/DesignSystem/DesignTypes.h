#pragma once
// The design system's colour styles and button appearances. They are declared here, with the
// framework, because the framework's records carry them (a popup's button and panel styles); the
// design system's tokens include this file and use them as their own.

namespace Mosskit::Foundation::Types
{

enum class ColorStyle
{
    Primary,
    Secondary,
    Emphasis,
    Accent,
    Negative,
    Konvo,
    TonalOnDark,
    TonalOnLight,
    TonalOnWhite,
    TransparentOnLight,
    TransparentOnDark,
    SecondaryOnWhite,
    KonvoStrong,
    KonvoSecondaryOnDefault,
    Positive,
    KonvoPrimary,
    ThemedPrimary,
    ThemedSecondary,
};
enum class Appearance
{
    Elevated,
    ElevatedNoShadow,
    Filled,
    Round,
};

}  // namespace Mosskit::Foundation::Types
