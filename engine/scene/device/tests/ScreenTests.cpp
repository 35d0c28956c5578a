#include <gtest/gtest.h>

#include "engine/scene/device/Screen.h"

using namespace Engine;

namespace
{

class ScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Screen::Reset();
        SystemInfo::Reset();
    }
    void TearDown() override
    {
        Screen::Reset();
        SystemInfo::Reset();
    }
};

TEST_F(ScreenTest, OrientationChangeRaisesItsEventsAndSwapsTheSize)
{
    DisplayInfo info;
    info.width = 2400;
    info.height = 1080;
    info.xdpi = 400;
    info.ydpi = 420;
    info.orientation = ScreenOrientation::LandscapeLeft;
    Screen::SetDisplay(info);
    std::vector<ScreenOrientation> orientations;
    std::vector<std::pair<int, int>> sizes;
    auto h1 = Screen::OrientationChanged().Add([&](ScreenOrientation o) { orientations.push_back(o); });
    auto h2 = Screen::ResolutionChanged().Add([&](int w, int h) { sizes.emplace_back(w, h); });

    Screen::SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2400);
    Screen::SetOrientation(ScreenOrientation::PortraitUpsideDown);  // same size, new orientation

    // Auto-rotation follows the device only where a flag allows it.
    Screen::SimulateDeviceOrientation(ScreenOrientation::PortraitUpsideDown);  // a fixed request ignores it
    Screen::SetOrientation(ScreenOrientation::AutoRotation);
    Screen::autorotateToLandscapeRight = false;
    Screen::SimulateDeviceOrientation(ScreenOrientation::LandscapeRight);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::PortraitUpsideDown);
    Screen::SimulateDeviceOrientation(ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);

    EXPECT_EQ(orientations, (std::vector<ScreenOrientation>{ScreenOrientation::Portrait,
                                                            ScreenOrientation::PortraitUpsideDown,
                                                            ScreenOrientation::LandscapeLeft}));
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1080, 2400}, {2400, 1080}}));
    EXPECT_FLOAT_EQ(Screen::dpi(), 410.0f);
    Screen::OrientationChanged().Remove(h1);
    Screen::ResolutionChanged().Remove(h2);
}

TEST_F(ScreenTest, DeviceProfilePlaysALowEndPhone)
{
    Json profile = ParseJson(R"({
        "deviceModel": "LowEnd Phone 1",
        "systemMemorySize": 2048,
        "graphicsDeviceName": "PowerVR Rogue GE8320",
        "batteryLevel": 0.5,
        "operatingSystem": "Android OS 11 / API-30",
        "screen": {"width": 720, "height": 1520, "xdpi": 300, "ydpi": 300, "refreshRate": 0,
                   "orientation": "Portrait", "safeArea": [0, 40, 720, 1440]}
    })");
    SystemInfo::ApplyProfile(profile);
    EXPECT_EQ(SystemInfo::deviceModel, "LowEnd Phone 1");
    EXPECT_EQ(SystemInfo::systemMemorySize, 2048);
    EXPECT_EQ(SystemInfo::graphicsDeviceName, "PowerVR Rogue GE8320");
    EXPECT_FLOAT_EQ(SystemInfo::batteryLevel, 0.5f);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    EXPECT_FLOAT_EQ(Screen::refreshRate(), 0.0f);
    EXPECT_EQ(Screen::safeArea(), Rect(0, 40, 720, 1440));
    EXPECT_NEAR(Screen::diagonalInches(), std::sqrt(2.4f * 2.4f + (1520.0f / 300) * (1520.0f / 300)), 1e-4f);

    // Overrides apply on top; bad values fail without changing the screen.
    SystemInfo::ApplyProfile(ParseJson(R"({"systemMemorySize": 4096})"));
    EXPECT_EQ(SystemInfo::systemMemorySize, 4096);
    EXPECT_EQ(SystemInfo::deviceModel, "LowEnd Phone 1");
    EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(R"({"systemMemorySize": "lots"})")), JsonException);
    for (const char* screen : {R"({"screen": {"width": -5}})", R"({"screen": {"width": 16385}})",
                               R"({"screen": {"height": 20000}})"})
    {
        EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(screen)), JsonException) << screen;
    }
    EXPECT_EQ(Screen::width(), 720);
    // A density that would draw the UI at no size (a blank screen), or a dpi below 0, is refused
    // the same way; a dpi of 0 is a display that reports none.
    for (const char* screen :
         {R"({"density": 0})", R"({"density": -2})", R"({"xdpi": -1})", R"({"ydpi": -0.5})"})
    {
        SCOPED_TRACE(screen);
        EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(std::string(R"({"screen": )") + screen + "}")),
                     JsonException);
        EXPECT_EQ(Screen::width(), 720);
        EXPECT_FLOAT_EQ(Screen::density(), 1.0f);
    }
    SystemInfo::ApplyProfile(ParseJson(R"({"screen": {"xdpi": 0, "ydpi": 0, "density": 2.5}})"));
    EXPECT_FLOAT_EQ(Screen::density(), 2.5f);
}

// The profile's size is the picture in its orientation. An orientation that does not fit the size
// (the first turn would give a landscape screen taller than wide) or is no word is refused before
// anything changes on screen.
TEST_F(ScreenTest, DeviceProfileOrientationMustFitItsSize)
{
    SystemInfo::ApplyProfile(
        ParseJson(R"({"screen": {"width": 1170, "height": 2532, "orientation": "Portrait"}})"));
    for (const char* screen :
         {R"({"width": 2532, "height": 1170, "orientation": "Portrait"})",
          R"({"width": 2532, "height": 1170, "orientation": "PortraitUpsideDown"})",
          R"({"width": 1170, "height": 2532, "orientation": "LandscapeRight"})",
          R"({"orientation": "LandscapeLeft"})", R"({"height": 1000})", R"({"orientation": 3})"})
    {
        SCOPED_TRACE(screen);
        EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(std::string(R"({"screen": )") + screen + "}")),
                     JsonException);
        EXPECT_EQ(Screen::width(), 1170);
        EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
    }
    // A square screen fits either; the size and the orientation may change together.
    SystemInfo::ApplyProfile(
        ParseJson(R"({"screen": {"width": 1800, "height": 1800, "orientation": "LandscapeLeft"}})"));
    SystemInfo::ApplyProfile(ParseJson(R"({"screen": {"orientation": "Portrait"}})"));
    SystemInfo::ApplyProfile(
        ParseJson(R"({"screen": {"width": 2532, "height": 1170, "orientation": "LandscapeRight"}})"));
    EXPECT_EQ(Screen::width(), 2532);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeRight);
}

// A number where the member holds a whole number of megabytes or pixels, a switch, or a count,
// is read only when it is one: a fraction, a flag or a number past the member's range would
// otherwise be cut down to some other value without a word (true as 1 MB of memory, 3.5 as 3).
TEST_F(ScreenTest, DeviceProfileTakesValuesOnlyOfTheirKind)
{
    SystemInfo::ApplyProfile(ParseJson(
        R"({"systemMemorySize": 4096, "screen": {"width": 720, "height": 1520, "orientation": "Portrait",
            "safeArea": [0, 40, 720, 1440]}})"));
    for (const char* profile :
         {R"({"systemMemorySize": true})", R"({"systemMemorySize": 3.5})",
          R"({"systemMemorySize": 8589934592})", R"({"graphicsMemorySize": -3000000000})",
          R"({"batteryLevel": false})", R"({"screen": {"width": 719.5}})",
          R"({"screen": {"refreshRate": true}})", R"({"screen": {"density": true}})",
          R"({"screen": {"xdpi": false}})", R"({"screen": {"safeArea": [0, "40", 720, 1440]}})",
          R"({"screen": {"safeArea": [true, 40, 720, 1440]}})",
          R"({"screen": {"safeArea": [0, 40, null, 1440]}})"})
    {
        SCOPED_TRACE(profile);
        EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(profile)), JsonException);
        EXPECT_EQ(SystemInfo::systemMemorySize, 4096);
        EXPECT_EQ(SystemInfo::graphicsMemorySize, 1024);
        EXPECT_FLOAT_EQ(SystemInfo::batteryLevel, -1.0f);
        EXPECT_EQ(Screen::width(), 720);
        EXPECT_EQ(Screen::height(), 1520);
        EXPECT_FLOAT_EQ(Screen::density(), 1.0f);
        EXPECT_FLOAT_EQ(Screen::refreshRate(), 60.0f);
        EXPECT_EQ(Screen::safeArea(), Rect(0, 40, 720, 1440));
    }
    // The screen's members sit in an object of their own.
    for (const char* profile :
         {R"({"screen": 720})", R"({"screen": [720, 1520]})", R"({"screen": "Portrait"})"})
    {
        SCOPED_TRACE(profile);
        EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(profile)), JsonException);
    }
    // Whole numbers written with a fraction of zero and integers for float members are fine.
    SystemInfo::ApplyProfile(ParseJson(R"({"systemMemorySize": 6144.0, "batteryLevel": 1,
        "screen": {"width": 1080, "height": 2400, "xdpi": 400, "safeArea": [0, 80, 1080, 2250]}})"));
    EXPECT_EQ(SystemInfo::systemMemorySize, 6144);
    EXPECT_FLOAT_EQ(SystemInfo::batteryLevel, 1.0f);
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_FLOAT_EQ(Screen::xdpi(), 400.0f);
}

// The safe area is a part of the screen, in the picture's pixels from the lower left. One that
// reaches past an edge (given for the other orientation, or for a larger screen) would hand the UI
// margins below zero, so it is refused; an empty one is the whole screen.
TEST_F(ScreenTest, DeviceProfileSafeAreaLiesOnTheScreen)
{
    SystemInfo::ApplyProfile(
        ParseJson(R"({"screen": {"width": 720, "height": 1520, "orientation": "Portrait"}})"));
    for (const char* area : {"[0, 0, 1520, 720]", "[-10, 40, 720, 1440]", "[0, -1, 720, 1440]",
                             "[0, 90, 720, 1440]", "[1, 40, 720, 1440]", "[0, 40, -720, 1440]"})
    {
        SCOPED_TRACE(area);
        EXPECT_THROW(
            SystemInfo::ApplyProfile(ParseJson(std::string(R"({"screen": {"safeArea": )") + area + "}}")),
            JsonException);
        EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 720, 1520));
    }
    // A screen made smaller than the safe area kept from before is refused the same way.
    SystemInfo::ApplyProfile(ParseJson(R"({"screen": {"safeArea": [0, 80, 720, 1440]}})"));
    EXPECT_EQ(Screen::safeArea(), Rect(0, 80, 720, 1440));
    EXPECT_THROW(SystemInfo::ApplyProfile(ParseJson(R"({"screen": {"width": 700}})")), JsonException);
    EXPECT_EQ(Screen::width(), 720);
    for (const char* area : {"[0, 0, 720, 1520]", "[0, 0, 0, 0]"})
    {
        SCOPED_TRACE(area);
        SystemInfo::ApplyProfile(ParseJson(std::string(R"({"screen": {"safeArea": )") + area + "}}"));
        EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 720, 1520));
    }
}

// The safe area turns with the picture: a phone's notch at the top in portrait is on the left in
// landscape left (the device turned a quarter to the left), on the right in landscape right and at
// the bottom upside down; the home bar likewise.
TEST_F(ScreenTest, TheSafeAreaTurnsWithTheOrientation)
{
    DisplayInfo info;
    info.width = 1170;
    info.height = 2532;
    info.orientation = ScreenOrientation::Portrait;
    info.safeArea = Rect(0, 102, 1170, 2289);  // notch 141 above, home bar 102 below
    Screen::SetDisplay(info);
    const struct
    {
        ScreenOrientation orientation;
        Rect safeArea;
    } turns[] = {
        {ScreenOrientation::LandscapeLeft, Rect(141, 0, 2289, 1170)},
        {ScreenOrientation::LandscapeRight, Rect(102, 0, 2289, 1170)},
        {ScreenOrientation::PortraitUpsideDown, Rect(0, 141, 1170, 2289)},
        {ScreenOrientation::LandscapeLeft, Rect(141, 0, 2289, 1170)},
        {ScreenOrientation::Portrait, Rect(0, 102, 1170, 2289)},
    };
    for (const auto& turn : turns)
    {
        SCOPED_TRACE(static_cast<int>(turn.orientation));
        Screen::SetOrientation(turn.orientation);
        EXPECT_EQ(Screen::safeArea(), turn.safeArea);
    }
}

TEST_F(ScreenTest, SleepTimeoutAndUnknownDpi)
{
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(Screen::sleepTimeout(), -1);
    DisplayInfo info;
    info.xdpi = 0;
    info.ydpi = 0;
    Screen::SetDisplay(info);
    EXPECT_EQ(Screen::dpi(), 0.0f);
    EXPECT_EQ(Screen::widthInches(), 0.0f);
}

}  // namespace
