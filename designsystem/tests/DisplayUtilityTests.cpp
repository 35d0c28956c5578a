// Display classification, breakpoints, scale factor, safe areas and the per-frame interface events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designsystem/AreaRegistration.h"
#include "designsystem/Display/DisplayUtility.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "designsystem/tests/DisplayFixture.h"
#include "engine/core/Format.h"
#include "testing/AreaRegistration.h"

// Puts simulated screens in front of the display utility and the interface events and checks what
// they report. A test installs a screen and starts the events on it, then either reads the utility
// directly or changes the screen and runs frames, since changes are noticed in the per-frame
// check. Screen, utility and events are state shared by the whole process, so the fixture resets
// them around each test, and a test that switches screens has to quit, reset and start again.
// Raised events are recorded as strings, which lets a test compare their order as well as their
// content.
ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &Mosskit::RegisterDesignSystem)

using namespace Mosskit;
using MosskitTesting::DeviceProfile;
using Engine::ScreenOrientation;

namespace
{

class DisplayUtilityTest : public MosskitTesting::DisplayFixture
{
};

// The aspect is the long side over the short one and the diagonal is in inches. The expected
// answer holds for both orientations.
struct TabletCase
{
    const char* name;
    float aspect;
    float diagonal;
    bool tablet;
};

// The cases bracket limits that depend on the shape: at aspect 1.6 a diagonal of 6.2 in is a
// tablet and 5.9 in is not, at 1.61 even 6.5 in is too small, and at 1.8 not even 8 in is enough.
TEST_F(DisplayUtilityTest, TabletTestOverAspectAndDiagonal)
{
    // Each profile is 1000 px high; its width gives the aspect and its dpi the diagonal. The
    // diagonal is a hair above the threshold where the case sits on it, so float rounding of the
    // profile does not decide the case.
    const std::vector<TabletCase> cases = {
        {"wide-ish 6.2 in", 1.6f, 6.2f, true},    {"1.7 at 6.5 in", 1.7f, 6.5f, false},
        {"1.7 at 6.9 in", 1.7f, 6.901f, true},    {"1.6 below 6 in", 1.6f, 5.9f, false},
        {"1.61 at 6.5 in", 1.61f, 6.5f, false},   {"1.8 at 8 in", 1.8f, 8.0f, false},
        {"4:3 at 10.5 in", 1.3333f, 10.5f, true}, {"phone 2.16 at 6.1 in", 2.164f, 6.1f, false},
    };
    for (const TabletCase& c : cases)
    {
        for (ScreenOrientation o : {ScreenOrientation::LandscapeLeft, ScreenOrientation::Portrait})
        {
            // Rounding keeps a product a hair below a whole number from losing a pixel; 1.3333
            // gives 1333.
            const int longSide = static_cast<int>(std::lround(1000 * c.aspect));
            const bool landscape = o == ScreenOrientation::LandscapeLeft;
            // Swapping the sides leaves the pixel diagonal and so the dpi unchanged: 1600 × 1000
            // px at 6.2 in is about 1887 / 6.2 = 304 dpi either way. A different answer for
            // portrait could then come only from the orientation.
            Use(DeviceProfile{landscape ? longSide : 1000, landscape ? 1000 : longSide, 2.0f, c.diagonal, o});
            EXPECT_EQ(DisplayUtility::IsTablet(), c.tablet) << c.name << (landscape ? " landscape" : " portrait");
        }
    }
}

TEST_F(DisplayUtilityTest, AScreenWithoutDpiHasNoKnownSizeAndIsNoTablet)
{
    // A tablet-shaped screen (4:3) whose dpi is not reported: its diagonal is unknown.
    Engine::DisplayInfo info = MosskitTesting::ToDisplay(MosskitTesting::LandscapeTablet);
    // ToDisplay works out a dpi from the diagonal, so it is cleared afterwards.
    info.xdpi = 0.0f;
    info.ydpi = 0.0f;
    // These are the steps of Use done by hand, because Use takes a profile and would compute the
    // dpi again. The screen has to be in place before Start, which classifies it.
    Engine::Screen::SetDisplay(info);
    InterfaceEvents::OnApplicationQuit();
    DisplayUtility::ResetForTests();
    InterfaceEvents::Start();
    // A size of 0 means unknown here, and an unknown size counts as no tablet.
    EXPECT_EQ(DisplayUtility::GetDisplaySize(), 0.0f);
    EXPECT_FALSE(DisplayUtility::IsTablet());
    // On a tablet 700 points would be Tablet. The device class is decided first, so the width no
    // longer matters here, nor do the 1024 points of the screen itself.
    EXPECT_EQ(BreakpointUtility::GetLayoutForWidth(700), DeviceLayout::Phone);
    EXPECT_EQ(DisplayUtility::GetLayout(), DeviceLayout::Phone);
}

struct BreakpointCase
{
    int points;
    DeviceLayout tablet;
};

TEST_F(DisplayUtilityTest, BreakpointOfAWidthOnATabletAndOnAPhone)
{
    Use(MosskitTesting::LandscapeTablet);
    // The upper limits belong to the smaller layout: 480 is still Phone and 768 still Tablet, one
    // point more is the next layout. A width of 0 is a valid Phone width, while a negative one is
    // Unknown.
    const std::vector<BreakpointCase> cases = {
        {0, DeviceLayout::Phone},     {480, DeviceLayout::Phone},   {481, DeviceLayout::Tablet},
        {700, DeviceLayout::Tablet},  {768, DeviceLayout::Tablet},  {769, DeviceLayout::Desktop},
        {1024, DeviceLayout::Desktop}, {-1, DeviceLayout::Unknown},
    };
    for (const BreakpointCase& c : cases)
        EXPECT_EQ(BreakpointUtility::GetLayoutForWidth(c.points), c.tablet) << c.points << " points";

    // Off a tablet the width limits do not apply, so even 4000 points stay Phone.
    Use(MosskitTesting::NotchedPhone);
    for (int points : {0, 480, 481, 769, 1000, 4000})
        EXPECT_EQ(BreakpointUtility::GetLayoutForWidth(points), DeviceLayout::Phone) << points << " points";
}

TEST_F(DisplayUtilityTest, LayoutAtStartFollowsTheWidthInPoints)
{
    Use(MosskitTesting::LandscapeTablet);  // 2048 px at density 2: 1024 points
    EXPECT_EQ(DisplayUtility::GetLayout(), DeviceLayout::Desktop);
    EXPECT_EQ(InterfaceEvents::GetCurrentLayout(), DeviceLayout::Desktop);
    // IsLayout asks whether the current layout is in the list, so an empty list matches nothing.
    EXPECT_TRUE(BreakpointUtility::IsLayout({DeviceLayout::Tablet, DeviceLayout::Desktop}));
    EXPECT_FALSE(BreakpointUtility::IsLayout({}));

    DeviceProfile portrait{1536, 2048, 2.0f, 10.5f, ScreenOrientation::Portrait};  // 768 points
    Use(portrait);
    EXPECT_EQ(DisplayUtility::GetLayout(), DeviceLayout::Tablet);
    // 960 px at density 2 are 480 points, exactly on the inclusive limit of Phone.
    DeviceProfile narrow{960, 1280, 2.0f, 8.0f, ScreenOrientation::Portrait};  // 480 points
    Use(narrow);
    EXPECT_EQ(DisplayUtility::GetLayout(), DeviceLayout::Phone);
}

TEST_F(DisplayUtilityTest, ScaleFactorIsTheDensityTimesTheExternalFactorAndTheFactorAloneInBatchMode)
{
    Use(MosskitTesting::NotchedPhone);
    EXPECT_FLOAT_EQ(DisplayUtility::GetNativeDisplayScale(), 3.0f);
    EXPECT_FLOAT_EQ(DisplayUtility::GetDisplayScaleFactor(), 3.0f);
    DisplayUtility::SetExternalDisplayScaleFactor(0.5f);
    EXPECT_FLOAT_EQ(DisplayUtility::GetDisplayScaleFactor(), 1.5f);
    // This getter leaves the external factor out, so it still gives 3 while the other one gives 3
    // * 0.5 = 1.5.
    EXPECT_FLOAT_EQ(DisplayUtility::GetDisplayScaleFactorWithoutExternalScaling(), 3.0f);

    // In batch mode the density of 3 drops out and the external factor of 0.5 is the whole result.
    Engine::Application::SetBatchMode(true);
    EXPECT_FLOAT_EQ(DisplayUtility::GetDisplayScaleFactor(), 0.5f);
    DisplayUtility::SetExternalDisplayScaleFactor(1.0f);
    EXPECT_FLOAT_EQ(DisplayUtility::GetDisplayScaleFactor(), 1.0f);

    // An override of the screen size scales by the override's width over the screen's.
    Engine::Application::SetBatchMode(false);
    // 585 / 1170 = 0.5. The density of 3 is not multiplied in, which would give 1.5.
    DisplayUtility::SetExternalOverrideScreenSize(585, 1266);
    EXPECT_FLOAT_EQ(DisplayUtility::GetNativeDisplayScale(), 0.5f);
}

TEST_F(DisplayUtilityTest, NativeScaleIsReadAgainOnlyWhenTheSizeChanges)
{
    Use(MosskitTesting::NotchedPhone);
    // This read makes sure the scale is cached before the density changes; otherwise the next
    // expectation would prove nothing about the cache.
    EXPECT_FLOAT_EQ(DisplayUtility::GetNativeDisplayScale(), 3.0f);
    Engine::DisplayInfo info = Engine::Screen::display();
    info.density = 2.0f;  // same size: the cached scale stands
    Engine::Screen::SetDisplay(info);
    EXPECT_FLOAT_EQ(DisplayUtility::GetNativeDisplayScale(), 3.0f);
    // A new width makes the cached scale stale, so the density of 2 set earlier shows up now.
    info.width = 1080;
    Engine::Screen::SetDisplay(info);
    EXPECT_FLOAT_EQ(DisplayUtility::GetNativeDisplayScale(), 2.0f);
}

TEST_F(DisplayUtilityTest, SafeAreasInPixelsAndPoints)
{
    Engine::DisplayInfo info = MosskitTesting::ToDisplay(MosskitTesting::NotchedPhone);
    // The rectangle is measured from the bottom left: y = 102 is the bottom inset, and what lies
    // above its upper edge, 2532 - (102 + 2289) = 141, is the top one.
    info.safeArea = Engine::Rect(0.0f, 102.0f, 1170.0f, 2532.0f - 102.0f - 141.0f);  // notch 141, home bar 102
    Engine::Screen::SetDisplay(info);
    // Start alone is enough, because SetUp has already stopped the events and reset the utility.
    InterfaceEvents::Start();

    const DisplayMargins pixels = DisplayUtility::GetSafeAreasAsPixels();
    // DisplayMargins lists top, left, right, bottom, which is not the clockwise order that the
    // host uses for its insets.
    EXPECT_EQ(pixels, (DisplayMargins{141.0f, 0.0f, 0.0f, 102.0f})) << pixels.ToString();
    const DisplayMargins points = DisplayUtility::GetSafeAreasAsPoints();
    // The pixels are divided by the scale of 3: 141 / 3 = 47 and 102 / 3 = 34.
    EXPECT_EQ(points, (DisplayMargins{47.0f, 0.0f, 0.0f, 34.0f})) << points.ToString();
    EXPECT_EQ(points.ToString(), "(top:47, left:0, right:0, bottom:34)");

    // An external safe area wins over the host's.
    DisplayUtility::SetExternalSafeArea(Engine::Rect(30.0f, 0.0f, 1110.0f, 2500.0f));
    // Top is 2532 - 2500 = 32 and right is 1170 - (30 + 1110) = 30.
    EXPECT_EQ(DisplayUtility::GetSafeAreasAsPixels(), (DisplayMargins{32.0f, 30.0f, 30.0f, 0.0f}));
}

TEST_F(DisplayUtilityTest, HostInsetsAreClampedToTheScreenAndANullAnswerMeansNone)
{
    Use(MosskitTesting::NotchedPhone);  // 1170 × 2532
    // Registers the host class again with a new answer, which replaces the one before. The answer
    // is captured by value because the stored function outlives this call.
    auto hostAnswers = [](Engine::JavaValue answer)
    {
        Engine::JavaClassDefinition utility;
        utility.staticMethods["VexoInterfaceToolsGetDisplaySafeAreas"] = [answer](const Engine::JavaArgs&)
        { return answer; };
        Engine::JavaRegistry::RegisterClass("com.vexo.sdk.zorv.tools.ui.DisplayUtility", utility);
    };

    // A default JavaValue stands for the null answer; it gives zero margins and no error.
    hostAnswers(Engine::JavaValue());
    EXPECT_EQ(DisplayUtility::GetSafeAreasAsPixels(), DisplayMargins{});

    // top, right, bottom, left
    hostAnswers(std::vector<int>{-30, 0, 90, -1});
    // Negative insets become 0. The 90 is third in the host's order and has to arrive as the
    // bottom, the last field of DisplayMargins.
    EXPECT_EQ(DisplayUtility::GetSafeAreasAsPixels(), (DisplayMargins{0.0f, 0.0f, 0.0f, 90.0f}));

    hostAnswers(std::vector<int>{3000, 900, 600, 600});
    const DisplayMargins pixels = DisplayUtility::GetSafeAreasAsPixels();
    // Top and left are limited to the screen first, and the opposite sides get what remains: top
    // 3000 becomes 2532, which leaves 0 for the bottom; left 600 fits, which leaves 1170 - 600 =
    // 570 of the 900 asked for on the right. The margins together can therefore not exceed the
    // screen.
    EXPECT_EQ(pixels, (DisplayMargins{2532.0f, 600.0f, 570.0f, 0.0f})) << pixels.ToString();
}

TEST_F(DisplayUtilityTest, PixelSafeAreasDoNotDependOnTheScaleFactor)
{
    // A display that reports no density, or an external factor of 0, gives a scale of 0: the
    // insets in points are then unknown, the ones in pixels are still the host's.
    struct Case
    {
        const char* name;
        float density;
        float externalFactor;
    };
    const Case cases[] = {
        {"no density", 0.0f, 1.0f}, {"external factor 0", 3.0f, 0.0f}, {"usual", 3.0f, 1.0f}};
    for (const Case& c : cases)
    {
        MosskitTesting::DeviceProfile profile = MosskitTesting::NotchedPhone;
        profile.density = c.density;
        Engine::DisplayInfo info = MosskitTesting::ToDisplay(profile);
        info.safeArea =
            Engine::Rect(0.0f, 102.0f, 1170.0f, 2532.0f - 102.0f - 141.0f);  // notch 141, home bar 102
        Engine::Screen::SetDisplay(info);
        InterfaceEvents::OnApplicationQuit();
        DisplayUtility::ResetForTests();
        // Set after the reset, which would clear it, and before Start, so that the events already
        // start with a scale of 0 (0 * 1 or 3 * 0) in the first two cases.
        DisplayUtility::SetExternalDisplayScaleFactor(c.externalFactor);
        InterfaceEvents::Start();

        const DisplayMargins pixels = DisplayUtility::GetSafeAreasAsPixels();
        EXPECT_EQ(pixels, (DisplayMargins{141.0f, 0.0f, 0.0f, 102.0f}))
            << c.name << ": " << pixels.ToString();
        // The pixel rectangle must come back as it was set, with a height of 2532 - 102 - 141 =
        // 2289. Going through points and back would lose it at a scale of 0.
        const Engine::Rect area = DisplayUtility::GetNativeSafeAreas();
        EXPECT_EQ(area, Engine::Rect(0.0f, 102.0f, 1170.0f, 2289.0f)) << c.name;
    }
}

// Writes down the interface events in the order they arrive. The handlers hold a pointer to this
// object, so it must not be copied or moved once it follows, and the destructor takes them off
// before the strings go away. Follow has to be called once in its lifetime, since the destructor
// expects three handles.
struct Recorded
{
    std::vector<std::string> events;
    std::vector<Engine::EventHandle> handles;

    void Follow()
    {
        // The order in which handles are stored matters: the destructor removes them by index from
        // the matching event. Enum values are written as numbers, so Portrait reads "orientation
        // 1" and Tablet "breakpoint 2".
        handles.push_back(InterfaceEvents::OrientationChanged.Add(
            [this](ScreenOrientation o) { events.push_back(Engine::Format("orientation {0}", o)); }));
        handles.push_back(InterfaceEvents::BreakpointChanged.Add(
            [this](DeviceLayout l) { events.push_back(Engine::Format("breakpoint {0}", l)); }));
        handles.push_back(InterfaceEvents::ResolutionChanged.Add(
            [this](const Resolution& r) { events.push_back(Engine::Format("resolution {0}x{1}", r.width, r.height)); }));
    }
    ~Recorded()
    {
        InterfaceEvents::OrientationChanged.Remove(handles[0]);
        InterfaceEvents::BreakpointChanged.Remove(handles[1]);
        InterfaceEvents::ResolutionChanged.Remove(handles[2]);
    }
};

TEST_F(DisplayUtilityTest, ARotationRaisesOrientationBreakpointAndResolutionInOneFrame)
{
    Use(MosskitTesting::LandscapeTablet);
    Recorded recorded;
    recorded.Follow();
    // Frames on an unchanged screen must stay silent, so that what is recorded later comes from
    // the rotation.
    Frames(2);
    EXPECT_TRUE(recorded.events.empty());

    Engine::Screen::SetOrientation(ScreenOrientation::Portrait);  // 1536 × 2048: 768 points
    Frames(1);
    // The width falls from 1024 to 768 points, from Desktop to Tablet. The three events come in
    // this order within one frame.
    EXPECT_EQ(recorded.events,
              (std::vector<std::string>{"orientation 1", "breakpoint 2", "resolution 1536x2048"}));
    EXPECT_EQ(DisplayUtility::GetLayout(), DeviceLayout::Tablet);
    EXPECT_EQ(InterfaceEvents::currentScreenWidth(), 1536);

    // A change of height alone: resolution only.
    recorded.events.clear();
    // The width stays at 768 points, so neither breakpoint nor orientation has changed.
    Engine::Screen::SetResolution(1536, 1900);
    Frames(1);
    EXPECT_EQ(recorded.events, (std::vector<std::string>{"resolution 1536x1900"}));
}

TEST_F(DisplayUtilityTest, AScreenThatChangesShapeIsClassifiedBySizeItHasNow)
{
    // A foldable opened or closed, or a window resized: the new width is sorted into a breakpoint
    // by the screen it belongs to, not by the one before the change.
    struct Case
    {
        const char* name;
        DeviceProfile before;
        DeviceProfile after;
        DeviceLayout layoutBefore;
        DeviceLayout layoutAfter;
    };
    // Points are pixels over density, 1080 / 2.625 = 411. The last profile is the telling one: its
    // 548 points would be Tablet if the device still counted as the tablet it was before closing.
    const DeviceProfile folded{1080, 2316, 2.625f, 6.2f, ScreenOrientation::Portrait};          // 411 points
    const DeviceProfile unfolded{2208, 1768, 2.625f, 7.6f, ScreenOrientation::Portrait};        // 841 points
    const DeviceProfile unfoldedNarrow{1768, 2208, 2.625f, 7.6f, ScreenOrientation::Portrait};  // 673 points
    const DeviceProfile wideFolded{1440, 2880, 2.625f, 6.9f, ScreenOrientation::Portrait};      // 548 points
    for (const Case& c :
         {Case{"opened", folded, unfolded, DeviceLayout::Phone, DeviceLayout::Desktop},
          Case{"opened upright", folded, unfoldedNarrow, DeviceLayout::Phone, DeviceLayout::Tablet},
          Case{"closed", unfoldedNarrow, wideFolded, DeviceLayout::Tablet, DeviceLayout::Phone}})
    {
        SCOPED_TRACE(c.name);
        Use(c.before);
        ASSERT_EQ(DisplayUtility::GetLayout(), c.layoutBefore);
        Recorded recorded;
        recorded.Follow();
        // The screen is replaced without Use, which would restart the events on the new screen and
        // leave no change to notice.
        Engine::Screen::SetDisplay(MosskitTesting::ToDisplay(c.after));
        Frames(1);
        EXPECT_EQ(DisplayUtility::GetLayout(), c.layoutAfter);
        // No orientation event is expected, because all the profiles report Portrait, even the one
        // that is wider than high.
        EXPECT_EQ(recorded.events, (std::vector<std::string>{
                                       Engine::Format("breakpoint {0}", c.layoutAfter),
                                       Engine::Format("resolution {0}x{1}", c.after.width, c.after.height)}));
    }
}

TEST_F(DisplayUtilityTest, AScreenOfNoSizeForAFrameIsNoChange)
{
    // A screen that reports 0 pixels (a window minimised, a surface not made yet) has no width in
    // points to classify: a tablet stays a tablet and nobody is told of a resolution of nothing.
    for (const auto& [width, height] : {std::pair{0, 0}, std::pair{0, 1536}, std::pair{2048, 0}})
    {
        SCOPED_TRACE(Engine::Format("{0}x{1}", width, height));
        Use(MosskitTesting::LandscapeTablet);
        Recorded recorded;
        recorded.Follow();
        Engine::Screen::SetResolution(width, height);
        Frames(1);
        EXPECT_TRUE(recorded.events.empty());
        EXPECT_EQ(DisplayUtility::GetLayout(), DeviceLayout::Desktop);
        EXPECT_TRUE(DisplayUtility::IsTablet());

        // Returning to the former size raises nothing, which shows that the empty size was not
        // remembered as the last one.
        Engine::Screen::SetResolution(2048, 1536);
        Frames(1);
        EXPECT_TRUE(recorded.events.empty());

        // A real size after it is a change as usual.
        Engine::Screen::SetResolution(1536, 2048);
        Frames(1);
        // SetResolution swaps the sides without touching the orientation, so the orientation event
        // of a real rotation is absent.
        EXPECT_EQ(recorded.events, (std::vector<std::string>{"breakpoint 2", "resolution 1536x2048"}));
    }
}

TEST_F(DisplayUtilityTest, QuittingStopsTheChecksAndForgetsTheScreen)
{
    Use(MosskitTesting::LandscapeTablet);
    Recorded recorded;
    recorded.Follow();
    // Quitting the application has to reach the interface events by itself; the test does not call
    // OnApplicationQuit.
    Engine::Application::Quit();
    EXPECT_FALSE(InterfaceEvents::IsStarted());
    EXPECT_EQ(InterfaceEvents::GetCurrentLayout(), DeviceLayout::Unknown);
    EXPECT_EQ(InterfaceEvents::LastOrientation(), ScreenOrientation::AutoRotation);
    EXPECT_EQ(InterfaceEvents::currentScreenWidth(), 0);
    // With the checks running, this rotation raises three events, as in the rotation test; after
    // quitting, the frames pass without any.
    Engine::Screen::SetOrientation(ScreenOrientation::Portrait);
    Frames(2);
    EXPECT_TRUE(recorded.events.empty());
}

}  // namespace
