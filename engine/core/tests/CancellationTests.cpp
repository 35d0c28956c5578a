/*
 * Tests cancellation sources, tokens and registrations: when callbacks run, how linked sources
 * follow their parents, how timed cancellation follows frame time, and how releases inside or
 * alongside a running callback behave. Timed cases advance the fixture's loop by hand, since a
 * pending timer only moves with frames, while a direct Cancel needs none. The last case is a plain
 * TEST, so it runs without the loop reset and log capture that the others get.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <optional>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Time.h"

using namespace Engine;

class CancellationTest : public Testing::LoopTest
{
};

TEST_F(CancellationTest, CallbacksRunInsideCancelOrAtOnce)
{
    CancellationTokenSource source;
    std::vector<int> calls;
    auto r1 = source.Token().Register([&]() { calls.push_back(1); });
    auto r2 = source.Token().Register([&]() { calls.push_back(2); });
    auto r3 = source.Token().Register([&]() { calls.push_back(3); });
    // Disposed before the cancel, so callback 2 drops out and the rest run in registration order:
    // {1, 3}.
    r2.Dispose();
    EXPECT_TRUE(calls.empty());
    source.Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    // Callbacks run once per source: a second Cancel leaves the count at 2.
    source.Cancel();
    EXPECT_EQ(calls.size(), 2u);
    // On a token that is already cancelled, Register runs the callback before it returns, so the
    // list is now {1, 3, 4}.
    auto late = source.Token().Register([&]() { calls.push_back(4); });
    EXPECT_EQ(calls.back(), 4);
    EXPECT_TRUE(source.IsCancellationRequested());

    // A default token belongs to no source. Register still accepts a callback but never runs it,
    // so the size stays 3.
    CancellationToken none;
    EXPECT_FALSE(none.CanBeCanceled());
    auto ignored = none.Register([&]() { calls.push_back(5); });
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(CancellationTest, LinkedSourcesFollowParentsNotTheOtherWay)
{
    CancellationTokenSource a;
    CancellationTokenSource b;
    auto linked = CancellationTokenSource::CreateLinkedTokenSource(a.Token(), b.Token());
    linked.Cancel();
    EXPECT_FALSE(a.IsCancellationRequested());

    // Made while b is still live, unlike linked3 below, which finds its parent cancelled and must
    // start out cancelled itself.
    auto linked2 = CancellationTokenSource::CreateLinkedTokenSource(a.Token(), b.Token());
    b.Cancel();
    EXPECT_TRUE(linked2.IsCancellationRequested());

    auto linked3 = CancellationTokenSource::CreateLinkedTokenSource({b.Token()});
    EXPECT_TRUE(linked3.IsCancellationRequested());  // parent already cancelled
}

TEST_F(CancellationTest, DroppedOrDisposedSourceNeverCancels)
{
    CancellationTokenSource parent;
    CancellationToken orphan;
    {
        // The child source dies at the end of this block while orphan keeps its token, so the
        // parent's later Cancel has no source left to pass through.
        auto child = CancellationTokenSource::CreateLinkedTokenSource({parent.Token()});
        orphan = child.Token();
    }
    parent.Cancel();
    EXPECT_FALSE(orphan.IsCancellationRequested());

    CancellationTokenSource disposed;
    auto token = disposed.Token();
    disposed.CancelAfter(10);
    // Dispose drops the pending 10 ms timer and also turns the direct Cancel after it into a
    // no-op. The frames give a timer that survived the chance to fire.
    disposed.Dispose();
    disposed.Cancel();
    Loop().RunFrames(10);
    EXPECT_FALSE(token.IsCancellationRequested());
}

TEST_F(CancellationTest, CancelAfterFollowsFrameTime)
{
    // No time to wait: cancelled inside the call, before any frame.
    for (const int milliseconds : {0, -5})
    {
        CancellationTokenSource now;
        bool called = false;
        auto registration = now.Token().Register([&]() { called = true; });
        now.CancelAfter(milliseconds);
        EXPECT_TRUE(now.IsCancellationRequested()) << milliseconds;
        EXPECT_TRUE(called) << milliseconds;
    }

    CancellationTokenSource source;
    source.CancelAfter(100);
    Loop().Pause();
    // 20 frames of 0.1 s would be 2 s, far past the limit, but paused frames do not count. After
    // Resume, 4 frames of 20 ms make 80 ms and the fifth reaches 100.
    Loop().RunFrames(20, 0.1f);
    EXPECT_FALSE(source.IsCancellationRequested());
    Loop().Resume();
    Loop().RunFrames(4, 0.02f);
    EXPECT_FALSE(source.IsCancellationRequested());
    Loop().Tick(0.02f);  // 100 ms of frame time reached
    EXPECT_TRUE(source.IsCancellationRequested());

    Time::SetTimeScale(0.0f);
    CancellationTokenSource scaled;
    CancellationTokenSource unscaled;
    scaled.CancelAfter(100);
    unscaled.CancelAfter(100, true);
    // 10 frames of 20 ms are 200 ms of unscaled time, enough for the second source. Scaled time
    // stands still at scale 0, so the first never comes due.
    Loop().RunFrames(10, 0.02f);
    EXPECT_FALSE(scaled.IsCancellationRequested());
    EXPECT_TRUE(unscaled.IsCancellationRequested());
    // The scale is global state, and the timer below counts scaled time, so it must be back at 1
    // first.
    Time::SetTimeScale(1.0f);

    CancellationTokenSource replaced;
    replaced.CancelAfter(50);
    // A new delay replaces the old one instead of adding a second timer: the 100 ms that pass are
    // beyond 50 but short of 500.
    replaced.CancelAfter(500);
    Loop().RunFrames(10, 0.01f);
    EXPECT_FALSE(replaced.IsCancellationRequested());
}

TEST_F(CancellationTest, CancelFromAnotherThreadAndReleaseWaitsForRunningCallback)
{
    CancellationTokenSource source;
    std::atomic<int> ran{0};
    std::thread::id ranOn;
    auto registration = source.Token().Register(
        [&]()
        {
            ranOn = std::this_thread::get_id();
            // Keeps the callback running while the main thread calls Dispose. As ran is set only
            // after the sleep, a Dispose that returned early would be seen as 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran = 1;
        });
    std::thread canceller([&]() { source.Cancel(); });
    // The request becomes visible before the callbacks are done, so this loop ends without waiting
    // for the canceller to finish.
    while (!source.IsCancellationRequested())
    {
        std::this_thread::yield();
    }
    registration.Dispose();  // returns only once the callback finished
    EXPECT_EQ(ran.load(), 1);
    canceller.join();
    // ranOn is a plain variable, so it is read only after the canceller has been joined.
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

// A registration released inside its own callback does not wait for that callback, on whichever
// thread it runs. Run on a worker with a bounded wait, so a wait on itself fails this test
// instead of hanging the run.
TEST_F(CancellationTest, ARegistrationReleasedInsideItsOwnCallbackDoesNotWaitForItself)
{
    // Shared with the worker, which may be detached below and outlive this function; a promise on
    // this stack would then be gone.
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    std::thread worker(
        [finished]()
        {
            CancellationTokenSource source;
            CancellationTokenRegistration* self = nullptr;
            auto registration = source.Token().Register([&self]() { self->Dispose(); });
            // The callback reads self through a reference, so it only has to be set before Cancel,
            // once registration exists.
            self = &registration;
            source.Cancel();
            finished->set_value();
        });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        worker.detach();  // stuck in its own wait: left behind so the run goes on
        FAIL() << "releasing a registration inside its own callback waited for itself";
    }
    worker.join();
}

TEST_F(CancellationTest, ThrowIfCancellationRequestedCarriesToken)
{
    CancellationTokenSource source;
    source.Cancel();
    try
    {
        source.Token().ThrowIfCancellationRequested();
        FAIL();
    }
    catch (const OperationCanceledException& e)
    {
        EXPECT_TRUE(e.Token() == source.Token());
    }
}

// The owner of a source may let it go from inside one of its callbacks (a play loop that ends when
// cancelled): the remaining callbacks still run and nothing touches the freed source.
TEST(CancellationSourceLifetime, ACallbackThatDestroysItsSource)
{
    std::vector<int> calls;
    auto source = std::make_optional<Engine::CancellationTokenSource>();
    auto first = source->Token().Register([&]() {
        calls.push_back(1);
        // Cancel is still running on this very object when it is destroyed, so the rest of the
        // pass must rely on state that outlives the source.
        source.reset();
    });
    auto second = source->Token().Register([&]() { calls.push_back(2); });
    source->Cancel();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_FALSE(source.has_value());
}
