#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Time.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/UI/PopupGUIBase.h"

namespace
{

using namespace VEXO::ModelSDK;
using Engine::Vector3;

class TestPopups : public PopupGUIBase
{
public:
    void LocalizePanels(const std::string&) override {}
};

class PopupGUIBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        auto* layer = Engine::GameObject::Create("Popups");
        group = layer->AddComponent<Engine::CanvasGroup>();
        group->blocksRaycasts = false;
        dim = Engine::GameObject::Create("ScreenDim", layer->transform())->AddComponent<Engine::RawImage>();
        dim->color = Engine::Color(0, 0, 0, 0);
        panel = Engine::GameObject::Create("Rate", layer->transform());
        panel->transform()->SetPosition(Vector3(5, -100, 0));
        Engine::GameObject::Create("PanelTopBounds", panel->transform())->transform()->SetPosition(Vector3(5, 20, 0));
        popups = Engine::GameObject::Create("Gui")->AddComponent<TestPopups>();
        popups->AllPopupPanels = {panel};
        popups->PopupsCanvasGroup = group;
        popups->PanelTweenDuration = 0.4f;
        popups->DimDuration = 0.2f;
        popups->TargetDimAlpha = 0.8f;
        popups->PopupSleepTime = 5.0f;
        Frame();
    }
    void TearDown() override { Engine::SceneRuntime::Instance().Reset(); }
    static void Frame(float dt = 0.1f) { Engine::SceneRuntime::Instance().RunFrameSteps(dt); }

    Engine::CanvasGroup* group = nullptr;
    Engine::RawImage* dim = nullptr;
    Engine::GameObject* panel = nullptr;
    TestPopups* popups = nullptr;
};

TEST_F(PopupGUIBaseTest, SlidesAndDimsOverSteppedFrames)
{
    int locked = 0, first = 0;
    popups->ShowPopUpPanel("Rate", false, [&] { ++locked; }, [&] { ++first; });
    // Shown place: (x, top bound y − panel y, 0) = (5, 120, 0).
    std::vector<float> ys, alphas;
    for (int i = 0; i < 7; ++i)
    {
        Frame();
        ys.push_back(panel->transform()->position().y);
        alphas.push_back(dim->color.a);
    }
    EXPECT_NEAR(ys.back(), 120.0f, 1e-4f);
    for (size_t i = 1; i < ys.size(); ++i)
        EXPECT_GE(ys[i], ys[i - 1]);
    // A linear curve over 0.4 s in frames of 0.1 s passes through the quarter points.
    for (float expected : {-45.0f, 10.0f, 65.0f})
        EXPECT_TRUE(std::any_of(ys.begin(), ys.end(), [&](float y) { return std::fabs(y - expected) < 1e-3f; }))
            << expected;
    EXPECT_TRUE(std::any_of(alphas.begin(), alphas.end(), [](float a) { return std::fabs(a - 0.4f) < 1e-5f; }));
    EXPECT_NEAR(alphas.back(), 0.8f, 1e-5f);
    EXPECT_TRUE(dim->raycastTarget);
    EXPECT_TRUE(group->blocksRaycasts);

    // Sleeping: the same panel is refused while it is active, even ignoring the timer.
    popups->ShowPopUpPanel("Rate", true, [&] { ++locked; });
    EXPECT_EQ(locked, 1);

    EXPECT_TRUE(popups->DiscardPopup());
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_NEAR(panel->transform()->position().y, -100.0f, 1e-4f);
    EXPECT_NEAR(dim->color.a, 0.0f, 1e-5f);
    EXPECT_FALSE(dim->raycastTarget);
    EXPECT_FALSE(group->blocksRaycasts);
    EXPECT_FALSE(popups->ActivePopup().has_value());
    EXPECT_EQ(first, 1);  // the first action ran after the slide out

    // Shown a moment ago: asleep, so only the lock handler runs; with the timer ignored it shows.
    popups->ShowPopUpPanel("Rate", false, [&] { ++locked; });
    EXPECT_EQ(locked, 2);
    EXPECT_FALSE(popups->ActivePopup().has_value());
    popups->ShowPopUpPanel("Rate", true, [&] { ++locked; });
    EXPECT_TRUE(popups->ActivePopup().has_value());
}

TEST_F(PopupGUIBaseTest, ActionsAndLocks)
{
    int locked = 0, second = 0;
    Engine::Object* received = nullptr;
    popups->ShowPopUpPanel("Rate", false, [&] { ++locked; }, {}, [&] { ++second; },
                           [&](Engine::Object* o) { received = o; });
    // Without a first action the lock handler stands in for it.
    popups->FirstActionHandler(false);
    EXPECT_EQ(locked, 1);
    popups->ThirdActionHandler(panel);
    EXPECT_EQ(received, panel);
    EXPECT_TRUE(popups->ActivePopup().has_value());  // the third action never closes
    popups->inputLocked = true;
    EXPECT_FALSE(popups->DiscardPopup());
    popups->FirstActionHandler(false);
    EXPECT_EQ(locked, 1);
    popups->SecondActionHandler(false);  // not subject to the input lock
    EXPECT_EQ(second, 1);
    EXPECT_THROW(popups->ShowPopUpPanel("Nope"), MissingMemberException);
}

TEST_F(PopupGUIBaseTest, ClosingTwiceRunsTheActionOnce)
{
    struct Case
    {
        const char* name;
        int framesBeforeClose;  // 1: in the middle of the slide in
    };
    for (const Case& c : {Case{"shown", 6}, Case{"mid-slide", 1}})
    {
        SCOPED_TRACE(c.name);
        int first = 0, second = 0;
        popups->ShowPopUpPanel(
            "Rate", true, {}, [&] { ++first; }, [&] { ++second; });
        for (int i = 0; i < c.framesBeforeClose; ++i)
            Frame();
        EXPECT_TRUE(popups->DiscardPopup());
        Frame();
        // A second close while the first slides out (a double tap) changes nothing.
        popups->DiscardPopup();
        popups->SecondActionHandler(true);
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 0);
        EXPECT_FALSE(popups->ActivePopup().has_value());
        EXPECT_NEAR(panel->transform()->position().y, -100.0f, 1e-4f);
        EXPECT_FALSE(group->blocksRaycasts);
        EXPECT_NEAR(dim->color.a, 0.0f, 1e-5f);
    }
}

// A popup asked for in the frame the component is made, before the engine starts it: the panels
// set up then stay known, and the one shown stays asleep.
TEST_F(PopupGUIBaseTest, APopupAskedForBeforeTheFirstFrameKeepsItsPanels)
{
    auto* early = Engine::GameObject::Create("EarlyGui")->AddComponent<TestPopups>();
    early->AllPopupPanels = {panel};
    early->PopupsCanvasGroup = group;
    early->PanelTweenDuration = 0.4f;
    early->DimDuration = 0.2f;
    early->PopupSleepTime = 5.0f;
    int first = 0, locked = 0;
    early->ShowPopUpPanel("Rate", false, {}, [&] { ++first; });
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_NEAR(panel->transform()->position().y, 120.0f, 1e-4f);
    EXPECT_TRUE(early->DiscardPopup());
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(first, 1);
    EXPECT_NEAR(panel->transform()->position().y, -100.0f, 1e-4f);
    EXPECT_NO_THROW(early->ShowPopUpPanel("Rate", false, [&] { ++locked; }));
    EXPECT_EQ(locked, 1) << "shown a moment ago: still asleep";
    EXPECT_FALSE(early->ActivePopup().has_value());
    EXPECT_NO_THROW(early->ShowPopUpPanel("Rate", true));
    EXPECT_TRUE(early->ActivePopup().has_value());
}

// A slide out that ends before it is over (the object deactivated, or its routines stopped)
// leaves the popup on screen; a later close still slides it out and runs its action.
TEST_F(PopupGUIBaseTest, APopupWhoseSlideOutWasEndedCanBeClosedAgain)
{
    struct Case
    {
        const char* name;
        std::function<void(TestPopups&)> interrupt;
    };
    const Case cases[] = {
        {"deactivated",
         [](TestPopups& p) { p.gameObject()->SetActive(false), p.gameObject()->SetActive(true); }},
        {"routines stopped", [](TestPopups& p) { p.StopAllCoroutines(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int first = 0;
        popups->ShowPopUpPanel("Rate", true, {}, [&] { ++first; });
        for (int i = 0; i < 6; ++i)
            Frame();
        ASSERT_TRUE(popups->DiscardPopup());
        Frame();
        c.interrupt(*popups);
        Frame();
        ASSERT_TRUE(popups->ActivePopup().has_value());
        EXPECT_EQ(first, 0);
        EXPECT_TRUE(popups->DiscardPopup());
        for (int i = 0; i < 10; ++i)
            Frame();
        EXPECT_FALSE(popups->ActivePopup().has_value());
        EXPECT_EQ(first, 1);
        EXPECT_NEAR(panel->transform()->position().y, -100.0f, 1e-4f);
        EXPECT_FALSE(group->blocksRaycasts);
    }
}

// The panels, the dimming image and the popup layer may be destroyed while the popups live on
// (a screen torn down under them): a slide or a dim under way stops touching them, and a panel
// that is gone is handed back as none.
TEST_F(PopupGUIBaseTest, DestroyedPanelsAndLayerAreLeftAlone)
{
    int first = 0;
    popups->ShowPopUpPanel("Rate", true, {}, [&] { ++first; });
    Frame();
    Engine::DestroyImmediate(group->gameObject());  // the layer, its dimming image and the panel
    for (int i = 0; i < 8; ++i)
        Frame();
    ASSERT_TRUE(popups->ActivePopup().has_value());
    EXPECT_TRUE(popups->DiscardPopup());
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_FALSE(popups->ActivePopup().has_value());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(popups->ShowPopUpPanel("Rate", true), nullptr);
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_TRUE(popups->DiscardPopup());
    for (int i = 0; i < 8; ++i)
        Frame();
    EXPECT_FALSE(popups->ActivePopup().has_value());

    // A panel destroyed before the first showing is not set up: its name is unknown.
    auto* gone = Engine::GameObject::Create("Gone");
    auto* other = Engine::GameObject::Create("Gui2")->AddComponent<TestPopups>();
    other->AllPopupPanels = {gone};
    Frame();
    Engine::DestroyImmediate(gone);
    EXPECT_THROW(other->ShowPopUpPanel("Gone"), MissingMemberException);
}

// Asked to show while its object is inactive, the popup cannot run its slide: the engine's
// refusal reaches the caller, and nothing is left half shown: the panel is not taken as on
// screen nor as shown a moment ago, so it shows once the object is active again.
TEST_F(PopupGUIBaseTest, APopupThatCannotStartItsSlideIsNotLeftActive)
{
    popups->gameObject()->SetActive(false);
    EXPECT_THROW(popups->ShowPopUpPanel("Rate"), std::logic_error);
    EXPECT_FALSE(popups->ActivePopup().has_value());
    popups->gameObject()->SetActive(true);
    int locked = 0;
    popups->ShowPopUpPanel("Rate", false, [&] { ++locked; });
    EXPECT_EQ(locked, 0);
    ASSERT_TRUE(popups->ActivePopup().has_value());
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_NEAR(panel->transform()->position().y, 120.0f, 1e-4f);
}

// An action may tear the popups down (a screen that leaves on it): the action runs to its end
// with what it holds.
TEST_F(PopupGUIBaseTest, AnActionMayDestroyThePopups)
{
    // The first, second and third action without closing, then the first closing the popup.
    for (int action = 0; action < 4; ++action)
    {
        SCOPED_TRACE(action);
        auto* gui = Engine::GameObject::Create("Gui")->AddComponent<TestPopups>();
        gui->AllPopupPanels = {panel};
        gui->PopupsCanvasGroup = group;
        Frame();
        std::size_t seen = 0;
        const std::vector<std::string> held{"what", "the", "action", "holds"};
        auto leave = [gui, held, &seen]
        {
            Engine::DestroyImmediate(gui->gameObject());
            seen = held.size();
        };
        gui->ShowPopUpPanel("Rate", true, {}, leave, leave, [leave](Engine::Object*) { leave(); });
        if (action == 0)
            gui->FirstActionHandler(false);
        else if (action == 1)
            gui->SecondActionHandler(false);
        else if (action == 2)
            gui->ThirdActionHandler(nullptr);
        else
            gui->FirstActionHandler(true);
        for (int i = 0; i < 6; ++i)
            Frame();
        EXPECT_EQ(seen, 4u);
    }
}

// The lock handler of a refused request may tear the popups down too (a screen that leaves when
// it cannot show its popup): the panel handed back was taken before the handler ran.
TEST_F(PopupGUIBaseTest, ALockHandlerMayDestroyThePopups)
{
    // Refused while another popup is on screen, and while the panel still sleeps.
    for (const bool asleep : {false, true})
    {
        SCOPED_TRACE(asleep ? "asleep" : "busy");
        auto* gui = Engine::GameObject::Create("Gui")->AddComponent<TestPopups>();
        gui->AllPopupPanels = {panel};
        gui->PopupsCanvasGroup = group;
        Frame();
        gui->ShowPopUpPanel("Rate", true);
        if (asleep)
        {
            ASSERT_TRUE(gui->DiscardPopup());
            for (int i = 0; i < 6; ++i)
                Frame();
            ASSERT_FALSE(gui->ActivePopup().has_value());
        }
        bool ran = false;
        Engine::Transform* handed = gui->ShowPopUpPanel("Rate", false,
                                                        [gui, &ran]
                                                        {
                                                            Engine::DestroyImmediate(gui->gameObject());
                                                            ran = true;
                                                        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(handed, panel->transform());
        Frame();
    }
}

}  // namespace
