// Hex parsing, the palette, saturation, and the background and button colour configurations.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "designsystem/Foundation/ColorConfigurations.h"
#include "designsystem/Foundation/Colors.h"
#include "testing/EngineLogCapture.h"

using namespace Mosskit::Foundation;
using Mosskit::Utils::ColorExtensions::AdjustSaturation;
using Mosskit::Utils::ColorExtensions::HexToColor;
using Types::Appearance;
using Types::ButtonState;
using Types::ColorStyle;
using Engine::Color;

namespace
{

// Checks colour parsing, the palette and the style tables against expected values, mostly from
// tables of cases run in a loop. Colours are compared channel by channel through ExpectColor,
// whose tolerance of 1e-5 lies far below one 8-bit step (1/255, about 0.0039), so a channel off by
// one fails. Background configurations are compared by address, because the lookup hands out the
// shared objects themselves. Button configurations are compared by content, because the lookup
// adjusts a copy to the appearance and the style.
void ExpectColor(const Color& actual, const Color& expected, const std::string& what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

TEST(ColorTest, HexLiterals)
{
    struct Case
    {
        const char* hex;
        Color expected;
    };
    // Six digits give alpha 1 and eight give the alpha from the last pair: 75 is 7 * 16 + 5 = 117,
    // so 117/255. The digit count is taken after every '#' is dropped, and other lengths above six
    // use the first six digits.
    const std::vector<Case> cases = {
        {"#FFFFFF75", {1, 1, 1, 117 / 255.0f}},
        {"FFD502", Colors::Yellow200},
        {"#00000000", {0, 0, 0, 0}},
        {"#ffd502", {1, 213 / 255.0f, 2 / 255.0f, 1}},
        {"##FF#D502", Colors::Yellow200},        // every '#' is dropped
        {"#FFD5021", Colors::Yellow200},          // seven digits: no alpha
        {"#FFD50280AA", Colors::Yellow200},       // ten digits: no alpha either
    };
    for (const Case& c : cases)
        ExpectColor(HexToColor(c.hex), c.expected, c.hex);
    // The two failures have different types: too few digits end in out_of_range, while enough
    // characters that are not hex digits end in invalid_argument. Code that catches one does not
    // catch the other.
    EXPECT_THROW(HexToColor("#FFD5"), std::out_of_range);
    EXPECT_THROW(HexToColor("#GGD502"), std::invalid_argument);
    EXPECT_THROW(HexToColor(""), std::out_of_range);
}

TEST(ColorTest, PaletteInDeclarationOrderWithItsRepeats)
{
    // ASSERT ends the test here if the size differs, because the check of entry 75 below would
    // read past the end of a shorter palette.
    ASSERT_EQ(std::size(Colors::Palette), 76u);
    EXPECT_STREQ(Colors::Palette[0].name, "Yellow50");
    EXPECT_STREQ(Colors::Palette[75].name, "TransparentBlack1000");
    // Different names may hold the same value, so a colour does not identify its palette entry.
    // Giving one of these names a value of its own breaks the expectations here.
    ExpectColor(Colors::Orange100, Colors::Orange1000, "orange");
    ExpectColor(Colors::Gray500, Colors::Gray50, "gray 500 is the light gray");
    ExpectColor(Colors::Slate1100, Colors::Black, "slate");
    ExpectColor(Colors::TransparentBlack1000, {0, 0, 0, 0x99 / 255.0f}, "overlay");
    ExpectColor(Colors::Overlay::Default, Colors::TransparentBlack1000, "overlay group");
    // Alpha 0x19 is 25/255, about 0.1. It is written out here because the expected value is a
    // literal and not a palette entry, unlike the colours around it.
    ExpectColor(Colors::Action::TonalOnDark::Disabled, {0, 0, 0, 0x19 / 255.0f}, "own literal");
    ExpectColor(Colors::Icon::On::Primary::Disabled, Colors::Yellow800, "icons take the text colours");
    ExpectColor(Colors::Icon::Konvo::On::Accent::Disabled, Colors::Blue400, "also the konvo ones");
}

TEST(ColorTest, AdjustSaturationScalesSaturationAndSetsAlphaToOne)
{
    ExpectColor(AdjustSaturation(Colors::White, 0.6f), Colors::White, "white stays white");
    // Red has saturation 1; halved, the largest channel stays at 1 and the others rise to 1 * (1 -
    // 0.5) = 0.5. The input alpha of 0.2 is replaced by 1.
    ExpectColor(AdjustSaturation({1, 0, 0, 0.2f}, 0.5f), {1, 0.5f, 0.5f, 1}, "half-saturated red");
    // The saturation is 0.5 and would become 2; clamped to 1 it gives pure red, with no channel
    // below 0.
    ExpectColor(AdjustSaturation({1, 0.5f, 0.5f, 1}, 4.0f), {1, 0, 0, 1}, "saturation clamps at 1");
    // At saturation 0 all channels take the largest one, 0.5, and not their average.
    ExpectColor(AdjustSaturation({0.5f, 0.25f, 0.25f, 1}, 0.0f), {0.5f, 0.5f, 0.5f, 1}, "no saturation: gray");
}

TEST(ColorTest, BackgroundConfigurationsByStyle)
{
    struct Case
    {
        ColorStyle style;
        const Background::ColorConfiguration* expected;
    };
    // Most styles map to the object of the same name; Konvo is the exception and takes
    // KonvoSecondary.
    const std::vector<Case> cases = {
        {ColorStyle::Primary, &Background::Primary},
        {ColorStyle::Secondary, &Background::Secondary},
        {ColorStyle::Emphasis, &Background::Emphasis},
        {ColorStyle::Accent, &Background::Accent},
        {ColorStyle::Negative, &Background::Negative},
        {ColorStyle::Konvo, &Background::KonvoSecondary},
        {ColorStyle::TonalOnDark, &Background::TonalOnDark},
        {ColorStyle::TonalOnLight, &Background::TonalOnLight},
        {ColorStyle::TonalOnWhite, &Background::TonalOnWhite},
        {ColorStyle::TransparentOnLight, &Background::TransparentOnLight},
        {ColorStyle::TransparentOnDark, &Background::TransparentOnDark},
        {ColorStyle::SecondaryOnWhite, &Background::SecondaryOnWhite},
        {ColorStyle::KonvoStrong, &Background::KonvoStrong},
        {ColorStyle::KonvoSecondaryOnDefault, &Background::KonvoSecondaryOnDefault},
        {ColorStyle::Positive, &Background::Positive},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&Background::GetColorConfiguration(c.style), c.expected) << static_cast<int>(c.style);

    ExpectColor(Background::Primary.Background, Colors::Yellow200, "primary background");
    ExpectColor(Background::Primary.Text, Colors::Black, "primary text");
    EXPECT_EQ(Background::Emphasis.DefaultButtonColorStyle, ColorStyle::TransparentOnDark);
    ExpectColor(Background::TonalOnWhite.Background, Colors::Gray50, "tonal on white");
}

TEST(ColorTest, StylesWithoutABackgroundWarnAndUseSecondary)
{
    // The cast number stands for a value outside the handled styles and must take the same
    // fallback as the named ones, without throwing.
    for (ColorStyle style : {ColorStyle::KonvoPrimary, ColorStyle::ThemedPrimary, ColorStyle::ThemedSecondary,
                             static_cast<ColorStyle>(40)})
    {
        // A new capture for each style keeps the counts apart, so exactly one warning per lookup
        // is required.
        ZorvTesting::EngineLogCapture log;
        EXPECT_EQ(&Background::GetColorConfiguration(style), &Background::Secondary) << static_cast<int>(style);
        EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 1u) << static_cast<int>(style);
    }
}

TEST(ColorTest, ElevatedButtonsPressWithTheEnabledColoursExceptSecondaryOnWhite)
{
    // The result is held by value. The lookup overwrites Pressed with the enabled colours for
    // elevated appearances, and doing that in the shared table would change filled buttons too;
    // the check on Button::Primary below guards against it.
    const auto elevated = Button::GetColorConfiguration(Appearance::Elevated, ColorStyle::Primary);
    ExpectColor(elevated.Pressed.Background, Colors::Action::Primary::Enabled, "elevated pressed");
    ExpectColor(elevated.GetState(ButtonState::Pressed).BackgroundProgress(), Colors::Progress::Primary,
                "pressed copy keeps the enabled progress colour");
    const auto noShadow = Button::GetColorConfiguration(Appearance::ElevatedNoShadow, ColorStyle::Accent);
    ExpectColor(noShadow.Pressed.Background, Colors::Accent::Enabled, "no-shadow pressed");

    const auto filled = Button::GetColorConfiguration(Appearance::Filled, ColorStyle::Primary);
    ExpectColor(filled.Pressed.Background, Colors::Action::Primary::Pressed, "filled pressed");
    ExpectColor(Button::Primary.Pressed.Background, Colors::Action::Primary::Pressed, "the shared table is untouched");

    // SecondaryOnWhite is the exception: even when elevated it keeps the pressed background from
    // its table.
    const auto onWhite = Button::GetColorConfiguration(Appearance::Elevated, ColorStyle::SecondaryOnWhite);
    ExpectColor(onWhite.Pressed.Background, Colors::Action::Secondary::OnDefault::Pressed, "on white keeps its own");
}

TEST(ColorTest, DisabledStatesFadeTonalStylesAtTheRootAndOthersInTheirContent)
{
    struct Case
    {
        ColorStyle style;
        float rootAlpha, contentAlpha;
    };
    // In each row one of the two alphas is 1. If both faded, the content would be dimmed twice:
    // 0.4 * 0.6 = 0.24.
    const std::vector<Case> cases = {
        {ColorStyle::TonalOnDark, 0.4f, 1.0f},       {ColorStyle::TransparentOnLight, 0.4f, 1.0f},
        {ColorStyle::TonalOnWhite, 0.4f, 1.0f},      {ColorStyle::Primary, 1.0f, 0.6f},
        {ColorStyle::KonvoPrimary, 1.0f, 0.6f},      {ColorStyle::ThemedSecondary, 1.0f, 0.6f},
    };
    for (const Case& c : cases)
    {
        const auto configuration = Button::GetColorConfiguration(Appearance::Filled, c.style);
        // This refers into the local configuration, which therefore has to be a named variable
        // that outlives it.
        const Button::State& disabled = configuration.GetState(ButtonState::Disabled);
        EXPECT_FLOAT_EQ(disabled.RootStateAlpha, c.rootAlpha) << static_cast<int>(c.style);
        EXPECT_FLOAT_EQ(disabled.ContentAlpha, c.contentAlpha) << static_cast<int>(c.style);
        EXPECT_FLOAT_EQ(configuration.GetState(ButtonState::Enabled).ContentAlpha, 1.0f);
    }
    // KonvoPrimary is Primary with its own disabled state; themed styles are Primary.
    const auto konvo = Button::GetColorConfiguration(Appearance::Filled, ColorStyle::KonvoPrimary);
    ExpectColor(konvo.Disabled.Background, Colors::Action::Primary::Konvo::Disabled, "konvo disabled");
    ExpectColor(konvo.Enabled.Background, Colors::Action::Primary::Enabled, "konvo enabled");
    ExpectColor(Button::GetColorConfiguration(Appearance::Filled, ColorStyle::ThemedPrimary).Enabled.Background,
                Colors::Action::Primary::Enabled, "themed");
}

TEST(ColorTest, ProgressColoursAreGivenOrDerivedFromTheBackground)
{
    ExpectColor(Button::Secondary.Enabled.BackgroundProgress(), Colors::White, "white desaturated is white");
    ExpectColor(Button::Emphasis.Pressed.BackgroundProgress(), Colors::Progress::Emphasis, "given");
    // The background is fully transparent black. Deriving the progress colour sets alpha to 1, so
    // the result is opaque black and not an invisible colour.
    ExpectColor(Button::TransparentOnDark.Enabled.BackgroundProgress(), {0, 0, 0, 1}, "transparent: opaque black");
    // The expected value comes from AdjustSaturation itself, so this checks the factor 0.6 and the
    // source colour; the arithmetic is covered by the saturation test.
    ExpectColor(Button::Negative.Enabled.BackgroundProgress(), AdjustSaturation(Colors::Red1100, 0.6f), "derived");
    // Transparent styles count as tonal here, which is why TransparentOnLight fades at the root in
    // the test above.
    EXPECT_TRUE(Button::IsTonalStyle(ColorStyle::TransparentOnDark));
    EXPECT_FALSE(Button::IsTonalStyle(ColorStyle::SecondaryOnWhite));
}

}  // namespace
