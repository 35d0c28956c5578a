/*
 * Builds the token lookup tables on first use and resolves typography requests to concrete styles.
 * The tables are function-local statics, so the references handed out stay valid until program
 * exit and callers share one instance. A text lookup first clamps the size to the range its type
 * offers, then scans the style list for that pair. Enumerator order matters here: the step tables,
 * the clamping and the size names all work from the numeric values of the enums.
 */
#include "designsystem/Foundation/Tokens.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Format.h"

namespace Mosskit::Foundation
{

namespace
{
// Pairs each value with the enumerator at the same position, counting from 0, so a list must
// follow the declaration order of SpaceSize and hold one value for each of its 14 names. With a
// shorter list, `Get` would throw `std::out_of_range` for the last sizes.
std::map<SpaceSize, float> Steps(std::initializer_list<float> values)
{
    std::map<SpaceSize, float> table;
    int i = 0;
    for (float v : values)
        table.emplace(static_cast<SpaceSize>(i++), v);
    return table;
}
}  // namespace

const std::map<SpaceSize, float>& Space::Around::Values()
{
    // Fourth value, fourth enumerator: Xs3 gives 12 here, while the same name gives 8 in Between
    // and 24 in Size.
    static const auto table = Steps({0, 4, 8, 12, 16, 20, 24, 32, 40, 48, 56, 64, 72, 80});
    return table;
}

const std::map<SpaceSize, float>& Space::Between::Values()
{
    // None and Xs5 both give 2; from there each step is one place behind Around, so Default (Xs3)
    // is 8.
    static const auto table = Steps({2, 2, 4, 8, 12, 16, 20, 24, 32, 40, 48, 56, 64, 72});
    return table;
}

const std::map<SpaceSize, float>& Size::Values()
{
    static const auto table = Steps({2, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 96, 112, 128});
    return table;
}

const std::map<int, float>& Dimension::Values()
{
    static const std::map<int, float> table = []
    {
        // Filled inside a lambda so that the finished map can be const. The formula gives 25 → 2,
        // 100 → 8 and 6000 → 480.
        std::map<int, float> t;
        for (int n : {10,  25,  40,  50,  65,  75,  100, 125, 150, 175,  200,  225,  250,  275,  300,  350,  400,  450,  500,
                      550, 600, 650, 700, 800, 900, 1000, 1200, 1400, 1600, 1800, 2000, 2400, 2800, 3400, 4000, 4600, 5200, 6000})
            t[n] = static_cast<float>(n) * 8.0f / 100.0f;
        // These three assignments must come after the loop, since they overwrite its results: 0.8
        // becomes 1, 3.2 becomes 3 and 5.2 becomes 6.
        t[10] = 1.0f;
        t[40] = 3.0f;
        t[65] = 6.0f;
        return t;
    }();
    return table;
}

float Dimension::Get(int n) { return Values().at(n); }

const std::map<BorderRadius, float>& Border::Radius::values()
{
    static const std::map<BorderRadius, float> table = {
        {BorderRadius::None, 0},  {BorderRadius::Xxs, 4}, {BorderRadius::Xs, 8},
        {BorderRadius::Sm, 16},   {BorderRadius::Md, 20}, {BorderRadius::Lg, 24},
        {BorderRadius::Xl, 32},   {BorderRadius::Xxl, 40}, {BorderRadius::Round, RoundRadius},
    };
    return table;
}

const std::map<BorderWidth, float>& Border::Width::values()
{
    static const std::map<BorderWidth, float> table = {
        {BorderWidth::None, 0},   {BorderWidth::Thin, 1}, {BorderWidth::Subtle, 2},
        {BorderWidth::Medium, 3}, {BorderWidth::Bold, 4}, {BorderWidth::Chunky, 8},
    };
    return table;
}

const std::map<ShadowLevel, float>& Shadow::Size::values()
{
    static const std::map<ShadowLevel, float> table = {
        {ShadowLevel::None, 0},   {ShadowLevel::Level1, 2}, {ShadowLevel::Level2, 3},
        {ShadowLevel::Level3, 5}, {ShadowLevel::Level4, 7}, {ShadowLevel::Level5, 12},
    };
    return table;
}

using TT = Typography::TextType;
using TS = Typography::TextSize;

// Fields run in the order name, readable name, size, type, weight, point size, uppercase. Each
// pair of type and size occurs once, so a lookup has at most one match.
const Typography::TextStyle Typography::Heading3XL{"heading/3xl", "Heading 3XL", TS::xxxl, TT::Header, 700, 40, false};
const Typography::TextStyle Typography::Heading2XL{"heading/2xl", "Heading 2XL", TS::xxl, TT::Header, 700, 32, false};
const Typography::TextStyle Typography::HeadingXL{"heading/xl", "Heading XL", TS::xl, TT::Header, 700, 28, false};
const Typography::TextStyle Typography::HeadingLG{"heading/lg", "Heading LG", TS::lg, TT::Header, 700, 24, false};
const Typography::TextStyle Typography::HeadingMD{"heading/md", "Heading MD", TS::md, TT::Header, 700, 20, false};
const Typography::TextStyle Typography::HeadingSM{"heading/sm", "Heading SM", TS::sm, TT::Header, 700, 18, false};
// The one uppercase style; it shares its weight and point size with Heading2XS, so only the
// capitals set the two apart visually.
const Typography::TextStyle Typography::HeadingXS{"heading/xs", "Heading XS", TS::xs, TT::Header, 700, 14, true};
const Typography::TextStyle Typography::Heading2XS{"heading/xxs", "Heading 2XS", TS::xxs, TT::Header, 700, 14, false};
const Typography::TextStyle Typography::BodyLG{"body/lg", "Body LG", TS::lg, TT::Body, 400, 18, false};
const Typography::TextStyle Typography::BodyMD{"body/md", "Body MD", TS::md, TT::Body, 400, 16, false};
const Typography::TextStyle Typography::BodySM{"body/sm", "Body SM", TS::sm, TT::Body, 400, 14, false};
const Typography::TextStyle Typography::LabelXL{"label/xl", "Label XL", TS::xl, TT::Label, 700, 26, false};
const Typography::TextStyle Typography::LabelLG{"label/lg", "Label LG", TS::lg, TT::Label, 700, 22, false};
const Typography::TextStyle Typography::LabelMD{"label/md", "Label MD", TS::md, TT::Label, 700, 18, false};
const Typography::TextStyle Typography::LabelSM{"label/sm", "Label SM", TS::sm, TT::Label, 700, 16, false};
const Typography::TextStyle Typography::LabelXS{"label/xs", "Label XS", TS::xs, TT::Label, 700, 14, false};
const Typography::TextStyle Typography::Label2XS{"label/xxs", "Label 2XS", TS::xxs, TT::Label, 700, 12, false};

const std::vector<Typography::TextStyle>& Typography::AllTextStyles()
{
    // The list holds copies: an entry equals its named constant under `==` but has another
    // address, so compare styles by value. The first call must come after the constants above are
    // initialised, hence not from a static initialiser in another source file.
    static const std::vector<TextStyle> all = {
        Heading3XL, Heading2XL, HeadingXL, HeadingLG, HeadingMD, HeadingSM, HeadingXS, Heading2XS, BodyLG,
        BodyMD,     BodySM,     LabelXL,   LabelLG,   LabelMD,   LabelSM,   LabelXS,   Label2XS,
    };
    return all;
}

// `std::clamp` requires min to be no greater than max; otherwise the behaviour is undefined.
int Typography::Clamp(int value, int min, int max) { return std::clamp(value, min, max); }

Typography::TextSize Typography::ClampSize(TextType type, TextSize size)
{
    // Compares sizes as integers, which works because TextSize is declared from smallest to
    // largest. Body with xxs (0) is raised to sm (2), and Body with xxxl (7) is lowered to lg (5).
    auto between = [size](TextSize lo, TextSize hi)
    { return static_cast<TextSize>(Clamp(static_cast<int>(size), static_cast<int>(lo), static_cast<int>(hi))); };
    switch (type)
    {
        case TextType::Label:
            return between(TextSize::xxs, TextSize::xl);
        case TextType::Body:
            return between(TextSize::sm, TextSize::lg);
        case TextType::Header:
            return between(TextSize::xxs, TextSize::xxxl);
    }
    // Reached only by a value cast from outside the enumeration.
    return size;
}

const Typography::TextStyle& Typography::GetTextStyle(TextType type, TextSize size)
{
    // Each clamped range has a style for every size in it, so the three declared types find a
    // match: Label with xxl becomes xl and gives LabelXL at 26 points. Widening a range in
    // ClampSize needs new styles in the list too.
    const TextSize clamped = ClampSize(type, size);
    for (const TextStyle& style : AllTextStyles())
    {
        if (style.Type == type && style.ShirtSize == clamped)
            return style;
    }
    Engine::Debug::LogWarning(Engine::Format("{0} {1} does not exist", ToString(type), ToString(clamped)));
    // The fallback is the constant itself rather than a list entry, so the returned reference
    // stays valid here as well.
    return BodyMD;
}

DisplayMargins Margin::GetDisplayMargins(ScreenOrientation orientation)
{
    const bool portrait = orientation == ScreenOrientation::Portrait;
    if (DisplayUtility::IsTablet())
        return portrait ? TabletPortrait : TabletLandscape;
    return portrait ? PhonePortrait : PhoneLandscape;
}

std::string ToString(Typography::TextType type)
{
    switch (type)
    {
        case TT::Header:
            return "Header";
        case TT::Body:
            return "Body";
        case TT::Label:
            return "Label";
    }
    // An undeclared type prints as its number, which keeps the warning in GetTextStyle readable:
    // "7 md does not exist".
    return std::to_string(static_cast<int>(type));
}

std::string ToString(Typography::TextSize size)
{
    // Indexed by the enum value, so a new TextSize needs its name at the same position and a
    // higher bound in the check below.
    static const char* const names[] = {"xxs", "xs", "sm", "md", "lg", "xl", "xxl", "xxxl"};
    const int i = static_cast<int>(size);
    return i >= 0 && i < 8 ? names[i] : std::to_string(i);
}

}  // namespace Mosskit::Foundation
