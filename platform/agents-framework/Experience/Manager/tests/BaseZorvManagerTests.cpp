/*
 * Drives a manager through starts, exits and failures on the simulated player loop and checks what
 * the host sees and what state is left. The test manager overrides the slow or external steps, so
 * that a test can hold or fail the initialization and the making of the experience. Manager,
 * experience and host handlers write to one log, which makes their relative order comparable. The
 * fixture sets a known scene, screen state and empty render pipeline first, and most tests compare
 * against these after the exit. Work started by a call finishes only as frames are run, so tests
 * step the loop before they check.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Experience/Manager/BaseZorvManager.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "testing/AreaRegistration.h"
#include "testing/PlatformFixture.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes,
                         &ZORVPlatform::RegisterAgentsFramework)

using namespace ZORVPlatform;
using namespace ZORVPlatform::Experience;

namespace
{

/// The smallest experience: records what the manager asks of it.
class RecordingExperience final : public IBaseZorvExperience
{
public:
    // The log is held by reference and belongs to the fixture, so it must outlive the experience.
    explicit RecordingExperience(std::vector<std::string>& log) : _log(log) {}
    ExperienceRelays& Relays() override { return relays; }
    void Notify(const PAC::EventArgumentPtr&) override {}
    PAC::DebugResponsePtr HandleDebugRequest(PAC::DebugRequest&) override { return nullptr; }
    void StartExperience() override { _log.push_back("start"); }
    Engine::Task<void> OnExperienceExitBegin() override
    {
        // Logged before the throw, so a failing exit step still shows up as having been called.
        _log.push_back("exit begin");
        if (throwOnExitBegin)
        {
            throw std::runtime_error("exit begin failed");
        }
        co_return;
    }
    Engine::Task<void> OnExperienceExitEnd() override
    {
        _log.push_back("exit end");
        co_return;
    }
    Engine::Task<void> HandleLoadFailException(std::exception_ptr, std::function<void()>) override { co_return; }
    void CancelLoading() override { _log.push_back("cancel"); }
    void Dispose() override
    {
        // A repeated disposal is not guarded against here: it would add a second entry, which the
        // tests that expect exactly one "dispose" would catch.
        _log.push_back("dispose");
        disposed = true;
    }
    bool IsDisposed() const override { return disposed; }

    ExperienceRelays relays;
    bool throwOnExitBegin = false;
    bool disposed = false;

private:
    std::vector<std::string>& _log;
};

// A manager whose connection, initialization and experience are under the test's control. The
// flags and holds are read when the start reaches the step concerned, so a test sets them before
// that point.
class TestManager final : public BaseZorvManager
{
public:
    TestManager(std::vector<std::string>& log, std::shared_ptr<ExperienceAppSettings> settings)
        : BaseZorvManager(ZORVPlatform::LoadArgs{}, std::move(settings)), _log(log)
    {
    }

    bool failInitialization = false;
    // When set, the initialization ends only once this completes.
    std::optional<Engine::CompletionSource<void>> holdInitialization;
    bool online = true;
    bool throwOnExitBegin = false;
    // When set, the experience is handed over only once this completes.
    std::optional<Engine::CompletionSource<void>> holdExperience;
    bool failExperience = false;
    // Null until the generation gets past its hold and its failure check. It is a second owner,
    // which lets a test reach the experience's relays after the manager has let go of it.
    std::shared_ptr<RecordingExperience> experience;
    int initializations = 0;

protected:
    Engine::Task<void> InitializeManagerAsync(Engine::CancellationToken) override
    {
        // Count, wait, then fail, in this order: with both the hold and the failure set, the
        // initialization is counted at once but throws only when the test releases it. That is how
        // a start is made to fail after an exit has overtaken it.
        ++initializations;
        if (holdInitialization)
        {
            co_await holdInitialization->Task();
        }
        if (failInitialization)
        {
            throw std::runtime_error("no service");
        }
        co_return;
    }
    Engine::Task<void> LoadGenericAccessors(Engine::CancellationToken) override
    {
        // Made anew by each call, with a theme manager that reports into this test manager's own
        // counter and flag.
        ConfigurationAccessor = std::make_shared<ZORVPlatform::ConfigurationAccessor>();
        ConfigurationAccessor->FranchiseManager =
            std::make_shared<CountingThemes>(themesDisposed, failThemeDisposal);
        co_return;
    }

public:
    // Stands for the configuration's theme manager. It keeps references to the test manager's
    // members, not copies, so the failure flag is read at disposal time and the test manager must
    // still exist then.
    struct CountingThemes : ZORVPlatform::IConfigurationFranchiseManager
    {
        CountingThemes(int& disposed, const bool& fail) : disposed(disposed), fail(fail) {}
        void Dispose() override
        {
            // Counted before the throw, so a disposal that fails still counts as one attempt.
            ++disposed;
            if (fail)
                throw std::runtime_error("a theme texture would not go");
        }
        int& disposed;
        const bool& fail;
    };
    int themesDisposed = 0;
    bool failThemeDisposal = false;

protected:
    Engine::Task<bool> ProbeConnection() override { co_return online; }
    Engine::Task<std::shared_ptr<IBaseZorvExperience>> GenerateExperienceAsync() override
    {
        // Logged before the hold and the failure, so "generate" means that the step was entered,
        // not that an experience exists.
        _log.push_back("generate");
        if (holdExperience)
        {
            co_await holdExperience->Task();
        }
        if (failExperience)
        {
            throw std::runtime_error("no experience");
        }
        experience = std::make_shared<RecordingExperience>(_log);
        // Copied into the experience at this moment; setting the manager's flag later has no
        // effect on an experience already made.
        experience->throwOnExitBegin = throwOnExitBegin;
        co_return experience;
    }

private:
    std::vector<std::string>& _log;
};

// Prepares the host's side of a launch: a host scene, a portrait screen with a sleep time-out of
// 30, and a runtime without a pipeline. The settings object is shared with the manager. The
// runtime is kept by its concrete type and shared with the global slot, so tests can see which
// pipeline was set.
class BaseZorvManagerTest : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        LoadHostScene();
        if (registerExperienceScene)
        {
            // The scene's builder adds nothing, so whatever turns up in the scene comes from the
            // launch.
            Engine::SceneManager::RegisterScene(BaseZorvManager::ExperienceSceneName, [](Engine::Scene&) {});
        }
        Engine::Screen::Reset();
        Engine::Screen::SetOrientation(Engine::ScreenOrientation::Portrait);
        Engine::Screen::SetSleepTimeout(30);
        ExperienceRuntime::Set(runtime);
        settings->LoadScenesAdditively = true;
        // Differs from the host's 30 set above, so a check can tell the experience's time-out from
        // the restored one.
        settings->ScreenSleepTimeout = -1;
        manager = std::make_shared<TestManager>(log, settings);
        // These two handlers belong to this manager only. A test that replaces the manager starts
        // without them and has to add its own, which is why the expected logs differ between
        // tests.
        manager->ExperienceExitBeginEvent().Add([this](const ExitExperienceArguments&) -> Engine::Task<void> {
            log.push_back("handler exit begin");
            co_return;
        });
        manager->ExperienceExitEndEvent().Add([this](const ExitExperienceArguments&) -> Engine::Task<void> {
            log.push_back("handler exit end");
            co_return;
        });
    }
    void TearDown() override
    {
        if (HasFailure())
        {
            // Printed before the teardown below, and only for a failed test.
            for (const auto& line : EngineLog())
                std::fprintf(stderr, "log: %s\n", line.message.c_str());
        }
        manager.reset();
        ExperienceRuntime::Set(nullptr);
        Engine::Debug::SetConsoleOutput(true);
        PlatformFixture::TearDown();
    }
    // The default of 10 frames at 0.016 s advances the simulated time by 0.16 s, enough for the
    // unheld starts here but far short of the 500 ms delay used below.
    void Frames(int n = 10) { Engine::PlayerLoop::Instance().RunFrames(n, 0.016f); }
    bool RunUntilExited()
    {
        return Engine::PlayerLoop::Instance().AdvanceUntil([this] { return manager->HasExited(); }, 2000, 0.016f);
    }
    std::string ActiveScene() const
    {
        auto* s = Engine::SceneManager::GetActiveScene();
        // With no active scene the name is empty, so a comparison with "Host" fails as an ordinary
        // check instead of dereferencing null.
        return s ? s->name() : std::string();
    }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

    /// The app registers the experience scene (the registry lasts for the process).
    bool registerExperienceScene = true;
    std::vector<std::string> log;
    std::shared_ptr<ExperienceAppSettings> settings = std::make_shared<ExperienceAppSettings>();
    std::shared_ptr<NoExperienceRuntime> runtime = std::make_shared<NoExperienceRuntime>();
    std::shared_ptr<TestManager> manager;
};

/// A launch in an app that never registered the experience scene.
class WithoutExperienceSceneTest : public BaseZorvManagerTest
{
protected:
    // Set in the constructor because the base `SetUp`, which runs after construction, reads it to
    // decide on the registration.
    WithoutExperienceSceneTest() { registerExperienceScene = false; }
};

}  // namespace

TEST_F(BaseZorvManagerTest, AStartedExperienceRelaysAndTheExitRestoresTheScreen)
{
    std::vector<float> progress;
    manager->LoadingProgressEvent().Add([&](float p) { progress.push_back(p); });
    manager->StartExperienceAsync();
    Frames();
    ASSERT_TRUE(manager->Experience());
    EXPECT_EQ(log, (std::vector<std::string>{"generate", "start"}));
    EXPECT_EQ(ActiveScene(), BaseZorvManager::ExperienceSceneName);
    EXPECT_EQ(Engine::Screen::sleepTimeout(), -1);
    ASSERT_TRUE(runtime->CurrentRenderPipeline());
    EXPECT_EQ(runtime->CurrentRenderPipeline()->Name(), ExperienceRuntime::PlatformPipelineResource);

    // Keeps the experience alive on its own, so its relays can still be raised once the exit has
    // disposed it.
    auto experience = manager->experience;
    experience->relays.LoadingProgressEvent.Invoke(0.5f);
    EXPECT_EQ(progress, (std::vector<float>{0.5f}));

    // Moves the screen away from the portrait it started in; otherwise the orientation check after
    // the exit would pass even if nothing were restored.
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
    experience->relays.RequestExperienceExitEvent.Invoke();  // an agent asks to leave
    ASSERT_TRUE(RunUntilExited());
    // The host's handlers enclose the experience's own steps, and the disposal comes between them:
    // `OnExperienceExitEnd` is called on an experience that is already disposed, so an
    // implementation must not rely there on what it has released.
    EXPECT_EQ(log, (std::vector<std::string>{"generate", "start", "handler exit begin", "exit begin", "dispose",
                                             "exit end", "handler exit end"}));
    EXPECT_FALSE(manager->Experience());
    EXPECT_FALSE(manager->ConfigurationAccessor) << "the configuration goes with the experience";
    EXPECT_EQ(manager->themesDisposed, 1) << "its theme manager is disposed at exit";
    EXPECT_EQ(ActiveScene(), "Host") << "the host's scene is active again";
    EXPECT_EQ(Engine::SceneManager::GetSceneByName(BaseZorvManager::ExperienceSceneName), nullptr);
    EXPECT_EQ(Engine::Screen::orientation(), Engine::ScreenOrientation::Portrait);
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
    EXPECT_FALSE(runtime->CurrentRenderPipeline()) << "the previous (none) pipeline is back";
    // Raised on the old experience after the exit; the list keeps its single 0.5 only if the
    // handler was taken off the relay.
    experience->relays.LoadingProgressEvent.Invoke(0.9f);
    EXPECT_EQ(progress.size(), 1u) << "the relays were unhooked at exit";
}

TEST_F(BaseZorvManagerTest, TheRelaysGetTheHandlersAsTheyWereAtTheStart)
{
    std::vector<std::string> calls;
    // Added before the start, so these are the handlers the relays are expected to receive.
    manager->LoadingProgressEvent().Add([&](float) { calls.push_back("progress before"); });
    manager->TrackEvent().Add([&](const ZORVPlatform::TrackingEvent&) { calls.push_back("track before"); });
    manager->UserSettingsUpdated().Add(
        [&](const ZORVPlatform::DataStorage::PlatformUserSettings&) { calls.push_back("settings before"); });
    manager->StartExperienceAsync();
    Frames();
    ASSERT_TRUE(manager->Experience());
    // Too late for this launch: the experience is already running, and the relays don't pick up
    // later additions to the manager's events.
    manager->LoadingProgressEvent().Add([&](float) { calls.push_back("progress after"); });
    manager->UserSettingsUpdated().Add(
        [&](const ZORVPlatform::DataStorage::PlatformUserSettings&) { calls.push_back("settings after"); });

    auto experience = manager->experience;
    experience->relays.LoadingProgressEvent.Invoke(0.5f);
    experience->relays.TrackEvent.Invoke(ZORVPlatform::TrackingEvent(nullptr, nullptr));
    experience->relays.UserSettingsUpdated.Invoke(ZORVPlatform::DataStorage::PlatformUserSettings{});
    EXPECT_EQ(calls, (std::vector<std::string>{"progress before", "track before", "settings before"}))
        << "a handler added to the manager after the start gets no calls";
    // Only the handler from before the start is there, so the count is 1: a forwarding handler
    // added by the manager would make it 2.
    EXPECT_EQ(experience->relays.LoadingProgressEvent.Count(), 1u) << "the experience calls the handler itself";

    manager->RequestExperienceExit();
    ASSERT_TRUE(RunUntilExited());
    // After the exit no relay keeps a handler, including the exit request that the manager itself
    // listens to; a late event from the experience then reaches nobody.
    EXPECT_TRUE(experience->relays.LoadingProgressEvent.Empty());
    EXPECT_TRUE(experience->relays.TrackEvent.Empty());
    EXPECT_TRUE(experience->relays.UserSettingsUpdated.Empty());
    EXPECT_TRUE(experience->relays.RequestExperienceExitEvent.Empty());
}

TEST_F(BaseZorvManagerTest, ExitRequestsWhileExitingAreIgnoredAndALaterExitRunsOnlyTheHandlers)
{
    manager->StartExperienceAsync();
    Frames();
    manager->RequestExperienceExit();
    // Comes before any frame has run since the first request, so it meets an exit that is still
    // under way.
    manager->RequestExperienceExit();
    ASSERT_TRUE(RunUntilExited());
    EXPECT_EQ(Count("handler exit begin"), 1);
    EXPECT_EQ(Count("dispose"), 1);

    // A marker unlike the host's 30 and the experience's -1: if the second exit restored the saved
    // state again, the time-out would go back to 30.
    Engine::Screen::SetSleepTimeout(5);
    manager->RequestExperienceExit();
    // The first exit has already met the condition waited for below, so frames are run to let the
    // second exit do its work before the counts are read.
    Frames();
    ASSERT_TRUE(RunUntilExited());
    EXPECT_EQ(Count("handler exit begin"), 2);
    EXPECT_EQ(Count("handler exit end"), 2);
    EXPECT_EQ(Count("exit begin"), 1) << "no experience the second time";
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 5) << "nothing is restored a second time";
}

TEST_F(BaseZorvManagerTest, AFailingExitStepDoesNotStopTheSequence)
{
    // Has to be set before the start, since the flag is copied when the experience is made.
    manager->throwOnExitBegin = true;
    manager->StartExperienceAsync();
    Frames();
    manager->RequestExperienceExit();
    ASSERT_TRUE(RunUntilExited());
    // The failure must not leave the manager marked as exiting, because requests made during an
    // exit are ignored and the next one would be lost.
    EXPECT_FALSE(manager->IsExitingExperience());
    EXPECT_EQ(Count("dispose"), 1);
    EXPECT_EQ(Count("handler exit end"), 1) << "the final steps always run";
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);

    manager->RequestExperienceExit();
    Frames();
    EXPECT_TRUE(RunUntilExited());
    EXPECT_EQ(Count("handler exit end"), 2) << "a later exit is not ignored";
}

// The configuration's theme manager goes with the experience; its failing disposal is one more
// failing exit step: the host still hears the exit's end and a later exit is not ignored.
TEST_F(BaseZorvManagerTest, AFailingThemeDisposalDoesNotStopTheExit)
{
    manager->failThemeDisposal = true;
    manager->StartExperienceAsync();
    Frames();
    manager->RequestExperienceExit();
    ASSERT_TRUE(RunUntilExited());
    // The count rises before the throw, so 1 means that the failing disposal was tried once and
    // not repeated. The accessor is dropped all the same.
    EXPECT_EQ(manager->themesDisposed, 1);
    EXPECT_FALSE(manager->ConfigurationAccessor);
    EXPECT_EQ(Count("handler exit end"), 1);
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
    EXPECT_FALSE(runtime->CurrentRenderPipeline());

    manager->RequestExperienceExit();
    Frames();
    EXPECT_TRUE(RunUntilExited());
    EXPECT_EQ(Count("handler exit end"), 2);
}

TEST_F(BaseZorvManagerTest, EveryExitHandlersTaskIsAwaited)
{
    bool slowDone = false;
    // The delay suspends this handler's coroutine, which afterwards reaches `slowDone` through the
    // lambda's captures. The lambda object must therefore stay alive until the task ends; here the
    // manager's event holds it.
    manager->ExperienceExitBeginEvent().Add([&](const ExitExperienceArguments&) -> Engine::Task<void> {
        co_await Engine::Delay(500);
        slowDone = true;
    });
    // There is no `co_` keyword in this body, so it is a plain function and not a coroutine: the
    // exception leaves the call itself and no task is ever returned. The manager has to survive
    // that as well as a task that fails.
    manager->ExperienceExitBeginEvent().Add([&](const ExitExperienceArguments&) -> Engine::Task<void> {
        throw std::runtime_error("a handler that fails");
    });
    manager->ExperienceExitBeginEvent().Add([&](const ExitExperienceArguments&) -> Engine::Task<void> { co_return; });
    manager->StartExperienceAsync();
    Frames();
    manager->RequestExperienceExit();
    // Five frames are 0.08 s, well under the 500 ms delay, so the first handler must still be
    // waiting. The experience's own exit step may not run before every handler has finished.
    Frames(5);
    EXPECT_EQ(Count("exit begin"), 0) << "the slow first handler is still waited for";
    ASSERT_TRUE(RunUntilExited());
    EXPECT_TRUE(slowDone);
    EXPECT_EQ(Count("handler exit end"), 1);
}

TEST_F(BaseZorvManagerTest, AnExitDuringTheStartLeavesNoExperienceBehind)
{
    // Must be in place before the start: the generation then stops after logging "generate", with
    // no experience made yet.
    manager->holdExperience.emplace();
    manager->StartExperienceAsync();
    Frames();
    EXPECT_EQ(log, (std::vector<std::string>{"generate"}));
    manager->RequestExperienceExit();
    // The exit completes while the start is still suspended, so it doesn't wait for the start to
    // end.
    ASSERT_TRUE(RunUntilExited());
    EXPECT_EQ(Count("handler exit end"), 1);

    // The overtaken start now resumes and receives an experience that the finished exit never saw.
    // The start itself has to dispose it, without calling `StartExperience`, and leave the host's
    // scene and screen state as they are.
    manager->holdExperience->TrySetResult();
    Frames(20);
    EXPECT_EQ(Count("start"), 0) << "the overtaken start does not start its experience";
    EXPECT_EQ(Count("dispose"), 1);
    EXPECT_FALSE(manager->Experience());
    EXPECT_EQ(ActiveScene(), "Host");
    EXPECT_EQ(Engine::SceneManager::GetSceneByName(BaseZorvManager::ExperienceSceneName), nullptr);
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
    EXPECT_FALSE(runtime->CurrentRenderPipeline());
}

TEST_F(BaseZorvManagerTest, AFailedInitializationIsALoadingErrorThenAnExit)
{
    // The connection probe picks the popup: online gives "SkuFailedPopup", offline gives
    // "SkuFailedNoInternetPopup".
    const struct
    {
        bool online;
        const char* popup;
    } cases[] = {{true, "SkuFailedPopup"}, {false, "SkuFailedNoInternetPopup"}};
    for (const auto& c : cases)
    {
        log.clear();
        // The new manager has none of the fixture's handlers. Only the two added below write to
        // the log, so the exit's end leaves no entry.
        manager = std::make_shared<TestManager>(log, settings);
        manager->failInitialization = true;
        manager->online = c.online;
        manager->RaiseLoadingErrorEvent().Add(
            [&](const std::string&, const std::string&, const std::string& popup) { log.push_back("error " + popup); });
        manager->ExperienceExitBeginEvent().Add([&](const ExitExperienceArguments&) -> Engine::Task<void> {
            log.push_back("handler exit begin");
            co_return;
        });
        manager->StartExperienceAsync();
        ASSERT_TRUE(RunUntilExited());
        // No "generate" appears: the failed initialization ends the start before an experience is
        // asked for. The error is reported before the exit begins.
        EXPECT_EQ(log, (std::vector<std::string>{"error " + std::string(c.popup), "handler exit begin"}));
        EXPECT_EQ(ActiveScene(), "Host");
        EXPECT_EQ(Engine::Screen::sleepTimeout(), 30) << "nothing was saved, nothing restored";
        EXPECT_FALSE(manager->InitDone());
    }
}

// The host side that cannot take the loading error (its bridge throws) still gets its exit.
TEST_F(BaseZorvManagerTest, AFailingLoadingErrorListenerStillLeadsToTheExit)
{
    // Covers both places where a start can fail: true fails the initialization, false lets it pass
    // and fails the generation of the experience.
    for (const bool failInitialization : {true, false})
    {
        log.clear();
        manager = std::make_shared<TestManager>(log, settings);
        manager->failInitialization = failInitialization;
        manager->failExperience = !failInitialization;
        manager->RaiseLoadingErrorEvent().Add([](const std::string&, const std::string&, const std::string&)
                                              { throw std::runtime_error("the bridge is gone"); });
        manager->ExperienceExitEndEvent().Add(
            [&](const ExitExperienceArguments&) -> Engine::Task<void>
            {
                log.push_back("handler exit end");
                co_return;
            });
        manager->StartExperienceAsync();
        EXPECT_TRUE(RunUntilExited()) << failInitialization;
        EXPECT_EQ(Count("handler exit end"), 1) << failInitialization;
        EXPECT_EQ(ActiveScene(), "Host") << failInitialization;
        EXPECT_EQ(Engine::Screen::sleepTimeout(), 30) << failInitialization;
    }
}

// The host leaves while the start still waits; the start then fails. The host has had its exit:
// no loading error and no second exit follow, and what the start made is released.
TEST_F(BaseZorvManagerTest, AStartThatFailsAfterTheExitBeganReportsNothingMore)
{
    for (const bool failInitialization : {true, false})
    {
        log.clear();
        manager = std::make_shared<TestManager>(log, settings);
        manager->ExperienceExitBeginEvent().Add(
            [&](const ExitExperienceArguments&) -> Engine::Task<void>
            {
                log.push_back("handler exit begin");
                co_return;
            });
        manager->ExperienceExitEndEvent().Add(
            [&](const ExitExperienceArguments&) -> Engine::Task<void>
            {
                log.push_back("handler exit end");
                co_return;
            });
        manager->RaiseLoadingErrorEvent().Add(
            [&](const std::string&, const std::string&, const std::string& popup)
            { log.push_back("error " + popup); });
        // Both operands are members of the same type, so this is a reference to the manager's own
        // hold and `emplace` acts on it. The held step is also the one that fails: true holds and
        // fails the initialization, false the generation.
        auto& hold = failInitialization ? manager->holdInitialization : manager->holdExperience;
        hold.emplace();
        manager->failInitialization = failInitialization;
        manager->failExperience = !failInitialization;
        manager->StartExperienceAsync();
        Frames();
        manager->RequestExperienceExit();
        ASSERT_TRUE(RunUntilExited());

        // Lets the held step go on; it then throws at once, after the host has already had its
        // whole exit.
        hold->TrySetResult();
        Frames(20);
        EXPECT_TRUE(RunUntilExited());
        std::vector<std::string> reported;
        // Left out because only the second round gets as far as the generation; without that entry
        // both rounds can be compared with the same list.
        std::copy_if(log.begin(), log.end(), std::back_inserter(reported),
                     [](const std::string& entry) { return entry != "generate"; });
        // Each handler appears exactly once and no error entry follows, so the late failure was
        // neither reported nor answered with a second exit.
        EXPECT_EQ(reported, (std::vector<std::string>{"handler exit begin", "handler exit end"}))
            << (failInitialization ? "initialization" : "experience");
        EXPECT_EQ(ActiveScene(), "Host");
        EXPECT_EQ(Engine::SceneManager::GetSceneByName(BaseZorvManager::ExperienceSceneName), nullptr);
        EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
        EXPECT_FALSE(runtime->CurrentRenderPipeline());
    }
}

// The launcher starts a launch once; a second start while the first one runs, while its
// experience runs or while it exits must not make a second experience, nor save the screen state
// the experience set as the state to restore.
TEST_F(BaseZorvManagerTest, ASecondStartWhileTheLaunchRunsIsIgnored)
{
    enum class When
    {
        Initializing,
        Running,
        Exiting
    };
    for (const When when : {When::Initializing, When::Running, When::Exiting})
    {
        log.clear();
        // Set anew in each round, so that a time-out left behind by one round can't spoil the
        // next.
        Engine::Screen::SetSleepTimeout(30);
        manager = std::make_shared<TestManager>(log, settings);
        if (when == When::Initializing)
        {
            // Keeps the first start inside its initialization, so the second start arrives in the
            // middle of it.
            manager->holdInitialization.emplace();
        }
        manager->StartExperienceAsync();
        Frames();
        if (when == When::Exiting)
        {
            // No frame runs between this request and the second start, so that start meets an exit
            // in progress.
            manager->RequestExperienceExit();
        }
        manager->StartExperienceAsync();
        if (when == When::Initializing)
        {
            manager->holdInitialization->TrySetResult();
        }
        Frames(20);
        const int at = static_cast<int>(when);
        // In the exiting round the exit has already been requested above; the other two rounds
        // first check that there was one launch, then ask for it.
        if (when != When::Exiting)
        {
            EXPECT_EQ(Count("generate"), 1) << at;
            EXPECT_EQ(manager->initializations, 1) << at;
            manager->RequestExperienceExit();
        }
        ASSERT_TRUE(RunUntilExited()) << at;
        // Gives a second start that was merely postponed the frames to show itself; it would raise
        // the count of "generate" checked next.
        Frames(20);
        EXPECT_EQ(Count("generate"), 1) << at;
        EXPECT_EQ(Count("dispose"), Count("generate")) << at << ": every experience made is disposed";
        EXPECT_FALSE(manager->Experience()) << at;
        EXPECT_EQ(Engine::SceneManager::GetSceneByName(BaseZorvManager::ExperienceSceneName), nullptr)
            << at;
        EXPECT_EQ(Engine::Screen::sleepTimeout(), 30) << at << ": the host's sleep time-out is back";
        EXPECT_FALSE(runtime->CurrentRenderPipeline()) << at;
    }
}

// An app that never registered the experience scene: its load is refused, and the experience
// would land in the host's scene and stay there after the exit (with additive loading off, every
// host scene would also count as "another scene" and go). The start fails as a start does instead.
// The scene registry lasts for the process (other tests register the scene), so the launch runs in
// a fresh run of this binary, which runs only this test.
TEST_F(WithoutExperienceSceneTest, AnExperienceSceneThatCannotBeLoadedFailsTheStart)
{
    // In this style the death test runs the binary again for each `EXPECT_EXIT`, instead of only
    // forking. The child process thus has its own scene registry, in which no other test has
    // registered the experience scene.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool additive : {true, false})
    {
        // The block runs in the child process, where failed expectations and changed variables
        // don't reach the parent. It therefore collects its findings in `wrong`, prints them to
        // stderr and reports through the exit code: 0 when nothing was found, 1 otherwise.
        EXPECT_EXIT(
            {
                std::string wrong;
                settings->LoadScenesAdditively = additive;
                manager = std::make_shared<TestManager>(log, settings);
                manager->RaiseLoadingErrorEvent().Add(
                    [&](const std::string&, const std::string&, const std::string& popup)
                    { log.push_back("error " + popup); });
                manager->StartExperienceAsync();
                if (!RunUntilExited())
                    wrong += "no exit; ";
                if (log != std::vector<std::string>{"error SkuFailedPopup"})  // and no experience made
                    wrong +=
                        "log " + std::to_string(log.size()) + (log.empty() ? "" : " " + log.front()) + "; ";
                if (ActiveScene() != "Host" || Engine::SceneManager::sceneCount() != 1)
                    wrong += "scenes " + ActiveScene() + " " +
                             std::to_string(Engine::SceneManager::sceneCount()) + "; ";
                if (Engine::GameObject::Find("EventSystem") != nullptr)
                    wrong += "an event system stayed; ";
                if (Engine::Screen::sleepTimeout() != 30 || runtime->CurrentRenderPipeline())
                    wrong += "screen state not restored; ";
                std::fprintf(stderr, "%s\n", wrong.c_str());
                std::exit(wrong.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << additive;
    }
}

TEST_F(BaseZorvManagerTest, DebugRequestsToggleBagsAndExit)
{
    DebugRequestToggleBags enable(true);
    ASSERT_TRUE(manager->HandleDebugRequest(enable));
    // The request says whether bags are enabled and the setting says whether they are disabled, so
    // true becomes false. Comparing with an optional also fails if the setting was never written.
    EXPECT_EQ(settings->DisableBags, std::optional<bool>(false));
    DebugRequestToggleBags disable(false);
    manager->HandleDebugRequest(disable);
    EXPECT_EQ(settings->DisableBags, std::optional<bool>(true));

    // No experience was ever started here; the exit is accepted all the same and runs the host's
    // handlers.
    ExitZorvManagerDebugRequest exit;
    auto answer = std::dynamic_pointer_cast<PAC::DebugRequestResponse<bool>>(manager->HandleDebugRequest(exit));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Result);
    EXPECT_TRUE(RunUntilExited());
    EXPECT_EQ(Count("handler exit end"), 1);

    // The manager doesn't answer this request itself, and without an experience there is nobody to
    // pass it to, so the answer is null.
    DebugRequestClosePopup other;
    EXPECT_FALSE(manager->HandleDebugRequest(other)) << "no experience: no answer";
}
