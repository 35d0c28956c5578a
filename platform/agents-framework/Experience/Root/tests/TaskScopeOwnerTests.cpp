// A control and the experience root disposed while their tasks wait at a delay, on a web request
// that gets no answer and in a WaitUntil on their own state: nothing resumes into them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/TaskScope.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/device/Screen.h"
#include "engine/web/WebRequest.h"
#include "platform/agents-framework/PAC/Control.h"
#include "testing/PlatformFixture.h"
#include "testing/SilentServer.h"

using namespace ZORVPlatform;

namespace
{

/// What the owners did, kept outside them (they are deleted in the test).
struct Trace
{
    // Filled only by code placed after a co_await, so an empty list proves that none of the three
    // coroutines went on.
    std::vector<std::string> resumed;
    int predicateCalls = 0;
};

/// The three waits, as coroutines of an owner that writes its own state after each wait.
class Waiter
{
public:
    // The trace is held by reference and must outlive the owner, since the predicate and the
    // resumed code write to it.
    Waiter(Trace& trace, std::string url) : _trace(trace), _url(std::move(url)) {}

    std::string state = "waiting";
    bool ready = false;

    Engine::Task<void> AtDelay(Engine::InScope)
    {
        // The delay must not run out by itself: 2000 polling frames plus 5 final ones at 0.016
        // make 32.08 seconds of frame time, under the 60 seconds this is even when read as
        // milliseconds.
        co_await Engine::Delay(60'000);
        // This writes a member through this, so a resume after the owner is deleted would touch
        // freed memory. The trace then records the same resume outside the owner.
        state = "after the delay";
        _trace.resumed.push_back(state);
    }
    Engine::Task<void> OnRequest(Engine::InScope)
    {
        auto request = Engine::WebRequest::Get(_url);
        auto sending = request->SendWebRequest();
        co_await sending;
        state = "after the request";
        _trace.resumed.push_back(state);
    }
    Engine::Task<void> UntilReady(Engine::InScope scope)
    {
        // The predicate reads the owner, so it gets the scope: it is not called after Dispose.
        auto wait = Engine::Tasks::WaitUntil(
            [this]
            {
                ++_trace.predicateCalls;
                return ready;
            },
            scope);
        co_await wait;
        state = "ready";
        _trace.resumed.push_back(state);
    }
    std::vector<Engine::Task<void>> StartWaits(Engine::TaskScope& scope)
    {
        // All three waits get the same scope, so one Dispose of the owner has to end them
        // together. The braced list is evaluated left to right, and the vector copies its elements
        // from it.
        return {AtDelay(scope), OnRequest(scope), UntilReady(scope)};
    }

private:
    Trace& _trace;
    std::string _url;
};

class IWaitingView : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
};
class IWaitingData : public virtual PAC::IAbstraction
{
};

// Bases are destroyed in reverse order, so the Waiter part with state and ready is gone before the
// Control destructor runs. The test therefore calls Dispose while both parts still exist.
class WaitingControl final : public PAC::Control<IWaitingView, IWaitingData>, public Waiter
{
public:
    WaitingControl(Trace& trace, std::string url)
        : Control(nullptr, nullptr, nullptr), Waiter(trace, std::move(url))
    {
    }
    std::vector<Engine::Task<void>> Start() { return StartWaits(Scope()); }
};

class WaitingExperience final : public Experience::BaseZorvExperience, public Waiter
{
public:
    WaitingExperience(Trace& trace, std::string url, ZORVPlatform::LoadArgs args,
                      std::shared_ptr<ZORVPlatform::BiLoadManager> load,
                      std::shared_ptr<Experience::ExperienceAppSettings> settings)
        : BaseZorvExperience(std::move(args), std::move(load), nullptr, std::move(settings), nullptr,
                             nullptr),
          Waiter(trace, std::move(url))
    {
    }
    std::vector<Engine::Task<void>> Start() { return StartWaits(Scope()); }

protected:
    Engine::Task<void> DoStartExperience() override { co_return; }
};

/// An owner under test: made, its waits started, disposed, and maybe deleted.
struct OwnerUnderTest
{
    // The four functions let the test body drive a control and a root in the same way, without
    // knowing their types.
    std::function<std::vector<Engine::Task<void>>()> start;
    std::function<void()> dispose;
    std::function<void()> destroy;
    std::function<const Waiter*()> waiter;  // null once destroyed
};

class TaskScopeOwnerTest : public ZorvTesting::PlatformFixture
{
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        LoadHostScene();
    }
    void TearDown() override
    {
        Engine::PlayerLoop::Instance().RunFrames(1, 0.016f);
        Engine::Screen::Reset();
        Engine::Debug::SetConsoleOutput(true);
        PlatformFixture::TearDown();
    }

    OwnerUnderTest Control(Trace& trace)
    {
        // std::function needs copyable callables, so the unique_ptr sits in a shared_ptr that all
        // four lambdas capture. Resetting it in destroy deletes the control at once and makes
        // waiter return null.
        auto control = std::make_shared<std::unique_ptr<WaitingControl>>(
            PAC::MakeControl<WaitingControl>(trace, server.Url()));
        return {[control] { return (*control)->Start(); }, [control] { (*control)->Dispose(); },
                [control] { control->reset(); }, [control]() -> const Waiter* { return control->get(); }};
    }
    OwnerUnderTest Root(Trace& trace)
    {
        LoadArgs args;
        args.SkuId = "70001";
        auto settings = std::make_shared<Experience::ExperienceAppSettings>();
        auto load = std::make_shared<BiLoadManager>(BiLoadManagerOptions(args, *settings), nullptr);
        auto root = std::make_shared<std::unique_ptr<WaitingExperience>>(
            Experience::MakeExperience<WaitingExperience>(trace, server.Url(), args, load, settings));
        return {[root] { return (*root)->Start(); }, [root] { (*root)->Dispose(); },
                [root] { root->reset(); }, [root]() -> const Waiter* { return root->get(); }};
    }

    // One server serves all four cases of the test, so its connection count is compared with a
    // baseline and not with zero.
    ZorvTesting::SilentServer server;
};

}  // namespace

TEST_F(TaskScopeOwnerTest, ADisposedControlOrRootGetsNoResumeFromADelayARequestOrAWaitUntil)
{
    struct Case
    {
        const char* owner;
        bool deleteAfterDispose;
    };
    for (const Case c :
         {Case{"control", false}, Case{"control", true}, Case{"root", false}, Case{"root", true}})
    {
        SCOPED_TRACE(std::string(c.owner) + (c.deleteAfterDispose ? ", deleted after Dispose" : ", kept"));
        Trace trace;
        // The trace is declared before the owner, so it is still alive when the owner's last
        // lambda is released.
        OwnerUnderTest owner = std::string(c.owner) == "control" ? Control(trace) : Root(trace);
        const int connections = server.Connections();
        std::vector<Engine::Task<void>> tasks = owner.start();
        // Frames alone pass faster than a real connection may open, so each check sleeps 300
        // microseconds; 2000 checks give at least 0.6 seconds of real time.
        const bool requested = Engine::PlayerLoop::Instance().AdvanceUntil(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return server.Connections() > connections;
            },
            2000, 0.016f);
        ASSERT_TRUE(requested) << "the request is on its way";
        // Taken after the last polling frame and before Dispose, so any later call shows up as a
        // difference. More than one call is required, because a single one would not show repeated
        // polling.
        const int predicateCalls = trace.predicateCalls;
        EXPECT_GT(predicateCalls, 1) << "the WaitUntil was polling";

        owner.dispose();
        if (c.deleteAfterDispose)
            owner.destroy();
        // Gives any continuation still queued a chance to run, so the checks below do not pass
        // merely because no frame followed Dispose.
        Engine::PlayerLoop::Instance().RunFrames(5, 0.016f);

        // The task handles live in the test's own vector, so they can be asked even after the
        // owner is deleted.
        for (const auto& task : tasks)
            EXPECT_TRUE(task.IsCanceled());
        EXPECT_TRUE(trace.resumed.empty()) << ::testing::PrintToString(trace.resumed);
        EXPECT_EQ(trace.predicateCalls, predicateCalls);
        // Null in the two deleting cases, where only the trace can be checked; a kept owner must
        // also have its state unchanged.
        if (const Waiter* kept = owner.waiter())
        {
            EXPECT_EQ(kept->state, "waiting");
        }
        // Deletes a kept owner before the next case starts. In the deleting cases the pointer is
        // already null and the reset does nothing.
        owner.destroy();
    }
}
