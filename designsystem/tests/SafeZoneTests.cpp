// Safe-zone insets on constant-pixel, screen-size and physical-size canvases, nesting, the layout
// child that reaches back over the margins, and measured heights copied into layout elements.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "designsystem/Layout/SafeZones.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Layout.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "testing/EngineLogCapture.h"

using namespace Mosskit;
using Engine::CanvasScaler;
using Engine::GameObject;

namespace
{

// Checks safe-zone components by giving a simulated display a notch or home bar, building a canvas
// with zones on it, and reading back the rectangle offsets and the applied margins. Display insets
// are in pixels and the expected offsets in canvas units, so most numbers are a pixel inset
// divided by the canvas scale, then compared with a minimum and increased by a padding. The
// display must be set before the zones are built, because they read it when they refresh. Scene
// and display state are global, so the fixture empties the scene around each test and table-driven
// tests empty it again per row.
class SafeZoneTest : public MosskitTesting::DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        ResetScene();
    }
    void TearDown() override
    {
        // The scene goes first, the reverse of SetUp, so the components are destroyed while the
        // display fixture is still in place.
        ResetScene();
        DisplayFixture::TearDown();
    }
    static void ResetScene() { MosskitTesting::ResetScene(); }

    /// A 1170 × 2532 phone at density 2 with a notch of `top` and a home bar of `bottom` pixels.
    static void Notched(float top, float bottom)
    {
        Engine::DisplayInfo info = MosskitTesting::ToDisplay({1170, 2532, 2.0f, 6.1f, Engine::ScreenOrientation::Portrait});
        // The rectangle is measured from the bottom edge, so the home bar is its y and both insets
        // come off its height. With 88 and 68 it starts at y 68 and is 2376 high, which ends 88
        // pixels below the top of the screen.
        info.safeArea = Engine::Rect(0.0f, bottom, 1170.0f, 2532.0f - top - bottom);
        Engine::Screen::SetDisplay(info);
        // The event source is stopped, the display utility cleared and the events started again
        // only after the new display is in place, so the test begins from this display and not
        // from values left by the previous one.
        InterfaceEvents::OnApplicationQuit();
        DisplayUtility::ResetForTests();
        InterfaceEvents::Start();
    }

    // Returns a root canvas to hang zones on. Tests of the other scale modes pass the mode here
    // and then set the reference resolution or the physical unit on the scaler themselves.
    static GameObject* Canvas(CanvasScaler::ScaleMode mode = CanvasScaler::ScaleMode::ConstantPixelSize)
    {
        GameObject* go = GameObject::CreateUI("Canvas");
        go->AddComponent<Engine::Canvas>();
        auto* scaler = go->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = mode;
        // At this scale two pixels make one canvas unit, which is why the 88 pixel notch appears
        // as 44 throughout the tests.
        scaler->scaleFactor = 2.0f;
        return go;
    }

    // Builds a zone under the parent and returns it already refreshed. Only the top minimum and
    // top padding are set; a test that needs other settings changes them afterwards and must
    // refresh again.
    static SafeZonesSimpleComponent* SafeZone(GameObject* parent, int topMin, int topPadding = 0)
    {
        GameObject* go = GameObject::CreateUI("SafeZone", parent->transform());
        auto* zone = go->AddComponent<SafeZonesSimpleComponent>();
        zone->ScreenTopMinMargin = topMin;
        zone->ScreenTopInnerPadding = topPadding;
        // Assigning the fields moves nothing by itself, and AddComponent ran before they were set,
        // so the explicit refresh is what brings them into the rectangle.
        zone->Refresh();
        return zone;
    }

    // An inset top edge lies below the parent's and has a negative offsetMax.y. The sign is turned
    // so that an inset reads as a positive number: -44 becomes 44.
    static float TopOffset(const Engine::Component* c) { return -c->rectTransform()->offsetMax().y; }
};

// One row of the inset table. The notch is in pixels, while the minimum, the padding and the
// expected top are in canvas units.
struct InsetCase
{
    const char* name;
    float notch;
    int minimum;
    int padding;
    bool applyTop;
    float top;
};

// The rule under test is max(notch / 2, minimum) + padding, or 0 when the top is not applied. With
// padding the notch row gives max(44, 24) + 8 = 52, without a notch max(0, 24) + 8 = 32, and a
// minimum of 50 beats the 44 of the notch. The padding is added after the comparison, not to one
// side of it.
TEST_F(SafeZoneTest, ConstantPixelCanvasInsetsByTheLargerOfInsetAndMinimumPlusPadding)
{
    const std::vector<InsetCase> cases = {
        {"88 px notch at scale 2", 88.0f, 24, 0, true, 44.0f},
        {"with padding", 88.0f, 24, 8, true, 52.0f},
        {"no notch: the minimum", 0.0f, 24, 8, true, 32.0f},
        {"minimum above the notch", 88.0f, 50, 0, true, 50.0f},
        {"top not applied", 88.0f, 24, 8, false, 0.0f},
    };
    for (const InsetCase& c : cases)
    {
        ResetScene();
        Notched(c.notch, 0.0f);
        GameObject* canvas = Canvas();
        GameObject* go = GameObject::CreateUI("SafeZone", canvas->transform());
        auto* zone = go->AddComponent<SafeZonesSimpleComponent>();
        zone->ScreenTopMinMargin = c.minimum;
        zone->ScreenTopInnerPadding = c.padding;
        // The flag has to be set before the refresh, so the zone is put together here and not
        // through the SafeZone helper, which refreshes at once.
        zone->ApplyTop = c.applyTop;
        zone->Refresh();
        EXPECT_FLOAT_EQ(TopOffset(zone), c.top) << c.name;
        // With no zone above it, the margin a zone reports equals its own inset. The two differ
        // once zones are nested.
        EXPECT_FLOAT_EQ(zone->GetAppliedMargins().Top, c.top) << c.name;
    }
}

TEST_F(SafeZoneTest, ScreenSizeCanvasDividesByTheScreenScale)
{
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    auto* scaler = canvas->GetComponent<CanvasScaler>();
    scaler->referenceResolution = {585.0f, 1266.0f};  // half the screen: scale 2 whatever the match
    scaler->matchWidthOrHeight = 0.5f;
    // Both axes give the same ratio, 1170 / 585 = 2 and 2532 / 1266 = 2, so the blend between
    // width and height cannot change the result.
    EXPECT_FLOAT_EQ(BaseSafeZoneComponent::GetScreenSizeScale(1170.0f, 2532.0f, scaler->referenceResolution, 0.5f),
                    2.0f);
    // The minimum is 0, so the offset shows the converted notch alone: 88 / 2 = 44.
    auto* zone = SafeZone(canvas, 0);
    EXPECT_FLOAT_EQ(TopOffset(zone), 44.0f);
}

// Each row starts with a display for which no canvas scale can be worked out, then puts a usable
// one in its place and refreshes the same zone. The first half guards against dividing by zero,
// the second against the zone staying stuck on the fallback.
TEST_F(SafeZoneTest, AScaleOfNothingInsetsByTheMinimumsAndTheNextRefreshInsetsAsUsual)
{
    struct Case
    {
        const char* name;
        int width, height;
        float dpi;
        CanvasScaler::ScaleMode mode;
        float top;  // minimum 24, padding 8, the 88 px notch not convertible
    };
    // On the screen-size canvas the notch drops out and the minimum still counts: max(0, 24) + 8 =
    // 32. On the canvas in points the minimum drops out as well when there is no dpi, which leaves
    // the padding of 8.
    const std::vector<Case> cases = {
        {"screen of no size, screen-size canvas", 0, 0, 300.0f, CanvasScaler::ScaleMode::ScaleWithScreenSize,
         32.0f},
        {"display without dpi, canvas in points", 1170, 2532, 0.0f,
         CanvasScaler::ScaleMode::ConstantPhysicalSize, 8.0f},
    };
    for (const Case& c : cases)
    {
        ResetScene();
        Engine::DisplayInfo info;
        info.width = c.width;
        info.height = c.height;
        info.density = 2.0f;
        info.xdpi = info.ydpi = c.dpi;
        // The clamp is for the row with height 0, where taking off the notch would give a height
        // of -88. The phone-sized row gets 2444, which leaves 88 pixels at the top.
        info.safeArea =
            Engine::Rect(0.0f, 0.0f, static_cast<float>(c.width), std::max(0.0f, c.height - 88.0f));
        // The same sequence as in Notched, written out because that helper fixes the size and the
        // dpi this table has to vary.
        Engine::Screen::SetDisplay(info);
        InterfaceEvents::OnApplicationQuit();
        DisplayUtility::ResetForTests();
        InterfaceEvents::Start();
        GameObject* canvas = Canvas(c.mode);
        // Half the phone: scale 2 on it.
        canvas->GetComponent<CanvasScaler>()->referenceResolution = {585.0f, 1266.0f};
        auto* zone = SafeZone(canvas, 24, 8);
        EXPECT_FLOAT_EQ(TopOffset(zone), c.top) << c.name;
        // The left inset is 0 as well, and 0 divided by a scale of 0 is not a number. Comparing
        // with 0 catches such a value, which would fail against any expected float.
        EXPECT_FLOAT_EQ(zone->rectTransform()->offsetMin().x, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(zone->GetAppliedMargins().Top, c.top) << c.name;

        // The canvas and the zone are kept and only the display changes, so the values below come
        // from a recomputation by the same component.
        Notched(88.0f, 0.0f);
        zone->Refresh();
        // The screen-size canvas is back at scale 2. On the canvas in points a point is 1/72 inch,
        // so dpi / 72 is the number of pixels per point and the notch is divided by that.
        const float top = c.mode == CanvasScaler::ScaleMode::ScaleWithScreenSize
                              ? 44.0f + 8.0f
                              : 88.0f / (Engine::Screen::dpi() / 72.0f) + 8.0f;
        EXPECT_FLOAT_EQ(TopOffset(zone), top) << c.name;
        EXPECT_FLOAT_EQ(zone->rectTransform()->offsetMin().x, 0.0f) << c.name;
    }
}

TEST_F(SafeZoneTest, ANestedComponentInsetsOnlyWhatTheOuterOneHasNotApplied)
{
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas();
    SafeZonesSimpleComponent* outer = SafeZone(canvas, 0);  // applies 44
    ASSERT_FLOAT_EQ(outer->GetAppliedMargins().Top, 44.0f);

    SafeZonesSimpleComponent* inner = SafeZone(outer->gameObject(), 60);
    EXPECT_EQ(inner->RootComponent(), outer);
    // The inner zone wants 60 from the screen edge and its parent already starts 44 below it, so
    // it adds 60 - 44 = 16. The applied margin is the running total, 60, which a zone further down
    // would subtract in turn.
    EXPECT_FLOAT_EQ(TopOffset(inner), 16.0f);
    EXPECT_FLOAT_EQ(inner->GetAppliedMargins().Top, 60.0f);

    // A minimum of 40 is already covered by the outer 44. The own inset stops at 0 and does not go
    // negative, and the total stays at the outer zone's 44.
    inner->ScreenTopMinMargin = 40;
    inner->Refresh();
    EXPECT_FLOAT_EQ(TopOffset(inner), 0.0f);
    EXPECT_FLOAT_EQ(inner->GetAppliedMargins().Top, 44.0f);

    // The inner one follows the outer one's refreshes: the outer one now applies 70.
    inner->ScreenTopMinMargin = 60;
    outer->ScreenTopMinMargin = 70;
    // Only the outer zone is refreshed. The inner minimum of 60 set above takes effect through the
    // outer refresh, and since 70 covers it, the inner zone adds nothing and reports 70.
    outer->Refresh();
    EXPECT_FLOAT_EQ(TopOffset(inner), 0.0f);
    EXPECT_FLOAT_EQ(inner->GetAppliedMargins().Top, 70.0f);
}

TEST_F(SafeZoneTest, AComponentTwoLevelsDownInsetsOnlyWhatTheNearestOneHasNotApplied)
{
    // The outer component applies 44, the middle one 60 (16 of its own); the inner one, inside the
    // middle one's rectangle, insets what lies beyond those 60, whatever the outer one applied.
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas();
    SafeZonesSimpleComponent* outer = SafeZone(canvas, 0);
    SafeZonesSimpleComponent* middle = SafeZone(outer->gameObject(), 60);
    ASSERT_FLOAT_EQ(TopOffset(middle), 16.0f);
    ASSERT_FLOAT_EQ(middle->GetAppliedMargins().Top, 60.0f);

    // Measured from the middle zone this is 60 - 60 = 0. Subtracting the outermost zone's 44
    // instead would give 16 and count the middle zone's own inset twice.
    SafeZonesSimpleComponent* inner = SafeZone(middle->gameObject(), 60);
    EXPECT_EQ(inner->RootComponent(), middle);
    EXPECT_FLOAT_EQ(TopOffset(inner), 0.0f);
    EXPECT_FLOAT_EQ(inner->GetAppliedMargins().Top, 60.0f);

    // Again measured from the middle zone: 72 - 60 = 12. Measured from the outermost one it would
    // be 28.
    inner->ScreenTopMinMargin = 72;
    inner->Refresh();
    EXPECT_FLOAT_EQ(TopOffset(inner), 12.0f);
    EXPECT_FLOAT_EQ(inner->GetAppliedMargins().Top, 72.0f);

    // A refresh of the outer one reaches the inner one after the middle one has moved: the outer
    // one now applies 66, beyond the middle one's minimum.
    outer->ScreenTopMinMargin = 66;
    // The middle zone drops to 0 and now reports 66, so the inner one is left with 72 - 66 = 6.
    // Had the inner one refreshed before the middle one, it would have used the old 60 and stayed
    // at 12.
    outer->Refresh();
    EXPECT_FLOAT_EQ(TopOffset(middle), 0.0f);
    EXPECT_FLOAT_EQ(TopOffset(inner), 6.0f);
    EXPECT_FLOAT_EQ(inner->GetAppliedMargins().Top, 72.0f);
}

TEST_F(SafeZoneTest, TwoComponentsOnOneObjectDeferOneWayAndFollowTheDevice)
{
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas();
    GameObject* view = GameObject::CreateUI("View", canvas->transform());
    auto* first = view->AddComponent<SafeZonesSimpleComponent>();  // applies a top of 44
    // Both components write to the same rectangle. The second takes the first as its root although
    // neither is a child of the other, and subtracts the first one's 44 from its own 60.
    auto* second = view->AddComponent<SafeZonesSimpleComponent>();
    second->ScreenTopMinMargin = 60;
    second->Refresh();
    EXPECT_EQ(second->RootComponent(), first);
    EXPECT_FLOAT_EQ(TopOffset(second), 16.0f);

    // Device changes reach the first one, which checks for a root again: the second one follows it
    // already, so it takes none and they do not set off each other's refreshes.
    for (int height : {2600, 2532})
    {
        Engine::Screen::SetResolution(1170, height);
        // The change is delivered during a frame, so the values are only read after one has run.
        // No component is refreshed by hand here.
        Frames(1);
        EXPECT_EQ(first->RootComponent(), nullptr) << height;
        EXPECT_EQ(second->RootComponent(), first) << height;
        // The safe area keeps its 2444 pixels when the height changes, so the rest becomes notch.
        // At 2600 that is 156 / 2 = 78, which covers the second one's 60 and leaves it an offset
        // of 0; at 2532 it is 44 again, with an offset of 16.
        const float notch = (static_cast<float>(height) - (2532.0f - 88.0f)) / 2.0f;
        EXPECT_FLOAT_EQ(first->GetAppliedMargins().Top, notch) << height;
        EXPECT_FLOAT_EQ(TopOffset(second), std::max(0.0f, 60.0f - notch)) << height;
        EXPECT_FLOAT_EQ(second->GetAppliedMargins().Top, std::max(60.0f, notch)) << height;
    }
}

// A view carrying safe zones can be copied: each copy keeps the settings and apply flags and
// insets its own rectangle, follows the device itself, and going away leaves the original
// following it.
TEST_F(SafeZoneTest, ACopiedViewInsetsItsOwnRectangleAndBothFollowTheDevice)
{
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas();
    GameObject* view = GameObject::CreateUI("View", canvas->transform());
    auto* simple = view->AddComponent<SafeZonesSimpleComponent>();
    simple->ScreenTopInnerPadding = 8;
    simple->ApplyLeft = false;
    simple->Refresh();
    GameObject* inner = GameObject::CreateUI("Inner", view->transform());
    auto* fromSettings = inner->AddComponent<SafeZonesFromSettingsComponent>();
    auto settings = std::make_shared<SafeZoneSettings>();
    // The parent view applies 44 + 8 = 52, so a minimum of 80 leaves 80 - 52 = 28 for this zone.
    settings->ScreenTopMinMargin = 80;
    fromSettings->SetSettingsObject(settings);
    fromSettings->Refresh();
    ASSERT_FLOAT_EQ(TopOffset(simple), 52.0f);
    ASSERT_FLOAT_EQ(TopOffset(fromSettings), 28.0f);

    // Declared outside the assertion because the assignment happens inside the macro's own scope
    // and the copy is needed afterwards.
    GameObject* copy = nullptr;
    ASSERT_NO_THROW(copy = Engine::Instantiate(view, canvas->transform()));
    auto* simpleCopy = copy->GetComponent<SafeZonesSimpleComponent>();
    auto* innerCopy =
        copy->transform()->GetChild(0)->gameObject()->GetComponent<SafeZonesFromSettingsComponent>();
    ASSERT_NE(simpleCopy, nullptr);
    ASSERT_NE(innerCopy, nullptr);
    EXPECT_EQ(simpleCopy->ScreenTopInnerPadding, 8);
    EXPECT_FALSE(simpleCopy->ApplyLeft);
    // This compares pointers: the copy refers to the same settings object as the original, not to
    // a duplicate of it.
    EXPECT_EQ(innerCopy->SettingsObject, settings);
    // The root is looked up within the copied hierarchy. A reference carried over from the
    // original would tie the copy to the other view's margins.
    EXPECT_EQ(innerCopy->RootComponent(), simpleCopy);
    innerCopy->Refresh();
    EXPECT_FLOAT_EQ(TopOffset(simpleCopy), 52.0f);
    EXPECT_FLOAT_EQ(TopOffset(innerCopy), 28.0f);

    // A taller screen (the extra height goes to the notch) reaches the copy and the original
    // alike; once the copy is gone, the original still follows the device.
    Engine::Screen::SetResolution(1170, 2600);
    Frames(1);
    // With the safe area still 2444 high the notch is (2600 - 2444) / 2 = 78, and the padding of 8
    // makes 86.
    EXPECT_FLOAT_EQ(TopOffset(simple), 86.0f);
    EXPECT_FLOAT_EQ(TopOffset(simpleCopy), 86.0f);
    // The copy is destroyed between two device changes, so the second one shows that its removal
    // did not take the original's subscription with it.
    Engine::DestroyImmediate(copy);
    Engine::Screen::SetResolution(1170, 2532);
    Frames(1);
    EXPECT_FLOAT_EQ(TopOffset(simple), 52.0f);
}

TEST_F(SafeZoneTest, PhysicalSizeCanvasInCentimetresWarnsAndInsetsOnlyByThePaddings)
{
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas(CanvasScaler::ScaleMode::ConstantPhysicalSize);
    canvas->GetComponent<CanvasScaler>()->physicalUnit = CanvasScaler::Unit::Centimeters;
    // The capture has to start before the zone is built, since the warning comes while the zone is
    // added and refreshed.
    ZorvTesting::EngineLogCapture log;
    auto* zone = SafeZone(canvas, 24, 8);
    // Neither the notch of 44 nor the minimum of 24 is applied in this unit; only the padding of 8
    // remains.
    EXPECT_FLOAT_EQ(TopOffset(zone), 8.0f);
    const auto warnings = log.Messages(Engine::LogType::Warning);
    ASSERT_FALSE(warnings.empty());
    // Only the last message is compared, so the test does not depend on how many refreshes have
    // warned by then. The assertion before it is needed because back() on an empty vector is
    // undefined.
    EXPECT_EQ(warnings.back(),
              "Applying safe zones using unit Centimeters, has not been implemented, safe zones will not be added");
}

TEST_F(SafeZoneTest, ALayoutChildReachesBackOverTheIgnoredMargins)
{
    Notched(88.0f, 68.0f);
    GameObject* canvas = Canvas();
    GameObject* zoneObject = GameObject::CreateUI("SafeZone", canvas->transform());
    auto* zone = zoneObject->AddComponent<SafeZonesSimpleComponent>();
    zone->Refresh();
    // The home bar of 68 pixels makes 34 units, the distance the child below has to reach back.
    ASSERT_FLOAT_EQ(zone->GetAppliedMargins().Bottom, 34.0f);

    GameObject* child = GameObject::CreateUI("Background", zoneObject->transform());
    auto* layout = child->AddComponent<SafeZoneLayoutComponent>();
    layout->_ignoreRegionBottom = true;
    layout->Refresh();
    // A negative offsetMin.y puts the child's bottom edge below its parent's, here 34 units down
    // to the edge of the canvas. The top edge stays at 0 because only the bottom region is
    // ignored.
    EXPECT_FLOAT_EQ(child->transform()->rectTransform()->offsetMin().y, -34.0f);
    EXPECT_FLOAT_EQ(child->transform()->rectTransform()->offsetMax().y, 0.0f);

    // It follows the safe zone's refreshes.
    zone->ScreenBottomMinMargin = 50;
    // The child is not refreshed directly. Its offset follows the zone's new margin, max(34, 50) =
    // 50.
    zone->Refresh();
    EXPECT_FLOAT_EQ(child->transform()->rectTransform()->offsetMin().y, -50.0f);

    // A copy insets its own rectangle, not the original's.
    GameObject* copy = Engine::Instantiate(child, zoneObject->transform());
    zone->ScreenBottomMinMargin = 60;
    zone->Refresh();
    EXPECT_FLOAT_EQ(copy->transform()->rectTransform()->offsetMin().y, -60.0f);
    EXPECT_FLOAT_EQ(child->transform()->rectTransform()->offsetMin().y, -60.0f);
}

TEST_F(SafeZoneTest, AViewGivenSettingsThroughItsPresentationIsInset)
{
    Notched(88.0f, 68.0f);
    GameObject* canvas = Canvas();
    GameObject* view = GameObject::CreateUI("View", canvas->transform());
    auto* presentation = view->AddComponent<ZORVPlatform::PAC::Presentation>();
    const Engine::Vector2 before = view->transform()->rectTransform()->offsetMax();
    auto* zone = view->AddComponent<SafeZonesFromSettingsComponent>();
    EXPECT_EQ(view->transform()->rectTransform()->offsetMax(), before);  // no settings yet: nothing applied

    auto settings = std::make_shared<SafeZoneSettings>();
    // Only two fields are given. The bottom minimum is left out, so the bottom is the home bar's
    // 34 plus the padding of 6.
    settings->FromJson(Engine::Json::parse(R"({"ScreenTopMinMargin": 24, "ScreenBottomInnerPadding": 6})"));
    // The presentation hands the settings to the zone on the same object and the zone applies them
    // at once, with no refresh called here. The top is max(44, 24) = 44 and the bottom 34 + 6 =
    // 40.
    presentation->SetSafeZoneSettings(settings);
    EXPECT_FLOAT_EQ(TopOffset(zone), 44.0f);
    EXPECT_FLOAT_EQ(view->transform()->rectTransform()->offsetMin().y, 40.0f);
}

TEST_F(SafeZoneTest, AComponentWithoutSettingsWarnsAndChangesNothing)
{
    Notched(88.0f, 0.0f);
    GameObject* canvas = Canvas();
    // Started before the component is added, because adding it without settings is what logs the
    // warning.
    ZorvTesting::EngineLogCapture log;
    GameObject* view = GameObject::CreateUI("View", canvas->transform());
    view->AddComponent<SafeZonesFromSettingsComponent>();
    const auto warnings = log.Messages(Engine::LogType::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "No settings object given");
}

// One row of the height table: where the height is taken from, the preferred heights of the
// children in order, and the height that should reach the list's own layout element.
struct PropagateCase
{
    const char* name;
    PropagateLayoutElement::Element from;
    std::vector<float> children;
    float expected;
};

// A vertical group gives the sum of the heights plus padding and the gaps between children: 40 +
// 20 + 10 + 16 + 2 * 4 = 94. A horizontal one gives the tallest child plus padding, 60 + 16 = 76.
// Taking only the children gives the bare sum, 40 + 20 = 60. An unset height in the middle of
// three still counts for spacing: 40 + 10 + 16 + 8 = 74.
TEST_F(SafeZoneTest, PropagatedHeightsOfGroupsAndChildren)
{
    using E = PropagateLayoutElement::Element;
    // Groups have padding 8 above and below and spacing 4.
    const std::vector<PropagateCase> cases = {
        {"vertical, one child: no spacing", E::VerticalLayoutGroup, {40.0f}, 56.0f},
        {"vertical, three children", E::VerticalLayoutGroup, {40.0f, 20.0f, 10.0f}, 94.0f},
        {"horizontal: the tallest", E::HorizontalLayoutGroup, {40.0f, 60.0f}, 76.0f},
        {"children only", E::ChildLayoutElement, {40.0f, 20.0f}, 60.0f},
        // A preferred height of -1 is one left unset: the child adds no height (only its spacing).
        {"vertical, a child without a preferred height",
         E::VerticalLayoutGroup,
         {40.0f, -1.0f, 10.0f},
         74.0f},
        {"horizontal, no child with a preferred height", E::HorizontalLayoutGroup, {-1.0f}, 16.0f},
        {"children only, one without a preferred height", E::ChildLayoutElement, {40.0f, -1.0f}, 40.0f},
    };
    for (const PropagateCase& c : cases)
    {
        ResetScene();
        GameObject* go = GameObject::CreateUI("List");
        Engine::HorizontalOrVerticalLayoutGroup* group = nullptr;
        if (c.from == E::HorizontalLayoutGroup)
            group = go->AddComponent<Engine::HorizontalLayoutGroup>();
        else
            group = go->AddComponent<Engine::VerticalLayoutGroup>();
        group->padding.top = 8;
        group->padding.bottom = 8;
        group->spacing = 4.0f;
        // The target of the propagation sits on the list itself, next to the group, and starts
        // without a height from this test.
        auto* element = go->AddComponent<Engine::LayoutElement>();
        for (float h : c.children)
            GameObject::CreateUI("Item", go->transform())->AddComponent<Engine::LayoutElement>()->SetPreferredHeight(h);
        // It adds no spacing either: with one measured child the vertical result is 40 + 16 = 56,
        // not 60.
        GameObject::CreateUI("Unmeasured", go->transform());  // no layout element: skipped
        auto* propagate = go->AddComponent<PropagateLayoutElement>();
        propagate->elementToPropagateFrom = c.from;
        propagate->Propagate();
        EXPECT_FLOAT_EQ(element->preferredHeight(), c.expected) << c.name;

        // The same measurement now goes to the minimum height, so both targets must receive the
        // same number.
        propagate->_propagateToMin = true;
        propagate->Propagate();
        EXPECT_FLOAT_EQ(element->minHeight(), c.expected) << c.name;
    }
}

}  // namespace

// A screen that rebuilds itself on a device change or on a safe zone's refresh, listening before
// the components it destroys: they are gone before the change reaches them, and are not called.
TEST_F(SafeZoneTest, ComponentsDestroyedByAnEarlierListenerOfTheSameChangeAreLeftAlone)
{
    Notched(88.0f, 0.0f);
    // The pointer is cleared before the object is destroyed, so a second call, from the other
    // event or from a later change, finds null and does nothing.
    auto destroy = [](GameObject*& go)
    {
        if (go != nullptr)
            Engine::DestroyImmediate(std::exchange(go, nullptr));
    };

    // Device changes: a top-level zone and a layout child with no zone above it follow the device.
    GameObject* doomed = nullptr;
    // Registered while doomed is still null, so that these listeners stand ahead of those of the
    // components created below. The lambdas capture the variable by reference and see the canvas
    // assigned to it later.
    const Engine::EventHandle onOrientation =
        InterfaceEvents::OrientationChanged.Add([&](Engine::ScreenOrientation) { destroy(doomed); });
    const Engine::EventHandle onResolution =
        InterfaceEvents::ResolutionChanged.Add([&](const Resolution&) { destroy(doomed); });
    doomed = Canvas();
    GameObject::CreateUI("SafeZone", doomed->transform())->AddComponent<SafeZonesSimpleComponent>();
    GameObject::CreateUI("Loose", doomed->transform())->AddComponent<SafeZoneLayoutComponent>();
    // Built after the doomed canvas, so its zone shows that the objects removed during the event
    // do not stop later listeners from being called.
    GameObject* survivorCanvas = Canvas();
    SafeZonesSimpleComponent* survivor = SafeZone(survivorCanvas, 0);
    ASSERT_FLOAT_EQ(TopOffset(survivor), 44.0f);

    Engine::Screen::SetResolution(1170, 2600);
    Frames(1);
    EXPECT_EQ(doomed, nullptr);
    // The survivor has moved to (2600 - 2444) / 2 = 78.
    EXPECT_FLOAT_EQ(TopOffset(survivor), 78.0f);
    // The events outlive the test, while the lambdas refer to its local variables. Left
    // registered, they would use dead references at the next change.
    InterfaceEvents::OrientationChanged.Remove(onOrientation);
    InterfaceEvents::ResolutionChanged.Remove(onResolution);

    // An outer zone's refresh: an inner zone and a layout child follow it.
    GameObject* inner = nullptr;
    GameObject* background = nullptr;
    // Added before the inner zone and the background exist, for the same reason as above: it has
    // to run before their own listeners on this event.
    survivor->Refreshed.Add(
        [&](DisplayMargins)
        {
            destroy(inner);
            destroy(background);
        });
    inner = GameObject::CreateUI("Inner", survivor->gameObject()->transform());
    inner->AddComponent<SafeZonesSimpleComponent>();
    background = GameObject::CreateUI("Background", survivor->gameObject()->transform());
    background->AddComponent<SafeZoneLayoutComponent>()->_ignoreRegionTop = true;
    // This child is created last and is not destroyed, so it must still be reached after the two
    // before it have gone.
    auto* kept = GameObject::CreateUI("Kept", survivor->gameObject()->transform())
                     ->AddComponent<SafeZoneLayoutComponent>();
    kept->_ignoreRegionTop = true;
    kept->Refresh();

    survivor->ScreenTopMinMargin = 100;
    survivor->Refresh();
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(background, nullptr);
    // The zone now applies max(78, 100) = 100. The positive offsetMax.y lifts the child's top edge
    // by that much above the zone's, back to the top of the canvas.
    EXPECT_FLOAT_EQ(kept->rectTransform()->offsetMax().y, 100.0f);
}
