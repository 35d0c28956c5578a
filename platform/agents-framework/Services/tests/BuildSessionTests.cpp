#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "engine/core/Time.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents-framework/Services/Experience/TimelineSession.h"

using namespace ZORVPlatform::Experience;

namespace
{

class BuildSessionTest : public ServicesTest::ServicesFixture
{
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        Engine::SceneRuntime::Instance().Reset();
        TimelineSession::ForegroundTimeoutInSeconds = 600;
        TimelineSession::BackgroundTimeoutInSeconds = 300;
        Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
        Engine::SystemInfo::batteryLevel = 0.5f;
        events = std::make_shared<IAppEvents>();
        persistence = std::make_shared<PrefboxTimelineSessionPersistence>();
    }
    void TearDown() override
    {
        session.reset();
        Engine::SceneRuntime::Instance().Reset();
        TimelineSession::ForegroundTimeoutInSeconds = 600;
        ServicesFixture::TearDown();
    }

    void NewSession()
    {
        auto context = std::make_shared<TimelineTrackingContext>();
        session = std::make_unique<TimelineSession>(events, persistence, context);
        session->OnSKUExit.Add([this](const TimelineTrackingContext& c) { exits.push_back(c.ExitType); });
    }
    static void Wait(double seconds) { Engine::Time::Virtual()->Advance(seconds); }

    std::shared_ptr<IAppEvents> events;
    std::shared_ptr<PrefboxTimelineSessionPersistence> persistence;
    std::unique_ptr<TimelineSession> session;
    std::vector<ExitType> exits;
};

TEST_F(BuildSessionTest, LateInputEndsAsForegroundIdleOnce)
{
    NewSession();
    Wait(599);
    events->ReceivedInput.Invoke();
    EXPECT_TRUE(exits.empty());
    Wait(600);
    events->ReceivedInput.Invoke();
    events->ReceivedInput.Invoke();
    EXPECT_EQ(exits, std::vector<ExitType>{ExitType::ForegroundIdle});
}

TEST_F(BuildSessionTest, SleepTimeoutCapsTheForegroundTimeoutForLaterSessions)
{
    Engine::Screen::SetSleepTimeout(120);
    NewSession();
    EXPECT_EQ(TimelineSession::ForegroundTimeoutInSeconds, 120);
    Engine::Screen::SetSleepTimeout(Engine::SleepTimeout::NeverSleep);
    NewSession();
    EXPECT_EQ(TimelineSession::ForegroundTimeoutInSeconds, 120);
}

struct PauseCase
{
    double secondsSinceTouch;
    ExitType stored;
};

TEST_F(BuildSessionTest, PauseStoresTheExitTypeOfTheTimeOutTable)
{
    const PauseCase cases[] = {{5, ExitType::AppClosed},        {590, ExitType::AppClosed},
                               {591, ExitType::ForegroundIdle}, {600, ExitType::ForegroundIdle},
                               {609, ExitType::ForegroundIdle}, {610, ExitType::AppClosed}};
    for (const auto& c : cases)
    {
        NewSession();
        Wait(c.secondsSinceTouch);
        events->OnAppPause.Invoke(true);
        TimelineTrackingContext stored;
        ASSERT_TRUE(persistence->TryLoad(stored)) << c.secondsSinceTouch;
        EXPECT_EQ(stored.ExitType, c.stored) << c.secondsSinceTouch;
        EXPECT_TRUE(exits.empty());
    }
    bool logged = false;
    for (const auto& line : EngineLog())
        logged = logged || line.message == "OnAppPause: True";
    EXPECT_TRUE(logged);
}

TEST_F(BuildSessionTest, ResumeAfterTheBackgroundTimeOutEndsAsBackgroundIdle)
{
    NewSession();
    Wait(299);
    events->OnAppPause.Invoke(true);
    events->OnAppPause.Invoke(false);
    EXPECT_TRUE(exits.empty());
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(PrefboxTimelineSessionPersistence::Key));

    Wait(300);
    events->OnAppPause.Invoke(true);
    events->OnAppPause.Invoke(false);
    EXPECT_EQ(exits, std::vector<ExitType>{ExitType::BackgroundIdle});
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(PrefboxTimelineSessionPersistence::Key));
}

TEST_F(BuildSessionTest, HandlerMayDropTheSessionItsEndReportsOn)
{
    struct Case
    {
        const char* name;
        void (*end)(IAppEvents& events);
        ExitType exitType;
    };
    const Case cases[] = {
        {"late input", [](IAppEvents& e) { e.ReceivedInput.Invoke(); }, ExitType::ForegroundIdle},
        {"late resume",
         [](IAppEvents& e)
         {
             e.OnAppPause.Invoke(true);
             e.OnAppPause.Invoke(false);
         },
         ExitType::BackgroundIdle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        exits.clear();
        session = std::make_unique<TimelineSession>(events, persistence,
                                                    std::make_shared<TimelineTrackingContext>());
        session->OnSKUExit.Add(
            [this](const TimelineTrackingContext& record)
            {
                exits.push_back(record.ExitType);
                session.reset();
            });
        // A later handler still gets the record of the dropped session.
        session->OnSKUExit.Add([this](const TimelineTrackingContext& record)
                               { exits.push_back(record.ExitType); });
        Wait(1000);
        c.end(*events);
        EXPECT_EQ(session, nullptr);
        EXPECT_EQ(exits, (std::vector<ExitType>{c.exitType, c.exitType}));
        EXPECT_FALSE(Engine::PlayerPrefs::HasKey(PrefboxTimelineSessionPersistence::Key));
        // The dropped session hears nothing more.
        Wait(1000);
        c.end(*events);
        EXPECT_EQ(exits.size(), 2u);
    }
}

// Sessions made by the factory share one app-events source. An end handler of one session that
// stops or drops another one, while both hear the same input or resume, leaves the other deaf
// from then on: it does not end once more, and a dropped one is not reached at all.
TEST_F(BuildSessionTest, SessionStoppedOrDroppedByAnotherSessionsEndHearsNoMore)
{
    struct Case
    {
        const char* name;
        bool drop;  // drop the other session, or only end it by hand
        void (*end)(IAppEvents& events);
    };
    const Case cases[] = {
        {"late input, manual exit", false, [](IAppEvents& e) { e.ReceivedInput.Invoke(); }},
        {"late input, dropped", true, [](IAppEvents& e) { e.ReceivedInput.Invoke(); }},
        {"late resume, manual exit", false,
         [](IAppEvents& e)
         {
             e.OnAppPause.Invoke(true);
             e.OnAppPause.Invoke(false);
         }},
        {"late resume, dropped", true,
         [](IAppEvents& e)
         {
             e.OnAppPause.Invoke(true);
             e.OnAppPause.Invoke(false);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<char, ExitType>> ends;
        auto first = std::make_unique<TimelineSession>(events, persistence,
                                                       std::make_shared<TimelineTrackingContext>());
        auto second = std::make_unique<TimelineSession>(events, persistence,
                                                        std::make_shared<TimelineTrackingContext>());
        second->OnSKUExit.Add([&ends](const TimelineTrackingContext& r)
                              { ends.emplace_back('b', r.ExitType); });
        first->OnSKUExit.Add(
            [&](const TimelineTrackingContext& r)
            {
                ends.emplace_back('a', r.ExitType);
                if (second == nullptr)
                    return;
                if (c.drop)
                    second.reset();
                else
                    second->ManualExit();
            });
        Wait(1000);
        c.end(*events);
        const ExitType late = ends.empty() ? ExitType::NotDetermined : ends.front().second;
        std::vector<std::pair<char, ExitType>> expected{{'a', late}};
        if (!c.drop)
            expected.emplace_back('b', ExitType::ManualExit);
        EXPECT_EQ(ends, expected);
        first.reset();
        second.reset();
    }
}

TEST_F(BuildSessionTest, StepsAreRecordedByIdThenNameThenNull)
{
    NewSession();
    session->SetStepInfo({"", "Step 3", 2});
    session->SetStepInfo({"", "", 5});
    EXPECT_EQ(session->Context().StartStepId, "Step 3");
    EXPECT_EQ(session->Context().StartStepIndex, 2);
    EXPECT_EQ(session->Context().ExitStepId, "null");
    EXPECT_EQ(session->Context().ExitStepIndex, 5);
}

TEST_F(BuildSessionTest, ManualExitReportsOnceAndStopsListening)
{
    NewSession();
    session->ManualExit();
    Wait(1000);
    events->ReceivedInput.Invoke();
    events->OnAppPause.Invoke(true);
    EXPECT_EQ(exits, std::vector<ExitType>{ExitType::ManualExit});
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(PrefboxTimelineSessionPersistence::Key));
}

// A session left while the app is paused has reported its end: the record its pause stored
// must not be read at the next start and reported a second time.
TEST_F(BuildSessionTest, ManualExitWhilePausedLeavesNoRecordForTheNextStart)
{
    NewSession();
    Wait(5);
    events->OnAppPause.Invoke(true);
    ASSERT_TRUE(persistence->HasStored());
    session->ManualExit();
    EXPECT_EQ(exits, std::vector<ExitType>{ExitType::ManualExit});
    EXPECT_FALSE(persistence->HasStored());
    EXPECT_FALSE(TimelineSession::Factory::TryLoadPreviousBuildContextEvent().first);
}

// A manual exit is the session's last end: neither a second manual exit nor a step recorded late,
// past the foreground time-out, reports the session once more.
TEST_F(BuildSessionTest, NoEndIsReportedAfterTheManualExit)
{
    NewSession();
    session->ManualExit();
    session->ManualExit();
    Wait(1000);
    session->SetStepInfo({"late", "Late", 3});
    EXPECT_EQ(exits, std::vector<ExitType>{ExitType::ManualExit});
    EXPECT_EQ(session->Context().ExitType, ExitType::ManualExit);
    EXPECT_EQ(session->Context().ExitStepId, "late");
}

TEST_F(BuildSessionTest, FactoryStartsOnTheSceneComponentAndTheStoredRecordRoundTrips)
{
    TimelineStepInfo start{"", "", 0};
    auto tracked = TimelineSession::Factory::StartTracking("75300", "Car", std::nullopt, "Main", nullptr);
    EXPECT_EQ(tracked->Context().StartStepId, "");
    EXPECT_EQ(tracked->Context().StartStepIndex, 0);
    EXPECT_EQ(tracked->Context().AppSession, TimelineSession::SessionGuid());
    EXPECT_FLOAT_EQ(tracked->Context().StartBatteryLevel, 0.5f);
    EXPECT_NE(Engine::GameObject::Find("BuildSessionAppEvents"), nullptr);
    tracked->SetStepInfo({"s4", "", 3});
    EXPECT_EQ(tracked->Context().StartStepId, "");  // only the exit step changes
    EXPECT_EQ(tracked->Context().ExitStepId, "s4");

    Engine::SceneRuntime::Instance().SendApplicationPause(true);  // through the component's hook
    auto [found, event] = TimelineSession::Factory::TryLoadPreviousBuildContextEvent();
    ASSERT_TRUE(found);
    EXPECT_EQ(event.first, "zorv-timeline-session");
    EXPECT_EQ(event.second["exit_type"], "AppClosed");
    EXPECT_EQ(event.second["end_step"], "s4");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(PrefboxTimelineSessionPersistence::Key));

    auto [again, none] = TimelineSession::Factory::TryLoadPreviousBuildContextEvent();
    EXPECT_FALSE(again);
    EXPECT_EQ(none.first, "");
    EXPECT_TRUE(none.second.empty());
}

TEST_F(BuildSessionTest, AppEventsObjectIsMadeAgainAfterItWasDestroyed)
{
    auto* first = TimelineSession::Factory::AppEvents();
    EXPECT_EQ(TimelineSession::Factory::AppEvents(), first);
    auto session = TimelineSession::Factory::Create(nullptr);
    first->Dispose();
    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);  // the destroy happens at the end of the frame
    auto* second = TimelineSession::Factory::AppEvents();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject()->name, "BuildSessionAppEvents");
    session.reset();  // the old session's events outlived their object safely
}

TEST_F(BuildSessionTest, StoredRecordFormIsExact)
{
    TimelineTrackingContext record;
    record.SKUId = "1";
    record.StartTime = Engine::DateTime::FromTicks(638000000000000000, Engine::DateTimeKind::Utc);
    persistence->Save(record);
    EXPECT_EQ(
        Engine::PlayerPrefs::GetString(PrefboxTimelineSessionPersistence::Key),
        R"({"SKUId":"1","SubModel":"","SubModelVxid":null,"PathName":"","StartStepId":"","StartStepIndex":-1,)"
        R"("ExitStepId":"","ExitStepIndex":0,"TotalStepsInTimeline":0,"StartBatteryLevel":0.0,)"
        R"("ExitBatteryLevel":0.0,"ExitType":0,"StartTime":"2022-09-28T22:13:20.0000000Z",)"
        R"("EndTime":"0001-01-01T00:00:00.0000000","AppSession":null,"LastTouch":"0001-01-01T00:00:00.0000000"})");
}

TEST_F(BuildSessionTest, UnreadableStoredRecordIsNeitherLostNorTakenAsNothing)
{
    Engine::PlayerPrefs::SetString(PrefboxTimelineSessionPersistence::Key, "{\"ExitType\":\"oops\"");
    auto [found, event] = TimelineSession::Factory::TryLoadPreviousBuildContextEvent();
    EXPECT_FALSE(found);
    EXPECT_TRUE(Engine::PlayerPrefs::HasKey(PrefboxTimelineSessionPersistence::Key));
    EXPECT_FALSE(LoggedContaining("stored build session could not be read").empty());
}

}  // namespace
