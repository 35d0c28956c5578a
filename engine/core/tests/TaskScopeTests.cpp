/*
 * Checks what happens to coroutines bound to a TaskScope when the scope is disposed: their bodies
 * do not go on, their locals are destroyed and their tasks end as cancelled. A coroutine joins a
 * scope by taking an InScope parameter. Most tests leave one suspended, dispose the scope and then
 * tick the loop, because the cancellation is delivered by a later Update and not inside Dispose.
 * What happened is written to traces that outlive the owners and frames under test. Other tests
 * cover what an open scope lets through, and the order in which nested frames and captures go
 * away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/ScopeExit.h"
#include "engine/core/TaskScope.h"
#include "engine/core/ThreadPool.h"

using namespace Engine;

namespace
{
class TaskScopeTest : public Testing::LoopTest
{
};

/// Counts what happened to the owners of the tests, outside the owners (they are deleted).
struct Trace
{
    int resumed = 0;     // code after a wait ran
    int caught = 0;      // a catch block of the body ran
    int localsGone = 0;  // a local of the body was destroyed
    // How often the WaitUntil predicate ran; it has to stand still once the scope is disposed.
    int predicateCalls = 0;
};

// Adds one when destroyed, which also happens when a suspended coroutine's frame is destroyed
// without resuming. The counter has to outlive the frame.
struct CountOnExit
{
    int* counter;
    ~CountOnExit() { ++*counter; }
};

/// An owner of coroutines, deleted right after its scope is disposed: whatever touches it
/// afterwards is a use after free (caught by AddressSanitizer), and `trace` tells the rest.
struct Owner
{
    explicit Owner(Trace& t) : trace(t) {}
    // A reference to a Trace outside the owner, so the counts can still be read after the owner is
    // deleted.
    Trace& trace;
    TaskScope scope;
    std::string state = "idle";
    // Stays false in these tests, so the predicate that reads it never ends its wait.
    bool ready = false;

    /// Waits on what `wait` makes, then writes into the owner.
    Task<void> WaitThenWrite(InScope, std::function<Task<void>(Owner&)> wait)
    {
        // Stands outside the try block and before the wait, so it lives as long as the frame and
        // counts its end whichever way that comes.
        CountOnExit local{&trace.localsGone};
        try
        {
            // A named local keeps the awaited task in the coroutine frame for the whole wait.
            auto waiting = wait(*this);
            co_await waiting;
            state = "resumed";
            ++trace.resumed;
        }
        catch (...)
        {
            // Catches everything, a cancellation thrown into the body included. The count
            // therefore stays 0 only if the frame ends without being resumed.
            ++trace.caught;
            state = "caught";
        }
    }
};

// One way of waiting, with the name shown when its case fails. The function gets the owner so that
// a wait can use the scope's token or the owner's state.
struct WaitCase
{
    const char* name;
    std::function<Task<void>(Owner&)> wait;
};

// Builds waits of two sorts: some are given the scope's token, the others know nothing of the
// scope and can end only because the coroutine awaiting them belongs to it. `never` is captured by
// reference and has to outlive the cases; release is shared because a pool thread reads it on its
// own time.
std::vector<WaitCase> WaitCases(CompletionSource<void>& never, std::shared_ptr<std::atomic<bool>> release)
{
    return {
        {"delay without a token", [](Owner&) { return Delay(10'000); }},
        {"delay with the scope", [](Owner& o) { return Delay(10'000, o.scope.Token()); }},
        {"yields",
         [](Owner&) -> Task<void>
         {
             // Far more yields than the test runs frames, so this wait is still going on when the
             // scope is disposed.
             for (int i = 0; i < 1000; ++i)
                 co_await Yield();
         }},
        {"completion source", [&never](Owner&) { return never.Task(); }},
        {"wait until with the scope",
         [](Owner& o)
         {
             return Tasks::WaitUntil(
                 [&o]
                 {
                     // Reaches the trace through the owner, so a predicate call after the delete
                     // would read freed memory as well as raise the count.
                     ++o.trace.predicateCalls;
                     return o.ready;
                 },
                 o.scope.Token());
         }},
        {"pool work",
         [release](Owner&) -> Task<void>
         {
             auto work = ThreadPool::Run(
                 [release]
                 {
                     // Keeps the work running until the test sets the flag, so the wait is certain
                     // to be open at the Dispose.
                     while (!release->load())
                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                     return 1;
                 });
             co_await work;
         }},
    };
}
}  // namespace

TEST_F(TaskScopeTest, DisposingEndsTheWaitAtTheNextUpdateAndNothingOfTheOwnerRunsAgain)
{
    CompletionSource<void> never;
    auto release = std::make_shared<std::atomic<bool>>(false);
    for (const auto& c : WaitCases(never, release))
    {
        SCOPED_TRACE(c.name);
        Trace trace;
        auto* owner = new Owner(trace);
        Task<void> task = owner->WaitThenWrite(owner->scope, c.wait);
        // One frame with the scope open: the wait has to survive it, or the case would prove
        // nothing about Dispose.
        Loop().Tick(0.016f);
        ASSERT_FALSE(task.IsCompleted());
        const int predicateCallsBefore = trace.predicateCalls;

        owner->scope.Dispose();
        // The owner goes before the next frame, so its memory is already freed when the
        // cancellation is delivered.
        delete owner;
        EXPECT_FALSE(task.IsCompleted()) << "no task code runs inside Dispose";
        // The first frame delivers the end of the wait; the others show that nothing follows it.
        Loop().RunFrames(3, 0.016f);

        ASSERT_TRUE(task.IsCanceled());
        EXPECT_EQ(trace.resumed, 0);
        EXPECT_EQ(trace.caught, 0) << "the body does not resume, not even into a catch block";
        EXPECT_EQ(trace.localsGone, 1) << "the frame is destroyed where it waited";
        EXPECT_EQ(trace.predicateCalls, predicateCallsBefore);
    }
    // The work itself goes on; its late result reaches nobody.
    never.TrySetResult();
    // Lets the pool work return; without this its loop would spin on and keep a pool thread busy.
    release->store(true);
    Loop().RunFrames(2, 0.016f);
}

TEST_F(TaskScopeTest, AnOpenScopeLetsResultsFailuresAndOtherCancellationsThrough)
{
    TaskScope scope;
    CompletionSource<int> value;
    CompletionSource<int> failure;
    CancellationTokenSource other;
    std::vector<std::string> seen;
    // The captures are references to locals of the test, and the lambda object is a named local
    // too, so both last through the waits.
    auto body = [&](InScope) -> Task<int>
    {
        const int a = co_await value.Task();
        seen.push_back("value " + std::to_string(a));
        try
        {
            co_await failure.Task();
        }
        catch (const std::runtime_error& e)
        {
            seen.push_back(std::string("failure ") + e.what());
        }
        try
        {
            auto wait = Delay(10'000, other.Token());
            co_await wait;
        }
        catch (const OperationCanceledException& e)
        {
            // Tells the delay's own token from the scope's: a scope that replaced the token of a
            // foreign cancellation would show up as "wrong token".
            seen.push_back(e.Token() == other.Token() ? "cancelled by its own token" : "wrong token");
        }
        auto done = Tasks::FromResult(5);
        co_return a + co_await done;
    };
    Task<int> task = body(scope);
    value.TrySetResult(2);
    failure.TrySetException(std::make_exception_ptr(std::runtime_error("boom")));
    // Both entries are there before any tick, so with the scope open a completion resumes the body
    // inside the TrySet call.
    EXPECT_EQ(seen, (std::vector<std::string>{"value 2", "failure boom"}));
    other.Cancel();
    // Gives the cancelled delay a frame in which to end; the body then runs to its return.
    Loop().Tick(0.016f);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    // 2 from the first wait plus 5 from the task that was already finished.
    EXPECT_EQ(task.Result(), 7);
    EXPECT_EQ(seen.back(), "cancelled by its own token");
}

TEST_F(TaskScopeTest, CompletedWorkContinuesWithoutSuspending)
{
    TaskScope scope;
    std::vector<std::string> trace;
    auto body = [&](InScope) -> Task<void>
    {
        auto done = Tasks::FromResult(std::string("ready"));
        trace.push_back(co_await done);
        co_await Tasks::CompletedTask();
        trace.push_back("same call");
    };
    Task<void> task = body(scope);
    // No frame has run yet, so neither wait can have suspended: a scoped coroutine goes straight
    // on from a finished task.
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(trace, (std::vector<std::string>{"ready", "same call"}));
}

TEST_F(TaskScopeTest, AwaitersOfAScopedTaskSeeItsCancellationWithTheScopesToken)
{
    auto scope = std::make_unique<TaskScope>();
    // Taken before the scope is destroyed, to compare with the token in the exception afterwards.
    const CancellationToken token = scope->Token();
    auto inner = [](InScope) -> Task<int>
    {
        co_await Delay(10'000);
        co_return 1;
    };
    Task<int> scoped = inner(*scope);
    std::string outcome;
    // Takes no InScope, so it does not belong to the scope. It does resume, and learns of the
    // cancellation as an exception from its co_await.
    auto outer = [&]() -> Task<void>
    {
        try
        {
            co_await scoped;
            outcome = "resumed";
        }
        catch (const OperationCanceledException& e)
        {
            outcome = e.Token() == token ? "cancelled by the scope" : "wrong token";
        }
    };
    Task<void> watcher = outer();
    scope.reset();  // the destructor disposes
    Loop().Tick(0.016f);
    EXPECT_TRUE(scoped.IsCanceled());
    // The watcher caught the exception, so its own task ends normally although the one it awaited
    // was cancelled.
    EXPECT_TRUE(watcher.IsCompletedSuccessfully());
    EXPECT_EQ(outcome, "cancelled by the scope");
}

TEST_F(TaskScopeTest, RunKeepsTheBodyAliveAndDoesNotStartInADisposedScope)
{
    TaskScope scope;
    auto text = std::make_shared<std::string>("captured");
    CompletionSource<void> go;
    // The lambda is a temporary that ends with this statement, yet its body reads text after a
    // wait, so Run has to keep the lambda object itself.
    Task<std::string> task = scope.Run(
        [text, &go](InScope) -> Task<std::string>
        {
            co_await go.Task();
            co_return *text + " after a wait";
        });
    // Leaves the body's capture as the only owner of the string; the result is right only if that
    // capture is still alive.
    text.reset();
    go.TrySetResult();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), "captured after a wait");

    scope.Dispose();
    bool ran = false;
    Task<void> late = scope.Run(
        [&ran](InScope) -> Task<void>
        {
            ran = true;
            co_return;
        });
    EXPECT_FALSE(ran);
    // Checked without a tick: Run in a disposed scope returns a task that is already cancelled.
    EXPECT_TRUE(late.IsCanceled());

    // A scoped coroutine called directly after the Dispose does not run its body either.
    auto direct = [&ran](InScope) -> Task<void>
    {
        ran = true;
        co_return;
    };
    Task<void> called = direct(scope);
    Loop().Tick(0.016f);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(called.IsCanceled());
}

TEST_F(TaskScopeTest, ARunBodysLocalsEndBeforeItsCaptures)
{
    // A local's destructor may read what the body captured, also when the body waits again after
    // a first wait (its frame then ends after Run's own wait was registered).
    std::vector<std::string> ended;
    // Logs its own end. It is held by one shared pointer in the lambda, so the entry appears when
    // Run lets go of the body's captures.
    struct Captured
    {
        explicit Captured(std::vector<std::string>& e) : ended(e) {}
        ~Captured() { ended.push_back("captures"); }
        std::vector<std::string>& ended;
    };
    TaskScope scope;
    CompletionSource<void> first;
    CompletionSource<void> second;
    Task<void> task = scope.Run(
        [captured = std::make_shared<Captured>(ended), &first, &second](InScope) -> Task<void>
        {
            auto firstWait = first.Task();
            co_await firstWait;
            // The guard refers to the capture inside the lambda object, so destroying the lambda
            // before the frame would leave its destructor reading freed memory.
            ScopeExit local([&captured] { captured->ended.push_back("locals"); });
            auto secondWait = second.Task();
            co_await secondWait;
        });
    // Takes the body on to its second wait. Without this the guard would not exist yet and
    // "locals" would never be logged.
    first.TrySetResult();
    scope.Dispose();
    Loop().Tick(0.016f);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(ended, (std::vector<std::string>{"locals", "captures"}));
}

TEST_F(TaskScopeTest, NestedScopedTasksOfOneScopeAllEnd)
{
    Trace trace;
    auto* owner = new Owner(trace);
    // Captures nothing and takes the owner as a parameter, so the frame does not depend on the
    // lambda object.
    auto leaf = [](InScope, Owner& o) -> Task<void>
    {
        CountOnExit local{&o.trace.localsGone};
        co_await Delay(10'000);
        ++o.trace.resumed;
    };
    Task<void> outer = owner->scope.Run(
        [owner, leaf](InScope scope) -> Task<void>
        {
            CountOnExit local{&owner->trace.localsGone};
            // Passing on the received InScope puts the inner coroutine in the same scope, so one
            // Dispose has to end both frames.
            auto inner = leaf(scope, *owner);
            co_await inner;
            ++owner->trace.resumed;
        });
    Loop().Tick(0.016f);
    owner->scope.Dispose();
    delete owner;
    Loop().RunFrames(2, 0.016f);
    EXPECT_TRUE(outer.IsCanceled());
    EXPECT_EQ(trace.resumed, 0);
    // One local in the leaf and one in the outer body: both frames were destroyed, once each.
    EXPECT_EQ(trace.localsGone, 2);
}

TEST_F(TaskScopeTest, AWaiterOnACoroutineOfItsScopeEndsAfterIt)
{
    // The inner coroutine waits again after a first wait, so its end is queued after the outer's;
    // still the outer frame (whose locals the inner one may refer to) ends last.
    std::vector<std::string> ended;
    TaskScope scope;
    CompletionSource<void> first;
    CompletionSource<void> second;
    auto inner = [&first, &second](InScope, std::vector<std::string>& log) -> Task<void>
    {
        auto firstWait = first.Task();
        co_await firstWait;
        ScopeExit local([&log] { log.push_back("inner"); });
        auto secondWait = second.Task();
        co_await secondWait;
    };
    auto outer = [&inner](InScope scope, std::vector<std::string>& log) -> Task<void>
    {
        // Set up before the inner coroutine starts, so both guards exist when the scope is
        // disposed and the log shows which frame ended first.
        ScopeExit local([&log] { log.push_back("outer"); });
        auto wait = inner(scope, log);
        co_await wait;
    };
    Task<void> task = outer(scope, ended);
    // Moves only the inner coroutine on, to its second wait; the outer one stays at its single
    // wait.
    first.TrySetResult();
    scope.Dispose();
    Loop().Tick(0.016f);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(ended, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(TaskScopeTest, AWaiterOnARunOfItsScopeEndsAfterTheRunsBody)
{
    // As above, with the inner coroutine started by Run: the body, whose locals refer to the
    // outer frame's, still ends first, and the outer task ends after the run's.
    std::vector<std::string> ended;
    TaskScope scope;
    CompletionSource<void> first;
    CompletionSource<void> second;
    Task<void> run;
    auto outer = [&](InScope, std::vector<std::string>& log) -> Task<void>
    {
        // Lives in the outer frame and is read by the inner guard when that frame ends. If the
        // outer frame went first, the guard would read a destroyed string.
        std::string name = "outer";
        ScopeExit local([&log, &name] { log.push_back(name); });
        run = scope.Run(
            [&first, &second, &log, &name](InScope) -> Task<void>
            {
                auto firstWait = first.Task();
                co_await firstWait;
                ScopeExit inner([&log, &name] { log.push_back("inner of " + name); });
                auto secondWait = second.Task();
                co_await secondWait;
            });
        // Awaits a copy, which leaves `run` usable by the test for checking the state of the run's
        // task.
        auto wait = run;
        co_await wait;
    };
    Task<void> task = outer(scope, ended);
    first.TrySetResult();
    scope.Dispose();
    Loop().Tick(0.016f);
    EXPECT_TRUE(run.IsCanceled());
    EXPECT_TRUE(task.IsCanceled());
    // The text "inner of outer" shows that name was still intact when the inner guard ran.
    EXPECT_EQ(ended, (std::vector<std::string>{"inner of outer", "outer"}));
}

TEST_F(TaskScopeTest, AWaitOnACoroutineStartedAfterTheDisposeEndsToo)
{
    // The coroutine disposes its own scope, then starts another of the scope and waits for it:
    // neither body goes on, and both tasks end.
    TaskScope scope;
    bool innerRan = false;
    auto inner = [&innerRan](InScope) -> Task<void>
    {
        innerRan = true;
        co_return;
    };
    auto outer = [&inner, &scope](InScope self) -> Task<void>
    {
        // Disposing from inside the body does not stop it on the spot; it runs on to its next
        // wait.
        scope.Dispose();
        // The scope is already disposed, so the inner body does not start. The wait on it still
        // has to end, or the outer task would stay open for good.
        auto wait = inner(self);
        co_await wait;
    };
    Task<void> task = outer(scope);
    Loop().RunFrames(2);
    EXPECT_FALSE(innerRan);
    EXPECT_TRUE(task.IsCanceled());
}

TEST_F(TaskScopeTest, ABoundCallbackIsSilentOnceTheScopeIsDisposed)
{
    TaskScope scope;
    std::vector<int> calls;
    // The wrapper is an ordinary std::function that can be handed out and called at any time, also
    // after the scope is disposed.
    std::function<void(int)> callback = scope.Bind([&calls](int v) { calls.push_back(v); });
    callback(1);
    scope.Dispose();
    // Neither throws nor reports anything: the call is dropped, so 2 does not reach the list.
    callback(2);
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_TRUE(scope.IsDisposed());
}
