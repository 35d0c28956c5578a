/*
 * Drives the loading screen's agent and the view built from its real template, frame by frame, and
 * checks the bricks, the callbacks, the tasks and whether the screen is still up. Each fixture
 * test starts with a hidden screen, shows it through the control and then steps the player loop by
 * hand, so waiting times are counted in frames. Many cases end one show, hide or flight with
 * another, some of them from code that was waiting on the first. The later tests put the screen on
 * displays of several sizes and densities and compare drawn corners with pixel bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "designsystem/AreaRegistration.h"
#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/LoadingScreen/LoadingScreenControl.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AreaRegistration.h"
#include "testing/NotchedPhone.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::LoadingScreen;
using ZORVPlatform::Experience::LoadingScreenBackButtonClickedEventArgument;
using Progress = ZORVPlatform::Utils::SubscribableProgress<float>;

namespace
{

// Stands in for the agent above the loading screen. It keeps the animate flag of each back request
// in the order received and is not cleared within a test, so a test compares the whole list, its
// size or its last entry.
class RecordingParent final : public ZORVPlatform::PAC::IMediator
{
public:
    std::vector<bool> backs;
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument) override
    {
        // The cast gives null for a notification of another type, so only back requests are
        // recorded.
        if (auto* back = dynamic_cast<LoadingScreenBackButtonClickedEventArgument*>(argument.get()))
            backs.push_back(back->IsAnimated);
    }
};

// Holds one live view and agent at a time, on a player loop and a scene set up anew for each test.
// Tests reach the agent through `control`, and read or poke the view directly where the agent has
// no call for it, as with PreloadingDone.
class LoadingScreenTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The loop is reset before the scene systems are installed on it. The search path must be
        // there before Renew, because the template's builder loads the back button's sound through
        // Resources.
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        Renew();
    }
    /// A new view and agent in place of the current ones (which are disposed).
    void Renew()
    {
        // SetUp calls this with no agent yet; later calls dispose the old one first. A disposed
        // agent's view stays until the end of the frame, so the old and the new view can exist
        // side by side until a frame has run.
        if (control)
            control->Dispose();
        // The template's root is inactive, so a new screen is hidden until its first show.
        auto* go = Engine::Instantiate(Engine::Resources::LoadTemplate(LoadingScreenPresentation::TemplatePath));
        view = go->GetComponent<LoadingScreenPresentation>();
        // A new manager for each agent, so SfxPlayed starts from zero with it.
        audio = std::make_shared<ZORVPlatform::Audio::SilentAudioManager>();
        control = ZORVPlatform::PAC::MakeControl<LoadingScreenControl>(view, std::make_unique<LoadingScreenAbstraction>(),
                                                                       &parent, audio);
    }
    void TearDown() override
    {
        // The agent goes first, while the view and the scene it works on still exist. The scene is
        // then torn down with its systems still installed, and the player loop is reset last.
        control->Dispose();
        control.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    // Runs n frames of dt seconds each. At the default step 3 frames are 0.15 s, inside the 0.7 s
    // flight; 10 are 0.5 s, the time of the delayed hide's completion; 30 are 1.5 s, past the
    // flight; and 100 are 5 s, past everything the screen times.
    void Frames(int n, float dt = 0.05f) { Engine::PlayerLoop::Instance().RunFrames(n, dt); }
    // The indices of the bricks that count as lit. The blinking brick is counted by its index,
    // because its alpha may be at zero when the test looks. The blink index is 0 on an empty bar,
    // so an empty bar reads as {0} and not as an empty list.
    std::vector<int> Lit() const
    {
        std::vector<int> lit;
        for (std::size_t i = 0; i < view->loadingBricks.size(); ++i)
            if (view->loadingBricks[i]->color.a > 0.0f || static_cast<int>(i) == view->BlinkIndex())
                lit.push_back(static_cast<int>(i));
        return lit;
    }

    // The control is given the address of `parent`, which is declared first and so is destroyed
    // after it. `view` is a plain pointer to an object the scene owns: it is not valid once the
    // view has been destroyed, until Renew sets it again.
    RecordingParent parent;
    LoadingScreenPresentation* view = nullptr;
    std::shared_ptr<ZORVPlatform::Audio::SilentAudioManager> audio;
    std::unique_ptr<LoadingScreenControl> control;
};

TEST_F(LoadingScreenTest, TheBarShowsTheMeanAndTheHighestNewBrickBlinks)
{
    auto product = std::make_shared<Progress>();
    auto build = std::make_shared<Progress>();
    // The completion runs inside ShowLoading: the flag is checked without a frame in between.
    bool shown = false;
    control->ShowLoading({product, build}, [&] { shown = true; });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(view->gameObject()->activeSelf());

    product->Report(0.1f);  // mean 0.05: only brick 0, which never blinks
    EXPECT_EQ(Lit(), (std::vector<int>{0}));
    EXPECT_FALSE(view->IsBlinking());
    // The mean of 0.5 and 0 is 0.25, and 0.25 of 8 bricks is 2, so the brick with index 2 becomes
    // the blinking one.
    product->Report(0.5f);
    EXPECT_EQ(view->BlinkIndex(), 2);
    build->Report(1.0f);  // mean 0.75: 6/8 is lit
    EXPECT_FLOAT_EQ(control->Progress(), 0.75f);
    EXPECT_EQ(Lit(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(view->BlinkIndex(), 6);
    EXPECT_TRUE(view->IsBlinking());
    Frames(3);  // the blink fades brick 6 while the others stay lit
    EXPECT_LT(view->loadingBricks[6]->color.a, 1.0f);
    EXPECT_FLOAT_EQ(view->loadingBricks[5]->color.a, 1.0f);

    build->Report(0.2f);  // the mean drops, the bar does not
    // (0.5 + 0.2) / 2 = 0.35. The agent's own value follows the mean down, while the view keeps
    // the highest it has shown, so a load that reports less than before does not make the bar run
    // backwards.
    EXPECT_NEAR(control->Progress(), 0.35f, 1e-6f);
    EXPECT_FLOAT_EQ(view->ShownProgress(), 0.75f);

    control->SetLoadingBarColors(Engine::Color(1, 0, 0, 1), Engine::Color(0, 0, 1, 1));
    for (auto* brick : view->loadingBricks)
        EXPECT_FLOAT_EQ(brick->color.a, 0.0f) << "filled bricks are invisible until the next report";
    EXPECT_EQ(view->emptyLoadingBricks[0]->color, Engine::Color(0, 0, 1, 1));

    // Hiding also empties the bar and stops the blink, so the next show does not begin with this
    // load's 0.75.
    control->Hide();
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(view->ShownProgress(), 0.0f);
    EXPECT_FALSE(view->IsBlinking());
}

TEST_F(LoadingScreenTest, NewBarColoursReachTheBlinkingBrickToo)
{
    // The theme's colours arrive while a brick blinks: it goes dark with the others until the
    // next report, and from then on blinks in the new colour, not in the one it started with.
    auto progress = std::make_shared<Progress>();
    control->ShowLoading(progress, nullptr);
    progress->Report(0.5f);
    ASSERT_TRUE(view->IsBlinking());
    Frames(3);
    const Engine::Color red(1, 0, 0, 1);
    control->SetLoadingBarColors(red, Engine::Color(0, 0, 1, 1));
    // 20 frames are 1 s, more than three times the 0.3 s blink duration. A blink still running
    // with the old colour would light its brick in one of these frames.
    for (int frame = 0; frame < 20; ++frame)
    {
        Frames(1);
        for (std::size_t i = 0; i < view->loadingBricks.size(); ++i)
            ASSERT_FLOAT_EQ(view->loadingBricks[i]->color.a, 0.0f)
                << "brick " << i << " shows before the next report, frame " << frame;
    }
    // The same value as before the colour change, on purpose: the bricks have to come back
    // although the progress has not grown. 0.5 of 8 bricks is 4, so bricks 0 to 3 are lit and
    // brick 4 blinks.
    progress->Report(0.5f);
    EXPECT_EQ(view->BlinkIndex(), 4);
    EXPECT_TRUE(view->IsBlinking());
    for (int frame = 0; frame < 20; ++frame)
    {
        Frames(1);
        for (std::size_t i = 0; i <= 4; ++i)
        {
            // The alpha is set to 1 before comparing, since the blink keeps changing it on brick
            // 4; only red, green and blue have to match.
            const Engine::Color c = view->loadingBricks[i]->color;
            ASSERT_EQ(Engine::Color(c.r, c.g, c.b, 1.0f), red) << "brick " << i << ", frame " << frame;
        }
    }
}

TEST_F(LoadingScreenTest, ANewShowSubscribesAgainAndLeavesOtherListenersAlone)
{
    auto first = std::make_shared<Progress>();
    int hostHeard = 0;
    first->AddOnReport([&](float) { ++hostHeard; });
    control->ShowLoading(first, nullptr);
    auto second = std::make_shared<Progress>();
    control->ShowLoading(second, nullptr);
    // The old object reports after the new show. Its host listener must still hear this, so the
    // screen may take off only its own listener and not clear the object's whole list.
    first->Report(1.0f);
    EXPECT_EQ(hostHeard, 1) << "the host's listener stays";
    EXPECT_FLOAT_EQ(control->Progress(), 0.0f) << "the screen no longer listens to the old object";
    second->Report(0.5f);
    EXPECT_FLOAT_EQ(control->Progress(), 0.5f);
}

// A listener of the old progress object that shows the next load from its report (the host moving
// on when a load is done): the screen's own listener of the old object, which that report still
// reaches, no longer counts the old value for the new object.
TEST_F(LoadingScreenTest, AReportOfTheOldObjectAfterANewShowDoesNotCount)
{
    auto first = std::make_shared<Progress>();
    auto second = std::make_shared<Progress>();
    // Added before ShowLoading subscribes the screen, so that the second show is already in place
    // when the same report gets to the screen's listener. With the order turned round, the screen
    // would count the 1 for the first load, and the case would not arise.
    first->AddOnReport(
        [&](float v)
        {
            if (v >= 1.0f)
                control->ShowLoading(second, nullptr);
        });
    control->ShowLoading(first, nullptr);
    first->Report(1.0f);
    EXPECT_FLOAT_EQ(control->Progress(), 0.0f) << "the first load's 1 was counted for the second";
    EXPECT_FLOAT_EQ(view->ShownProgress(), 0.0f);
    second->Report(0.5f);
    EXPECT_FLOAT_EQ(control->Progress(), 0.5f);
}

TEST_F(LoadingScreenTest, BackRequestsCarryWhetherToAnimate)
{
    control->ShowLoading(std::make_shared<Progress>(), nullptr);
    view->backButton->OnClick.Invoke();
    // An injected press is noticed when a frame runs, so a frame follows it. The release gets a
    // frame of its own, so that the press after the hide counts as a new one.
    Engine::Input::InjectKeyDown(Engine::KeyCode::Escape);
    Frames(1);
    Engine::Input::InjectKeyUp(Engine::KeyCode::Escape);
    Frames(1);
    EXPECT_EQ(parent.backs, (std::vector<bool>{false, true})) << "the top button after ShowLoading, then Escape";
    EXPECT_EQ(audio->SfxPlayed, 2) << "each plays the back sound";

    control->Hide();
    Engine::Input::InjectKeyDown(Engine::KeyCode::Escape);
    Frames(1);
    Engine::Input::InjectKeyUp(Engine::KeyCode::Escape);
    EXPECT_EQ(parent.backs.size(), 2u) << "a hidden screen ignores the key";
}

TEST_F(LoadingScreenTest, ABackRequestAfterTheDisposalDoesNothing)
{
    // The view stays until the end of the frame in which the agent is disposed.
    control->ShowLoading(std::make_shared<Progress>(), nullptr);
    control->Dispose();
    // Both ways in are tried: the button's own click, and the view's event raised directly.
    // Neither may reach the audio manager or the parent once the agent is disposed.
    view->backButton->OnClick.Invoke();
    view->BackButtonClicked.Invoke();
    EXPECT_EQ(audio->SfxPlayed, 0) << "a disposed loading screen played its back sound";
    EXPECT_TRUE(parent.backs.empty());
}

TEST_F(LoadingScreenTest, TheDelayedHideRunsOnTheFrameClock)
{
    bool done = false;
    control->HideAnimated([&] { done = true; });
    EXPECT_TRUE(done) << "an inactive screen completes at once";

    control->ShowLoading(std::make_shared<Progress>(), nullptr);
    auto hidden = control->HideAnimatedTask();
    // 9 frames are 0.45 s, just short of the completion at 0.5 s; the 2 after them bring it to
    // 0.55 s. Testing a frame to either side keeps rounding in the summed frame times from
    // deciding the result.
    Frames(9, 0.05f);
    EXPECT_FALSE(hidden.IsCompleted());
    Frames(2, 0.05f);
    EXPECT_TRUE(hidden.IsCompletedSuccessfully()) << "0.5 s";
    // The completion does not mean that the screen is gone: it is still up here and leaves later.
    // Whoever waits on the task goes on while the screen is still covering the view.
    EXPECT_TRUE(view->gameObject()->activeSelf());
    Frames(60, 0.05f);  // 3 s, then the 0.7 s fade
    EXPECT_TRUE(view->gameObject()->activeSelf());
    // The screen is still active after 9 + 2 + 60 = 71 frames (3.55 s) and inactive after 91 (4.55
    // s), so the whole delayed hide ends between the two.
    Frames(20, 0.05f);
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_EQ(view->Triggers.back(), "Kickout");
}

TEST_F(LoadingScreenTest, TheAnimatedShowWaitsForPreloadingAndCanBeCancelledOrFlownBack)
{
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    {
        Engine::CancellationTokenSource source;
        auto shown = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100}, {0, 0, 0},
                                                        source.Token());
        // 1.5 s, well past the 0.7 s flight: the picture has arrived, and only the missing
        // PreloadingDone keeps the task open.
        Frames(30);
        EXPECT_FALSE(shown.IsCompleted()) << "waiting for preloading";
        // Only sets a flag, which the waiting routine reads when it next runs; hence the frame
        // before the task is checked.
        view->PreloadingDone();
        Frames(1);
        EXPECT_TRUE(shown.IsCompletedSuccessfully());
        EXPECT_EQ(view->backButton->gameObject()->activeSelf(), true);
        EXPECT_EQ(view->backButton->GetOptions()->icon, Mosskit::Foundation::Types::Icon::ArrowLeft)
            << "the back button shows the design system's back arrow";
    }
    {
        Engine::CancellationTokenSource source;
        auto shown = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100}, {0, 0, 0},
                                                        source.Token());
        // 0.15 s, so the cancel comes in the middle of the flight. The routine asks for the
        // cancellation as it runs, which takes one more frame.
        Frames(3);
        source.Cancel();
        Frames(1);
        EXPECT_TRUE(shown.IsCanceled()) << "cancelled during the flight";
        view->backButton->OnClick.Invoke();
        EXPECT_EQ(parent.backs.back(), true) << "the animated show's button asks for the animated way back";
    }
    // The cancelled show has left the screen active, so there is something to fly back from. On a
    // hidden screen the flight back would complete at once. 10 frames are 0.5 s of its 0.7 s; the
    // next 10 take it to 1 s.
    auto back = control->CancelAnimatedLoad({10, 10, 0});
    Frames(10);
    EXPECT_FALSE(back.IsCompleted());
    Frames(10);
    EXPECT_TRUE(back.IsCompletedSuccessfully()) << "after the 0.7 s flight back";
    EXPECT_FALSE(view->gameObject()->activeSelf());
}

// What comes during the flight back ends it: its task completes (a hide, another flight back or a
// new show), and a new show's screen stays until that load is hidden.
TEST_F(LoadingScreenTest, AHideShowOrSecondFlightDuringTheFlightBackEndsIt)
{
    const char* kinds[] = {"hide", "show", "second flight"};
    for (const std::string kind : kinds)
    {
        SCOPED_TRACE(kind);
        control->ShowLoading(std::make_shared<Progress>(), nullptr);
        auto back = control->CancelAnimatedLoad({10, 10, 0});
        // 0.25 s into the 0.7 s flight. The assertion after it makes sure that there is still a
        // flight to end; otherwise the round would pass without testing anything.
        Frames(5);
        ASSERT_FALSE(back.IsCompleted());
        // Stays empty unless the round starts a second flight, the one kind that has another task
        // to check.
        std::optional<Engine::Task<void>> again;
        if (kind == "hide")
            control->Hide();
        else if (kind == "show")
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
        else
            again = control->CancelAnimatedLoad({20, 20, 0});
        Frames(40);  // 2 s: long past both flights
        EXPECT_TRUE(back.IsCompletedSuccessfully());
        EXPECT_TRUE(!again || again->IsCompletedSuccessfully());
        EXPECT_EQ(view->gameObject()->activeSelf(), kind == "show") << "the new load's screen stays";
        // The "show" round leaves the screen up, so it is hidden here to give the next round the
        // same start.
        control->Hide();
    }
}

// What ends the animated show before preloading is done (a hide, a delayed hide, a flight back, a
// new show) ends its task as cancelled, in the flight or while it waits: no waiter is left behind.
TEST_F(LoadingScreenTest, WhatEndsTheAnimatedShowEarlyEndsItsTask)
{
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    const char* kinds[] = {"hide", "delayed hide", "flight back", "show", "animated show"};
    // 3 frames (0.15 s) stop the show during its flight, 30 frames (1.5 s) while it waits for
    // preloading.
    for (const int frames : {3, 30})
    {
        for (const std::string kind : kinds)
        {
            SCOPED_TRACE(kind + " after " + std::to_string(frames) + " frames");
            Engine::CancellationTokenSource source;
            auto shown = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100},
                                                            {0, 0, 0}, source.Token());
            Frames(frames);
            // This also checks that PreloadingDone counts for one show only. The last round with 3
            // frames calls it; the first round with 30 frames then starts a new show on the same
            // view, which would already be complete here if the flag had stayed set.
            ASSERT_FALSE(shown.IsCompleted());
            std::optional<Engine::Task<void>> next;
            if (kind == "hide")
                control->Hide();
            else if (kind == "delayed hide")
                control->HideAnimated(nullptr);
            else if (kind == "flight back")
                next = control->CancelAnimatedLoad({10, 10, 0});
            else if (kind == "show")
                control->ShowLoading(std::make_shared<Progress>(), nullptr);
            else
                next = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100},
                                                          {0, 0, 0}, source.Token());
            Frames(100);  // 5 s: past the delayed hide and the flights
            // Cancelled and not completed: the caller must be able to tell a show that was cut
            // short from one that got through preloading.
            EXPECT_TRUE(shown.IsCanceled());
            if (kind == "animated show")
            {
                EXPECT_FALSE(next->IsCompleted()) << "the new show waits for its own preloading";
                view->PreloadingDone();
                Frames(1);
                EXPECT_TRUE(next->IsCompletedSuccessfully());
            }
            else if (next)
            {
                EXPECT_TRUE(next->IsCompletedSuccessfully());
            }
            control->Hide();
        }
    }
}

// Whoever waits on a hide, a flight back or an animated show that one of them ends may show the
// screen again as soon as it hears of the end: that new show stays, the rest of the hide does not
// take it off the screen.
TEST_F(LoadingScreenTest, AShowAskedForWhenAHideOrAFlightEndsStays)
{
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    // Shows the screen again once `task` has ended, completed or cancelled.
    auto showAfter = [](Engine::Task<void> task, LoadingScreenControl* screen,
                        std::shared_ptr<Progress> progress) -> Engine::Task<void>
    {
        // The lambda captures nothing and takes what it needs after the wait as parameters. A
        // coroutine keeps its parameters in its own frame, whereas captures live in the lambda
        // object and would be lost if that went first.
        try
        {
            co_await task;
        }
        catch (const Engine::OperationCanceledException&)
        {
        }
        // Runs inside the call that ended the task, before that call returns: the second flight's
        // round finds the waiter completed without a frame in between. The rest of the ending hide
        // or flight therefore meets a screen that is already showing the next load.
        screen->ShowLoading(progress, nullptr);
    };
    const char* kinds[] = {"hide ends the animated show",
                           "delayed hide ends the animated show",
                           "flight back ends the animated show",
                           "flight back",
                           "flight back of a hidden screen",
                           "delayed hide of a hidden screen",
                           "second flight back ends the flight back",
                           "second delayed hide ends the delayed hide"};
    for (const std::string kind : kinds)
    {
        SCOPED_TRACE(kind);
        auto next = std::make_shared<Progress>();
        Engine::CancellationTokenSource source;
        std::optional<Engine::Task<void>> waiter;
        // The kind's text picks the branch: the first three contain "animated show", and the
        // others are compared whole.
        if (kind.find("animated show") != std::string::npos)
        {
            auto shown = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100},
                                                            {0, 0, 0}, source.Token());
            Frames(30);
            waiter = showAfter(shown, control.get(), next);
            // rfind from position 0 asks whether the text begins with the word, so "delayed hide
            // ..." does not match "hide" here.
            if (kind.rfind("hide", 0) == 0)
                control->Hide();
            else if (kind.rfind("delayed hide", 0) == 0)
                control->HideAnimated(nullptr);
            else
                (void)control->CancelAnimatedLoad({10, 10, 0});
        }
        else if (kind == "flight back")
        {
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
            waiter = showAfter(control->CancelAnimatedLoad({10, 10, 0}), control.get(), next);
        }
        else if (kind == "second flight back ends the flight back")
        {
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
            waiter = showAfter(control->CancelAnimatedLoad({10, 10, 0}), control.get(), next);
            Frames(3);
            // Two endings nested in one call. The second flight ends the first, whose waiter shows
            // the screen at once; that show in turn ends the second flight, so both tasks are done
            // when the call returns.
            auto second = control->CancelAnimatedLoad({20, 20, 0});
            EXPECT_TRUE(waiter->IsCompletedSuccessfully());
            EXPECT_TRUE(second.IsCompletedSuccessfully()) << "the show asked for ends the second flight";
        }
        else if (kind == "second delayed hide ends the delayed hide")
        {
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
            control->HideAnimated([&] { control->ShowLoading(next, nullptr); });
            Frames(3);
            bool secondEnded = false;
            control->HideAnimated([&] { secondEnded = true; });
            EXPECT_TRUE(secondEnded) << "the show asked for ends the second delayed hide";
        }
        else if (kind == "flight back of a hidden screen")
        {
            // Goes to the view and not to the agent, so that the show happens within the call.
            // From the agent the test would get back a task already completed, and could ask for
            // the show only after the call had returned. The screen is hidden here by the Hide
            // that closed the round before.
            view->CancelAnimatedLoad({10, 10, 0}, [&] { control->ShowLoading(next, nullptr); });
        }
        else
        {
            control->HideAnimated([&] { control->ShowLoading(next, nullptr); });
        }
        Frames(100);  // 5 s: past the delayed hide and the flight back
        ASSERT_TRUE(!waiter || waiter->IsCompletedSuccessfully());
        EXPECT_TRUE(view->gameObject()->activeSelf()) << "the new show was taken off the screen";
        // The slider and the bar inside it are switched on and off apart from the screen. An
        // ending hide that ran on could leave the screen up with no bar, which the check of the
        // root alone would miss.
        EXPECT_TRUE(view->progressSlider->activeSelf());
        EXPECT_TRUE(view->loadingProgress->activeSelf());
        next->Report(0.5f);
        EXPECT_EQ(view->BlinkIndex(), 4) << "the new show's bar follows its progress";
        control->Hide();
    }
}

TEST_F(LoadingScreenTest, AShowDuringADelayedHideCancelsItAndStartsFromAnEmptyBar)
{
    // The new show comes before the hide's completion (0.2 s) or after it, while the hide waits (1 s).
    for (const int framesBeforeShow : {4, 20})
    {
        auto first = std::make_shared<Progress>();
        control->ShowLoading(first, nullptr);
        // Fills the bar, so that anything left over from the first load would show after the
        // second show.
        first->Report(1.0f);
        int completions = 0;
        control->HideAnimated([&] { ++completions; });
        Frames(framesBeforeShow);

        auto second = std::make_shared<Progress>();
        control->ShowLoading(second, nullptr);
        EXPECT_EQ(completions, 1) << "the hide's completion runs once, before the new show at the latest";
        EXPECT_FLOAT_EQ(view->ShownProgress(), 0.0f) << framesBeforeShow;
        // {0} is how Lit reports an empty bar.
        EXPECT_EQ(Lit(), (std::vector<int>{0}));
        second->Report(0.5f);
        EXPECT_EQ(view->BlinkIndex(), 4);
        Frames(100);  // 5 s: long past the old hide's end
        EXPECT_TRUE(view->gameObject()->activeSelf()) << "the second load's screen stays until it is hidden";
        EXPECT_EQ(completions, 1);
        control->Hide();
    }
}

TEST_F(LoadingScreenTest, AHideDuringADelayedHideCallsItsCompletionOnce)
{
    // The hide comes before the delayed hide's completion (0.2 s) or after it, during its wait.
    for (const int framesBeforeHide : {4, 20})
    {
        SCOPED_TRACE(framesBeforeHide);
        control->ShowLoading(std::make_shared<Progress>(), nullptr);
        int completions = 0;
        control->HideAnimated([&] { ++completions; });
        Frames(framesBeforeHide);
        control->Hide();
        EXPECT_EQ(completions, 1) << "whoever waits on the delayed hide goes on";
        EXPECT_FALSE(view->gameObject()->activeSelf());
        // Shown again and run for 5 s: a delayed hide that had not been stopped for good would
        // call its completion a second time in that time, or take this show off the screen.
        control->ShowLoading(std::make_shared<Progress>(), nullptr);
        Frames(100);
        EXPECT_EQ(completions, 1);
        control->Hide();
    }
}

// A screen that goes (its agent disposed, its view destroyed at the end of the frame) while a
// delayed hide, an animated show or a flight back waits ends it as a hide would: the delayed
// hide's completion runs and the flight back's task completes, the animated show's task is
// cancelled.
TEST_F(LoadingScreenTest, WhatWaitsWhenTheScreenGoesEnds)
{
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    const char* kinds[] = {"delayed hide", "delayed hide task", "animated show in flight",
                           "animated show waiting", "flight back"};
    for (const std::string kind : kinds)
    {
        SCOPED_TRACE(kind);
        // Each round destroys its view, so the next needs a new pair. Renew disposes the round's
        // agent a second time, as TearDown does after the last round; Dispose therefore has to
        // bear being repeated, also when the view is already gone.
        Renew();
        Engine::CancellationTokenSource source;
        // Left as it is in the plain "delayed hide" round, which counts calls of its completion
        // instead; the checks below leave the task out for that kind.
        Engine::Task<void> waiting;
        int hideCompletions = 0;
        if (kind == "delayed hide")
        {
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
            control->HideAnimated([&] { ++hideCompletions; });
        }
        else if (kind == "delayed hide task")
        {
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
            waiting = control->HideAnimatedTask();
        }
        else if (kind == "flight back")
        {
            control->ShowLoading(std::make_shared<Progress>(), nullptr);
            waiting = control->CancelAnimatedLoad({10, 10, 0});
        }
        else
        {
            waiting = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100},
                                                         {0, 0, 0}, source.Token());
        }
        Frames(kind == "animated show waiting" ? 30 : 4);  // 0.2 s: before the hide's completion
        ASSERT_EQ(hideCompletions, 0);
        ASSERT_TRUE(kind == "delayed hide" || !waiting.IsCompleted());
        // `view` must not be used after the destruction. This reference can still be asked, and
        // gives null once the object is gone.
        Engine::Ref<Engine::GameObject> screen(view->gameObject());
        control->Dispose();
        Frames(1);
        ASSERT_EQ(screen.Get(), nullptr) << "the view is destroyed at the end of the frame";
        if (kind == "delayed hide")
            EXPECT_EQ(hideCompletions, 1);
        else if (kind.rfind("animated show", 0) == 0)
            EXPECT_TRUE(waiting.IsCanceled());
        else
            EXPECT_TRUE(waiting.IsCompletedSuccessfully());
    }
}

TEST_F(LoadingScreenTest, ANonFiniteReportIsIgnored)
{
    auto product = std::make_shared<Progress>();
    auto build = std::make_shared<Progress>();
    control->ShowLoading({product, build}, nullptr);
    product->Report(0.5f);
    for (const float bad :
         {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    {
        // Both objects send the bad value. The product's last good 0.5 has to stand, and the
        // build, which has sent nothing good yet, goes on counting as 0: (0.5 + 0) / 2 = 0.25.
        product->Report(bad);
        build->Report(bad);
        EXPECT_FLOAT_EQ(control->Progress(), 0.25f) << bad;
    }
    product->Report(1.0f);
    build->Report(1.0f);
    EXPECT_FLOAT_EQ(control->Progress(), 1.0f);
    // The full bar is an edge: 1 times 8 bricks is 8, one past the last index. All the bricks from
    // 0 to 7 have to count as lit.
    EXPECT_EQ(Lit().size(), view->loadingBricks.size());
}

TEST(RealImageRectTest, TheVisiblePixelsGiveTheBoundsAndThePivot)
{
    auto texture = std::make_shared<Engine::Texture2D>(10, 10);
    std::vector<Engine::Color> clear(100, Engine::Color(0, 0, 0, 0));
    texture->SetPixels(clear);
    texture->SetPixel(2, 3, Engine::Color(1, 1, 1, 1));
    texture->SetPixel(6, 7, Engine::Color(1, 1, 1, 1));
    // The bounds are the indices of the outermost visible pixels, both ends included: x from 2 to
    // 6, y from 3 to 7. The pivot is their middle as a fraction of the texture's size: 4 / 10 =
    // 0.4 and 5 / 10 = 0.5.
    const RealImageRect r = GetRealImageRect(texture.get());
    EXPECT_EQ(r.x, Engine::Vector2(2, 6));
    EXPECT_EQ(r.y, Engine::Vector2(3, 7));
    EXPECT_FLOAT_EQ(r.pivot.x, 0.4f);
    EXPECT_FLOAT_EQ(r.pivot.y, 0.5f);
    texture->SetPixels(clear);
    // With no visible pixel there are no bounds to find, and x must come back as (0, 0), not as
    // the starting values of a search for the smallest and largest index.
    const RealImageRect none = GetRealImageRect(texture.get());
    EXPECT_EQ(none.x, Engine::Vector2(0, 0));
}

}  // namespace

namespace
{
// A screen the loading screen is shown on: its pixels and how many of them make a point.
struct ScreenCase
{
    const char* name;
    int width, height;
    float pixelsPerPoint;
};

// The screen of the case, a canvas drawn at its density, and the loading screen shown on it.
void ShowOn(const ScreenCase& c, Engine::CanvasScaler& scaler, LoadingScreenControl& control)
{
    Engine::DisplayInfo screen;
    screen.width = c.width;
    screen.height = c.height;
    screen.density = c.pixelsPerPoint;
    screen.orientation =
        c.width > c.height ? Engine::ScreenOrientation::LandscapeLeft : Engine::ScreenOrientation::Portrait;
    Engine::Screen::SetDisplay(screen);
    // With the scale equal to the density a canvas unit is one point: the phone's 2532 by 1170
    // pixels become 844 by 390 units.
    scaler.scaleFactor = c.pixelsPerPoint;
    control.ShowLoading(std::make_shared<Progress>(), [] {});
}
}  // namespace

// A phone runs sideways only; its screen is some 390 points high.
TEST_F(LoadingScreenTest, TheBrickBarIsOnScreenOnADesktopAPhoneAndATablet)
{
    // The phone is the tight case. The template puts the bar's centre at 0.3 of the height, plus
    // 216, minus 224. At 390 points that is 117 - 8 = 109, and the 32 point high bricks reach from
    // 93 to 125. Counted from the screen's centre it would be 195 - 224 = -29, below the edge. At
    // 1080 points both ways give 316.
    const ScreenCase cases[] = {
        {"desktop", 1920, 1080, 1.0f},
        {"phone held sideways", 2532, 1170, 3.0f},
        {"tablet held sideways", 2732, 2048, 2.0f},
        {"tablet held upright", 2048, 2732, 2.0f},
    };
    auto* scaler = view->gameObject()->AddComponent<Engine::CanvasScaler>();
    for (const ScreenCase& c : cases)
    {
        ShowOn(c, *scaler, *control);
        Frames(2);
        // World corners are read only after a forced layout, so that they belong to this display
        // and scale and not to the round before.
        Engine::Canvas::ForceUpdateCanvases();
        // The empty bricks stand for the whole bar: the template puts each filled brick at the
        // same place and in the same size as its empty one.
        for (auto* brick : view->emptyLoadingBricks)
        {
            for (const auto& corner : brick->rectTransform()->GetWorldCorners())
            {
                EXPECT_GE(corner.x, 0.0f) << c.name;
                EXPECT_LE(corner.x, static_cast<float>(c.width)) << c.name;
                EXPECT_GE(corner.y, 0.0f) << c.name;
                EXPECT_LE(corner.y, static_cast<float>(c.height)) << c.name;
            }
        }
        control->Hide();
    }
    // The display is set for the whole process, so it is put back for the tests that follow.
    Engine::Screen::SetDisplay(Engine::DisplayInfo{});
}

TEST_F(LoadingScreenTest, TheProductAndPathPicturesFitTheScreenAtEveryCanvasScale)
{
    // A picture is sized in canvas units: on a canvas that draws each unit with several pixels
    // its texture's pixel size is divided by the scale, else it is drawn that many times too big.
    const ScreenCase cases[] = {
        {"desktop", 1920, 1080, 1.0f},
        {"phone held sideways", 2532, 1170, 3.0f},
        {"tablet held upright", 2048, 2732, 2.0f},
    };
    auto texture = std::make_shared<Engine::Texture2D>(800, 400);
    // Opaque throughout, so the visible part is the whole 800 by 400 picture, and the sizes below
    // can be worked out from these numbers.
    texture->SetPixels(std::vector<Engine::Color>(800 * 400, Engine::Color(1, 1, 1, 1)));
    auto picture = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 800, 400), {0.5f, 0.5f});
    // As in the experience: the screen fills the scaled root canvas it is made in.
    Engine::GameObject* root = Engine::GameObject::CreateUI("Root", nullptr);
    root->AddComponent<Engine::Canvas>();
    auto* scaler = root->AddComponent<Engine::CanvasScaler>();
    // The screen has a canvas of its own but now hangs under a scaled one, and the fitting has to
    // go by the root's scale. It is stretched to fill that root again after the move.
    view->transform()->SetParent(root->transform(), false);
    view->rectTransform()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    for (const ScreenCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShowOn(c, *scaler, *control);
        Frames(2);
        control->SetProductImage(picture, 800, 400);
        Engine::Canvas::ForceUpdateCanvases();
        const auto corners = view->logo->rectTransform()->GetWorldCorners();
        const float drawnWidth = corners[2].x - corners[0].x;
        const float drawnHeight = corners[2].y - corners[0].y;
        EXPECT_GT(drawnWidth, 0.0f);
        EXPECT_LE(drawnWidth, static_cast<float>(c.width));
        // The phone shows up a missing division: 400 units at 3 pixels each would be 1200 pixels,
        // more than its 1170.
        EXPECT_LE(drawnHeight, static_cast<float>(c.height));
        // Drawn at the fitted scale of its pixels, whatever the canvas scale.
        EXPECT_NEAR(drawnWidth / 800.0f, view->logo->rectTransform()->localScale().x, 1e-3f);
        control->Hide();

        // The build path's picture, flown in by the animated show, likewise.
        Engine::CancellationTokenSource source;
        Engine::Task<void> shown = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), picture,
                                                                      {800, 400}, {0, 0, 0}, source.Token());
        // 1.5 s, so the flight is over and the picture has its final size. Preloading is not
        // reported here, so the show is still waiting when the Hide below cancels it.
        Frames(30);
        Engine::Canvas::ForceUpdateCanvases();
        const auto path = view->loadPathObject->rectTransform()->GetWorldCorners();
        EXPECT_LE(path[2].x - path[0].x, static_cast<float>(c.width));
        EXPECT_LE(path[2].y - path[0].y, static_cast<float>(c.height));
        EXPECT_NEAR((path[2].x - path[0].x) / 800.0f, view->loadPathObject->rectTransform()->localScale().x,
                    1e-3f);
        control->Hide();
        EXPECT_TRUE(shown.IsCanceled());
    }
    Engine::Screen::SetDisplay(Engine::DisplayInfo{});
}

TEST_F(LoadingScreenTest, TheBackButtonStaysClearOfTheNotchOnEitherSide)
{
    auto* scaler = view->gameObject()->AddComponent<Engine::CanvasScaler>();
    scaler->scaleFactor = 3.0f;
    view->gameObject()->SetActive(false);  // the safe zone finds the scaler when it is enabled again
    for (const Testing::NotchedPhone& c : Testing::NotchedPhones)
    {
        // The phone is set while the screen is hidden. The show then enables the safe zone again
        // under the new insets, and the Hide at the end of the round prepares the same for the
        // next phone.
        Testing::UsePhone(c);
        control->ShowLoading(std::make_shared<Progress>(), [] {});
        Frames(2);
        Engine::Canvas::ForceUpdateCanvases();
        const auto corners = view->backButton->rectTransform()->GetWorldCorners();
        EXPECT_GE(corners[0].x, c.safeArea.x) << c.name;
        EXPECT_LE(corners[2].x, c.safeArea.x + c.safeArea.width) << c.name;
        control->Hide();
    }
    // The display and the design system's display state belong to the process and not to the
    // fixture, so they are reset here for later tests.
    Engine::Screen::SetDisplay(Engine::DisplayInfo{});
    Mosskit::InterfaceEvents::OnApplicationQuit();
    Mosskit::DisplayUtility::ResetForTests();
}

// A show ends what waits (an animated show, a delayed hide, a flight back), and whoever waits on
// it asks for an animated show as soon as it hears of the end, while the first show is still being
// set up: that animated show is the one that stays, and its task ends with it (here by a hide),
// instead of running on unseen and hanging once the screen is hidden.
TEST_F(LoadingScreenTest, AnAnimatedShowAskedForWhenAShowEndsWhatWaitedStaysAndEnds)
{
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    Engine::CancellationTokenSource source;
    // Lives outside the rounds because the waiting coroutine writes to it through a pointer; each
    // round empties it first.
    std::optional<Engine::Task<void>> asked;
    // Asks for an animated show once `task` has ended, completed or cancelled.
    auto animatedAfter = [](Engine::Task<void> task, LoadingScreenControl* screen,
                            std::shared_ptr<Engine::Sprite> picture, Engine::CancellationToken token,
                            std::optional<Engine::Task<void>>* into) -> Engine::Task<void>
    {
        try
        {
            co_await task;
        }
        catch (const Engine::OperationCanceledException&)
        {
        }
        *into = screen->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), picture, {200, 100},
                                                  {0, 0, 0}, token);
    };
    // This lambda may capture by reference, as it is no coroutine itself: it hands the captured
    // things on as arguments and returns.
    auto showAfter = [&](Engine::Task<void> task)
    { return animatedAfter(std::move(task), control.get(), sprite, source.Token(), &asked); };
    const char* ended[] = {"animated show", "delayed hide", "flight back"};
    const char* shows[] = {"show", "animated show"};
    for (const std::string what : ended)
    {
        for (const std::string show : shows)
        {
            SCOPED_TRACE(show + " ends the " + what);
            asked.reset();
            std::optional<Engine::Task<void>> waiter;
            if (what == "animated show")
            {
                waiter = showAfter(control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite,
                                                                      {200, 100}, {0, 0, 0}, source.Token()));
                Frames(30);
            }
            else if (what == "delayed hide")
            {
                control->ShowLoading(std::make_shared<Progress>(), nullptr);
                waiter = showAfter(control->HideAnimatedTask());
            }
            else
            {
                control->ShowLoading(std::make_shared<Progress>(), nullptr);
                waiter = showAfter(control->CancelAnimatedLoad({10, 10, 0}));
            }
            std::optional<Engine::Task<void>> first;
            if (show == "show")
                control->ShowLoading(std::make_shared<Progress>(), nullptr);
            else
                first = control->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100},
                                                           {0, 0, 0}, source.Token());
            // No frame has run since the show above, so the waiter went on inside that call and
            // asked for its own show there. Were it resumed later, the two shows would not overlap
            // and the case would go untested.
            ASSERT_TRUE(waiter->IsCompletedSuccessfully());
            ASSERT_TRUE(asked.has_value());
            EXPECT_FALSE(asked->IsCompleted());
            // The outer animated show finds itself replaced while it is still being set up. It
            // must end its own task and not start its flight, or it would take the screen from the
            // show asked for last.
            if (first)
            {
                EXPECT_TRUE(first->IsCanceled()) << "the show asked for after it replaces it";
            }
            EXPECT_TRUE(view->loadPathObject->gameObject()->activeSelf())
                << "the asked-for show is on screen";
            Frames(5);
            // The hide has to find the asked-for show as the current one in order to cancel it. A
            // show whose routine or failure callback had been overwritten by the outer one would
            // stay open here.
            control->Hide();
            Frames(5);
            EXPECT_TRUE(asked->IsCanceled()) << "the asked-for show's task never ended";
        }
    }
}

TEST_F(LoadingScreenTest, WhatAWaiterAsksForWhileTheScreenGoesEnds)
{
    // The screen goes with its scene (no disposal) while an animated show or a delayed hide waits;
    // whoever waited on it asks the screen, which is being destroyed, for the next thing. Nothing
    // can run on a screen that goes, so each of these ends at once instead of waiting for good.
    auto texture = std::make_shared<Engine::Texture2D>(4, 4);
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 4, 4), {0.5f, 0.5f});
    auto askAfter = [](Engine::Task<void> task, std::function<Engine::Task<void>()> ask,
                       std::optional<Engine::Task<void>>* into) -> Engine::Task<void>
    {
        try
        {
            co_await task;
        }
        catch (const Engine::OperationCanceledException&)
        {
        }
        *into = ask();
    };
    const char* waits[] = {"animated show", "delayed hide"};
    const char* asks[] = {"delayed hide", "flight back", "animated show", "progress"};
    for (const std::string wait : waits)
    {
        for (const std::string ask : asks)
        {
            SCOPED_TRACE(ask + " asked for when the " + wait + " ends");
            Renew();
            Engine::CancellationTokenSource source;
            auto progress = std::make_shared<Progress>();
            std::optional<Engine::Task<void>> asked;
            LoadingScreenControl* screen = control.get();
            // The thing asked for is chosen when the wait ends, inside the destruction of the
            // view. The references it captures are to locals of this round, which outlive the
            // frame that destroys the screen.
            std::function<Engine::Task<void>()> next = [&, screen]() -> Engine::Task<void>
            {
                if (ask == "delayed hide")
                    return screen->HideAnimatedTask();
                if (ask == "flight back")
                    return screen->CancelAnimatedLoad({10, 10, 0});
                if (ask == "animated show")
                    return screen->ShowAnimatedLoadingScreen(std::make_shared<Progress>(), sprite, {200, 100},
                                                             {0, 0, 0}, source.Token());
                // 0.9 of 8 bricks is 7.2, so on a living screen brick 7 would begin to blink. The
                // report comes while no routine can be started on the view, and must pass without
                // an exception.
                progress->Report(0.9f);
                return Engine::CompletedTask();
            };
            Engine::Task<void> waited;
            if (wait == "animated show")
            {
                waited = control->ShowAnimatedLoadingScreen(progress, sprite, {200, 100}, {0, 0, 0},
                                                            source.Token());
                Frames(30);
            }
            else
            {
                control->ShowLoading(progress, nullptr);
                waited = control->HideAnimatedTask();
                // 0.1 s, so the delayed hide has not reached its completion at 0.5 s and the task
                // is still open.
                Frames(2);
            }
            auto waiter = askAfter(waited, next, &asked);
            ASSERT_FALSE(waiter.IsCompleted());
            Engine::Ref<Engine::GameObject> gone(view->gameObject());
            // Only the view is destroyed; the agent stays and is disposed by the next Renew or by
            // TearDown, when its view no longer exists.
            Engine::Destroy(view->gameObject());
            Frames(1);
            ASSERT_EQ(gone.Get(), nullptr);
            // The coroutine catches only the cancellation of what it waited on. An exception out
            // of the request itself ends the waiter as failed and leaves `asked` empty, which the
            // check below skips, having nothing to read.
            EXPECT_TRUE(waiter.IsCompletedSuccessfully()) << "the ask threw";
            if (!asked)
                continue;
            // How it ended is left open: a hide or a flight back may complete where an animated
            // show is cancelled. What counts is that nobody is left waiting.
            EXPECT_TRUE(asked->IsCompleted()) << "the asked-for task waits on a screen that is gone";
            Frames(100);
            EXPECT_TRUE(asked->IsCompleted());
        }
    }
}
