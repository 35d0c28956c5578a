/*
 * Checks the views themselves: how the factory picks and wires them, how a sort order reaches the
 * canvas, when layout runs, and how input and safe zones are switched through components on the
 * view's object. The fixture supplies the factory, the draw order and the frame-rate registry as
 * presentations, sorting and refresh. A view enters both managers when the factory makes it and
 * has to leave both when it is destroyed, so several tests compare their entry counts. Some tests
 * build the object by hand to control which components it has.
 */
#include "AgentTestSupport.h"

#include "engine/scene/ui/EventSystem.h"
#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"

using namespace AgentTests;

class PresentationTest : public AgentFixture
{
};

TEST_F(PresentationTest, FactoryPicksTheExactClassBeforeDerivedOnesAndTheSetByFlag)
{
    auto* plain = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    // typeid compares the exact class. A DerivedTestPresentation would fit the pointer just as
    // well, so a cast could not tell the two apart.
    EXPECT_EQ(typeid(*plain), typeid(TestPresentation));
    EXPECT_FALSE(plain->naturalScale);
    EXPECT_EQ(plain->gameObject()->name, "TestPresentation(Clone)");
    EXPECT_EQ(plain->gameObject()->parent(), canvasObject);

    auto* natural = presentations->Create<TestPresentation>(rootRect, nullptr, true);
    EXPECT_TRUE(natural->naturalScale);

    // Only a derived class in the set: the first that is one.
    auto* derived = presentations->Create<DerivedTestPresentation>(rootRect, nullptr, false);
    EXPECT_EQ(typeid(*derived), typeid(DerivedTestPresentation));
    // The set for natural scale can serve TestPresentation, as shown above, but a base class does
    // not stand in for a derived one, so the request fails instead of returning a near match.
    EXPECT_THROW(presentations->Create<DerivedTestPresentation>(rootRect, nullptr, true), TemplateNotFoundException);

    // Every view is placed and wired before any control exists.
    EXPECT_EQ(sorting->Entries().size(), 3u);
    EXPECT_EQ(derived->GetSortingManager(), sorting);
    // The draw order numbers the views from 1 as they are made, and this is the third. The call
    // that threw took no number and left no entry.
    EXPECT_EQ(derived->GetSortOrder(), 3);
    EXPECT_EQ(refresh->Count(), 3u);
    EXPECT_EQ(derived->localizations, 1);
}

TEST_F(PresentationTest, SortOrderWaitsForAnActiveCanvas)
{
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    auto* canvas = view->gameObject()->GetComponent<Engine::Canvas>();
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 1);

    view->gameObject()->SetActive(false);
    // The view keeps the number as pending instead of writing it to a canvas that is not active.
    view->SetSortOrder(5);
    EXPECT_EQ(canvas->sortingOrder, 1);  // untouched while inactive
    EXPECT_TRUE(view->HasPendingSortOrder());
    view->gameObject()->SetActive(true);  // the enable step applies it
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 5);

    // An order of 0 switches the override off, where 1, 4 and 5 in this test switch it on.
    view->SetSortOrder(0);
    EXPECT_FALSE(canvas->overrideSorting);

    view->SetSortOrder(4);
    // This clears the canvas but not the view's own number. The view still reports 4, and the next
    // enable step writes it to the canvas again.
    view->DisableSortOrder();
    EXPECT_FALSE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 0);
    EXPECT_EQ(view->GetSortOrder(), 4);
    view->SetEnabled(false);
    view->SetEnabled(true);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 4);
}

TEST_F(PresentationTest, PendingSortOrderIsRetriedEveryFrameUntilACanvasExists)
{
    auto* go = Engine::GameObject::CreateUI("NoCanvas", rootRect);
    auto* view = go->AddComponent<TestPresentation>();
    view->SetSortOrder(3);
    Frame();
    EXPECT_TRUE(view->HasPendingSortOrder());
    // The view is already enabled when the canvas arrives, so no enable step would apply the
    // order. Only the retry in the next frame can.
    auto* canvas = go->AddComponent<Engine::Canvas>();
    Frame();
    EXPECT_FALSE(view->HasPendingSortOrder());
    EXPECT_EQ(canvas->sortingOrder, 3);
}

TEST_F(PresentationTest, LayoutRunsAtStartAndOncePerOrientationChange)
{
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    Frame();
    EXPECT_EQ(view->layouts, 1);
    Frame();
    EXPECT_EQ(view->layouts, 1);
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::Portrait);
    Frame();
    // A second frame without a further change: the count has to stay at 2, so the layout follows
    // the change and not the frame.
    Frame();
    EXPECT_EQ(view->layouts, 2);
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeRight);
    Frame();
    EXPECT_EQ(view->layouts, 3);
}

TEST_F(PresentationTest, InputSwitchesTheRaycaster)
{
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    view->DisableInput();  // none yet: nothing happens
    auto* go = Engine::GameObject::CreateUI("WithRaycaster", rootRect);
    go->AddComponent<Engine::Canvas>();
    auto* raycaster = go->AddComponent<Engine::GraphicRaycaster>();
    auto* other = go->AddComponent<TestPresentation>();
    other->DisableInput();
    EXPECT_FALSE(raycaster->enabled());
    other->EnableInput();
    EXPECT_TRUE(raycaster->enabled());
}

namespace
{
// Takes the place of a real safe zone component. It is reached through ISafeZonesFromSettings and
// records what it was given and how often it was told to refresh.
class FakeSafeZones : public Engine::Component, public ZORVPlatform::DesignSystem::ISafeZonesFromSettings
{
public:
    std::shared_ptr<ZORVPlatform::DesignSystem::SafeZoneSettings> settings;
    int refreshed = 0;
    void SetSettingsObject(std::shared_ptr<ZORVPlatform::DesignSystem::SafeZoneSettings> s) override { settings = std::move(s); }
    void Refresh() override { ++refreshed; }
};
}  // namespace

TEST_F(PresentationTest, SafeZoneSettingsGoToTheSafeZoneComponent)
{
    ITestControl* control = root->Make("panel", rootRect);
    auto settings = std::make_shared<ZORVPlatform::DesignSystem::SafeZoneSettings>();
    control->SetSafeZoneSettings(settings);  // no component: nothing happens
    auto* safe = dynamic_cast<TestControl*>(control)->Presentation()->GetRectTransform()->gameObject()->AddComponent<FakeSafeZones>();
    // A single refresh after this call shows that the earlier one, made before the component
    // existed, was not stored and applied later.
    control->SetSafeZoneSettings(settings);
    EXPECT_EQ(safe->settings, settings);
    EXPECT_EQ(safe->refreshed, 1);
}

TEST_F(PresentationTest, ControlAnswersThroughItsView)
{
    ITestControl* control = root->Make("panel", rootRect);
    auto* test = dynamic_cast<TestControl*>(control);
    EXPECT_EQ(control->GetSortingManager(), sorting);
    // The cast turns the view into the interface pointer that the control returns, so both sides
    // of the comparison have the same type.
    EXPECT_EQ(control->GetUIPresentationSortOrder(), static_cast<IUIPresentationSortOrder*>(test->Presentation()));
    EXPECT_TRUE(control->IsShowing());
    EXPECT_FALSE(control->IsHidden());

    // A view destroyed by the engine: the control has no view any more.
    Engine::DestroyImmediate(test->Presentation()->GetRectTransform()->gameObject());
    EXPECT_EQ(test->Presentation(), nullptr);
    EXPECT_EQ(control->GetSortingManager(), nullptr);
    EXPECT_FALSE(control->IsShowing());
    EXPECT_TRUE(sorting->Entries().empty());  // the view left its managers when it went
    EXPECT_EQ(refresh->Count(), 0u);
    control->Dispose();  // skips the missing view
}

TEST_F(PresentationTest, SafeZoneSettingsReadFromJson)
{
    ZORVPlatform::DesignSystem::SafeZoneSettings s;
    // The last value is a string where a number belongs. It leaves its field at 0, as in a fresh
    // object, and does not stop the other two from being read.
    s.FromJson(Engine::Json::parse(R"({"ScreenLeftMinMargin": 12, "ScreenBottomInnerPadding": 4, "ScreenTopMinMargin": "x"})"));
    EXPECT_EQ(s.ScreenLeftMinMargin, 12);
    EXPECT_EQ(s.ScreenBottomInnerPadding, 4);
    EXPECT_EQ(s.ScreenTopMinMargin, 0);
}

// A margin past the range of int (a slip in the asset) keeps the field as it is instead of
// wrapping into a margin of another size or sign; the largest and smallest ints still read.
TEST_F(PresentationTest, SafeZoneSettingsOutOfTheRangeOfIntAreNotRead)
{
    ZORVPlatform::DesignSystem::SafeZoneSettings s;
    // Cut to 32 bits, the first four values would turn into believable or wildly wrong margins:
    // 4294967396 is 2^32 + 100 and would give 100, -4294967196 would also give 100,
    // 18446744073709551615 would give -1, and 2147483648 would give -2147483648. The range
    // therefore has to be checked before the value is narrowed.
    s.FromJson(Engine::Json::parse(R"({"ScreenLeftMinMargin": 4294967396, "ScreenTopMinMargin": -4294967196,
        "ScreenRightMinMargin": 18446744073709551615, "ScreenBottomMinMargin": 2147483648,
        "ScreenLeftInnerPadding": 2147483647, "ScreenTopInnerPadding": -2147483648, "ScreenRightInnerPadding": 7})"));
    EXPECT_EQ(s.ScreenLeftMinMargin, 0);
    EXPECT_EQ(s.ScreenTopMinMargin, 0);
    EXPECT_EQ(s.ScreenRightMinMargin, 0);
    EXPECT_EQ(s.ScreenBottomMinMargin, 0);
    EXPECT_EQ(s.ScreenLeftInnerPadding, 2147483647);
    // Written as a subtraction because 2147483648 alone does not fit into an int, and the minus
    // sign is applied only after the literal is read.
    EXPECT_EQ(s.ScreenTopInnerPadding, -2147483647 - 1);
    EXPECT_EQ(s.ScreenRightInnerPadding, 7);
}

// A view made under an object that never became active gets no OnDestroy from the engine.
// Destroyed with that object, it still leaves the draw order (which would go on telling numbers
// to freed memory) and the frame-rate registry.
TEST_F(PresentationTest, ViewUnderANeverActiveObjectLeavesItsManagersWhenDestroyed)
{
    auto* hidden = Engine::GameObject::CreateUI("Hidden", rootRect);
    hidden->SetActive(false);
    // The parent is inactive from the start, yet this view is entered in both managers like any
    // other and takes number 1, which leaves number 2 for the view made next.
    presentations->Create<TestPresentation>(hidden->transform(), nullptr, false);
    auto* above = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    ASSERT_EQ(sorting->Entries().size(), 2u);
    ASSERT_EQ(refresh->Count(), 2u);
    ASSERT_EQ(above->GetSortOrder(), 2);

    Engine::DestroyImmediate(hidden);
    ASSERT_EQ(sorting->Entries().size(), 1u);
    EXPECT_EQ(sorting->Entries()[0].UIObject, above);
    // Removing the first entry renumbers the rest, so this view moves from 2 to 1.
    EXPECT_EQ(above->GetSortOrder(), 1);
    EXPECT_EQ(refresh->Count(), 1u);
}
