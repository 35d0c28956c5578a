/*
 * Checks the bookkeeping that decides when frames must be drawn at the high rate. A Refreshable
 * counts its open requests per content type and marks a type as changed; HighRefreshRateManager
 * asks its registered refreshables and clears the marks it has read, so a change without an open
 * request counts for one query. Registration takes two calls, SetHighRefreshRateManager on the
 * refreshable and AddRefreshable on the manager. The last tests turn the display's rate into the
 * target of the frame loop.
 */
#include "AgentTestSupport.h"

#include <limits>

#include "engine/core/Time.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/PAC/Refresh/Refreshable.h"

using namespace AgentTests;
using ZORVPlatform::HighRefreshRateType;
using VEXO::ModelSDK::Logging::LogLevel;

namespace
{
constexpr auto TwoD = HighRefreshRateType::TwoDimensional;
constexpr auto ThreeD = HighRefreshRateType::ThreeDimensional;
constexpr auto All = HighRefreshRateType::All;
constexpr auto None = HighRefreshRateType::None;
}  // namespace

class RefreshRateTest : public AgentFixture
{
};

TEST_F(RefreshRateTest, RequestsOpenAndClosePerContentType)
{
    Refreshable r;
    r.BeginHighRefreshRate(TwoD, "first");
    r.BeginHighRefreshRate(TwoD, "second");
    // Two requests were open, so one remains and the type stays on. The counter goes by content
    // type.
    r.EndHighRefreshRate(TwoD, "first");
    EXPECT_TRUE(HasFlags(r.GetHighRefreshRateType(), TwoD));
    r.BeginHighRefreshRate(ThreeD, "scene");
    EXPECT_EQ(r.GetHighRefreshRateType(), TwoD | ThreeD);
    r.EndHighRefreshRate(TwoD, "second");
    EXPECT_EQ(r.GetHighRefreshRateType(), ThreeD);
    r.EndHighRefreshRate(ThreeD, "scene");
    EXPECT_EQ(r.GetHighRefreshRateType(), None);

    // Closing without an open request stays at 0 and marks both kinds as changed.
    r.CleanHighRefreshRateDirtyFlag(All);
    r.EndHighRefreshRate(ThreeD, "none open");
    EXPECT_EQ(r.OpenRequests(ThreeD), 0);
    EXPECT_EQ(r.GetHighRefreshRateType(), None);
    EXPECT_TRUE(r.DidHighRefreshRateJustChange(TwoD));
    EXPECT_TRUE(r.DidHighRefreshRateJustChange(ThreeD));
    // Shows why the count must not fall below 0: from -1 this request would only bring it back to
    // 0, and the type would not count as open.
    r.BeginHighRefreshRate(ThreeD);
    EXPECT_EQ(r.OpenRequests(ThreeD), 1);
}

TEST_F(RefreshRateTest, ChangeMarksPerKindAndTrigger)
{
    Refreshable r;
    EXPECT_FALSE(r.DidHighRefreshRateJustChange(All));
    r.BeginHighRefreshRate(TwoD);
    EXPECT_TRUE(r.DidHighRefreshRateJustChange(TwoD));
    EXPECT_FALSE(r.DidHighRefreshRateJustChange(ThreeD));
    r.CleanHighRefreshRateDirtyFlag(All);

    // Marks the types as changed without opening a request, so there is nothing to close
    // afterwards.
    r.TriggerHighRefreshRate(All);
    for (auto kind : {TwoD, ThreeD, All})
    {
        EXPECT_TRUE(r.DidHighRefreshRateJustChange(kind));
    }
    EXPECT_FALSE(r.DidHighRefreshRateJustChange(None));
    r.CleanHighRefreshRateDirtyFlag(TwoD);
    EXPECT_FALSE(r.DidHighRefreshRateJustChange(TwoD));
    EXPECT_TRUE(r.DidHighRefreshRateJustChange(ThreeD));
}

TEST_F(RefreshRateTest, TwoDimensionalRequestDoesNotEraseAThreeDimensionalChange)
{
    Refreshable r;
    r.BeginHighRefreshRate(ThreeD);
    r.EndHighRefreshRate(ThreeD);  // the 3D animation just ended
    r.BeginHighRefreshRate(TwoD);  // a UI animation starts before the manager looks
    EXPECT_TRUE(r.DidHighRefreshRateJustChange(ThreeD));
    r.EndHighRefreshRate(TwoD);
    EXPECT_TRUE(r.DidHighRefreshRateJustChange(ThreeD));

    HighRefreshRateManager manager;
    // r was not given this manager through SetHighRefreshRateManager and so does not know it. That
    // is why the test removes the entry itself at the end.
    manager.AddRefreshable(&r);
    // No 3D request is open any more, so only the mark makes this true. The query clears the mark,
    // and the same question right after it gives false.
    EXPECT_TRUE(manager.NeedsHighRefreshRate(ThreeD));  // the last 3D frame is drawn
    EXPECT_FALSE(manager.NeedsHighRefreshRate(ThreeD));
    manager.RemoveRefreshable(&r);
}

TEST_F(RefreshRateTest, ManagerSeesAChangeMarkOnce)
{
    auto manager = std::make_shared<HighRefreshRateManager>();
    EXPECT_FALSE(manager->NeedsHighRefreshRate(ThreeD));  // empty registry
    Refreshable ui;
    Refreshable scene;
    ui.SetHighRefreshRateManager(manager);
    manager->AddRefreshable(&ui);
    scene.SetHighRefreshRateManager(manager);
    manager->AddRefreshable(&scene);

    ui.BeginHighRefreshRate(TwoD);
    // With the marks gone, the positive answers in the loop can come only from the open request.
    ui.CleanHighRefreshRateDirtyFlag(All);
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(manager->NeedsHighRefreshRate(TwoD)) << frame;   // open request: every frame
        EXPECT_FALSE(manager->NeedsHighRefreshRate(ThreeD)) << frame;  // no 3D mark
    }

    scene.BeginHighRefreshRate(ThreeD);
    // This query also clears the mark from opening, so the one found after EndHighRefreshRate is
    // new.
    EXPECT_TRUE(manager->NeedsHighRefreshRate(ThreeD));
    scene.EndHighRefreshRate(ThreeD);
    EXPECT_TRUE(manager->NeedsHighRefreshRate(ThreeD));   // just ended: once
    EXPECT_FALSE(manager->NeedsHighRefreshRate(ThreeD));  // then no more

    // All: only entries of type All or with either mark (opening and closing a 3D request also
    // marks 2D content as changed).
    EXPECT_TRUE(scene.DidHighRefreshRateJustChange(TwoD));
    EXPECT_TRUE(manager->NeedsHighRefreshRate(All));
    // ui still has a 2D request open, but its type is not All and its mark is gone, so it does not
    // qualify. Only the mark on scene made the query before this one true.
    EXPECT_FALSE(manager->NeedsHighRefreshRate(All));
    ui.TriggerHighRefreshRate(TwoD);
    scene.TriggerHighRefreshRate(ThreeD);
    // The query must not stop at the first match. The mark on ui is enough for a true answer, but
    // the one on scene has to be cleared in the same pass, or it would count again in the next
    // frame.
    EXPECT_TRUE(manager->NeedsHighRefreshRate(All));  // both qualify, both cleared
    EXPECT_FALSE(ui.DidHighRefreshRateJustChange(All));
    EXPECT_FALSE(scene.DidHighRefreshRateJustChange(All));

    // Only ui is listed, for its open 2D request. Triggering scene has set a mark but opened
    // nothing.
    EXPECT_EQ(manager->GetAllHighRefreshRateRefreshables().size(), 1u);
    EXPECT_EQ(manager->GetAllHighRefreshRateRefreshables(TwoD).size(), 1u);
    EXPECT_EQ(manager->GetAllHighRefreshRateRefreshables(ThreeD).size(), 0u);
}

TEST_F(RefreshRateTest, RegistrationsAndDisposal)
{
    auto first = std::make_shared<HighRefreshRateManager>();
    auto second = std::make_shared<HighRefreshRateManager>();
    {
        Refreshable r;
        r.SetHighRefreshRateManager(first);
        first->AddRefreshable(&r);
        first->AddRefreshable(&r);  // twice: two entries
        EXPECT_EQ(first->Count(), 2u);
        r.SetHighRefreshRateManager(second);  // leaves the first manager, entry by entry
        EXPECT_EQ(first->Count(), 1u);
        // r now belongs to the second manager and would leave only that one when it goes. The
        // entry left in the first has to be removed by hand, or it would point to a destroyed
        // object.
        first->RemoveRefreshable(&r);
        EXPECT_EQ(first->Count(), 0u);
        second->AddRefreshable(&r);
        EXPECT_EQ(r.GetHighRefreshRateManager(), second);
    }
    EXPECT_EQ(second->Count(), 0u);  // a refreshable leaves its manager when it goes

    Refreshable r;
    r.BeginHighRefreshRate(TwoD);
    second->AddRefreshable(&r);
    second->Dispose();
    EXPECT_FALSE(second->NeedsHighRefreshRate(TwoD));
    // After Dispose the manager takes no new entries. The call is ignored without an error, and
    // the removal below has to be accepted as well.
    second->AddRefreshable(&r);
    EXPECT_EQ(second->Count(), 0u);
    second->RemoveRefreshable(&r);
}

TEST_F(RefreshRateTest, ViewsRegisterTheirRefreshableAndLeaveWhenDestroyed)
{
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    EXPECT_EQ(refresh->Count(), 1u);
    EXPECT_EQ(view->GetHighRefreshRateManager(), refresh);
    view->BeginHighRefreshRate(TwoD, "tween");
    EXPECT_TRUE(refresh->NeedsHighRefreshRate(TwoD));
    view->EndHighRefreshRate(TwoD, "tween");
    // The request is closed, and this one positive answer comes from the mark that closing left.
    EXPECT_TRUE(refresh->NeedsHighRefreshRate(TwoD));
    EXPECT_FALSE(refresh->NeedsHighRefreshRate(TwoD));
    view->Destroy();
    // The entry is gone as soon as Destroy returns, without waiting for a frame. The frame that
    // follows must not bring it back.
    EXPECT_EQ(refresh->Count(), 0u);
    Frame();
    EXPECT_EQ(refresh->Count(), 0u);
}

TEST_F(RefreshRateTest, LongOpenRequestIsReportedAfterTenSeconds)
{
    Refreshable r;
    auto* go = Engine::GameObject::Create("Spinner");
    r.CheckHighRefreshRateCounter(go);  // nothing open: arms the timer
    r.BeginHighRefreshRate(ThreeD);
    r.BeginHighRefreshRate(TwoD);
    for (int i = 0; i < 39; ++i)  // 9.75 s of frames
    {
        Engine::PlayerLoop::Instance().Tick(0.25f);
        r.CheckHighRefreshRateCounter(go);
    }
    EXPECT_TRUE(LogMessages(LogLevel::Warn).empty());
    // The fortieth step. 0.25 is exact in binary, so the sum is exactly 10.0 with no rounding
    // error: the report comes on reaching ten seconds, not only once they are exceeded.
    Engine::PlayerLoop::Instance().Tick(0.25f);
    r.CheckHighRefreshRateCounter(go);
    EXPECT_EQ(LogMessages(LogLevel::Warn),
              (std::vector<std::string>{"HighRefreshRateType.ThreeDimensional is still active after 10 seconds in Spinner",
                                        "HighRefreshRateType.TwoDimensional is still active after 10 seconds in Spinner"}));
}

TEST(ScreenRefreshRateTest, TargetFrameRates)
{
    using ZORVPlatform::ScreenRefreshRate;
    struct Case
    {
        float display;
        int full, half, third;
    };
    // The rate is first brought to at most 60 and then divided as an integer: 120 gives 60, 30 and
    // 20, while 50 gives 50, 25 and 16, since 50 / 3 is cut down. 59.94 is rounded to 60, not cut
    // to 59. 0 and 0.5 are no usable rate and give the default. Converting a float outside the
    // range of int is undefined in C++, so the limit has to be applied before the conversion.
    for (const Case& c : {Case{120.0f, 60, 30, 20}, Case{50.0f, 50, 25, 16}, Case{0.0f, 60, 30, 20},
                          Case{0.5f, 60, 30, 20}, Case{59.94f, 60, 30, 20},
                          // Past the range of int, or no number: the cap (60) or the default (60).
                          Case{3e9f, 60, 30, 20}, Case{std::numeric_limits<float>::max(), 60, 30, 20},
                          Case{std::numeric_limits<float>::infinity(), 60, 30, 20},
                          Case{std::numeric_limits<float>::quiet_NaN(), 60, 30, 20}})
    {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(HighRefreshRateManager::TargetFrameRate(ScreenRefreshRate::Full, c.display), c.full);
        EXPECT_EQ(HighRefreshRateManager::TargetFrameRate(ScreenRefreshRate::Half, c.display), c.half);
        EXPECT_EQ(HighRefreshRateManager::TargetFrameRate(ScreenRefreshRate::Third, c.display), c.third);
    }
}

TEST_F(RefreshRateTest, ScreenRefreshRateSetsTheFrameLoopTarget)
{
    Engine::DisplayInfo display;
    display.refreshRate = 120.0f;
    Engine::Screen::SetDisplay(display);
    auto& loop = Engine::PlayerLoop::Instance();
    // Starts from a value other than 0, so the check below can see that applying a rate resets it.
    loop.vSyncCount = 2;
    // The display's 120 is capped at 60 before it is halved, which gives 30 and not 60.
    HighRefreshRateManager::ApplyScreenRefreshRate(ZORVPlatform::ScreenRefreshRate::Half);
    EXPECT_EQ(loop.targetFrameRate, 30);
    EXPECT_EQ(loop.vSyncCount, 0);
    HighRefreshRateManager::ApplyScreenRefreshRate(ZORVPlatform::ScreenRefreshRate::Full);
    EXPECT_EQ(loop.targetFrameRate, 60);
    // The frame loop is one shared instance, so the target set here would otherwise carry over
    // into tests that run later.
    loop.targetFrameRate = -1;
}
