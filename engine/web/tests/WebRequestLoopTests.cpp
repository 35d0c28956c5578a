// Web requests driven by the engine's frame loop on a virtual clock.

#include <thread>

#include <gtest/gtest.h>

#include <chrono>

#include "WebTestServer.h"
#include "engine/core/Cancellation.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebRequestTransport.h"

namespace Engine
{
namespace
{

using namespace std::chrono_literals;

class WebRequestLoopTest : public ::testing::Test
{
protected:
    // The loop is shared through Instance(), so it is reset on both sides of a test: items or a
    // pause left over from one test would otherwise reach the next.
    void SetUp() override { PlayerLoop::Reset(true); }
    void TearDown() override { PlayerLoop::Reset(true); }

    // Steps frames until `done`, for at most 30 s of wall-clock time: the loopback server runs on
    // its own thread, which a busy machine may leave waiting for a long time.
    bool StepUntil(const std::function<bool()>& done, float dt = 1.0f / 60.0f)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (done())
            {
                return true;
            }
            PlayerLoop::Instance().Tick(dt);
            std::this_thread::sleep_for(1ms);
        }
        // One last look after the deadline, so that a condition met by the final tick is not
        // reported as a failure.
        return done();
    }

    Testing::WebTestServer server;
};

struct Observed
{
    std::string text;
    WebRequestResult result = WebRequestResult::InProgress;
    bool mainThread = false;
    PlayerLoopTiming timing = PlayerLoopTiming::Initialization;
};

// The url is taken by value because the coroutine frame must own it; `observed` is a reference and
// has to outlive the task. The thread and timing are read after the await, so they are those of
// the continuation, not of the caller.
Task<void> Fetch(std::string url, Observed& observed)
{
    auto request = WebRequest::Get(std::move(url));
    co_await request->SendWebRequest();
    observed.mainThread = PlayerLoop::IsMainThread();
    observed.timing = PlayerLoop::Instance().CurrentTiming();
    observed.result = request->result();
    observed.text = request->text();
}

TEST_F(WebRequestLoopTest, AwaitedRequestContinuesOnTheMainThreadAtUpdate)
{
    Observed observed;
    auto task = Fetch(server.Url("/hello"), observed);
    // The send leaves the coroutine suspended; the frames stepped below have to resume it.
    EXPECT_FALSE(task.IsCompleted());
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    task.Result();
    EXPECT_EQ(observed.result, WebRequestResult::Success);
    EXPECT_EQ(observed.text, "Hello, world");
    EXPECT_TRUE(observed.mainThread);
    EXPECT_EQ(observed.timing, PlayerLoopTiming::Update);
}

TEST_F(WebRequestLoopTest, AwaitingAFailedRequestDoesNotThrow)
{
    Observed observed;
    auto task = Fetch(server.Url("/missing"), observed);
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(observed.result, WebRequestResult::ProtocolError);
}

TEST_F(WebRequestLoopTest, TimeoutCountsUnscaledFrameTime)
{
    Time::SetTimeScale(0.0f);  // scaled time stands still; the time-out still runs
    auto request = WebRequest::Get(server.Url("/hang"));
    request->SetTimeout(1);
    request->SendWebRequest();
    // Three frames of 0.25 s make 0.75 s, short of the 1 s limit. The fourth brings exactly 1.0 s
    // and ends the request, so reaching the limit is enough.
    for (int frame = 1; frame <= 3; ++frame)
    {
        PlayerLoop::Instance().Tick(0.25f);
        ASSERT_FALSE(request->isDone()) << "frame " << frame;
    }
    PlayerLoop::Instance().Tick(0.25f);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "Request timeout");
}

TEST_F(WebRequestLoopTest, PausedFramesDoNotTimeOut)
{
    auto request = WebRequest::Get(server.Url("/hang"));
    request->SetTimeout(1);
    request->SendWebRequest();
    PlayerLoop::Instance().Pause();
    for (int i = 0; i < 5; ++i)
    {
        PlayerLoop::Instance().Tick(1.0f);  // real time passes, no frame runs
    }
    EXPECT_FALSE(request->isDone());
    PlayerLoop::Instance().Resume();
    server.Release();
    // Frames of 0 s bring the released answer in: waiting for the server then adds nothing towards
    // the 1 s time-out, however many frames it takes.
    ASSERT_TRUE(StepUntil([&] { return request->isDone(); }, 0.0f));
    EXPECT_EQ(request->result(), WebRequestResult::Success);
}

// The request and both flags are references, so the caller keeps them alive until the task ends.
// `after` is set when the await returns normally, `canceled` when it throws the cancellation;
// another exception would pass on into the task.
Task<void> FetchWithToken(WebRequest& request, CancellationToken token, bool& canceled, bool& after)
{
    try
    {
        co_await request.SendWebRequest().ToTask(token);
        after = true;
    }
    catch (const OperationCanceledException&)
    {
        canceled = true;
    }
}

TEST_F(WebRequestLoopTest, CancelledAwaitEndsWithoutWaitingForTheRequest)
{
    auto request = WebRequest::Get(server.Url("/hang"));
    CancellationTokenSource source;
    bool canceled = false;
    bool after = false;
    auto task = FetchWithToken(*request, source.Token(), canceled, after);
    // Gets the request under way first, so that the cancellation meets an await on a running
    // request.
    PlayerLoop::Instance().RunFrames(3);
    source.Cancel();
    ASSERT_TRUE(StepUntil([&] { return task.IsCompleted(); }));
    EXPECT_TRUE(canceled);
    EXPECT_FALSE(after);
    EXPECT_FALSE(request->isDone());  // the request goes on until it is disposed
    request->Dispose();
    EXPECT_TRUE(request->isDone());
    // A send without a transport argument runs on the default one; its count back at zero shows
    // that disposal took the request off it.
    EXPECT_EQ(WebRequestTransport::Default().activeCount(), 0u);
}

TEST_F(WebRequestLoopTest, FrameLoopItemComesBackAfterIdleFramesAndAResetLoop)
{
    for (int round = 0; round < 2; ++round)
    {
        auto request = WebRequest::Get(server.Url("/hello"));
        request->SendWebRequest();
        ASSERT_TRUE(StepUntil([&] { return request->isDone(); })) << "round " << round;
        EXPECT_EQ(request->text(), "Hello, world");
        PlayerLoop::Instance().RunFrames(3);  // idle frames: the item ends
        if (round == 0)
        {
            // The second round starts on a reset loop. If the transport still took its old item
            // for registered, nothing would step it there and StepUntil would run out its 30 s.
            PlayerLoop::Reset(true);
        }
    }
}

}  // namespace
}  // namespace Engine
