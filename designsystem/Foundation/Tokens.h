#pragma once
// The design system's fixed vocabulary: control enumerations, spacing and size steps, border
// radii and widths, shadow levels, the typography scale, screen margins, motion and easing.
// Values are in canvas points. Every table is built once and never changes.

#include <map>
#include <string>
#include <vector>

#include "designsystem/Display/DisplayUtility.h"
#include "engine/scene/tween/Ease.h"
// ColorStyle and Appearance: declared with the framework, whose popup data carry them.
#include "platform/agents-framework/PAC/DesignSystem/DesignTypes.h"

namespace Mosskit::Foundation
{

namespace Types
{
enum class ButtonState
{
    Enabled,
    Pressed,
    Disabled,
};
enum class Size
{
    Small,
    Medium,
    Large,
    XtraLarge,
};
enum class Spinner
{
    None,
    Default,
    Konvo,
};
enum class Knob
{
    None,
    Default,
    Sparkle,
    Complete,
};
enum class Icon
{
    None, AddBuilder, ArrowLeft, ArrowDown, ArrowUp, ArrowRight, Bag, Close, ElementList, Gear, HappyBrick,
    Hourglass, House, Lock, MediaPause, Checkmark, ArrowsRotate, Pen, StartOver, ChevronArrowLeft,
    ChevronArrowRight, ChevronArrowUp, ChevronArrowDown, DeleteLeft, Away, BagFlat, BagsTwo, BagsWide,
    BrickComboSideSolidOff, BrickComboSideSolidOn, KonvoHappy, CheckedWhite, Crown, HouseHappy, LooseBricks,
    MusicNote, MusicNoteSlash, Questionmark, VolumeHigh, VolumeSlash, ModalMenuHappy, MediaPauseSolid,
    MediaPlaySolid, Subtitle, SubtitleSlash, Restart, Wrench, Camera, Trash, ArrowDownLine, ModelExplorer,
    Picture, MissingBrick, BrickDetails,
};
}  // namespace Types

enum class SpaceSize
{
    None, Xs5, Xs4, Xs3, Xs2, Xs, Sm, Md, Lg, Xl, Xl2, Xl3, Xl4, Xl5,
};

struct Space
{
    /// Padding around content: 0, 4, 8, … 80.
    struct Around
    {
        static const std::map<SpaceSize, float>& Values();
        static float Get(SpaceSize size) { return Values().at(size); }
    };
    /// Gaps between items; `None` is 2, not 0.
    struct Between
    {
        static constexpr SpaceSize Default = SpaceSize::Xs3;
        static const std::map<SpaceSize, float>& Values();
        static float Get(SpaceSize size) { return Values().at(size); }
    };
};

/// Square sizes; `None` is 2.
struct Size
{
    static const std::map<SpaceSize, float>& Values();
    static float Get(SpaceSize size) { return Values().at(size); }
};

/// `SizeN` = N × 8 / 100 points, except Size10 (1), Size40 (3) and Size65 (6).
struct Dimension
{
    /// The constant for N (one of the listed steps); throws `std::out_of_range` for another N.
    static float Get(int n);
    static const std::map<int, float>& Values();
};

enum class BorderRadius
{
    None, Xxs, Xs, Sm, Md, Lg, Xl, Xxl, Round,
};
enum class BorderWidth
{
    None, Thin, Subtle, Medium, Bold, Chunky,
};

struct Border
{
    /// 999: a fully rounded shape.
    static constexpr float RoundRadius = 999.0f;
    struct Radius
    {
        static const std::map<BorderRadius, float>& values();
        static float Get(BorderRadius r) { return values().at(r); }
    };
    struct Width
    {
        static const std::map<BorderWidth, float>& values();
        static float Get(BorderWidth w) { return values().at(w); }
    };
};

enum class ShadowLevel
{
    None, Level1, Level2, Level3, Level4, Level5,
};

struct Shadow
{
    struct Size
    {
        static const std::map<ShadowLevel, float>& values();
        static float Get(ShadowLevel level) { return values().at(level); }
    };
};

struct Typography
{
    enum class TextType
    {
        Header = 0,
        Body = 1,
        Label = 2,
    };
    enum class TextSize
    {
        xxs, xs, sm, md, lg, xl, xxl, xxxl,
    };
    struct TextStyle
    {
        std::string Name;
        std::string ReadableName;
        TextSize ShirtSize = TextSize::md;
        TextType Type = TextType::Body;
        int Weight = 400;
        int Size = 16;
        bool Uppercase = false;
        friend bool operator==(const TextStyle&, const TextStyle&) = default;
    };

    static const TextStyle Heading3XL, Heading2XL, HeadingXL, HeadingLG, HeadingMD, HeadingSM, HeadingXS, Heading2XS;
    static const TextStyle BodyLG, BodyMD, BodySM;
    static const TextStyle LabelXL, LabelLG, LabelMD, LabelSM, LabelXS, Label2XS;

    /// The seventeen styles in table order.
    static const std::vector<TextStyle>& AllTextStyles();
    /// The style of the type at the clamped size; a type without styles warns
    /// "<type> <size> does not exist" and gives BodyMD.
    static const TextStyle& GetTextStyle(TextType type, TextSize size);
    /// Label: xxs … xl; Body: sm … lg; Header: xxs … xxxl; another type: unchanged.
    static TextSize ClampSize(TextType type, TextSize size);
    static int GetFontWeight(TextType type, TextSize size) { return GetTextStyle(type, size).Weight; }
    static int GetFontHeight(TextType type, TextSize size) { return GetTextStyle(type, size).Size; }
    static int Clamp(int value, int min, int max);
};

/// Screen margins per device class and orientation (top, left, right, bottom).
struct Margin
{
    static constexpr DisplayMargins PhonePortrait{48.0f, 16.0f, 16.0f, 48.0f};
    static constexpr DisplayMargins TabletPortrait{28.0f, 24.0f, 24.0f, 32.0f};
    static constexpr DisplayMargins PhoneLandscape{24.0f, 24.0f, 24.0f, 24.0f};
    static constexpr DisplayMargins TabletLandscape{24.0f, 24.0f, 24.0f, 24.0f};

    /// The tablet row on a tablet, else the phone row; the portrait row only for Portrait.
    static DisplayMargins GetDisplayMargins(ScreenOrientation orientation);
};

struct Easing
{
    static constexpr Engine::Ease Default = Engine::Ease::InOutQuad;
    static constexpr Engine::Ease EaseOutBack = Engine::Ease::OutBack;
    static constexpr Engine::Ease EaseInOutQuart = Engine::Ease::InOutQuart;
};

struct Motion
{
    struct IconButtonAnimation
    {
        static constexpr Engine::Ease Ease = Easing::Default;
        static constexpr float Duration = 0.2f;
        static constexpr float PressedScale = 0.9f;
    };
    struct FlatButtonAnimation
    {
        static constexpr Engine::Ease Ease = Easing::Default;
        static constexpr float Duration = 0.2f;
        static constexpr float PressedScale = 0.95f;
    };
    struct ElevatedButtonAnimation
    {
        static constexpr Engine::Ease Ease = Easing::Default;
        static constexpr float Duration = 0.15f;
        static constexpr float PressedShadowSize = 3.0f;
    };
};

/// Names of the enumerations for messages ("Body", "xxs").
std::string ToString(Typography::TextType type);
std::string ToString(Typography::TextSize size);

}  // namespace Mosskit::Foundation
