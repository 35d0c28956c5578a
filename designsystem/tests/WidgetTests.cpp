// The design system's resource asset and its look-ups, and the widgets built on it: progress bar,
// speech bubble, bag badge and the text style's font.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "designsystem/Layout/LayoutHelper.h"
#include "designsystem/Layout/MossKitTextStyle.h"
#include "designsystem/Resources/DefaultResourceFiles.h"
#include "designsystem/Resources/MossKitResources.h"
#include "designsystem/Widgets/BagBadge.h"
#include "designsystem/Widgets/ProgressBar.h"
#include "designsystem/Widgets/SpeechBubble.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/io/File.h"
#include "engine/scene/ui/EventSystem.h"
#include "testing/TempFolder.h"

using namespace Mosskit;
using Engine::Color;
using Engine::Vector4;
using Foundation::Types::Appearance;
using Foundation::Types::ButtonState;
using Foundation::Types::ColorStyle;
using Foundation::Types::Icon;
using Foundation::Types::Knob;
using Foundation::Types::Size;
using Foundation::Types::Spinner;

namespace
{

// No enumerator of Size has the value 9, so this reaches what each look-up answers for a size it
// does not know.
constexpr Size OtherSize = static_cast<Size>(9);

using MosskitTesting::ExpectColor;
using MosskitTesting::ExpectVector;

/// A resource folder with "MossKitDefaultResources" naming a few small sprites.
class ResourceFolder
{
public:
    // Writes the pictures, then the asset that names them, and only then makes the folder known to
    // the resource search. A test creates it before it first asks for the shared asset, as an
    // asset already loaded would not see it.
    ResourceFolder()
    {
        Png("MossKit/Pen", 32, 32);
        Png("MossKit/Knob", 20, 10);
        Png("MossKit/Pointer", 10, 20);
        // The entries cover a plain sprite, one with every value set, one with a path leading out
        // of the folder and malformed values, and a name that no icon has. The last two must not
        // spoil the others.
        Engine::File::WriteAllText(_folder / "MossKitDefaultResources.json", R"({
            "icons": {
                "IconPen": {"sprite": "MossKit/Pen"},
                "IconSubtitleOn": {"sprite": "MossKit/Knob", "rotation": 90, "defaultWidth": 12,
                                   "offsets": [1, 2, 3, 4]},
                "IconClose": {"sprite": "../outside", "rotation": "ninety", "offsets": [1, 2]},
                "NoSuchIcon": {"sprite": "MossKit/Pen"}
            },
            "knobs": {"Sparkle": {"sprite": "MossKit/Knob", "defaultWidth": 20}},
            "speechBubblePointer": {"sprite": "MossKit/Pointer"},
            "defaultFont": "Sans Bold"
        })");
        Engine::Resources::AddSearchPath(_folder.path());
    }

private:
    void Png(const std::string& name, int width, int height)
    {
        Engine::Texture2D texture(width, height, Engine::TextureFormat::RGBA32, false);
        texture.Apply();
        // The name carries a folder, as in MossKit/Pen, which has to exist before the file is
        // written.
        std::filesystem::create_directories((_folder / name).parent_path());
        Engine::File::WriteAllBytes(_folder / (name + ".png"), texture.EncodeToPNG());
    }
    ZorvTesting::TempFolder _folder{"mosskit-resources"};
};

// The resources are one static asset shared by the whole process. It is dropped before and after
// each test, so that none works with sprites or a font loaded from another test's folder.
class WidgetTest : public MosskitTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        MossKitResources::ResetForTests();
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: the asset goes while the scene is still there.
        MossKitResources::ResetForTests();
        SceneFixture::TearDown();
    }
};

TEST(MossKitResourcesTest, SizeTablesByControlSize)
{
    struct Row
    {
        Size size;
        int button;
        float iconHeight, horizontal, vertical, spacing, bubbleSpacing, bubbleH, bubbleV;
        int buttonLabel, bubbleLabel;
    };
    // The last row is the unknown size. Its answers follow no single known size: the button height
    // of 56 and icon height of 32 are Medium's, but the button label of 22 is Large's, and the
    // paddings are 56.
    const std::vector<Row> rows = {
        {Size::Small, 48, 24, 24, 8, 8, 4, 8, 8, 16, 14},
        {Size::Medium, 56, 32, 32, 12, 12, 8, 12, 8, 18, 16},
        {Size::Large, 72, 40, 40, 16, 16, 12, 16, 8, 22, 18},
        {Size::XtraLarge, 96, 48, 48, 20, 20, 16, 20, 8, 26, 22},
        {OtherSize, 56, 32, 56, 56, 56, 56, 8, 12, 22, 16},
    };
    for (const Row& r : rows)
    {
        const int i = static_cast<int>(r.size);
        EXPECT_EQ(MossKitResources::GetButtonSize(r.size), r.button) << i;
        // The ratio is measured against the Large button: Medium gives 56 / 72, about 0.78, and
        // XtraLarge gives 96 / 72, more than 1.
        EXPECT_FLOAT_EQ(MossKitResources::GetSizeRatio(r.size), r.button / 72.0f) << i;
        EXPECT_FLOAT_EQ(MossKitResources::GetIconButtonHeight(r.size), r.iconHeight) << i;
        EXPECT_FLOAT_EQ(MossKitResources::GetContentHorizontalPadding(r.size), r.horizontal) << i;
        EXPECT_FLOAT_EQ(MossKitResources::GetContentVerticalPadding(r.size), r.vertical) << i;
        EXPECT_FLOAT_EQ(MossKitResources::GetContentSpacing(r.size), r.spacing) << i;
        EXPECT_FLOAT_EQ(MossKitResources::GetSpeechBubbleContentSpacing(r.size), r.bubbleSpacing) << i;
        EXPECT_EQ(MossKitResources::GetSpeechBubbleContentPadding(r.size), std::make_pair(r.bubbleH, r.bubbleV)) << i;
        EXPECT_EQ(MossKitResources::GetTextStyleButtonFromSize(r.size).Size, r.buttonLabel) << i;
        EXPECT_EQ(MossKitResources::GetTextStyleSpeechBubbleFromSize(r.size).Size, r.bubbleLabel) << i;
    }
    // The multiplier falls as the button grows, and Round has its own, steeper scale: 0.6 at
    // XtraLarge against 0.9 for Elevated. An unknown size leaves the roundness unchanged.
    const std::vector<std::tuple<Appearance, Size, float>> roundness = {
        {Appearance::Round, Size::Small, 1.25f},    {Appearance::Round, Size::Large, 0.75f},
        {Appearance::Round, Size::XtraLarge, 0.6f}, {Appearance::Filled, Size::Large, 1.0f},
        {Appearance::Elevated, Size::XtraLarge, 0.9f}, {Appearance::Filled, Size::Medium, 1.1f},
        {Appearance::Round, OtherSize, 1.0f},
    };
    for (const auto& [appearance, size, multiplier] : roundness)
        EXPECT_FLOAT_EQ(MossKitResources::GetBackgroundRoundnessMultiplier(appearance, size), multiplier);
    EXPECT_EQ(MossKitResources::GetButtonBezel(Appearance::Elevated), 4.0f);
    // ElevatedNoShadow keeps the bezel: leaving out the shadow does not make the button flat.
    EXPECT_EQ(MossKitResources::GetButtonBezel(Appearance::ElevatedNoShadow), 4.0f);
    EXPECT_EQ(MossKitResources::GetButtonBezel(Appearance::Filled), 0.0f);
    // The argument says whether the bar lies on white, where it is the thinner one.
    EXPECT_EQ(MossKitResources::GetProgressBarHeight(true), 8.0f);
    EXPECT_EQ(MossKitResources::GetProgressBarHeight(false), 20.0f);
}

TEST(MossKitResourcesTest, ButtonBackgroundsByAppearanceStateAndSize)
{
    struct Row
    {
        Appearance appearance;
        ButtonState state;
        Size size;
        bool shadow;
        float rounding, bottomPadding, shadowSize;
    };
    // Only the elevated looks have bottom padding, 6 at rest and 2 when pressed, which lets the
    // face sink by 4. Elevated has its shadow without asking, ElevatedNoShadow has none even when
    // asked, and Filled and Round follow the flag. Round's rounding equals the button height, 72
    // at Large and 56 for the unknown size.
    const std::vector<Row> rows = {
        {Appearance::Elevated, ButtonState::Enabled, Size::Medium, false, 32, 6, 5},
        {Appearance::Elevated, ButtonState::Pressed, Size::Large, false, 40, 2, 5},
        {Appearance::ElevatedNoShadow, ButtonState::Enabled, Size::XtraLarge, true, 48, 6, 0},
        {Appearance::Filled, ButtonState::Enabled, Size::Small, false, 32, 0, 0},
        {Appearance::Filled, ButtonState::Pressed, Size::Small, true, 32, 0, 5},
        {Appearance::Round, ButtonState::Enabled, Size::Large, false, 72, 0, 0},
        {Appearance::Round, ButtonState::Enabled, OtherSize, true, 56, 0, 5},
    };
    for (const Row& r : rows)
    {
        const auto options = MossKitResources::GetBackgroundStylizedPanelOptions(r.appearance, ColorStyle::Primary,
                                                                                 r.state, r.size, false, r.shadow);
        // The expected colour is read from the palette by the same appearance and state, so a
        // palette change does not break this test, but a look-up of the wrong state does.
        const auto state = Foundation::Button::GetColorConfiguration(r.appearance, ColorStyle::Primary).GetState(r.state);
        ExpectColor(options.PrimaryColor, state.Background);
        // The secondary colour is the background at 80 percent of each channel, so 0.5 becomes
        // 0.4, and it is fully opaque.
        ExpectColor(options.SecondaryColor,
                    {state.Background.r * 0.8f, state.Background.g * 0.8f, state.Background.b * 0.8f, 1.0f});
        EXPECT_FLOAT_EQ(options.Rounding, r.rounding);
        ExpectVector(options.Padding, {0, 0, 0, r.bottomPadding});
        // The shadow stays enabled in every row. A panel without a visible one has a shadow size
        // of 0, so the flag alone does not tell whether a shadow shows.
        EXPECT_TRUE(options.ShadowEnabled);
        ExpectVector(options.ShadowSize, {0, 0, 0, r.shadowSize});
    }
    // The fifth argument asks for the progress look, which takes the background's progress colour
    // in place of the normal one.
    const auto progress = MossKitResources::GetBackgroundStylizedPanelOptions(
        Appearance::Filled, ColorStyle::Secondary, ButtonState::Enabled, Size::Medium, true, false);
    ExpectColor(progress.PrimaryColor,
                Foundation::Button::GetColorConfiguration(Appearance::Filled, ColorStyle::Secondary)
                    .Enabled.BackgroundProgress());
}

// The three flags choose the bar's part: fill for the filled piece, empty for the track, neither
// for the panel behind both. Where fill and empty are both set, fill wins, as the third row shows.
TEST(MossKitResourcesTest, ProgressBarPanelsAndInsets)
{
    namespace Colors = Foundation::Colors;
    const Color action = Colors::Action::Primary::Enabled;
    const Color actionDark{action.r * 0.8f, action.g * 0.8f, action.b * 0.8f, 1.0f};
    const Color tonal = Colors::Action::TonalOnDark::Enabled;
    struct Row
    {
        bool onWhite, fill, empty;
        Color primary, secondary;
        bool shadow;
        float shadowSize;
        Vector4 padding;
    };
    // Off white, the background and track have a shadow size of 5 with the shadow switched off, so
    // size and flag must be read together here.
    const std::vector<Row> rows = {
        {true, false, true, Colors::Layer::Strong, Colors::Layer::Strong, false, 0, {2, 0, 0, 2}},
        {true, false, false, Colors::Transparent, Colors::Transparent, false, 0, {0, 0, 0, 0}},
        {true, true, true, action, actionDark, false, 0, {0, 0, 0, 0}},
        {false, true, false, action, actionDark, true, 2, {0, 0, 0, 0}},
        {false, false, true, Colors::Layer::Default, Colors::Layer::Default, false, 5, {4, 4, 4, 4}},
        {false, false, false, tonal, {tonal.r * 0.8f, tonal.g * 0.8f, tonal.b * 0.8f, 1.0f}, false, 5, {0, 0, 0, 0}},
    };
    for (const Row& r : rows)
    {
        // Names the row in a failure by its flags: 101 is on white, no fill, empty.
        const std::string what = std::to_string(r.onWhite) + std::to_string(r.fill) + std::to_string(r.empty);
        const auto options = MossKitResources::GetProgressBarBackgroundStyle(r.onWhite, r.fill, r.empty);
        ExpectColor(options.PrimaryColor, r.primary, what);
        ExpectColor(options.SecondaryColor, r.secondary, what);
        EXPECT_EQ(options.ShadowEnabled, r.shadow) << what;
        ExpectVector(options.ShadowSize, {0, 0, 0, r.shadowSize}, what);
        // The panel's own padding stays zero. The inset comes from a separate look-up, which the
        // bar applies to the rectangle: 2 above and 2 below on white, 4 on every side otherwise.
        ExpectVector(options.Padding, {0, 0, 0, 0}, what);
        ExpectVector(MossKitResources::GetProgressBarBackgroundStylePadding(r.onWhite, r.fill, r.empty), r.padding, what);
    }
}

TEST_F(WidgetTest, TheSharedAssetLoadsSpritesByNameAndIsLoadedAgainAfterDispose)
{
    // No asset anywhere: an empty one, every sprite and the font missing.
    auto empty = MossKitResources::Instance();
    // A missing asset gives an empty object and not null, so the look-ups below work without a
    // check for the asset.
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->GetIcon(Icon::Pen)->HasSprite());
    EXPECT_TRUE(empty->DefaultFont.empty());
    // The empty asset has to go before the folder is added. While it is held, Instance would go on
    // returning it.
    MossKitResources::Dispose();
    MossKitResources::Dispose();  // nothing held: nothing happens

    ResourceFolder folder;
    auto resources = MossKitResources::Instance();
    EXPECT_EQ(MossKitResources::Instance(), resources);
    EXPECT_EQ(resources->DefaultFont, "Sans Bold");
    ASSERT_TRUE(resources->GetIcon(Icon::Pen)->HasSprite());
    // The pen's entry names no width, so this is the default.
    EXPECT_FLOAT_EQ(resources->GetIcon(Icon::Pen)->DefaultWidth, 20.0f);
    // Sprite pictures are clamped: drawn larger than their pixels, an edge does not blend in the
    // opposite one.
    const auto& penTexture = resources->GetIcon(Icon::Pen)->Sprite->texture();
    EXPECT_EQ(penTexture->wrapModeU, Engine::TextureWrapMode::Clamp);
    EXPECT_EQ(penTexture->wrapModeV, Engine::TextureWrapMode::Clamp);

    // Subtitle is the "On" field; its sprite (20 × 10) is turned by 90 degrees.
    const MossKitResources::SpriteData* subtitle = resources->GetIcon(Icon::Subtitle);
    ASSERT_EQ(subtitle, &resources->icons.IconSubtitleOn);
    EXPECT_FLOAT_EQ(subtitle->Rotation, 90.0f);
    EXPECT_FLOAT_EQ(subtitle->DefaultWidth, 12.0f);
    EXPECT_EQ(subtitle->OffsetsTopRightLeftBottom, (std::array<float, 4>{1, 2, 3, 4}));
    // Turned by 90 degrees the 20 × 10 sprite stands 10 wide and 20 high. Fitted to a width of 10
    // it is 20 high, and fitted to a height of 10 it is 5 wide. Without the turn the answers would
    // be 5 and 20.
    EXPECT_NEAR(subtitle->FitSpriteDataInWidth(10.0f).y, 20.0f, 1e-3f);
    EXPECT_NEAR(subtitle->FitSpriteDataInHeight(10.0f).x, 5.0f, 1e-3f);
    // A width of 0 gives a zero size.
    EXPECT_EQ(resources->GetIcon(Icon::Pen)->FitSpriteDataInWidth(0.0f), Engine::Vector2(0.0f, 0.0f));
    // The bag has no entry in this asset, so there is no sprite whose proportions could be used.
    // The answer is a zero size and not an error.
    EXPECT_EQ(resources->GetIcon(Icon::Bag)->FitSpriteDataInHeight(24.0f), Engine::Vector2(0.0f, 0.0f));

    // A sprite outside the resource folder and malformed values are left at their defaults.
    const MossKitResources::SpriteData* close = resources->GetIcon(Icon::Close);
    // The bad entry is dropped value by value: the pen from the same file has loaded, and this
    // icon still has its data object, only without a sprite.
    EXPECT_FALSE(close->HasSprite());
    EXPECT_FLOAT_EQ(close->Rotation, 0.0f);
    EXPECT_EQ(close->OffsetsTopRightLeftBottom, (std::array<float, 4>{0, 0, 0, 0}));

    // Field names do not follow from the icon names by one rule: Restart becomes IconMediaRestart
    // and BrickDetails has no prefix. An icon without a field, or a number outside the enum, gives
    // an empty name.
    struct Lookup
    {
        Icon icon;
        const char* field;
    };
    for (const Lookup& l : std::vector<Lookup>{{Icon::SubtitleSlash, "IconSubtitleOff"},
                                              {Icon::Restart, "IconMediaRestart"},
                                              {Icon::ModalMenuHappy, "IconHappyModalMenu"},
                                              {Icon::BrickDetails, "BrickDetails"},
                                              {Icon::ArrowDownLine, "ArrowDownLine"},
                                              {Icon::AddBuilder, "IconAddBuilder"},
                                              {Icon::None, ""},
                                              {static_cast<Icon>(500), ""}})
        EXPECT_EQ(MossKitResources::IconFieldName(l.icon), l.field);
    EXPECT_EQ(resources->GetIcon(Icon::None), nullptr);
    // A spinner without a field of its own gives null, while an icon that has a field but no
    // sprite gives an object. Callers have to handle both.
    EXPECT_EQ(resources->GetSpinner(Spinner::Konvo), nullptr);
    EXPECT_EQ(resources->GetSpinner(Spinner::Default), &resources->spinners.Default);
    EXPECT_EQ(resources->GetKnob(Knob::None), nullptr);
    EXPECT_TRUE(resources->GetKnob(Knob::Sparkle)->HasSprite());

    // The Ref follows the asset's life and reads as null after Dispose, even though the local
    // variable still has the old pointer.
    Engine::Ref<MossKitResources> held = resources.get();
    MossKitResources::Dispose();
    EXPECT_EQ(held, nullptr);
    auto again = MossKitResources::Instance();
    // The asset is a new object, loaded from the folder again, so pointers to sprite data taken
    // before Dispose do not belong to it.
    EXPECT_NE(again.get(), resources.get());
    EXPECT_TRUE(again->GetIcon(Icon::Pen)->HasSprite());
}

TEST_F(WidgetTest, TheTextStyleSetsTheResourcesFontAndMakesItsText)
{
    // The folder comes before the component, because the style applies the asset's font as it is
    // added.
    ResourceFolder folder;
    Engine::GameObject* go = Rect("Caption", 100.0f, 20.0f);
    auto* style = go->AddComponent<MossKitTextStyle>();
    // The object was made without a text: the style adds one, with a placeholder and black as its
    // colour.
    Engine::Text* text = go->GetComponent<Engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Text");
    ExpectColor(text->color, Color::black());
    EXPECT_EQ(text->font, "Sans Bold");
    // With the switch off, applying the style again must leave a font chosen by hand. With it on,
    // Serif would be replaced by the asset's font.
    style->ApplyDefaultFont = false;
    text->font = "Serif";
    style->ApplyTextStyle();
    EXPECT_EQ(text->font, "Serif");
}

class ProgressBarTest : public WidgetTest
{
protected:
    // Setting the options builds the bar's panels at once, so tests can read them without running
    // a frame.
    ProgressBar* Bar(float width, const ProgressBarOptions& options)
    {
        auto* bar = Rect("Progress", width, 20.0f)->AddComponent<ProgressBar>();
        bar->SetOptions(options);
        return bar;
    }
    static float FillWidth(ProgressBar& bar) { return bar.fill()->rectTransform()->rect().width; }
    // The right edge's offset is negative when the fill ends inside the track, so the sign is
    // turned to give a positive distance.
    static float RightInset(ProgressBar& bar) { return -bar.fill()->rectTransform()->offsetMax().x; }
};

TEST_F(ProgressBarTest, TheFillIsNeverShorterThanTheTrackIsHighNorLongerThanTheTrack)
{
    ProgressBarOptions options;
    options.knob = Knob::None;
    ProgressBar* bar = Bar(200.0f, options);
    const Engine::Rect track = bar->empty()->rectTransform()->rect();
    // The bar is 200 × 20 and the track is inset by 4 on every side: 200 - 8 = 192 and 20 - 8 =
    // 12. The roundings below equal these heights, which makes the ends round.
    EXPECT_FLOAT_EQ(track.width, 192.0f);
    EXPECT_FLOAT_EQ(track.height, 12.0f);
    EXPECT_FLOAT_EQ(bar->rectTransform()->rect().height, 20.0f);
    EXPECT_FLOAT_EQ(bar->empty()->options().Rounding, 12.0f);
    EXPECT_FLOAT_EQ(bar->background()->options().Rounding, 20.0f);

    struct Step
    {
        float progress, rightInset, fillWidth;
    };
    // The right inset is (1 - progress) × 192, held between 0 and 192 - 12 = 180. So 0.5 gives 96,
    // while 0 stops at 180 and leaves a fill 12 wide, as wide as it is high, so its round ends
    // still fit. Values outside 0 to 1 show as the nearest end.
    for (const Step& s : std::vector<Step>{{0.0f, 180.0f, 12.0f},
                                           {0.5f, 96.0f, 96.0f},
                                           {1.0f, 0.0f, 192.0f},
                                           {1.2f, 0.0f, 192.0f},
                                           {-0.5f, 180.0f, 12.0f}})
    {
        bar->SetProgress(s.progress);
        EXPECT_FLOAT_EQ(RightInset(*bar), s.rightInset) << s.progress;
        EXPECT_FLOAT_EQ(FillWidth(*bar), s.fillWidth) << s.progress;
        ExpectVector(bar->fill()->options().Padding, {0, 0, 0, 0});
    }
    // Only the drawing is limited. The bar gives back the last value as it was set, here -0.5 from
    // the last step.
    EXPECT_FLOAT_EQ(bar->GetProgress(), -0.5f);
    EXPECT_FLOAT_EQ(bar->maxWidth(), 192.0f);
    EXPECT_FALSE(bar->knob()->gameObject()->activeSelf());
    // The fill is a child of the track, so its inset is measured from the track's edge and not
    // from the bar's.
    EXPECT_EQ(bar->rectTransform()->Find("Background/Empty/Fill"), bar->fill()->transform());
}

TEST_F(ProgressBarTest, OnWhiteTheFillIsPaddedUntilItReachesTheEnd)
{
    ProgressBarOptions options;
    options.onWhite = true;
    ProgressBar* bar = Bar(200.0f, options);
    EXPECT_FLOAT_EQ(bar->rectTransform()->rect().height, 8.0f);
    // On white the track is inset by 2 above and below only: 8 - 4 = 4 high, and as wide as the
    // bar, 200.
    EXPECT_FLOAT_EQ(bar->empty()->rectTransform()->rect().height, 4.0f);
    EXPECT_FLOAT_EQ(bar->empty()->rectTransform()->rect().width, 200.0f);
    bar->SetProgress(0.5f);
    // Short of the end the fill keeps a padding of 4 on one side. At the end this must go, or the
    // bar would never look full.
    ExpectVector(bar->fill()->options().Padding, {0, 4, 0, 0});
    ExpectColor(bar->fill()->options().SecondaryColor, {0.99f, 1.0f, 1.0f, 1.0f});
    bar->SetProgress(1.0f);
    ExpectVector(bar->fill()->options().Padding, {0, 0, 0, 0});
}

TEST_F(ProgressBarTest, OnWhiteAFillThatReachesTheEndIsShadedAsOneSetThereAtOnce)
{
    // The pale lower colour belongs to a fill short of the end: the rectangle shades from the
    // secondary colour at the bottom to the primary at the top, so a fill that kept it at the end
    // would look other than one shown full from the start.
    ProgressBarOptions options;
    options.onWhite = true;
    // The expected colour is the style's own for a fill on white, read from the resources, so both
    // bars are compared with the same source.
    const Engine::Color own =
        MossKitResources::GetProgressBarBackgroundStyle(true, true, false).SecondaryColor;
    ProgressBar* full = Bar(200.0f, options);
    full->SetProgress(1.0f);
    ExpectColor(full->fill()->options().SecondaryColor, own, "set full at once");

    ProgressBar* filling = Bar(200.0f, options);
    // 0.99 is still short of the end, so the pale colour is in place right before the last step
    // has to take it back.
    for (float progress : {0.5f, 0.99f, 1.0f})
        filling->SetProgress(progress);
    ExpectColor(filling->fill()->options().SecondaryColor, own, "filled up to the end");
    ExpectVector(filling->fill()->options().Padding, {0, 0, 0, 0});
    // The way back matters too: the pale colour has to return when the progress drops.
    filling->SetProgress(0.5f);
    ExpectColor(filling->fill()->options().SecondaryColor, {0.99f, 1.0f, 1.0f, 1.0f},
                "short of the end again");
}

TEST_F(ProgressBarTest, TheKnobRidesOnTheFillsEnd)
{
    ResourceFolder folder;
    // The knob's sprite comes from the shared asset, so the folder must exist before the bar is
    // built.
    ProgressBar* bar = Bar(200.0f, ProgressBarOptions{});  // Sparkle: a 20 × 10 sprite, 20 wide
    Engine::Image* knob = bar->knob();
    ASSERT_TRUE(knob->gameObject()->activeSelf());
    ASSERT_NE(knob->sprite, nullptr);
    // The width is the knob's default width of 20, and the height follows the 20 × 10 sprite.
    EXPECT_EQ(knob->rectTransform()->sizeDelta(), Engine::Vector2(20.0f, 10.0f));
    // Positions are measured from the bar's middle, so the track reaches from -96 to 96. The knob
    // sits 6, half the track's height, beyond the fill's end: at 0 the fill ends at -96 + 12 = -84
    // and the knob is at -78, and at 0.5 it is at 0 + 6. At 1 that would be 102, so it is held at
    // 96.
    for (const auto& [progress, x] : std::vector<std::pair<float, float>>{{0.0f, -78.0f}, {0.5f, 6.0f}, {1.0f, 96.0f}})
    {
        bar->SetProgress(progress);
        EXPECT_FLOAT_EQ(knob->transform()->localPosition().x, x) << progress;
        EXPECT_FLOAT_EQ(knob->transform()->localPosition().y, 5.0f) << progress;
    }
}

TEST_F(ProgressBarTest, TheKnobOfABarNarrowerThanItsTrackInsetsStaysInTheMiddle)
{
    // Under 8 wide (4 inset on each side) the track has no width left: the knob's range is empty
    // and the knob sits in the middle of the bar, whatever the progress.
    ResourceFolder folder;
    // At 8 the track's width is exactly 0, and at 4 and 0 it would come out at -4 and -8. A range
    // whose lower end lies above its upper end must not reach a clamp, which needs them in order.
    for (float width : {0.0f, 4.0f, 8.0f})
    {
        ProgressBar* bar = Bar(width, ProgressBarOptions{});
        for (float progress : {0.0f, 0.5f, 1.0f})
        {
            bar->SetProgress(progress);
            EXPECT_FLOAT_EQ(bar->knob()->transform()->localPosition().x, 0.0f) << width << ", " << progress;
        }
    }
}

TEST_F(ProgressBarTest, AProgressThatIsNoNumberShowsAnEmptyFillAndTheNextProgressShowsAgain)
{
    ResourceFolder folder;
    ProgressBar* bar = Bar(200.0f, ProgressBarOptions{});  // a knob: its place follows the fill
    // NaN compares false with everything, so limiting it with ordinary comparisons can let it
    // through into the rectangle. It has to be shown as 0 is: inset 180, fill 12, knob at -78.
    bar->SetProgress(std::nanf(""));
    EXPECT_FLOAT_EQ(RightInset(*bar), 180.0f);
    EXPECT_FLOAT_EQ(FillWidth(*bar), 12.0f);
    EXPECT_FLOAT_EQ(bar->knob()->transform()->localPosition().x, -78.0f);
    // The value itself is kept as it was given, just as numbers outside 0 to 1 are.
    EXPECT_TRUE(std::isnan(bar->GetProgress()));
    // A NaN must leave nothing behind in the layout: the next number gives the same places as on a
    // new bar.
    bar->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(RightInset(*bar), 96.0f);
    EXPECT_FLOAT_EQ(FillWidth(*bar), 96.0f);
    EXPECT_FLOAT_EQ(bar->knob()->transform()->localPosition().x, 6.0f);
}

TEST_F(ProgressBarTest, MissingOptionsMeanTheDefaults)
{
    ProgressBar* bar = Rect("Progress", 200.0f, 20.0f)->AddComponent<ProgressBar>();
    // The pointer's type is written out so that the overload taking shared options is called, with
    // nothing in it.
    bar->SetOptions(std::shared_ptr<ProgressBarOptions>());
    ASSERT_NE(bar->GetOptions(), nullptr);
    EXPECT_EQ(bar->GetOptions()->knob, Knob::Sparkle);
    EXPECT_FLOAT_EQ(bar->GetProgress(), 0.4f);
    SpeechBubble* bubble = Rect("Bubble", 10.0f, 10.0f)->AddComponent<SpeechBubble>();
    bubble->SetOptions(std::shared_ptr<SpeechBubbleOptions>());
    ASSERT_NE(bubble->GetOptions(), nullptr);
    // Medium, the default size, gives a bubble 32 high, so the 10 it was made with is replaced.
    EXPECT_FLOAT_EQ(bubble->rectTransform()->rect().height, 32.0f);

    // Started without any call, both build from their own defaults at the next frame.
    auto* started = Rect("Started", 100.0f, 20.0f)->AddComponent<ProgressBar>();
    // The frame is what starts the component. Until then it has had no call that would build its
    // panels.
    Frames(1);
    ASSERT_NE(started->fill(), nullptr);
    // The track is 100 - 8 = 92 wide, and the default progress of 0.4 leaves 0.6 of it empty,
    // 55.2.
    EXPECT_FLOAT_EQ(RightInset(*started), 92.0f * 0.6f);
}

TEST_F(WidgetTest, AnIconBubbleIsAtLeastAButtonWideAndClicksOnlyWithItsIcon)
{
    ResourceFolder folder;
    SpeechBubble* bubble = Rect("Bubble", 10.0f, 10.0f)->AddComponent<SpeechBubble>();
    SpeechBubbleOptions options;  // Medium, Pen, no text
    bubble->SetOptions(options);
    const Engine::Rect rect = bubble->rectTransform()->rect();
    // Padding and icon alone need 12 + 18 + 12 = 42, so the minimum applies: the height of a
    // Medium button, 56.
    EXPECT_FLOAT_EQ(rect.width, 56.0f);
    EXPECT_FLOAT_EQ(rect.height, 32.0f);
    EXPECT_FALSE(bubble->text()->gameObject()->activeSelf());
    ASSERT_TRUE(bubble->icon()->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bubble->icon()->rectTransform()->rect().width, 18.0f);  // 32 px square at label md
    EXPECT_FLOAT_EQ(bubble->background()->options().Rounding, 32.0f);

    int clicks = 0;
    bubble->OnClick.Add([&clicks] { ++clicks; });
    Engine::PointerEventData tap;
    bubble->OnPointerClick(tap);
    EXPECT_EQ(clicks, 1);
    // Hiding the icon also stops the clicks: a bubble without an icon takes the tap and tells no
    // listener.
    bubble->EnableIcon(false);
    bubble->OnPointerClick(tap);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(bubble->icon()->gameObject()->activeSelf());

    // Pointer: 32 / 5.71 high, a 10 × 20 sprite, inset 12 from the side; mirrored on the right.
    const float ph = 32.0f / 5.71f;
    Engine::RectTransform* pointer = bubble->pointer()->rectTransform();
    EXPECT_NEAR(pointer->sizeDelta().y, ph, 1e-4f);
    EXPECT_NEAR(pointer->sizeDelta().x, ph / 2.0f, 1e-4f);
    EXPECT_NEAR(pointer->anchoredPosition().x, 12.0f, 1e-4f);
    // The pointer is about 5.6 high and is placed 0.7 of that below the bubble's lower edge, so
    // its upper part overlaps the bubble and no gap shows.
    EXPECT_NEAR(pointer->anchoredPosition().y, -0.7f * ph, 1e-4f);
    options.onRight = true;
    bubble->SetOptions(options);
    EXPECT_EQ(pointer->anchorMin(), Engine::Vector2(1.0f, 0.0f));
    EXPECT_EQ(pointer->pivot(), Engine::Vector2(1.0f, 0.0f));
    // The picture is mirrored by a scale of -1 about its right edge, so it is drawn to the right
    // of its pivot. The pivot therefore moves one pointer width further in, to -12 - 2.8, and the
    // picture again ends 12 from the side.
    EXPECT_NEAR(pointer->anchoredPosition().x, -12.0f - ph / 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pointer->localScale().x, -1.0f);
    // The pointer takes the panel's colour, so the two look like one shape.
    ExpectColor(bubble->pointer()->color, bubble->background()->options().PrimaryColor);
}

TEST_F(WidgetTest, ABubblesWidthAddsItsLabelAndIconAndAStretchedBubbleKeepsItsAnchors)
{
    ResourceFolder folder;
    SpeechBubble* bubble = Rect("Bubble", 10.0f, 10.0f)->AddComponent<SpeechBubble>();
    SpeechBubbleOptions options;
    options.text = "Build together";
    bubble->SetOptions(options);

    // A separate text with the same font measures the label, so the expected width does not depend
    // on the bubble's own sums.
    Engine::GameObject* ruler = Rect("Ruler", 10.0f, 10.0f);
    auto* measure = ruler->AddComponent<Engine::Text>();
    measure->font = bubble->text()->font;
    // The label is measured at 18 and bold, the Medium button's label, although the bubble draws
    // it at 16. The space kept for it is thus a little wider than the drawn words.
    measure->fontSize = 18.0f;
    measure->fontWeight = 700;
    const float label = measure->GetPreferredValues("Build together").x;
    ASSERT_GT(label, 0.0f);
    // The sum is twice the padding of 12, the label, the spacing of 8 and the icon of 18.
    EXPECT_NEAR(bubble->GetWidth(), 24.0f + label + 8.0f + 18.0f, 1e-3f);
    EXPECT_NEAR(bubble->rectTransform()->rect().width, bubble->GetWidth(), 1e-3f);
    EXPECT_NEAR(bubble->text()->rectTransform()->rect().width, label, 1e-3f);
    EXPECT_FLOAT_EQ(bubble->text()->fontSize, 16.0f);  // label sm: the bubble's style
    EXPECT_FLOAT_EQ(bubble->text()->fontSizeMax, 16.0f);
    ExpectColor(bubble->text()->color, Foundation::Background::GetColorConfiguration(ColorStyle::Emphasis).Text);

    // An empty text hides the label and takes its width and spacing out of the sum, which brings
    // the bubble back to its minimum of 56.
    bubble->SetText("");
    EXPECT_FALSE(bubble->text()->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bubble->rectTransform()->rect().width, 56.0f);

    // Stretched by its anchors: no width delta, the anchors' width stays.
    Engine::GameObject* row = Rect("Row", 300.0f, 40.0f);
    SpeechBubble* wide = Rect("Wide", 0.0f, 0.0f, row->transform())->AddComponent<SpeechBubble>();
    // The anchors are set before the options, because laying out the bubble has to see that they
    // are apart and leave the width to the parent.
    wide->rectTransform()->SetAnchorMin({0.0f, 0.5f});
    wide->rectTransform()->SetAnchorMax({1.0f, 0.5f});
    wide->SetOptions(options);
    // With anchors apart, sizeDelta is added to the width between them. Writing the bubble's own
    // width here would make it 300 plus that width.
    EXPECT_FLOAT_EQ(wide->rectTransform()->sizeDelta().x, 0.0f);
    EXPECT_FLOAT_EQ(wide->rectTransform()->rect().width, 300.0f);

    // Custom background options replace the style's from then on.
    Effects::StylizedPanelOptions custom;
    custom.PrimaryColor = Color::red();
    wide->SetCustomBackgroundOptions(custom);
    // The text change lays the bubble out again, which is when the style's colours could come back
    // over the custom ones. The pointer has to follow the custom colour too.
    wide->SetText("Again");
    ExpectColor(wide->background()->options().PrimaryColor, Color::red());
    ExpectColor(wide->pointer()->color, Color::red());
}

TEST_F(WidgetTest, ABagLabelChoosesItsDisplayByItsLengthInCharacters)
{
    Engine::GameObject* go = Rect("Badge", 40.0f, 40.0f);
    auto* label = Rect("Label", 10.0f, 10.0f, go->transform())->AddComponent<Engine::Text>();
    auto* image = go->AddComponent<Engine::Image>();
    auto* badge = go->AddComponent<BagBadge>();
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    // The three sprites show the same picture but are separate objects, so the pointer on the
    // image tells which display was chosen.
    auto single = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    auto multi = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    auto wide = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    // Each display is a sprite with the label's lower and upper anchors, given in the order
    // single, multi, wide.
    badge->Configure(label, image, {single, {0.1f, 0.1f}, {0.9f, 0.9f}}, {multi, {0.05f, 0.2f}, {0.95f, 0.8f}},
                     {wide, {0.0f, 0.3f}, {1.0f, 0.7f}});
    struct Case
    {
        std::string label;
        std::shared_ptr<Engine::Sprite> sprite;
        float anchorMinX;
    };
    // One or two characters take the single display, three take multi, and every other length,
    // none included, takes wide. The last two labels are 3 and 9 bytes long in UTF-8, so counting
    // bytes would choose multi and wide instead.
    for (const Case& c : std::vector<Case>{{"12", single, 0.1f},
                                           {"7", single, 0.1f},
                                           {"123", multi, 0.05f},
                                           {"1234", wide, 0.0f},
                                           {"", wide, 0.0f},
                                           {"\xC3\xA9" "1", single, 0.1f},          // é1: two characters
                                           {"\xE2\x85\xA0\xE2\x85\xA1\xE2\x85\xA2", multi, 0.05f}})  // three
    {
        badge->PrintLabel(c.label);
        EXPECT_EQ(image->sprite, c.sprite) << c.label;
        EXPECT_FLOAT_EQ(label->rectTransform()->anchorMin().x, c.anchorMinX) << c.label;
        EXPECT_EQ(label->text(), c.label);
    }

    // Ignoring layout works before the badge has started too.
    auto* element = go->AddComponent<Engine::LayoutElement>();
    // No frame has run since the badge was added, so it cannot rely on a layout element looked up
    // at its start: the element was added after the badge.
    badge->SetIgnoreLayout(true);
    EXPECT_TRUE(element->ignoreLayout());

    // Without a label element nothing changes.
    auto* bare = Rect("Bare", 10.0f, 10.0f)->AddComponent<BagBadge>();
    // This badge was never configured, so it has neither label nor image. Coming back from the
    // call is the whole check.
    bare->PrintLabel("12");
    SUCCEED();
}

}  // namespace

namespace
{

// The source folder is set by the build, so the tests find the stored files from any working
// folder.
const std::filesystem::path kSource = ZORV_SOURCE_DIR;

// The stored files have to match the writer's output byte for byte. After a change to the writer
// they must be written again, or this test fails for each file that differs.
TEST(DefaultResourceFilesTest, TheCheckedInFilesAreWhatTheWriterMakes)
{
    const auto files = DefaultResourceFiles::Files();
    ASSERT_TRUE(files.count("MossKitDefaultResources.json"));
    for (const auto& [path, bytes] : files)
    {
        SCOPED_TRACE(path);
        // Opened as binary, so that no line ending is translated on any platform and the bytes
        // compare as stored.
        std::ifstream in(kSource / "resources" / path, std::ios::binary);
        ASSERT_TRUE(in) << "missing: run zorv-tool resources write";
        // The extra parentheses around the first argument keep the line from being read as the
        // declaration of a function.
        std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << "stale: run zorv-tool resources write";
    }
}

TEST(DefaultResourceFilesTest, TheIconsTheControlsShowEachHaveTheirOwnDrawing)
{
    // The icons of the app's own buttons: close, back, next, done, camera reset, settings and the
    // speech bubble's pen. Two of them drawn alike would make two buttons look the same.
    const auto files = DefaultResourceFiles::Files();
    const std::vector<Icon> shown{Icon::Close,        Icon::ArrowLeft, Icon::ArrowRight, Icon::Checkmark,
                                  Icon::ArrowsRotate, Icon::Gear,      Icon::Pen};
    // Each pair is compared once: seven icons make 21 pairs.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
        {
            const std::string a = MossKitResources::IconFieldName(shown[i]);
            const std::string b = MossKitResources::IconFieldName(shown[j]);
            // Equal drawings are found by equal PNG bytes. at() throws if the writer makes no file
            // under an icon's field name, so a missing drawing fails the test as well.
            EXPECT_NE(files.at("MossKit/Icons/" + a + ".png"), files.at("MossKit/Icons/" + b + ".png"))
                << a << " and " << b << " are drawn alike";
        }
}

TEST_F(WidgetTest, TheBuiltInAssetGivesEveryIconKnobSpinnerAndThePointerASprite)
{
    // The fixture has dropped the shared asset, so the first call below loads the built-in one
    // from here.
    Engine::Resources::AddSearchPath(kSource / "resources");
    auto resources = MossKitResources::Instance();
    // The icons are walked by number, so each value between the two ends must have a field. A new
    // icon inside that range needs a field and a sprite, or it fails here.
    for (int i = static_cast<int>(Icon::AddBuilder); i <= static_cast<int>(Icon::BrickDetails); ++i)
    {
        const MossKitResources::SpriteData* data = resources->GetIcon(static_cast<Icon>(i));
        ASSERT_NE(data, nullptr) << i;
        EXPECT_TRUE(data->HasSprite()) << MossKitResources::IconFieldName(static_cast<Icon>(i));
    }
    for (Knob knob : {Knob::Default, Knob::Sparkle, Knob::Complete})
        EXPECT_TRUE(resources->GetKnob(knob)->HasSprite());
    EXPECT_TRUE(resources->GetSpinner(Spinner::Default)->HasSprite());
    EXPECT_EQ(resources->GetSpeechBubblePointer().Sprite->rect().width, 32.0f);
    EXPECT_EQ(resources->DefaultFont, "Default");
}

}  // namespace

namespace
{

// A copied component must not go on using pointers to the original's text, group, options or
// panels. Each part is changed on the copy and then looked up on both objects.
TEST_F(WidgetTest, ACopiedObjectsComponentsWorkOnTheCopysOwnParts)
{
    Engine::GameObject* original = Rect("Card", 200.0f, 20.0f);
    auto* text = original->AddComponent<Engine::Text>();
    text->SetText("Original");
    original->AddComponent<Engine::VerticalLayoutGroup>();
    original->AddComponent<Mosskit::Layout::LayoutHelper>()->Spacing = Foundation::SpaceSize::Xl;
    original->AddComponent<MossKitTextStyle>();
    auto* bar = original->AddComponent<ProgressBar>();
    bar->SetOptions(ProgressBarOptions{});
    bar->SetProgress(0.5f);

    Engine::GameObject* copy = Engine::Instantiate(original);
    // One frame lets the copy's components start, so that anything they would build a second time
    // is there to be counted below.
    Frames(1);
    // The copy's style writes into the copy's text, its helper into the copy's group.
    auto* copiedStyle = copy->GetComponent<MossKitTextStyle>();
    EXPECT_EQ(copiedStyle->Text(), copy->GetComponent<Engine::Text>());
    copiedStyle->SetTextStyle(Foundation::Typography::HeadingXS);
    // HeadingXS is the upper-case style, so applying it changes the letters shown. That makes it
    // visible which of the two texts was written to.
    EXPECT_EQ(copy->GetComponent<Engine::Text>()->text(), "ORIGINAL");
    EXPECT_EQ(text->text(), "Original");
    auto* copiedHelper = copy->GetComponent<Mosskit::Layout::LayoutHelper>();
    EXPECT_EQ(copiedHelper->Spacing, Foundation::SpaceSize::Xl);
    // The helper works with the common base of the horizontal and vertical groups, so the copy's
    // group is looked up by that type.
    EXPECT_EQ(copiedHelper->LayoutGroup(), copy->GetComponent<Engine::HorizontalOrVerticalLayoutGroup>());

    // The copied bar has its own options and fills its own panels.
    auto* copiedBar = copy->GetComponent<ProgressBar>();
    // The options are a separate object with the same values. If they were shared, setting the
    // copy's progress would change the original's as well.
    EXPECT_NE(copiedBar->GetOptions(), bar->GetOptions());
    EXPECT_FLOAT_EQ(copiedBar->GetProgress(), 0.5f);
    copiedBar->SetProgress(1.0f);
    EXPECT_EQ(copiedBar->fill()->gameObject()->transform()->root(), copy->transform());
    // The original's fill stays at half of its 192 wide track while the copy's reaches the whole
    // of it.
    EXPECT_FLOAT_EQ(bar->fill()->rectTransform()->rect().width, 96.0f);
    EXPECT_FLOAT_EQ(copiedBar->fill()->rectTransform()->rect().width, 192.0f);
    // Nothing was made twice: the empty track holds its graphics and one fill.
    const Engine::GameObject* empty = copy->FindChild("Background/Empty");
    std::vector<std::string> names;
    for (int i = 0; i < empty->childCount(); ++i)
        names.push_back(empty->GetChild(i)->name);
    // The copy already brings the original's children along, so the bar has to find and use them.
    // Building them anew would show up here as a second Fill.
    EXPECT_EQ(names, (std::vector<std::string>{"GraphicsRoot", "Fill"}));
}

}  // namespace
