/*
 * Drives the player loop by hand with chosen frame lengths and checks which callbacks ran, in what
 * order and at what clock values. The loop tests hand lambdas to the loop that write into locals,
 * call Tick or RunFrames, then compare those locals with an expected trace. The loop, the main
 * thread queue and the Time clocks are shared state, so loop tests that go through several inputs
 * reset the loop before each one. The IntervalTimer tests use no loop: their handlers run on
 * another thread, so they share state through a mutex, atomics or promises and wait with time
 * limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/IntervalTimer.h"
#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

using namespace Engine;

// Adds nothing to LoopTest; TEST_F takes the suite name from this class, so the tests are listed
// as PlayerLoopTest.
class PlayerLoopTest : public Testing::LoopTest
{
};

TEST_F(PlayerLoopTest, PhasesRunInTheRecordedOrder)
{
    std::vector<int> order;
    // The enum values serve as indices: the test relies on the timings being numbered from 0
    // without gaps, in the order they run.
    for (int p = 0; p < static_cast<int>(PlayerLoopTimingCount); ++p)
    {
        // p is captured by value because the loop changes it; a reference would make the callbacks
        // record something other than their own phase.
        Loop().RegisterSystem(static_cast<PlayerLoopTiming>(p), 0, [&order, p]() { order.push_back(p); });
    }
    // A frame exactly as long as the fixed step runs the fixed phases once. With 0.04 they would
    // be recorded twice and with 0.01 not at all, and the trace would not match.
    Time::SetFixedDeltaTime(0.02f);
    Loop().Tick(0.02f);  // exactly one fixed step
    std::vector<int> expected;
    for (int p = 0; p < static_cast<int>(PlayerLoopTimingCount); ++p)
    {
        expected.push_back(p);
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(Loop().frameCount(), 1);
}

TEST_F(PlayerLoopTest, SystemsRunByOrderAroundTheLoopsOwnWork)
{
    std::vector<std::string> order;
    // Registered as 200, 100, -1, so a loop that kept registration order instead of sorting by the
    // order argument would give a different trace.
    Loop().RegisterSystem(PlayerLoopTiming::Update, 200, [&]() { order.push_back("update hooks"); });
    Loop().RegisterSystem(PlayerLoopTiming::Update, 100, [&]() { order.push_back("start"); });
    const auto early = Loop().RegisterSystem(PlayerLoopTiming::Update, -1, [&]() { order.push_back("before"); });
    MainThread::Post([&]() { order.push_back("post"); });
    Loop().QueueOnce(PlayerLoopTiming::Update, [&]() { order.push_back("once"); });
    Loop().Tick(0.016f);
    // The negative order runs ahead of the posted calls and the one-shots; 100 and 200 follow them
    // in ascending order.
    EXPECT_EQ(order, (std::vector<std::string>{"before", "post", "once", "start", "update hooks"}));

    Loop().UnregisterSystem(early);
    order.clear();
    Loop().Tick(0.016f);
    // The post and the one-shot were used up by the first frame, and the system of order -1 is
    // gone through its handle. The other two systems stay registered.
    EXPECT_EQ(order, (std::vector<std::string>{"start", "update hooks"}));
}

TEST_F(PlayerLoopTest, ASystemHandleFromBeforeAResetNamesNoSystemAfterIt)
{
    // An owner that registered its systems before a reset lets them go after it (the scene systems
    // do so when they are installed again): the handles it kept must not name systems registered
    // since, in any phase.
    std::vector<SystemHandle> before;
    for (std::size_t p = 0; p < PlayerLoopTimingCount; ++p)
    {
        before.push_back(Loop().RegisterSystem(static_cast<PlayerLoopTiming>(p), 0, [] {}));
    }
    PlayerLoop::Reset(true);
    std::vector<int> runs(PlayerLoopTimingCount, 0);
    std::vector<SystemHandle> after;
    for (std::size_t p = 0; p < PlayerLoopTimingCount; ++p)
    {
        after.push_back(
            Loop().RegisterSystem(static_cast<PlayerLoopTiming>(p), 0, [&runs, p] { ++runs[p]; }));
    }
    for (const SystemHandle h : before)
    {
        // A stale handle has to be ignored. If handle values started over after the reset, this
        // call would remove one of the new systems and its count would stay 0.
        Loop().UnregisterSystem(h);
    }
    Time::SetFixedDeltaTime(0.02f);
    Loop().Tick(0.02f);
    // The frame is one fixed step long, so the fixed phases also run exactly once and a single
    // expected count fits the whole vector.
    EXPECT_EQ(runs, std::vector<int>(PlayerLoopTimingCount, 1));
    for (const SystemHandle h : after)
    {
        // Compares the handles themselves: a value given out before the reset may not be given out
        // again, even for another phase.
        EXPECT_EQ(std::count(before.begin(), before.end(), h), 0) << h;
    }
}

TEST_F(PlayerLoopTest, OneShotRunsAtNextOccurrenceOnly)
{
    int runs = 0;
    int queuedInside = 0;
    Loop().QueueOnce(PlayerLoopTiming::LateUpdate,
                     [&]()
                     {
                         ++runs;
                         // Queued while its phase runs: the next frame's LateUpdate.
                         Loop().QueueOnce(PlayerLoopTiming::LateUpdate, [&]() { ++queuedInside; });
                     });
    Loop().Tick(0.016f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queuedInside, 0);
    Loop().Tick(0.016f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queuedInside, 1);
    // Three more LateUpdates show that the inner one-shot was used up as well and is not kept for
    // later frames.
    Loop().RunFrames(3);
    EXPECT_EQ(queuedInside, 1);
}

TEST_F(PlayerLoopTest, PersistentItemRunsEveryFrameUntilFalse)
{
    int steps = 0;
    // The return value decides whether the item stays. The calls return true, true, false (1 < 3,
    // 2 < 3, 3 < 3), so the item is dropped after the third and the other seven frames leave steps
    // at 3.
    Loop().AddItem(PlayerLoopTiming::PostLateUpdate, [&]() { return ++steps < 3; });
    Loop().RunFrames(10);
    EXPECT_EQ(steps, 3);
}

TEST_F(PlayerLoopTest, ThrowingItemIsLoggedAndTheFrameGoesOn)
{
    int after = 0;
    int throws = 0;
    Loop().AddItem(PlayerLoopTiming::Update,
                   [&]() -> bool
                   {
                       ++throws;
                       throw std::runtime_error("item failed");
                   });
    Loop().RegisterSystem(PlayerLoopTiming::Update, 0, [&]() { throw std::logic_error("system failed"); });
    // LateUpdate comes after Update, so this one-shot shows that the phases behind a throwing
    // callback still run in the same frame.
    Loop().QueueOnce(PlayerLoopTiming::LateUpdate, [&]() { ++after; });
    Loop().RunFrames(2);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(throws, 1);  // a throwing item is removed
    const auto exceptions = LogsOfType(LogType::Exception);
    // Two frames log three exceptions: one from the item, which is dropped after its throw, and
    // two from the system, which stays registered although it throws.
    ASSERT_EQ(exceptions.size(), 3u);
    // The item comes first in the log because the loop's own work in Update runs before a system
    // of order 0.
    EXPECT_EQ(exceptions[0].message, "item failed");
    EXPECT_EQ(exceptions[1].message, "system failed");
}

TEST_F(PlayerLoopTest, PausedLoopRunsNoFramesButRealTimePasses)
{
    int frames = 0;
    Loop().AddItem(PlayerLoopTiming::Update, [&]() { ++frames; return true; });
    Loop().RunFrames(2, 0.5f);
    Loop().Pause();
    // Tick reports through its result whether a frame ran; a paused loop returns false and calls
    // no callbacks.
    EXPECT_FALSE(Loop().Tick(0.5f));
    Loop().RunFrames(3, 0.5f);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    // Six ticks of 0.5 were asked for: two running and four paused. Real time counts them all
    // (3.0), while scaled time and the frame count stop at the two that ran (1.0 and 2).
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 3.0f);
    Loop().Resume();
    Loop().Tick(0.5f);
    EXPECT_EQ(frames, 3);
    // Unscaled time leaves out the pause too: 1.0 from before it plus this 0.5. Only the real time
    // clock includes the 2.0 seconds spent paused.
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 1.5f);
}

TEST_F(PlayerLoopTest, AFrameOfNoUsableLengthAdvancesNoClock)
{
    // Covers both infinities, not-a-number and a negative length, because one comparison such as
    // length < 0 would let NaN and positive infinity through.
    const float lengths[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -1.0f};
    for (const float length : lengths)
    {
        PlayerLoop::Reset(true);
        Loop().Tick(0.5f);
        int elapsed = 0;
        // Due at 0.5 + 1.0 = 1.5. The bad frame adds nothing and the next one 0.25, so the clock
        // stands at 0.75 and the timer may not fire; an infinite step reaching the clock would set
        // it off.
        const TimerHandle timer = Loop().AddTimer(
            WaitClock::Realtime, PlayerLoop::ClockNow(WaitClock::Realtime) + 1.0, [&]() { ++elapsed; });
        // The frame runs, as one of length 0.
        EXPECT_TRUE(Loop().Tick(length)) << length;
        EXPECT_EQ(Time::frameCount(), 2) << length;
        EXPECT_DOUBLE_EQ(Time::realtimeSinceStartupAsDouble(), 0.5) << length;
        EXPECT_DOUBLE_EQ(Time::unscaledTimeAsDouble(), 0.5) << length;
        Loop().Tick(0.25f);
        EXPECT_EQ(elapsed, 0) << length;
        // The callback refers to elapsed, a local of this pass, so the timer has to leave the loop
        // before the pass ends.
        Loop().RemoveTimer(timer);

        // The virtual clock itself takes no such step either.
        Time::Virtual()->Advance(length);
        // Still 0.5 + 0.25: neither the bad frame nor the direct Advance moved the clock.
        EXPECT_DOUBLE_EQ(Time::ClockSource().MonotonicSeconds(), 0.75) << length;
    }
}

TEST_F(PlayerLoopTest, TimeScaleAndFixedSteps)
{
    int fixedSteps = 0;
    float fixedDelta = 0;
    Loop().RegisterSystem(PlayerLoopTiming::FixedUpdate, 0,
                          [&]()
                          {
                              ++fixedSteps;
                              // Inside a fixed step deltaTime gives the step length and not the
                              // frame length, which is why 0.02 is expected below although the
                              // frame lasts 0.05.
                              fixedDelta = Time::deltaTime();
                              EXPECT_TRUE(Time::inFixedTimeStep());
                          });
    Time::SetFixedDeltaTime(0.02f);
    Loop().Tick(0.05f);  // 2 steps, 0.01 carried
    EXPECT_EQ(fixedSteps, 2);
    EXPECT_FLOAT_EQ(fixedDelta, 0.02f);
    Loop().Tick(0.01f);  // carried time completes a third
    EXPECT_EQ(fixedSteps, 3);

    Time::SetTimeScale(0.5f);
    Loop().Tick(0.1f);
    // The scale acts on game time only: 0.1 * 0.5 = 0.05. Scaled time is then 0.05 + 0.01 + 0.05 =
    // 0.11 and unscaled time 0.05 + 0.01 + 0.1 = 0.16.
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(Time::time(), 0.11f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.16f);

    Time::SetTimeScale(0.0f);
    fixedSteps = 0;
    // At scale 0 frames still run, but scaled time stands still, so no fixed step comes due
    // however many frames pass.
    Loop().RunFrames(5, 0.1f);
    EXPECT_EQ(fixedSteps, 0);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    Time::SetTimeScale(-3.0f);
    // A negative scale reads back as 0, so game time cannot run backwards.
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(PlayerLoopTest, AdvanceUntilStopsWhenConditionHolds)
{
    // The condition holds after the fourth frame, well inside the limit of 10, so the call stops
    // there and returns true.
    EXPECT_TRUE(Loop().AdvanceUntil([&]() { return Time::frameCount() == 4; }, 10));
    EXPECT_EQ(Time::frameCount(), 4);
    EXPECT_FALSE(Loop().AdvanceUntil([]() { return false; }, 3));
    // The condition never holds, so the limit of three frames is used up (4 + 3 = 7) and the call
    // returns false.
    EXPECT_EQ(Time::frameCount(), 7);
}

TEST_F(PlayerLoopTest, PostFromForeignThreadRunsAtNextUpdateOnMainThread)
{
    std::vector<int> seen;
    std::atomic<bool> allOnMain{true};
    std::thread worker(
        [&]()
        {
            EXPECT_FALSE(MainThread::IsMainThread());
            for (int i = 0; i < 1000; ++i)
            {
                MainThread::Post(
                    [&, i]()
                    {
                        // Runs on the thread that drains the queue. The outcome goes into a flag
                        // that is checked once at the end, so a fault does not report a thousand
                        // failures.
                        if (!MainThread::IsMainThread() || Loop().CurrentTiming() != PlayerLoopTiming::Update)
                        {
                            allOnMain = false;
                        }
                        seen.push_back(i);
                    });
            }
        });
    // Joining before the tick means that the posts are all queued by then, so a single Update has
    // to drain the whole thousand.
    worker.join();
    EXPECT_TRUE(seen.empty());  // nothing runs before the next frame
    Loop().Tick(0.016f);
    // Has to be an ASSERT: the loop below indexes seen up to 999 and would read past the end of a
    // shorter vector.
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
    {
        // Posts from one thread run in the order they were made.
        ASSERT_EQ(seen[i], i);
    }
    EXPECT_TRUE(allOnMain);
    EXPECT_TRUE(MainThread::IsMainThread());
}

TEST_F(PlayerLoopTest, PostMadeWhileDrainingRunsNextFrame)
{
    int inner = 0;
    // The drain handles what was queued when it began. If it also took posts made meanwhile, a
    // callback that posts itself again would keep the frame from ending.
    MainThread::Post([&]() { MainThread::Post([&]() { ++inner; }); });
    Loop().Tick(0.016f);
    EXPECT_EQ(inner, 0);
    Loop().Tick(0.016f);
    EXPECT_EQ(inner, 1);
}

TEST_F(PlayerLoopTest, ATimerAddedWhileTimersFireWaitsForTheNextFrame)
{
    std::vector<std::string> fired;
    Loop().Tick(0.1f);
    const double now = PlayerLoop::ClockNow(WaitClock::Scaled);
    // The deadline equals the present clock value, so the timer is due in the next frame, when the
    // clock has moved on to 0.2.
    Loop().AddTimer(WaitClock::Scaled, now, [&]()
                    {
                        fired.push_back("first");
                        // Already due, yet added while due timers fire: the next frame's.
                        Loop().AddTimer(WaitClock::Scaled, PlayerLoop::ClockNow(WaitClock::Scaled) - 1.0,
                                        [&]() { fired.push_back("added"); });
                    });
    Loop().Tick(0.1f);
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
    Loop().Tick(0.1f);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "added"}));
}

TEST_F(PlayerLoopTest, ATimerAddedWhileTimersFireHoldsBackNoOtherDueTimer)
{
    // Timers already due when the frame's timers begin to fire all fire in that frame, whatever the
    // ones firing before them add; a deadline that is not a number is never reached and holds back
    // nothing either.
    std::vector<std::string> fired;
    Loop().Tick(0.1f);
    const double now = PlayerLoop::ClockNow(WaitClock::Scaled);
    // NaN compares false with any time, so this timer can never come due. It must not upset the
    // ordering of the others either, or due timers could be stuck behind it.
    Loop().AddTimer(WaitClock::Scaled, std::numeric_limits<double>::quiet_NaN(),
                    [&]() { fired.push_back("nan"); });
    Loop().AddTimer(WaitClock::Scaled, now - 0.5,
                    [&]()
                    {
                        fired.push_back("first");
                        // At now - 1.0 this is the earliest deadline of all. A loop that took the
                        // earliest timer again after each callback would fire it before "second"
                        // in the same frame.
                        Loop().AddTimer(WaitClock::Scaled, now - 1.0, [&]() { fired.push_back("added"); });
                    });
    Loop().AddTimer(WaitClock::Scaled, now - 0.25, [&]() { fired.push_back("second"); });
    Loop().AddTimer(WaitClock::Scaled, now + 0.05, [&]() { fired.push_back("third"); });
    Loop().Tick(0.1f);
    // With now = 0.1 the deadlines are -0.4, -0.15 and 0.15, and the frame's clock reads 0.2: all
    // three are due and fire in deadline order.
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second", "third"}));
    Loop().Tick(0.1f);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second", "third", "added"}));
    Loop().RunFrames(5, 0.1f);
    // Five more frames add nothing: timers fire once, and the NaN timer has still not fired.
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(PlayerLoopTest, AResetDuringAFrameEndsThatFrame)
{
    // Whatever resets the loop from inside a frame, nothing of the work it set aside runs after it:
    // neither the rest of that phase nor the phases after it in that frame.
    for (const std::string where : {"system", "post", "continuation", "once", "timer", "item"})
    {
        SCOPED_TRACE(where);
        PlayerLoop::Reset(true);
        // The callbacks hold shared copies, so the trace stays valid for as long as the loop keeps
        // any of them.
        auto trace = std::make_shared<std::vector<std::string>>();
        // Called by the callbacks with their own kind: the kind under test resets the loop, any
        // other only records that it ran.
        auto step = [trace, where](const std::string& kind)
        {
            if (kind != where)
            {
                trace->push_back(kind);
                return;
            }
            trace->push_back("reset");
            PlayerLoop::Reset(true);
        };
        // Two of each kind: the first of the kind named by the case resets, the second must not run.
        auto yieldThen = [](std::function<void()> then) -> Task<void>
        {
            co_await Yield();
            then();
        };
        for (int i = 0; i < 2; ++i)
        {
            // The second copy gets the suffix " 2", which never equals the kind under test, so it
            // can only record itself. For "post" the first copy resets and "post 2" must not
            // appear after it.
            auto run = [step, i](const std::string& kind) { step(i == 0 ? kind : kind + " 2"); };
            Loop().RegisterSystem(PlayerLoopTiming::Update, -1, [run] { run("system"); });
            MainThread::Post([run] { run("post"); });
            yieldThen([run] { run("continuation"); }).Forget();
            Loop().QueueOnce(PlayerLoopTiming::Update, [run] { run("once"); });
            // Due at frame 1, the first frame after the reset, because the frame count starts
            // again at 0.
            Loop().AddTimer(WaitClock::Frames, 1, [run] { run("timer"); });
            Loop().AddItem(PlayerLoopTiming::Update,
                           [run]
                           {
                               run("item");
                               return true;
                           });
        }
        // These two stand for the work behind the reset: the rest of the same phase and a later
        // phase of the same frame.
        Loop().RegisterSystem(PlayerLoopTiming::Update, 1, [trace] { trace->push_back("late system"); });
        Loop().RegisterSystem(PlayerLoopTiming::LateUpdate, 0, [trace] { trace->push_back("late phase"); });

        Loop().Tick(0.016f);
        ASSERT_FALSE(trace->empty());
        // What ran before the reset differs from case to case, so only the last entry is checked:
        // nothing may be recorded after "reset".
        EXPECT_EQ(trace->back(), "reset") << ::testing::PrintToString(*trace);
        EXPECT_FALSE(Loop().InFrame());
        // The interrupted frame does not count. The loop is back in its starting state and outside
        // any frame, although Tick had been entered.
        EXPECT_EQ(Time::frameCount(), 0);

        const std::size_t seen = trace->size();
        Loop().RunFrames(2);
        // The reset also dropped systems and items that would otherwise run every frame, so two
        // new frames record nothing.
        EXPECT_EQ(trace->size(), seen);
        EXPECT_EQ(Time::frameCount(), 2);
    }
}

TEST_F(PlayerLoopTest, FrameIntervalFollowsVSyncThenTargetRate)
{
    EXPECT_DOUBLE_EQ(Loop().TargetFrameInterval(), 1.0 / 60.0);
    Loop().targetFrameRate = 30;
    EXPECT_DOUBLE_EQ(Loop().TargetFrameInterval(), 1.0 / 30.0);
    Loop().vSyncCount = 2;
    EXPECT_DOUBLE_EQ(Loop().TargetFrameInterval(), 2.0 / 60.0);
    Loop().vSyncCount = 0;

    // The real-time driver paces frames on the real clock.
    PlayerLoop::Reset(false);
    Loop().targetFrameRate = 100;
    int frames = 0;
    const auto start = Time::MonotonicMilliseconds();
    // The predicate is asked before a frame: frames++ < 5 holds for 0 to 4, so five frames run and
    // the sixth question ends the loop.
    Loop().RunRealTime([&]() { return frames++ < 5; });
    EXPECT_EQ(Time::frameCount(), 5);
    // At 100 frames a second a frame takes 10 ms, and five frames have four gaps between them,
    // hence 40. There is no upper bound, since a busy machine may take longer.
    EXPECT_GE(Time::MonotonicMilliseconds() - start, 40);
}

TEST_F(PlayerLoopTest, ClocksComeFromTheInjectedSource)
{
    VirtualClock* clock = Time::Virtual();
    ASSERT_NE(clock, nullptr);
    const auto utc = Time::UtcNow();
    // Set after utc was taken, so the 250 ms difference below also shows that the offset moves
    // local time and leaves UTC alone.
    clock->SetLocalOffsetMinutes(120);
    Stopwatch watch = Stopwatch::StartNew();
    Loop().Tick(0.25f);
    EXPECT_EQ(Time::UtcNow() - utc, std::chrono::milliseconds(250));
    EXPECT_EQ(Time::LocalNow() - Time::UtcNow(), std::chrono::minutes(120));
    EXPECT_EQ(watch.ElapsedMilliseconds(), 250);
    watch.Stop();
    clock->Advance(1.0);
    // The second that passed while the watch was stopped is not counted. 250 ms are 2,500,000
    // ticks, so a tick is 100 ns.
    EXPECT_EQ(watch.ElapsedTicks(), 2'500'000);
    watch.Start();
    clock->Advance(0.5);
    // Start goes on from the kept value instead of from zero: 250 + 500 = 750.
    EXPECT_EQ(watch.ElapsedMilliseconds(), 750);
    watch.Reset();
    EXPECT_EQ(watch.ElapsedMilliseconds(), 0);
    EXPECT_FALSE(watch.IsRunning());
    // The clock itself counted the stopped second as well: 250 + 1000 + 500 = 1750.
    EXPECT_EQ(Time::MonotonicMilliseconds(), 1750);
}

TEST_F(PlayerLoopTest, FixedTimeThatCannotBeCaughtUpIsDroppedInOneFrame)
{
    struct Case
    {
        float fixedDelta;
        float timeScale;
        float frame;
    };
    const Case cases[] = {
        {0.02f, 1.0f, 1e9f},     // a frame decades long
        {0.02f, 1e30f, 0.016f},  // a huge time scale
        {1e-30f, 1.0f, 0.016f},  // more steps in a frame than an int counts
    };
    for (const Case& c : cases)
    {
        // Also drops the system of the previous case, which refers to a counter that no longer
        // exists.
        PlayerLoop::Reset(true);
        int fixedSteps = 0;
        Loop().RegisterSystem(PlayerLoopTiming::FixedUpdate, 0, [&]() { ++fixedSteps; });
        Time::SetFixedDeltaTime(c.fixedDelta);
        Time::SetTimeScale(c.timeScale);
        EXPECT_TRUE(Loop().Tick(c.frame));
        EXPECT_GE(fixedSteps, 1) << c.fixedDelta << " " << c.timeScale << " " << c.frame;
        // Bounds the catch-up of a single frame. Without a limit the first case would owe 1e9 /
        // 0.02 = 5e10 steps and the test would not end in any useful time.
        EXPECT_LE(fixedSteps, 1000001) << c.fixedDelta << " " << c.timeScale << " " << c.frame;
        // The steps left over are gone: the fixed time caught up with the frame's time.
        EXPECT_LE(Time::timeAsDouble() - Time::fixedTime(), std::max(1e-6 * Time::timeAsDouble(), 0.02));
    }
}

TEST(IntervalTimerTest, ElapsesOnWorkerThreadAndHandlerCanStopIt)
{
    IntervalTimer timer(5.0);
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    std::thread::id on;
    timer.Elapsed.Add(
        [&]()
        {
            // count and on are written here and read by the test thread, so both sides take m.
            std::lock_guard lock(m);
            on = std::this_thread::get_id();
            if (++count == 3)
            {
                // Stop is called from inside the handler, on the timer's own thread, so it has to
                // return without waiting for that handler to finish.
                timer.Stop();
            }
            cv.notify_all();
        });
    EXPECT_FALSE(timer.Enabled());
    timer.Start();
    EXPECT_TRUE(timer.Enabled());
    {
        // The inner block gives the lock back before the sleep below; holding it would block a
        // further handler call and hide a count above 3.
        std::unique_lock lock(m);
        // The predicate is checked before waiting, so elapses that came earlier are not missed.
        // The long limit only matters when the test fails.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return count == 3; }));
        EXPECT_NE(on, std::this_thread::get_id());
    }
    EXPECT_FALSE(timer.Enabled());
    // Gives a timer that was still running time to push the count past 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard lock(m);
    EXPECT_EQ(count, 3);
}

TEST(IntervalTimerTest, WithoutAutoResetElapsesOnce)
{
    IntervalTimer timer(1.0);
    timer.SetAutoReset(false);
    std::atomic<int> count{0};
    timer.Elapsed.Add([&]() { ++count; });
    timer.Start();
    // Polls instead of sleeping for a fixed time, so a slow machine gets up to 20000 short sleeps
    // while a fast one goes on at once.
    for (int i = 0; i < 20000 && count.load() == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Leaves room for a wrong second elapse before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(count.load(), 1);
    EXPECT_FALSE(timer.Enabled());
}

TEST(IntervalTimerTest, IntervalsTooLongForTheClockNeverElapse)
{
    // Longer than the steady clock can count from now: the timer waits, it does not elapse at once.
    for (const double interval : {1e20, 1e300, std::numeric_limits<double>::infinity()})
    {
        IntervalTimer timer(1.0);
        timer.SetInterval(interval);
        // The interval reads back as it was set and is not cut down to what the clock can hold.
        EXPECT_EQ(timer.Interval(), interval);
        std::atomic<int> count{0};
        timer.Elapsed.Add([&]() { ++count; });
        timer.Start();
        // A deadline that overflowed into the past would elapse within this pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(count.load(), 0) << interval;
        timer.Stop();
    }
}

TEST(IntervalTimerTest, HandlerMayDestroyItsOwnTimer)
{
    // The worker must leave without touching the destroyed timer (a sanitizer build reports the
    // access otherwise).
    std::promise<void> started;
    // A shared future can be copied, so the handler can hold one by value.
    auto startReturned = started.get_future().share();
    // Owned by handler and test together: wait_for may return while set_value is still finishing
    // on the worker, so neither side alone may end the promise.
    auto destroyed = std::make_shared<std::promise<void>>();
    auto done = destroyed->get_future();
    auto* timer = new IntervalTimer(1.0);
    timer->Elapsed.Add(
        [timer, startReturned, destroyed]()
        {
            startReturned.wait();  // the test's own Start call is done with the timer
            delete timer;
            destroyed->set_value();
        });
    timer->Start();
    started.set_value();
    // The test never deletes the timer itself; the handler does, and this wait shows that it got
    // past the delete.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST(IntervalTimerTest, HandlerMayDestroyItsTimerBeforeStartReturned)
{
    // A short interval elapses while Start may still be running: the handler destroying its timer
    // then must not pull the timer from under Start (a sanitizer build reports the access).
    for (int round = 0; round < 20; ++round)
    {
        auto destroyed = std::make_shared<std::promise<void>>();
        auto done = destroyed->get_future();
        auto* timer = new IntervalTimer(0.001);
        timer->SetAutoReset(false);
        timer->Elapsed.Add(
            [timer, destroyed]()
            {
                delete timer;
                destroyed->set_value();
            });
        timer->Start();
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
}

TEST_F(PlayerLoopTest, OneShotsAndItemsFromAnotherThreadAreHandedOver)
{
    int once = 0;
    int steps = 0;
    std::thread([&]()
                {
                    // Made off the main thread while no frame runs. The join completes both calls
                    // before the tick, so the outcome does not depend on timing.
                    Loop().QueueOnce(PlayerLoopTiming::LateUpdate, [&]() { ++once; });
                    Loop().AddItem(PlayerLoopTiming::LateUpdate, [&]() { return ++steps < 2; });
                })
        .join();
    Loop().Tick(0.016f);  // handed over at Update, run at this frame's LateUpdate
    EXPECT_EQ(once, 1);
    EXPECT_EQ(steps, 1);
    Loop().RunFrames(3);
    EXPECT_EQ(once, 1);
    // The item returned true for 1 < 2 and false for 2 < 2, so it ran in two frames and then left,
    // just like one added on the main thread.
    EXPECT_EQ(steps, 2);
}
