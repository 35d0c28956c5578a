// The token tables, the typography clamps and the screen margins per device and orientation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designsystem/Foundation/Tokens.h"
#include "designsystem/tests/DisplayFixture.h"
#include "testing/EngineLogCapture.h"

using namespace Mosskit;
using namespace Mosskit::Foundation;
using Engine::ScreenOrientation;

namespace
{

// Each row gives one step's three values side by side, so Xs4 reads 8 around, 4 between and 16 as
// a size. The tables do not grow alike, so a changed value has to be changed in its own column.
TEST(TokenTest, SpaceAndSizeTables)
{
    struct Row
    {
        SpaceSize step;
        float around, between, size;
    };
    const std::vector<Row> rows = {
        {SpaceSize::None, 0, 2, 2},    {SpaceSize::Xs5, 4, 2, 8},     {SpaceSize::Xs4, 8, 4, 16},
        {SpaceSize::Xs3, 12, 8, 24},   {SpaceSize::Xs2, 16, 12, 32},  {SpaceSize::Xs, 20, 16, 40},
        {SpaceSize::Sm, 24, 20, 48},   {SpaceSize::Md, 32, 24, 56},   {SpaceSize::Lg, 40, 32, 64},
        {SpaceSize::Xl, 48, 40, 72},   {SpaceSize::Xl2, 56, 48, 80},  {SpaceSize::Xl3, 64, 56, 96},
        {SpaceSize::Xl4, 72, 64, 112}, {SpaceSize::Xl5, 80, 72, 128},
    };
    // The count comes first: a step added to the around table without a row here stops the test,
    // instead of going unnoticed by a loop that walks only the rows.
    ASSERT_EQ(Space::Around::Values().size(), rows.size());
    for (const Row& r : rows)
    {
        const int step = static_cast<int>(r.step);
        EXPECT_EQ(Space::Around::Get(r.step), r.around) << step;
        EXPECT_EQ(Space::Between::Get(r.step), r.between) << step;
        EXPECT_EQ(Size::Get(r.step), r.size) << step;
    }
    EXPECT_EQ(Space::Between::Default, SpaceSize::Xs3);
}

// A dimension's number counts hundredths of 8 points: 350 gives 350 × 8 / 100 = 28. The exceptions
// are 10 (1, not 0.8), 40 (3, not 3.2) and 65 (6, not 5.2, the same as 75).
TEST(TokenTest, DimensionsAreEightHundredthsWithThreeExceptions)
{
    const std::vector<std::pair<int, float>> rows = {
        {10, 1.0f}, {25, 2.0f}, {40, 3.0f}, {50, 4.0f},   {65, 6.0f},    {75, 6.0f},
        {100, 8.0f}, {125, 10.0f}, {350, 28.0f}, {1000, 80.0f}, {6000, 480.0f},
    };
    for (const auto& [n, points] : rows)
        EXPECT_FLOAT_EQ(Dimension::Get(n), points) << "Size" << n;
    EXPECT_EQ(Dimension::Values().size(), 38u);
    // 60 lies between two entries. It throws rather than being rounded to a neighbour or worked
    // out as 4.8.
    EXPECT_THROW(Dimension::Get(60), std::out_of_range);
}

TEST(TokenTest, BorderAndShadowTables)
{
    const std::vector<std::pair<BorderRadius, float>> radii = {
        {BorderRadius::None, 0}, {BorderRadius::Xxs, 4}, {BorderRadius::Xs, 8},  {BorderRadius::Sm, 16},
        {BorderRadius::Md, 20},  {BorderRadius::Lg, 24}, {BorderRadius::Xl, 32}, {BorderRadius::Xxl, 40},
        {BorderRadius::Round, 999},
    };
    // The enum value is cast to a number for the failure message, as a scoped enum does not print
    // by itself.
    for (const auto& [r, v] : radii)
        EXPECT_EQ(Border::Radius::Get(r), v) << static_cast<int>(r);
    const std::vector<std::pair<BorderWidth, float>> widths = {
        {BorderWidth::None, 0},   {BorderWidth::Thin, 1}, {BorderWidth::Subtle, 2},
        {BorderWidth::Medium, 3}, {BorderWidth::Bold, 4}, {BorderWidth::Chunky, 8},
    };
    for (const auto& [w, v] : widths)
        EXPECT_EQ(Border::Width::Get(w), v) << static_cast<int>(w);
    const std::vector<std::pair<ShadowLevel, float>> shadows = {
        {ShadowLevel::None, 0},   {ShadowLevel::Level1, 2}, {ShadowLevel::Level2, 3},
        {ShadowLevel::Level3, 5}, {ShadowLevel::Level4, 7}, {ShadowLevel::Level5, 12},
    };
    for (const auto& [s, v] : shadows)
        EXPECT_EQ(Shadow::Size::Get(s), v) << static_cast<int>(s);
}

// A size outside a type's range takes the nearest style of that type: body text runs from sm to
// lg, so xxs gives body/sm and xxxl gives body/lg, while labels stop at xl.
TEST(TokenTest, TextStylesAreLookedUpAtTheClampedSize)
{
    using TT = Typography::TextType;
    using TS = Typography::TextSize;
    struct Case
    {
        TT type;
        TS size;
        const char* name;
        int weight, height;
    };
    const std::vector<Case> cases = {
        {TT::Body, TS::xxs, "body/sm", 400, 14},     {TT::Body, TS::xxxl, "body/lg", 400, 18},
        {TT::Body, TS::md, "body/md", 400, 16},      {TT::Label, TS::xxl, "label/xl", 700, 26},
        {TT::Label, TS::xxs, "label/xxs", 700, 12},  {TT::Header, TS::xxxl, "heading/3xl", 700, 40},
        {TT::Header, TS::xxs, "heading/xxs", 700, 14}, {TT::Header, TS::xs, "heading/xs", 700, 14},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Typography::GetTextStyle(c.type, c.size).Name, c.name);
        // Weight and height are looked up with the same unclamped size as the style, so they must
        // clamp in the same way. The name tells apart rows with equal numbers, such as heading/xxs
        // and heading/xs, both 700 and 14.
        EXPECT_EQ(Typography::GetFontWeight(c.type, c.size), c.weight) << c.name;
        EXPECT_EQ(Typography::GetFontHeight(c.type, c.size), c.height) << c.name;
    }
    // Seventeen styles, one of them upper case.
    const auto& all = Typography::AllTextStyles();
    ASSERT_EQ(all.size(), 17u);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& s) { return s.Uppercase; }), 1);
    EXPECT_TRUE(Typography::HeadingXS.Uppercase);

    // A type without styles: the warning and BodyMD.
    ZorvTesting::EngineLogCapture log;
    // 7 is no enumerator of TextType. The capture is made before this call, since the call itself
    // writes the warning.
    EXPECT_EQ(Typography::GetTextStyle(static_cast<TT>(7), TS::lg), Typography::BodyMD);
    const auto warnings = log.Messages(Engine::LogType::Warning);
    // back() on an empty list is undefined, so the test stops here if nothing was logged.
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "7 lg does not exist");
}

class MarginTest : public MosskitTesting::DisplayFixture
{
};

TEST_F(MarginTest, ScreenMarginsByDeviceClassAndOrientation)
{
    struct Case
    {
        MosskitTesting::DeviceProfile profile;
        ScreenOrientation orientation;
        DisplayMargins expected;
    };
    const std::vector<Case> cases = {
        {MosskitTesting::NotchedPhone, ScreenOrientation::Portrait, {48, 16, 16, 48}},
        {MosskitTesting::NotchedPhone, ScreenOrientation::PortraitUpsideDown, {24, 24, 24, 24}},
        {MosskitTesting::NotchedPhone, ScreenOrientation::LandscapeLeft, {24, 24, 24, 24}},
        {MosskitTesting::LandscapeTablet, ScreenOrientation::Portrait, {28, 24, 24, 32}},
        {MosskitTesting::LandscapeTablet, ScreenOrientation::AutoRotation, {24, 24, 24, 24}},
    };
    for (const Case& c : cases)
    {
        // The profile is put in place before the margins are asked for, because the call receives
        // only the orientation and takes the device from the display.
        Use(c.profile);
        const DisplayMargins m = Margin::GetDisplayMargins(c.orientation);
        EXPECT_EQ(m, c.expected) << m.ToString();
    }
}

}  // namespace
