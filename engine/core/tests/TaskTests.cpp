/*
 * Exercises coroutine tasks against a player loop that the tests tick by hand, so the end of a
 * wait can be pinned to an exact frame and phase. A task's body runs at once up to its first
 * unfinished await; a loop phase, a completion source, a cancelled token or a post from another
 * thread resumes it later. Completing a source on the main thread resumes its waiters inside that
 * call, while completing it from another thread takes a further tick. The threaded tests therefore
 * join or wait first and tick afterwards, which keeps their checks deterministic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/Task.h"

using namespace Engine;

namespace
{
class TaskTest : public Testing::LoopTest
{
};

// Makes the unwinding of a coroutine visible: held as a local in the body, it sets the bool when
// the frame's locals are destroyed. The bool must outlive the frame that holds the flag.
struct Flag
{
    bool* target;
    ~Flag() { *target = true; }
};
}  // namespace

TEST_F(TaskTest, HotStartAndYieldResumesAtNextUpdate)
{
    std::vector<std::string> trace;
    // The coroutine reaches its captures through this closure object, so the lambda needs a name
    // and must live until the task has ended. Calling a temporary lambda with captures would leave
    // the resumed body with dangling references.
    auto body = [&]() -> Task<int>
    {
        trace.push_back("start");
        co_await Yield();
        trace.push_back("update " + std::to_string(Time::frameCount()));
        co_await Yield(PlayerLoopTiming::PostLateUpdate);
        trace.push_back(Loop().CurrentTiming() == PlayerLoopTiming::PostLateUpdate ? "end of frame" : "wrong phase");
        co_return 7;
    };
    Task<int> task = body();
    EXPECT_EQ(trace, (std::vector<std::string>{"start"}));
    EXPECT_FALSE(task.IsCompleted());
    // A single tick carries the body through both awaits: Update of frame 1 resumes the first, and
    // PostLateUpdate comes later in the same frame, so the second needs no further tick.
    Loop().Tick(0.016f);
    EXPECT_EQ(trace, (std::vector<std::string>{"start", "update 1", "end of frame"}));
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), 7);
}

TEST_F(TaskTest, WorkQueuedDuringUpdateRunsAtTheNextUpdate)
{
    // Whichever part of frame 1's Update queues it, work queued for Update runs in frame 2.
    auto afterYield = [](std::function<void()> then) -> Task<void>
    {
        // The callback is a by-value parameter and so lives in the coroutine frame, which keeps it
        // valid across this suspension.
        co_await Yield();
        then();
    };
    using Queue = std::function<void(std::function<void()>)>;
    // Each source gets its callback to run inside Update of frame 1. Every one of them is paired
    // with every kind of queued work below, 4 x 4 = 16 combinations, because the order of the
    // steps within Update could let some pairs run a frame early.
    const std::vector<std::pair<std::string, Queue>> sources = {
        {"a post", [](std::function<void()> f) { MainThread::Post(std::move(f)); }},
        {"a continuation", [&](std::function<void()> f) { afterYield(std::move(f)).Forget(); }},
        {"a one-shot",
         [&](std::function<void()> f) { Loop().QueueOnce(PlayerLoopTiming::Update, std::move(f)); }},
        {"a timer", [&](std::function<void()> f) { Loop().AddTimer(WaitClock::Frames, 1, std::move(f)); }},
    };
    const std::vector<std::pair<std::string, Queue>> queued = {
        {"a continuation", [&](std::function<void()> f) { afterYield(std::move(f)).Forget(); }},
        {"a one-shot",
         [&](std::function<void()> f) { Loop().QueueOnce(PlayerLoopTiming::Update, std::move(f)); }},
        {"an item",
         [&](std::function<void()> f)
         {
             Loop().AddItem(PlayerLoopTiming::Update,
                            [f]()
                            {
                                f();
                                // Returning false takes the item off the loop. An item that stayed
                                // would run again in frame 3 and overwrite ranAt with 3.
                                return false;
                            });
         }},
        {"a WaitUntil's next test",
         [&](std::function<void()> f)
         {
             // The predicate is tested at once; its next test is the work queued for Update.
             auto tests = std::make_shared<int>(0);
             // Test 1 happens inside this call and only raises the count to 1. Test 2 is the
             // queued one: it calls f and returns true, which ends the wait.
             Tasks::WaitUntil(
                 [tests, f]()
                 {
                     if (++*tests == 2)
                         f();
                     return *tests >= 2;
                 })
                 .Forget();
         }},
    };
    for (const auto& [sourceName, source] : sources)
    {
        for (const auto& [workName, queue] : queued)
        {
            SCOPED_TRACE(workName + " queued by " + sourceName);
            // Each pair starts on a fresh loop, since the expected frame 2 is counted from the
            // reset and nothing queued by the previous pair may still run.
            PlayerLoop::Reset(true);
            int ranAt = 0;
            // The init-capture copies the structured binding into the closure, as the source
            // stores the callback and runs it later. ranAt stays 0 if the work never runs, and
            // becomes 1 if it runs too early, in the Update that queued it.
            source([&, queue = queue]() { queue([&]() { ranAt = Time::frameCount(); }); });
            Loop().RunFrames(3);
            EXPECT_EQ(ranAt, 2);
        }
    }
}

TEST_F(TaskTest, AwaitingCompletedTaskContinuesSynchronously)
{
    auto inner = []() -> Task<std::string> { co_return "done"; };
    // Awaiting a task that has already ended doesn't suspend, so the outer task is complete when
    // the call returns, with no tick at all.
    auto outer = [&]() -> Task<std::string> { co_return co_await inner() + "!"; };
    Task<std::string> t = outer();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), "done!");
    CompletionSource<int> source;
    source.TrySetResult(5);
    // The source was set before this await, so the reader runs straight through: 5 + 1 = 6.
    auto reader = [&]() -> Task<int> { co_return co_await source.Task() + 1; };
    EXPECT_EQ(reader().Result(), 6);
}

TEST_F(TaskTest, ReadingPendingResultAsserts)
{
    CompletionSource<int> source;
    Task<int> t = source.Task();
    // Result() on a pending task doesn't block, because the main thread that would wait is the one
    // that has to tick the loop. It logs one assert and throws.
    EXPECT_THROW(t.Result(), std::logic_error);
    EXPECT_EQ(LogsOfType(LogType::Assert).size(), 1u);
}

TEST_F(TaskTest, ScaledDelayStopsAtTimeScaleZeroRealTimeDelayDoesNot)
{
    Time::SetTimeScale(0.0f);
    Task<void> scaled = Delay(100);
    Task<void> realtime = Delay(100, {}, true);
    // 20 frames of 0.01 s are 200 ms of real time, past the 100 ms delay, while at scale zero the
    // scaled clock gains nothing.
    Loop().RunFrames(20, 0.01f);
    EXPECT_FALSE(scaled.IsCompleted());
    EXPECT_TRUE(realtime.IsCompleted());
    Time::SetTimeScale(1.0f);
    // Nine frames bring the scaled clock to about 90 ms, still short of 100 ms. The tenth, ticked
    // below, ends the delay, so none of the time spent at scale zero was counted.
    Loop().RunFrames(9, 0.01f);
    EXPECT_FALSE(scaled.IsCompleted());
    Loop().Tick(0.01f);
    EXPECT_TRUE(scaled.IsCompleted());
}

TEST_F(TaskTest, DelayEndsAtUpdateOfFirstFrameThatReachedItsLength)
{
    int frameAtEnd = -1;
    PlayerLoopTiming phaseAtEnd = PlayerLoopTiming::Initialization;
    auto body = [&]() -> Task<void>
    {
        // Expected to end in frame 2, as 350 ms is too little and the second frame reaches 700 ms.
        // Comparing without a tolerance for float rounding would push the end to frame 3.
        co_await Delay(700);
        frameAtEnd = Time::frameCount();
        phaseAtEnd = Loop().CurrentTiming();
    };
    Task<void> t = body();
    Loop().RunFrames(2, 0.35f);  // 0.7f summed in float falls a hair short of 0.7
    EXPECT_EQ(frameAtEnd, 2);
    EXPECT_EQ(phaseAtEnd, PlayerLoopTiming::Update);
    // A delay of zero length is complete when it is returned and doesn't wait for a frame.
    EXPECT_TRUE(Delay(0).IsCompleted());
}

TEST_F(TaskTest, DelaysDoNotElapseWhilePaused)
{
    Task<void> scaled = Delay(100);
    Task<void> realtime = Delay(100, {}, true);
    Loop().Pause();
    // No frame runs while paused, but real time still moves on by 20 x 0.1 s = 2 s. The first
    // frame after the resume therefore ends the real-time delay, whereas the scaled one has gained
    // only 0.01 s.
    Loop().RunFrames(20, 0.1f);
    EXPECT_FALSE(scaled.IsCompleted());
    EXPECT_FALSE(realtime.IsCompleted());  // checked only inside frames
    Loop().Resume();
    Loop().Tick(0.01f);
    EXPECT_TRUE(realtime.IsCompleted());
    EXPECT_FALSE(scaled.IsCompleted());
}

TEST_F(TaskTest, CancelledAwaitThrowsAndNothingAfterRuns)
{
    CancellationTokenSource source;
    bool after = false;
    bool caught = false;
    bool released = false;
    CancellationToken seen;
    auto body = [&](CancellationToken token) -> Task<void>
    {
        Flag flag{&released};
        try
        {
            co_await Delay(10'000, token);
            after = true;
        }
        catch (const OperationCanceledException& e)
        {
            caught = true;
            seen = e.Token();
            // Rethrowing is what makes the task end as cancelled. If the handler swallowed the
            // exception, the body would run off its end and the task would count as successful.
            throw;
        }
    };
    Task<void> task = body(source.Token());
    Loop().RunFrames(3);
    source.Cancel();
    // The await is resumed by the loop after the cancel, so a frame has to run before the catch
    // block and the flag's destructor can be checked.
    Loop().RunFrames(1);
    EXPECT_TRUE(caught);
    EXPECT_FALSE(after);
    EXPECT_TRUE(released);
    EXPECT_TRUE(task.IsCanceled());
    // The exception carries the token that caused it, which lets a handler tell its own
    // cancellation from another one.
    EXPECT_TRUE(seen == source.Token());
    EXPECT_THROW(task.Result(), OperationCanceledException);
}

TEST_F(TaskTest, EveryWaitCancelsWithItsToken)
{
    CancellationTokenSource source;
    auto token = source.Token();
    std::vector<Task<void>> tasks;
    // Wraps the awaitable in a task so that it can be stored next to the other waits and asked for
    // its state.
    auto yieldTo = [](PlayerLoopTiming timing, CancellationToken t) -> Task<void> { co_await Yield(timing, t); };
    auto neverTrue = []() { return false; };
    // The hardest case here: with the time scale at zero this phase doesn't run, so the cancel has
    // to end the wait without the phase ever coming round.
    tasks.push_back(yieldTo(PlayerLoopTiming::FixedUpdate, token));
    tasks.push_back(Delay(5000, token, true));
    tasks.push_back(YieldFrames(100, token));
    tasks.push_back(Tasks::WaitUntil(neverTrue, token));
    Time::SetTimeScale(0.0f);  // no fixed steps happen
    Loop().RunFrames(2);
    for (const auto& t : tasks)
    {
        EXPECT_FALSE(t.IsCompleted());
    }
    source.Cancel();
    Loop().Tick(0.016f);
    for (const auto& t : tasks)
    {
        EXPECT_TRUE(t.IsCanceled());
    }
    // With a token already cancelled each wait ends at once.
    EXPECT_TRUE(Delay(10, token).IsCanceled());
    EXPECT_TRUE(YieldFrames(1, token).IsCanceled());
    EXPECT_TRUE(Tasks::WaitUntil(neverTrue, token).IsCanceled());
    EXPECT_TRUE(yieldTo(PlayerLoopTiming::Update, token).IsCanceled());
    // Neither the cancelled waits nor those refused at the start may leave an entry behind in the
    // loop.
    EXPECT_EQ(Loop().PendingWaitCount(), 0u);
}

TEST_F(TaskTest, WaitUntilTestsAtOnceThenEveryUpdate)
{
    int calls = 0;
    // The predicate is true on its first call, so the wait is over inside WaitUntil and no second
    // test follows.
    EXPECT_TRUE(Tasks::WaitUntil([&]() { ++calls; return true; }).IsCompleted());
    EXPECT_EQ(calls, 1);
    int value = 0;
    Task<void> t = Tasks::WaitUntil([&]() { return value == 3; });
    // Returning true keeps the item, so value goes up by one at each LateUpdate. Update comes
    // earlier in the frame, so the 3 written in frame 3 is first seen by the test in frame 4.
    Loop().AddItem(PlayerLoopTiming::LateUpdate, [&]() { ++value; return true; });
    Loop().RunFrames(3);
    EXPECT_FALSE(t.IsCompleted());  // value reached 3 in LateUpdate of frame 3
    Loop().Tick(0.016f);
    EXPECT_TRUE(t.IsCompleted());
    // value is 4 by now, so the immediate test returns false, and so does the one in frame 5.
    // LateUpdate of frame 5 makes it 5, and the test in frame 6 throws, which is why two frames
    // are needed. The exception ends up in the task instead of escaping from the tick.
    Task<void> failing = Tasks::WaitUntil([&]() -> bool { if (value > 4) throw std::runtime_error("bad"); return false; });
    Loop().RunFrames(2);
    EXPECT_TRUE(failing.IsFaulted());
}

// The wait ends on the main thread after the cancel, but its predicate (which may point into
// a frame that ended meanwhile) is never called once the token is cancelled.
TEST_F(TaskTest, ACancelledWaitUntilNoLongerCallsItsPredicate)
{
    CancellationTokenSource source;
    bool armed = false;
    bool cancelled = false;
    int callsAfterCancel = 0;
    // Tested first in each pass: in the first frame it cancels the watched wait's token.
    Task<void> canceller = Tasks::WaitUntil([&]() {
        if (!armed)
            return false;
        source.Cancel();
        cancelled = true;
        return true;
    });
    Task<void> watched = Tasks::WaitUntil([&]() {
        if (cancelled)
            ++callsAfterCancel;
        return false;
    }, source.Token());
    // Armed only after both waits exist, because WaitUntil tests its predicate at once and would
    // otherwise cancel the token before the second wait had started.
    armed = true;
    Loop().RunFrames(3);
    EXPECT_TRUE(canceller.IsCompleted());
    EXPECT_EQ(callsAfterCancel, 0);
    EXPECT_TRUE(watched.IsCanceled());
}

TEST_F(TaskTest, YieldFramesWaitsThatManyUpdates)
{
    Loop().Tick(0.016f);
    // Starts after frame 1 has run, so three more updates end it in frame 4. This shows that the
    // count is relative to the call and not to the loop's start.
    Task<void> t = YieldFrames(3);
    Loop().RunFrames(2);
    EXPECT_FALSE(t.IsCompleted());
    Loop().Tick(0.016f);
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(Time::frameCount(), 4);
}

TEST_F(TaskTest, WhenAllWaitsForEveryTaskAndSurfacesFirstFailure)
{
    // The message is taken by value so that the coroutine frame owns it while suspended.
    auto failAfter = [](int frames, std::string message) -> Task<int>
    {
        co_await YieldFrames(frames);
        throw std::runtime_error(message);
    };
    auto valueAfter = [](int frames, int v) -> Task<int>
    {
        co_await YieldFrames(frames);
        co_return v;
    };
    Task<int> slowOk = valueAfter(5, 1);
    // The failure that happens first is passed second, at frame 1 against frame 3, so the test can
    // tell order in time from order of arguments. A failure doesn't end the combined task early:
    // it completes in frame 5 with the slow one.
    Task<void> all = WhenAll(failAfter(3, "second"), failAfter(1, "first"), slowOk);
    Loop().RunFrames(4);
    EXPECT_FALSE(all.IsCompleted());  // the slow one still runs
    Loop().RunFrames(1);
    ASSERT_TRUE(all.IsFaulted());
    try
    {
        all.Result();
        FAIL();
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "first");
    }

    // The second task ends a frame before the first, yet the values come back in argument order,
    // 10 then 20.
    Task<std::vector<int>> values = WhenAll(std::vector<Task<int>>{valueAfter(2, 10), valueAfter(1, 20)});
    Loop().RunFrames(2);
    ASSERT_TRUE(values.IsCompletedSuccessfully());
    EXPECT_EQ(values.Result(), (std::vector<int>{10, 20}));
    // With nothing to wait for, the combined task is complete at once.
    EXPECT_TRUE(WhenAll(std::vector<Task<void>>{}).IsCompleted());
}

TEST_F(TaskTest, WhenAnyGivesFirstAndLeavesOthersRunning)
{
    CompletionSource<int> signal;
    Task<void> delay = Delay(5000);
    // The result is the index of the task that ended first, not its value. The signal is argument
    // 0, so 0 is expected although it was set to 4.
    Task<int> any = WhenAny(signal.Task(), delay);
    Loop().RunFrames(3);
    EXPECT_FALSE(any.IsCompleted());
    signal.TrySetResult(4);
    ASSERT_TRUE(any.IsCompleted());
    EXPECT_EQ(any.Result(), 0);
    EXPECT_FALSE(delay.IsCompleted());  // not cancelled
    Loop().RunFrames(400);
    EXPECT_TRUE(delay.IsCompleted());

    // Several already ended: the earliest argument wins.
    EXPECT_EQ(WhenAny(Delay(1000), FromResult(1), CompletedTask()).Result(), 1);
    auto failing = FromException<int>(std::make_exception_ptr(std::runtime_error("lost")));
    // A failed task counts as the first to end, and its failure passes to the combined task.
    EXPECT_TRUE(WhenAny(failing, Delay(100)).IsFaulted());
}

TEST_F(TaskTest, TimeoutAfterAndWithCancellation)
{
    CompletionSource<int> never;
    Task<int> timed = TimeoutAfter(never.Task(), 200);
    // 11 frames of 17.5 ms make 192.5 ms, just under the 200 ms limit. The twelfth brings the
    // total to 210 ms and the timeout fires.
    Loop().RunFrames(11, 0.0175f);
    EXPECT_FALSE(timed.IsCompleted());
    Loop().Tick(0.0175f);
    ASSERT_TRUE(timed.IsFaulted());
    EXPECT_THROW(timed.Result(), TimeoutException);

    CompletionSource<int> quick;
    Task<int> inTime = TimeoutAfter(quick.Task(), 200);
    quick.TrySetResult(9);
    // Setting the source on the main thread completes the wrapper as well, so the result can be
    // read without a tick.
    EXPECT_EQ(inTime.Result(), 9);

    CancellationTokenSource source;
    CompletionSource<int> slow;
    Task<int> attached = WithCancellation(slow.Task(), source.Token());
    source.Cancel();
    EXPECT_TRUE(attached.IsCanceled());  // at once, inside Cancel
    EXPECT_FALSE(slow.Task().IsCompleted());  // the task itself goes on
    // A true return proves that the source was still unset: cancelling the wrapper only stopped
    // the waiting.
    EXPECT_TRUE(slow.TrySetResult(1));
}

TEST_F(TaskTest, WaitingForSeveralTasksLeavesEachResultInItsTask)
{
    // A result that can only be moved out once: whatever waits for the task on the caller's behalf
    // must not take it.
    auto boxAfter = [](int frames, int v) -> Task<std::unique_ptr<int>>
    {
        co_await YieldFrames(frames);
        co_return std::make_unique<int>(v);
    };

    Task<std::unique_ptr<int>> winner = boxAfter(1, 3);
    // The second box ends later and isn't awaited elsewhere. The winner's box has to stay in its
    // own task, to be moved out by the Result() call below.
    Task<int> any = WhenAny(winner, boxAfter(2, 4));
    // The inner task is a temporary that nobody else can read, so the value is handed on through
    // the returned task.
    Task<std::unique_ptr<int>> timed = TimeoutAfter(boxAfter(1, 5), 1000);
    Loop().RunFrames(2);

    ASSERT_TRUE(any.IsCompletedSuccessfully());
    EXPECT_EQ(any.Result(), 0);
    const auto won = winner.Result();
    ASSERT_NE(won, nullptr);
    EXPECT_EQ(*won, 3);

    ASSERT_TRUE(timed.IsCompletedSuccessfully());
    const auto inTime = timed.Result();
    ASSERT_NE(inTime, nullptr);
    EXPECT_EQ(*inTime, 5);

    std::vector<Task<std::unique_ptr<int>>> several{boxAfter(2, 6), boxAfter(1, 7)};
    // Passing tasks as separate arguments gives a task without a value, unlike the vector form,
    // which collects the values. Each box must therefore still be found in its own task
    // afterwards.
    Task<void> all = WhenAll(several[0], several[1]);
    Loop().RunFrames(2);
    ASSERT_TRUE(all.IsCompletedSuccessfully());
    for (std::size_t i = 0; i < several.size(); ++i)
    {
        const auto box = several[i].Result();
        ASSERT_NE(box, nullptr) << i;
        EXPECT_EQ(*box, 6 + static_cast<int>(i));
    }
}

TEST_F(TaskTest, CompletionSourceSetsOnce)
{
    CompletionSource<bool> source;
    // The first call decides the outcome. Each later one, whatever its kind, returns false and
    // changes nothing.
    EXPECT_TRUE(source.TrySetResult(true));
    EXPECT_FALSE(source.TrySetResult(false));
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_FALSE(source.TrySetCanceled());
    EXPECT_TRUE(source.Task().Result());

    CompletionSource<void> canceled;
    EXPECT_TRUE(canceled.TrySetCanceled());
    EXPECT_FALSE(canceled.TrySetResult());
    EXPECT_TRUE(canceled.Task().IsCanceled());
}

TEST_F(TaskTest, CompletionSourceSetFromAnotherThreadCompletesOnMainThread)
{
    CompletionSource<int> source;
    bool resumedOnMain = false;
    auto body = [&]() -> Task<int>
    {
        int v = co_await source.Task();
        resumedOnMain = MainThread::IsMainThread();
        co_return v;
    };
    Task<int> t = body();
    // The set is accepted on the worker, but the waiter is only handed over to the main thread.
    // Joining first guarantees that the result is already set when the pending state is checked.
    std::thread([&]() { EXPECT_TRUE(source.TrySetResult(3)); }).join();
    EXPECT_FALSE(t.IsCompleted());
    Loop().Tick(0.016f);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 3);
    EXPECT_TRUE(resumedOnMain);
}

TEST_F(TaskTest, AResultSetFromAnotherThreadIsTakenWhenSetNotWhenHandedOver)
{
    // A result given as something it is made from (a pointer to text, a view of it) is made at the
    // set: the caller's buffer may change or go once the set returned, before the main thread runs.
    CompletionSource<std::string> fromPointer;
    CompletionSource<std::string> fromView;
    std::string text = "from the worker";
    std::thread(
        [&]()
        {
            EXPECT_TRUE(fromPointer.TrySetResult(text.c_str()));
            EXPECT_TRUE(fromView.TrySetResult(std::string_view(text)));
            // Overwrites the text with the same length, so the buffer is reused. A source that had
            // kept only the pointer or the view would now give a row of x characters.
            text.assign(text.size(), 'x');
        })
        .join();
    Loop().Tick(0.016f);
    ASSERT_TRUE(fromPointer.Task().IsCompletedSuccessfully());
    EXPECT_EQ(fromPointer.Task().Result(), "from the worker");
    ASSERT_TRUE(fromView.Task().IsCompletedSuccessfully());
    EXPECT_EQ(fromView.Task().Result(), "from the worker");
}

TEST_F(TaskTest, DroppedCompletionSourceEndsWaitersCancelled)
{
    bool released = false;
    Task<void> waiter;
    {
        CompletionSource<void> source;
        auto body = [&](Task<void> t) -> Task<void>
        {
            Flag flag{&released};
            // The closure is destroyed before the source at the end of this block, and the
            // source's destructor is what resumes the waiter. The body may therefore use only its
            // own locals and parameters after this await, not its captures.
            co_await t;
        };
        waiter = body(source.Task());
    }
    EXPECT_TRUE(waiter.IsCanceled());
    EXPECT_TRUE(released);
}

TEST_F(TaskTest, ForgottenFailureIsReportedAndCancellationIsNot)
{
    std::vector<std::string> unobserved;
    auto handle = Tasks::UnobservedTaskException.Add(
        [&](const std::exception_ptr& e)
        {
            try
            {
                std::rethrow_exception(e);
            }
            catch (const std::exception& ex)
            {
                unobserved.push_back(ex.what());
            }
        });
    auto failLater = []() -> Task<void>
    {
        co_await Yield();
        throw std::runtime_error("lost failure");
    };
    auto cancelLater = []() -> Task<void>
    {
        co_await Yield();
        throw OperationCanceledException();
    };
    failLater().Forget();
    cancelLater().Forget();
    // Already failed when forgotten, so it is reported inside this call. That puts it ahead of the
    // failure that only happens at the next tick, although it is forgotten last.
    FromException(std::make_exception_ptr(std::runtime_error("already failed"))).Forget();
    Loop().Tick(0.016f);
    // The handler captures a local of this test, so it has to be removed before the test returns.
    Tasks::UnobservedTaskException.Remove(handle);
    EXPECT_EQ(unobserved, (std::vector<std::string>{"already failed", "lost failure"}));
    const auto exceptions = LogsOfType(LogType::Exception);
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[1].message, "lost failure");
}

TEST_F(TaskTest, SwitchToMainThreadInlineOnMainElseNextUpdate)
{
    bool inline_ = false;
    auto onMain = [&]() -> Task<void>
    {
        co_await SwitchToMainThread();
        inline_ = true;
    };
    Task<void> a = onMain();
    EXPECT_TRUE(inline_);

    std::atomic<bool> resumed{false};
    std::thread::id resumedOn;
    auto fromWorker = [&]() -> Task<void>
    {
        co_await SwitchToMainThread();
        resumedOn = std::this_thread::get_id();
        resumed = true;
    };
    // The body starts on the worker and runs there up to the switch, where it suspends and leaves
    // the rest to the main thread. Since the worker is joined before the check, resumed can only
    // become true through the tick.
    std::thread worker([&]() { fromWorker().Forget(); });
    worker.join();
    EXPECT_FALSE(resumed);
    Loop().Tick(0.016f);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(TaskTest, PoolWorkCanBeBlockedOnOrAwaited)
{
    PoolTask<int> blocking = ThreadPool::Run([]() { return ThreadPool::IsPoolThread() ? 42 : -1; });
    // Unlike a loop task, a pool task may be blocked on, because its work goes ahead on another
    // thread. The value 42 also shows that the work ran on a pool thread.
    EXPECT_EQ(blocking.Result(), 42);

    PoolTask<int> work = ThreadPool::Run([]() { return 5; });
    bool resumedOnMain = false;
    auto body = [&]() -> Task<int>
    {
        const int v = co_await work;
        resumedOnMain = MainThread::IsMainThread();
        co_return v * 2;
    };
    Task<int> t = body();
    // Blocks until the work has ended. Without this the tick could come too early and find nothing
    // to resume.
    work.Wait();
    Loop().Tick(0.016f);  // the continuation was posted to the main thread
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 10);
    EXPECT_TRUE(resumedOnMain);

    PoolTask<void> failing = ThreadPool::Run([]() { throw std::runtime_error("pool failure"); });
    EXPECT_THROW(failing.Result(), std::runtime_error);

    CancellationTokenSource stop;
    PoolTask<bool> waiting = ThreadPool::Run([token = stop.Token()]() { return ThreadPool::WaitCancellable(60'000, token); });
    // A wait with a limit gives false when the time runs out first. The work itself goes on and
    // can still be waited for again.
    EXPECT_FALSE(waiting.Wait(20));
    stop.Cancel();
    // WaitCancellable returns true when the token ended the wait and false when the time ran out,
    // as with the default token below, which is never cancelled.
    EXPECT_TRUE(waiting.Result());
    EXPECT_FALSE(ThreadPool::WaitCancellable(1, CancellationToken()));
}

TEST_F(TaskTest, ProgressReportsToTheCallerOnMainThread)
{
    std::vector<float> seen;
    Progress<float> progress([&](float v) { seen.push_back(v); });
    IProgress<float>& reporter = progress;
    reporter.Report(0.5f);
    // A report from the main thread calls the handler directly, while one from another thread is
    // queued for the next tick. The handler can thus append to the vector without a lock.
    std::thread([&]() { reporter.Report(1.0f); }).join();
    EXPECT_EQ(seen, (std::vector<float>{0.5f}));
    Loop().Tick(0.016f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(TaskTest, ResetSetsWaitersAsideWithoutRunningThem)
{
    auto released = std::make_shared<bool>(false);
    auto after = std::make_shared<bool>(false);
    CancellationTokenSource source;
    // Captures nothing and takes shared pointers by value. The frame is still suspended when the
    // test ends, so it must own what its flag writes to if it is destroyed later.
    auto body = [](std::shared_ptr<bool> released, std::shared_ptr<bool> after, CancellationToken token) -> Task<void>
    {
        Flag flag{released.get()};
        co_await Yield();
        co_await Delay(100000, token);
        *after = true;
    };
    Task<void> t = body(released, after, source.Token());
    Loop().Tick(0.016f);
    PlayerLoop::Reset(true);
    source.Cancel();  // its wait id is stale now
    // A new wait made after the reset must be untouched by the cancel of the old one, and it shows
    // that the loop still works.
    Task<void> fresh = Delay(10);
    Loop().RunFrames(5);
    EXPECT_FALSE(*released);
    EXPECT_FALSE(*after);
    EXPECT_FALSE(t.IsCompleted());
    EXPECT_TRUE(fresh.IsCompleted());
}

TEST_F(TaskTest, AWaiterOfWorkThatEndsOnAnotherThreadAfterAResetIsSetAside)
{
    // Work that ends on another thread after a reset hands its waiters to the main thread then: a
    // waiter from before the reset (whose locals belong to an earlier test) must not resume.
    auto resumed = std::make_shared<int>(0);
    std::promise<void> gate;
    // Holds the pool work back until the gate opens, so the reset is certain to come before the
    // work ends.
    std::shared_future<void> open = gate.get_future().share();
    auto work = ThreadPool::Run(
        [open]()
        {
            open.wait();
            return 1;
        });
    CompletionSource<int> source;
    auto onPool = [](PoolTask<int> w, std::shared_ptr<int> count) -> Task<void>
    {
        co_await w;
        ++*count;
    };
    auto onSource = [](Task<int> t, std::shared_ptr<int> count) -> Task<void>
    {
        co_await t;
        ++*count;
    };
    Task<void> poolWaiter = onPool(work, resumed);
    Task<void> sourceWaiter = onSource(source.Task(), resumed);
    Loop().Tick(0.016f);

    PlayerLoop::Reset(true);
    gate.set_value();
    work.Wait();
    // The thread works on a copy of the source, and copies share one state, so this completes the
    // task that the waiter is suspended on.
    std::thread([source]() { source.TrySetResult(2); }).join();
    Loop().RunFrames(3);
    EXPECT_EQ(*resumed, 0);
    EXPECT_FALSE(poolWaiter.IsCompleted());
    EXPECT_FALSE(sourceWaiter.IsCompleted());

    // Waiters of this loop go on as before.
    auto freshResumed = std::make_shared<int>(0);
    std::promise<void> freshGate;
    std::shared_future<void> freshOpen = freshGate.get_future().share();
    auto freshWork = ThreadPool::Run(
        [freshOpen]()
        {
            freshOpen.wait();
            return 3;
        });
    Task<void> freshPool = onPool(freshWork, freshResumed);
    CompletionSource<int> freshSource;
    Task<void> freshWaiter = onSource(freshSource.Task(), freshResumed);
    freshGate.set_value();
    freshWork.Wait();
    std::thread([freshSource]() { freshSource.TrySetResult(4); }).join();
    Loop().Tick(0.016f);
    // One increment comes from the pool waiter and one from the source waiter, both delivered by a
    // single tick.
    EXPECT_EQ(*freshResumed, 2);
    EXPECT_TRUE(freshPool.IsCompletedSuccessfully());
    EXPECT_TRUE(freshWaiter.IsCompletedSuccessfully());
}

TEST_F(TaskTest, SeveralAwaitersOfOneTaskAllContinue)
{
    CompletionSource<int> source;
    Task<int> shared = source.Task();
    std::vector<int> seen;
    auto reader = [&](int offset) -> Task<void> { seen.push_back(co_await shared + offset); };
    Task<void> a = reader(0);
    Task<void> b = reader(10);
    Task<void> c = reader(20);
    // Resumes the three readers inside this call, in the order in which they began to wait, giving
    // 1 + 0, 1 + 10 and 1 + 20.
    source.TrySetResult(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 11, 21}));
    EXPECT_TRUE(a.IsCompleted() && b.IsCompleted() && c.IsCompleted());
}

TEST_F(TaskTest, LongChainOfAwaitsCompletesFromItsInnermostTask)
{
    CompletionSource<void> source;
    // A std::function lets the lambda call itself by name. It is captured by reference, so it must
    // outlive the whole chain.
    std::function<Task<int>(int)> nest = [&](int depth) -> Task<int>
    {
        if (depth == 0)
        {
            co_await source.Task();
            co_return 0;
        }
        co_return co_await nest(depth - 1) + 1;
    };
    Task<int> top = nest(2000);  // hot tasks: building the chain itself recurses
    EXPECT_FALSE(top.IsCompleted());
    // Depth 0 returns 0 and each level above adds 1, so 2000 levels give 2000. The whole chain has
    // to unwind inside this one call, without a tick.
    source.TrySetResult();
    ASSERT_TRUE(top.IsCompleted());
    EXPECT_EQ(top.Result(), 2000);
}
