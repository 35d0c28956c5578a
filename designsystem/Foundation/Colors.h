/*
 * Parses hex strings into colours while compiling, then builds on them in layers: raw palette
 * shades, role groups that mostly copy those shades, and a table pairing each shade with its name.
 * A change to a shade reaches every role defined through it, but not the roles that spell out a
 * hex literal of their own. The constants are set before any run-time initialisation, so static
 * objects elsewhere can read them in whatever order those are built. A shade has to be declared
 * above the role that copies it.
 */
#pragma once
// The palette of 76 named colours and the semantic colour groups that name the roles colours play.
// Every colour is `HexToColor` of a hex literal, evaluated at compile time.

#include <stdexcept>
#include <string_view>

#include "engine/scene/graphics/Color.h"

namespace Mosskit::Utils::ColorExtensions
{

namespace detail
{
// Maps one character to 0..15 in either case; 'D' gives 'D' - 'A' + 10 = 13. The subtraction
// relies on the letters a to f having consecutive codes, as in ASCII.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Reaching a throw ends constant evaluation, so a mistyped digit in a constexpr colour is a
    // compile error. The exception itself can occur only when HexToColor runs on text at run time.
    throw std::invalid_argument("not a hexadecimal digit");
}
}  // namespace detail

/// "#RRGGBB" or "#RRGGBBAA" (every '#' is ignored; alpha only when exactly eight digits remain).
/// Throws std::invalid_argument for a character that is not a hexadecimal digit and
/// std::out_of_range for fewer than six digits.
constexpr Engine::Color HexToColor(std::string_view hex)
{
    // Zero-filled because a constexpr function could not leave the array uninitialised before
    // C++20. Collecting the characters first lets the offsets below count digits only, wherever a
    // '#' stood.
    char digits[64] = {};
    std::size_t n = 0;
    for (char c : hex)
    {
        if (c == '#')
            continue;
        // Tested before the write, so index 63 is the last one used and a 65th character throws
        // instead of running past the array.
        if (n == sizeof digits)
            throw std::out_of_range("hex colour too long");
        // Stored unchecked; HexDigit tests a character only when it is read below.
        digits[n++] = c;
    }
    // Guarantees that byte(0), byte(2) and byte(4), which read up to digits[5], see only input
    // characters. A short form such as "#FFF" has n = 3 and is refused, not expanded.
    if (n < 6)
        throw std::out_of_range("hex colour needs six digits");
    // The argument is a digit position, not a byte number, so the channels start at 0, 2, 4 and 6.
    // For "#FFD502", byte(2) reads 'D' and '5': 13 * 16 + 5 = 213.
    auto byte = [&](std::size_t i) { return detail::HexDigit(digits[i]) * 16 + detail::HexDigit(digits[i + 1]); };
    const int r = byte(0), g = byte(2), b = byte(4);
    // Six digits mean opaque. Eight add alpha: "#00000033" gives 3 * 16 + 3 = 51. At any other
    // length alpha is 255 and the digits after the sixth are not read.
    const int a = n == 8 ? byte(6) : 255;
    // Dividing by a float keeps the fraction, which integer division would cut to 0 for every
    // value below 255. 213 becomes about 0.835, and an alpha of 51 becomes 0.2.
    return Engine::Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

/// The colour with its saturation multiplied by `factor` (clamped to 0..1); alpha 1.
Engine::Color AdjustSaturation(const Engine::Color& color, float factor);

}  // namespace Mosskit::Utils::ColorExtensions

namespace Mosskit::Foundation::Colors
{
using Engine::Color;
using Utils::ColorExtensions::HexToColor;

// `inline` gives each constant one definition shared by all including files, and `constexpr`
// forces HexToColor to run in the compiler. Within Yellow a higher number is a darker shade, from
// #FFF5AD here to #8A3400 at 1100.
inline constexpr Color Yellow50 = HexToColor("#FFF5AD");
inline constexpr Color Yellow75 = HexToColor("#FFEF7A");
inline constexpr Color Yellow100 = HexToColor("#FFE636");
inline constexpr Color Yellow200 = HexToColor("#FFD502");
inline constexpr Color Yellow400 = HexToColor("#FFAE18");
inline constexpr Color Yellow500 = HexToColor("#EF9F00");
inline constexpr Color Yellow600 = HexToColor("#E88B00");
inline constexpr Color Yellow800 = HexToColor("#D16300");
inline constexpr Color Yellow900 = HexToColor("#BE5100");
inline constexpr Color Yellow1100 = HexToColor("#8A3400");
inline constexpr Color Orange100 = HexToColor("#955025");
inline constexpr Color Orange1000 = HexToColor("#955025");
inline constexpr Color Red100 = HexToColor("#FBDEDF");
inline constexpr Color Red200 = HexToColor("#FECDCF");
inline constexpr Color Red500 = HexToColor("#FF9090");
inline constexpr Color Red700 = HexToColor("#FF554F");
inline constexpr Color Red800 = HexToColor("#FB1514");
inline constexpr Color Red900 = HexToColor("#DD0000");
inline constexpr Color Red1100 = HexToColor("#9B0000");
inline constexpr Color Red1300 = HexToColor("#450302");
inline constexpr Color White = HexToColor("#FFFFFF");
inline constexpr Color OffWhite = HexToColor("#FCFCFC");
inline constexpr Color Gray50 = HexToColor("#F2F2F2");
inline constexpr Color Gray75 = HexToColor("#EDEDED");
inline constexpr Color Gray100 = HexToColor("#E5E5E5");
inline constexpr Color Gray200 = HexToColor("#D9D9D9");
// Only one step per channel from Gray400 (0xBF = 191 against 0xBE = 190), so the eye cannot
// separate the two although the values differ.
inline constexpr Color Gray300 = HexToColor("#BFBFBF");
inline constexpr Color Gray400 = HexToColor("#BEBEBE");
inline constexpr Color Gray500 = HexToColor("#F2F2F2");
inline constexpr Color Gray900 = HexToColor("#747474");
inline constexpr Color Gray1000 = HexToColor("#636363");
inline constexpr Color Gray1300 = HexToColor("#242424");
inline constexpr Color Slate500 = HexToColor("#AEB0BC");
inline constexpr Color Slate800 = HexToColor("#828393");
// Slate1000, Slate1100 and Black hold the same opaque black, so roles built on them differ in name
// only until one of the literals changes.
inline constexpr Color Slate1000 = HexToColor("#000000");
inline constexpr Color Slate1100 = HexToColor("#000000");
inline constexpr Color Black = HexToColor("#000000");
inline constexpr Color OffBlack = HexToColor("#141414");
inline constexpr Color Purple50 = HexToColor("#FAF5FF");
inline constexpr Color Purple300 = HexToColor("#DEBFFF");
inline constexpr Color Purple500 = HexToColor("#CB9BFF");
inline constexpr Color Purple900 = HexToColor("#9A37FC");
inline constexpr Color Purple1000 = HexToColor("#861EE3");
inline constexpr Color Purple1100 = HexToColor("#6E13BC");
inline constexpr Color Purple1200 = HexToColor("#52138E");
inline constexpr Color Purple1300 = HexToColor("#300C54");
inline constexpr Color Azure50 = HexToColor("#DDF6FD");
inline constexpr Color Azure100 = HexToColor("#BEEDFC");
inline constexpr Color Azure500 = HexToColor("#2BBDEF");
inline constexpr Color Azure700 = HexToColor("#009CD3");
inline constexpr Color Azure800 = HexToColor("#008CC0");
inline constexpr Color Azure900 = HexToColor("#007BAA");
inline constexpr Color Azure1000 = HexToColor("#006993");
inline constexpr Color Azure1100 = HexToColor("#005678");
inline constexpr Color Green50 = HexToColor("#E6F5E5");
inline constexpr Color Green100 = HexToColor("#D0EDCF");
inline constexpr Color Green500 = HexToColor("#5FC473");
inline constexpr Color Green600 = HexToColor("#35B75B");
inline constexpr Color Green800 = HexToColor("#00973E");
inline constexpr Color Green900 = HexToColor("#008439");
inline constexpr Color Green1000 = HexToColor("#007133");
inline constexpr Color Green1100 = HexToColor("#005D2B");
inline constexpr Color Blue50 = HexToColor("#E5F2FF");
inline constexpr Color Blue400 = HexToColor("#90C2F9");
inline constexpr Color Blue600 = HexToColor("#60A5F4");
inline constexpr Color Blue700 = HexToColor("#4695F0");
inline constexpr Color Blue900 = HexToColor("#006FE3");
inline constexpr Color Blue1000 = HexToColor("#005AD2");
inline constexpr Color Blue1100 = HexToColor("#0045B7");
inline constexpr Color Blue1200 = HexToColor("#003290");
// All eight digits are needed: "#000000" would get alpha 255 and be opaque black.
inline constexpr Color Transparent = HexToColor("#00000000");
// The last two digits set the strength: 0x75 = 117 gives an alpha of about 0.46, and 0xA3 = 163
// about 0.64. The number in the name is not a percentage.
inline constexpr Color TransparentWhite300 = HexToColor("#FFFFFF75");
inline constexpr Color TransparentWhite600 = HexToColor("#FFFFFFA3");
// 0x33 = 51, 0x5C = 92 and 0x99 = 153 give alphas of 0.2, about 0.36 and 0.6. The same number in a
// name means a weaker alpha here than in the white set: 0.2 against 0.46 at 300.
inline constexpr Color TransparentBlack300 = HexToColor("#00000033");
inline constexpr Color TransparentBlack600 = HexToColor("#0000005C");
inline constexpr Color TransparentBlack1000 = HexToColor("#00000099");

namespace Action::Primary
{
// To recolour one state, point it at another shade here; editing Yellow200 itself would also
// change the other roles that copy it. Pressed is darker than Enabled, and Disabled is paler.
inline constexpr Color Enabled = Colors::Yellow200;
inline constexpr Color Pressed = Colors::Yellow400;
inline constexpr Color Disabled = Colors::Yellow75;
}  // namespace Action::Primary
namespace Action::Primary::Konvo
{
inline constexpr Color Enabled = Colors::Yellow200;
inline constexpr Color Pressed = Colors::Yellow400;
// Same shade as Pressed, so the background alone does not tell a disabled button from a pressed
// one.
inline constexpr Color Disabled = Colors::Yellow400;
}  // namespace Action::Primary::Konvo
namespace Action::Secondary
{
inline constexpr Color Enabled = Colors::White;
// OffWhite is 252 per channel against 255 for White, so the press is barely visible. Disabled
// equals Enabled, so a disabled look has to come from something else, such as the text colour or
// an alpha.
inline constexpr Color Pressed = Colors::OffWhite;
inline constexpr Color Disabled = Colors::White;
}  // namespace Action::Secondary
namespace Action::Secondary::OnDefault
{
// The steps are small: 242 per channel when enabled, 229 when pressed, and 237 in between when
// disabled.
inline constexpr Color Enabled = Colors::Gray50;
inline constexpr Color Pressed = Colors::Gray100;
inline constexpr Color Disabled = Colors::Gray75;
}  // namespace Action::Secondary::OnDefault
namespace Action::Secondary::Konvo
{
// The same three values as Action::KonvoSecondary, but taken from the palette: editing Purple1100
// changes this group and leaves that one as it was.
inline constexpr Color Enabled = Colors::Purple1100;
inline constexpr Color Pressed = Colors::Purple1200;
inline constexpr Color Disabled = Colors::Purple1100;
}  // namespace Action::Secondary::Konvo
namespace Action::Secondary::Konvo::OnDefault
{
// Darkens on press, unlike Action::KonvoSecondaryOnDefault, which keeps one colour in all states.
// The two groups are separate constants despite their similar names, so check which one a caller
// uses.
inline constexpr Color Enabled = Colors::Purple1100;
inline constexpr Color Pressed = Colors::Purple1200;
inline constexpr Color Disabled = Colors::Purple1100;
}  // namespace Action::Secondary::Konvo::OnDefault
namespace Action::Emphasis
{
inline constexpr Color Enabled = Colors::Red900;
// Red1100 is also Action::Negative::Enabled: the same red means pressed in this group and idle in
// that one, and editing the shade moves both.
inline constexpr Color Pressed = Colors::Red1100;
inline constexpr Color Disabled = Colors::Red700;
}  // namespace Action::Emphasis
namespace Action::Positive
{
// Pressed goes darker than Enabled and Disabled goes lighter, the same direction as in Emphasis
// and Accent.
inline constexpr Color Enabled = Colors::Green900;
inline constexpr Color Pressed = Colors::Green1100;
inline constexpr Color Disabled = Colors::Green600;
}  // namespace Action::Positive
namespace Action::Negative
{
inline constexpr Color Enabled = Colors::Red1100;
inline constexpr Color Pressed = Colors::Red1300;
inline constexpr Color Disabled = Colors::Red800;
}  // namespace Action::Negative
namespace Action::Tonal::Light
{
// Translucent, so the visible colour depends on what lies underneath. Pressing raises alpha from
// about 0.46 to 0.64, which moves the surface closer to white.
inline constexpr Color Enabled = Colors::TransparentWhite300;
inline constexpr Color Pressed = Colors::TransparentWhite600;
inline constexpr Color Disabled = Colors::TransparentWhite300;
}  // namespace Action::Tonal::Light
namespace Action::Tonal::Dark
{
// Darkens what lies underneath. With ordinary alpha blending, a channel of 200 becomes 200 * 0.8 =
// 160 when enabled and about 200 * 0.64 = 128 when pressed.
inline constexpr Color Enabled = Colors::TransparentBlack300;
inline constexpr Color Pressed = Colors::TransparentBlack600;
inline constexpr Color Disabled = Colors::TransparentBlack300;
}  // namespace Action::Tonal::Dark
namespace Action::TonalOnDark
{
inline constexpr Color Enabled = HexToColor("#00000033");
inline constexpr Color Pressed = HexToColor("#0000005C");
// 0x19 = 25 gives an alpha of about 0.1, half that of Enabled. Tonal::Dark::Disabled keeps the
// Enabled alpha instead, so the two groups are not interchangeable although their other values
// match.
inline constexpr Color Disabled = HexToColor("#00000019");
}  // namespace Action::TonalOnDark
namespace Action::TonalOnLight
{
// Equal to TransparentWhite300, and Pressed to TransparentWhite600, but as separate literals: an
// edit to the palette does not reach them.
inline constexpr Color Enabled = HexToColor("#FFFFFF75");
inline constexpr Color Pressed = HexToColor("#FFFFFFA3");
}  // namespace Action::TonalOnLight
namespace Action::KonvoSecondary
{
inline constexpr Color Enabled = HexToColor("#6E13BC");
inline constexpr Color Pressed = HexToColor("#52138E");
inline constexpr Color Disabled = HexToColor("#6E13BC");
}  // namespace Action::KonvoSecondary
namespace Action::SecondaryOnWhite
{
// Enabled and Pressed have the values of Gray50 and Gray100, while #414141 below matches no
// palette shade.
inline constexpr Color Enabled = HexToColor("#F2F2F2");
inline constexpr Color Pressed = HexToColor("#E5E5E5");
inline constexpr Color Disabled = HexToColor("#414141");
}  // namespace Action::SecondaryOnWhite
namespace Action::KonvoSecondaryOnDefault
{
inline constexpr Color Enabled = HexToColor("#6E13BC");
// Equal to Enabled, so a press leaves the background unchanged.
inline constexpr Color Pressed = HexToColor("#6E13BC");
inline constexpr Color Disabled = HexToColor("#6E13BC");
}  // namespace Action::KonvoSecondaryOnDefault
namespace Accent
{
// Default and Enabled hold the same blue as two independent constants, so changing one leaves the
// other behind. Subdued is lighter than Default, and Strong is darker.
inline constexpr Color Default = Colors::Blue1000;
inline constexpr Color Subdued = Colors::Blue600;
inline constexpr Color Strong = Colors::Blue1100;
inline constexpr Color Enabled = Colors::Blue1000;
inline constexpr Color Pressed = Colors::Blue1200;
inline constexpr Color Disabled = Colors::Blue700;
}  // namespace Accent
namespace Accent::Konvo
{
// The direction is the reverse of Accent: here Subdued is the darker blue and Strong the lighter
// one. Code must not take Strong to mean darker.
inline constexpr Color Default = Colors::Blue900;
inline constexpr Color Subdued = Colors::Blue1000;
inline constexpr Color Strong = Colors::Blue700;
inline constexpr Color Enabled = Colors::Blue900;
inline constexpr Color Pressed = Colors::Blue1100;
inline constexpr Color Disabled = Colors::Blue1000;
}  // namespace Accent::Konvo
namespace Progress
{
// Equal to Secondary here, but the two differ in Progress::Konvo, so mistaking one for the other
// shows only there.
inline constexpr Color Default = Colors::Gray200;
inline constexpr Color Primary = Colors::Yellow500;
inline constexpr Color Secondary = Colors::Gray200;
inline constexpr Color Accent = Colors::Blue1100;
inline constexpr Color Emphasis = Colors::Red1100;
}  // namespace Progress
namespace Progress::Konvo
{
inline constexpr Color Default = Colors::Purple1300;
// Primary, Accent and Emphasis repeat the values of Progress; only Default and Secondary turn
// purple.
inline constexpr Color Primary = Colors::Yellow500;
inline constexpr Color Secondary = Colors::Purple1200;
inline constexpr Color Accent = Colors::Blue1100;
inline constexpr Color Emphasis = Colors::Red1100;
}  // namespace Progress::Konvo
namespace Layer
{
inline constexpr Color Default = Colors::White;
inline constexpr Color Subdued = Colors::Gray50;
inline constexpr Color Strong = Colors::Gray200;
}  // namespace Layer
namespace Layer::Konvo
{
// Subdued is lighter than Default here. In Layer it is slightly darker, since Default is already
// white there, so the role name does not tell which of the two is lighter.
inline constexpr Color Default = Colors::Purple1200;
inline constexpr Color Subdued = Colors::Purple1100;
inline constexpr Color Strong = Colors::Purple1300;
}  // namespace Layer::Konvo
namespace Layer::Neutral
{
inline constexpr Color Default = Colors::White;
inline constexpr Color Subdued = Colors::Gray50;
inline constexpr Color Strong = Colors::Gray200;
inline constexpr Color Enabled = Colors::Gray300;
inline constexpr Color Pressed = Colors::Gray500;
}  // namespace Layer::Neutral
namespace Layer::Primary
{
inline constexpr Color Default = Colors::Yellow100;
inline constexpr Color Subdued = Colors::Yellow50;
// Primary and Warning share Default and Subdued; of the roles they have in common only Strong
// differs, Yellow600 here and Yellow400 there.
inline constexpr Color Strong = Colors::Yellow600;
inline constexpr Color Enabled = Colors::Yellow200;
inline constexpr Color Pressed = Colors::Yellow400;
}  // namespace Layer::Primary
namespace Layer::Informative
{
inline constexpr Color Default = Colors::Azure100;
inline constexpr Color Subdued = Colors::Azure50;
// Text::Informative (Azure1000) stands out on the two pale shades above but nearly merges with
// this one; the white Text::On::Informative contrasts with it.
inline constexpr Color Strong = Colors::Azure900;
}  // namespace Layer::Informative
namespace Layer::Positive
{
inline constexpr Color Default = Colors::Green100;
inline constexpr Color Subdued = Colors::Green50;
inline constexpr Color Strong = Colors::Green900;
}  // namespace Layer::Positive
namespace Layer::Warning
{
inline constexpr Color Default = Colors::Yellow100;
inline constexpr Color Subdued = Colors::Yellow50;
inline constexpr Color Strong = Colors::Yellow400;
}  // namespace Layer::Warning
namespace Layer::Negative
{
inline constexpr Color Default = Colors::Red200;
inline constexpr Color Subdued = Colors::Red100;
// Exactly the colour of Text::Negative, so that text would vanish on this layer.
inline constexpr Color Strong = Colors::Red1100;
}  // namespace Layer::Negative
namespace Text
{
// Icon is an alias of this namespace, so an edit here recolours icons too, and
// Icon::On::Primary::Enabled names the constant in Text. An alias cannot be reopened: an icon
// colour of its own would require turning Icon into a real namespace.
inline constexpr Color Default = Colors::Gray1300;
inline constexpr Color Subdued = Colors::Gray900;
inline constexpr Color Strong = Colors::OffBlack;
inline constexpr Color Inverse = Colors::White;
inline constexpr Color Informative = Colors::Azure1000;
inline constexpr Color Positive = Colors::Green1000;
inline constexpr Color Warning = Colors::Orange1000;
inline constexpr Color Negative = Colors::Red1100;
}  // namespace Text
namespace Text::On
{
// Not to be confused with Text::Informative, which is blue: names under On are for text laid over
// a fill of that kind.
inline constexpr Color Informative = Colors::White;
inline constexpr Color Warning = Colors::Black;
}  // namespace Text::On
namespace Text::On::Primary
{
inline constexpr Color Enabled = Colors::Black;
inline constexpr Color Disabled = Colors::Yellow800;
}  // namespace Text::On::Primary
namespace Text::On::Secondary
{
inline constexpr Color Enabled = Colors::OffBlack;
inline constexpr Color Disabled = Colors::Gray1000;
}  // namespace Text::On::Secondary
namespace Text::On::Emphasis
{
inline constexpr Color Enabled = Colors::White;
// Also the value of Action::Emphasis::Pressed. Text and background have to be taken from the same
// state, because disabled text on the pressed background would be red on the same red.
inline constexpr Color Disabled = Colors::Red1100;
}  // namespace Text::On::Emphasis
namespace Text::On::Accent
{
inline constexpr Color Enabled = Colors::White;
// Accent and Positive use a pale tint of their own hue for disabled text, whereas Emphasis and
// Negative use a dark red.
inline constexpr Color Disabled = Colors::Blue50;
}  // namespace Text::On::Accent
namespace Text::On::Positive
{
inline constexpr Color Enabled = Colors::White;
inline constexpr Color Disabled = Colors::Green50;
}  // namespace Text::On::Positive
namespace Text::On::Negative
{
inline constexpr Color Enabled = Colors::White;
// Also Action::Negative::Pressed, so the rule of matching states holds here as well: on the
// pressed background this text would be invisible.
inline constexpr Color Disabled = Colors::Red1300;
}  // namespace Text::On::Negative
namespace Text::On::TonalLight
{
// Light and Dark describe the fill, not the text: near-black text goes with the white
// Action::Tonal::Light, and white text with the black Tonal::Dark.
inline constexpr Color Enabled = Colors::OffBlack;
}  // namespace Text::On::TonalLight
namespace Text::On::TonalDark
{
inline constexpr Color Enabled = Colors::White;
}  // namespace Text::On::TonalDark
namespace Text::Konvo
{
// Light shades that suit the dark purples of Layer::Konvo. Strong is the lightest here, where in
// Text it is the darkest, and Inverse is near-black instead of white.
inline constexpr Color Default = Colors::Purple50;
inline constexpr Color Subdued = Colors::Purple300;
inline constexpr Color Strong = Colors::White;
inline constexpr Color Inverse = Colors::OffBlack;
}  // namespace Text::Konvo
namespace Text::Konvo::On::Primary
{
// Qualified lookup does not fall back to an outer namespace: the enabled colour has to be written
// Text::On::Primary::Enabled, as Text::Konvo::On::Primary::Enabled does not compile.
inline constexpr Color Disabled = Colors::Yellow900;
}  // namespace Text::Konvo::On::Primary
namespace Text::Konvo::On::Secondary
{
inline constexpr Color Enabled = Colors::White;
inline constexpr Color Disabled = Colors::Purple500;
}  // namespace Text::Konvo::On::Secondary
namespace Text::Konvo::On::Accent
{
inline constexpr Color Disabled = Colors::Blue400;
}  // namespace Text::Konvo::On::Accent
/// The icon colours are the text colours, role for role.
namespace Icon = Text;

namespace Border
{
// The same Gray200 as Layer::Strong, so a default border cannot be seen on that layer.
inline constexpr Color Default = Colors::Gray200;
inline constexpr Color Subdued = Colors::Gray75;
inline constexpr Color Strong = Colors::Gray400;
inline constexpr Color Inverse = Colors::White;
}  // namespace Border
namespace Border::Neutral
{
inline constexpr Color Default = Colors::Slate800;
inline constexpr Color Subdued = Colors::Slate500;
// Strong and Pressed come from two Slate shades that are both #000000, so they look alike.
inline constexpr Color Strong = Colors::Slate1100;
inline constexpr Color Enabled = Colors::Slate800;
inline constexpr Color Pressed = Colors::Slate1000;
}  // namespace Border::Neutral
namespace Border::Primary
{
inline constexpr Color Default = Colors::Yellow200;
inline constexpr Color Subdued = Colors::Yellow75;
inline constexpr Color Strong = Colors::Yellow400;
// Enabled and Pressed have the same yellows as Action::Primary, so a border drawn around that
// button in the same state blends into it.
inline constexpr Color Enabled = Colors::Yellow200;
inline constexpr Color Pressed = Colors::Yellow400;
}  // namespace Border::Primary
namespace Border::Informative
{
// Subdued is lighter than Default and Strong is darker, a pattern shared with Positive, Warning
// and Negative below.
inline constexpr Color Default = Colors::Azure800;
inline constexpr Color Subdued = Colors::Azure500;
inline constexpr Color Strong = Colors::Azure1100;
}  // namespace Border::Informative
namespace Border::Positive
{
inline constexpr Color Default = Colors::Green800;
inline constexpr Color Subdued = Colors::Green500;
inline constexpr Color Strong = Colors::Green1100;
}  // namespace Border::Positive
namespace Border::Warning
{
inline constexpr Color Default = Colors::Yellow800;
inline constexpr Color Subdued = Colors::Yellow500;
inline constexpr Color Strong = Colors::Yellow1100;
}  // namespace Border::Warning
namespace Border::Negative
{
inline constexpr Color Default = Colors::Red800;
inline constexpr Color Subdued = Colors::Red500;
inline constexpr Color Strong = Colors::Red1100;
}  // namespace Border::Negative
namespace Border::Konvo
{
// Reversed against the status borders above: Subdued is the darker purple and Strong the lighter
// one.
inline constexpr Color Default = Colors::Purple900;
inline constexpr Color Subdued = Colors::Purple1100;
inline constexpr Color Strong = Colors::Purple500;
}  // namespace Border::Konvo
namespace Border::Konvo::Primary
{
// Also reversed: Border::Primary has Yellow75 as Subdued and Yellow400 as Strong.
inline constexpr Color Subdued = Colors::Yellow400;
inline constexpr Color Strong = Colors::Yellow75;
}  // namespace Border::Konvo::Primary
namespace Overlay
{
// Alpha 0.6, so with ordinary blending 40 % of the content below still shows through.
inline constexpr Color Default = Colors::TransparentBlack1000;
}  // namespace Overlay
namespace Focus
{
inline constexpr Color Default = Colors::Azure700;
}  // namespace Focus
namespace Focus::Konvo
{
// Lighter than the Azure700 of Focus::Default, which gives more contrast against dark purple
// layers.
inline constexpr Color Default = Colors::Azure500;
}  // namespace Focus::Konvo

/// Theme identity colours (nothing reads them yet).
namespace Franchise
{
inline constexpr Color DefaultIdentityLight = White;
inline constexpr Color DefaultIdentityDark = Gray50;
inline constexpr Color KonvoIdentityLight = Purple1000;
inline constexpr Color KonvoIdentityDark = Purple1200;
inline constexpr Color DefaultBxLight = HexToColor("#DAECFB");
inline constexpr Color DefaultBxDark = HexToColor("#6390B6");
}  // namespace Franchise

/// The palette in declaration order, with names (for tests and tools).
struct NamedColor
{
    // Points at a string literal, which lives as long as the program; nothing has to be freed.
    const char* name;
    // A copy of the constant, so an entry does not depend on the address of the shade.
    Color color;
};
// Kept by hand: a new shade needs a row here too, and the compiler does not check that a label
// matches its colour. The array length follows from the rows. Names are unique but values are not
// (Black and Slate1000, for example), so a search by colour can have several matches. Role colours
// are not listed.
inline constexpr NamedColor Palette[] = {
    {"Yellow50", Yellow50},
    {"Yellow75", Yellow75},
    {"Yellow100", Yellow100},
    {"Yellow200", Yellow200},
    {"Yellow400", Yellow400},
    {"Yellow500", Yellow500},
    {"Yellow600", Yellow600},
    {"Yellow800", Yellow800},
    {"Yellow900", Yellow900},
    {"Yellow1100", Yellow1100},
    {"Orange100", Orange100},
    {"Orange1000", Orange1000},
    {"Red100", Red100},
    {"Red200", Red200},
    {"Red500", Red500},
    {"Red700", Red700},
    {"Red800", Red800},
    {"Red900", Red900},
    {"Red1100", Red1100},
    {"Red1300", Red1300},
    {"White", White},
    {"OffWhite", OffWhite},
    {"Gray50", Gray50},
    {"Gray75", Gray75},
    {"Gray100", Gray100},
    {"Gray200", Gray200},
    {"Gray300", Gray300},
    {"Gray400", Gray400},
    {"Gray500", Gray500},
    {"Gray900", Gray900},
    {"Gray1000", Gray1000},
    {"Gray1300", Gray1300},
    {"Slate500", Slate500},
    {"Slate800", Slate800},
    {"Slate1000", Slate1000},
    {"Slate1100", Slate1100},
    {"Black", Black},
    {"OffBlack", OffBlack},
    {"Purple50", Purple50},
    {"Purple300", Purple300},
    {"Purple500", Purple500},
    {"Purple900", Purple900},
    {"Purple1000", Purple1000},
    {"Purple1100", Purple1100},
    {"Purple1200", Purple1200},
    {"Purple1300", Purple1300},
    {"Azure50", Azure50},
    {"Azure100", Azure100},
    {"Azure500", Azure500},
    {"Azure700", Azure700},
    {"Azure800", Azure800},
    {"Azure900", Azure900},
    {"Azure1000", Azure1000},
    {"Azure1100", Azure1100},
    {"Green50", Green50},
    {"Green100", Green100},
    {"Green500", Green500},
    {"Green600", Green600},
    {"Green800", Green800},
    {"Green900", Green900},
    {"Green1000", Green1000},
    {"Green1100", Green1100},
    {"Blue50", Blue50},
    {"Blue400", Blue400},
    {"Blue600", Blue600},
    {"Blue700", Blue700},
    {"Blue900", Blue900},
    {"Blue1000", Blue1000},
    {"Blue1100", Blue1100},
    {"Blue1200", Blue1200},
    {"Transparent", Transparent},
    {"TransparentWhite300", TransparentWhite300},
    {"TransparentWhite600", TransparentWhite600},
    {"TransparentBlack300", TransparentBlack300},
    {"TransparentBlack600", TransparentBlack600},
    {"TransparentBlack1000", TransparentBlack1000},
};

}  // namespace Mosskit::Foundation::Colors
