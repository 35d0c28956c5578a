/*
 * Tests the connection probe, the URL-to-file-name conversion, progress reporting, task callbacks,
 * the per-frame updater and the popup builder. Probes talk to a loopback server on a thread of its
 * own, while the tests advance the player loop by hand, so frame time and real time run
 * separately. Log expectations read the events collected by the shared fixture. The updater tests
 * count calls over a fixed number of frames, and the popup test builds a tree in a scene that is
 * reset around it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "UtilsTestSupport.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/Utils/DefaultPopupBuilder.h"
#include "modelsdk/Providers/Storage.h"
#include "platform/agents-framework/Utils/NetworkUtils.h"
#include "platform/agents-framework/Utils/Progress.h"

using namespace ZORVPlatform::Utils;
using namespace std::chrono_literals;

namespace
{

/// Loopback server: "/slow" answers only after Release(); anything else is 404.
class ProbeServer
{
public:
    // Returns only once the server is running, so a test can send its first request without a
    // retry.
    ProbeServer()
    {
        _server.Get("/slow",
                    [this](const httplib::Request&, httplib::Response& res)
                    {
                        // The predicate is tested before waiting, so a Release() that came earlier
                        // is not missed. The 10 second limit keeps the handler from hanging if
                        // nobody releases it.
                        std::unique_lock lock(_mutex);
                        _cv.wait_for(lock, 10s, [this] { return _released; });
                        res.set_content("late", "text/plain");
                    });
        // One request per connection, so no worker is left waiting for a second one when the
        // server stops.
        _server.set_keep_alive_max_count(1);
        // The system picks a free port, which lets test runs share a machine. Binding happens
        // before the thread starts, so _port is set before Url() can be called.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
        {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~ProbeServer()
    {
        // The order matters: a handler still waiting in "/slow" is woken first, otherwise stopping
        // could take up to its 10 seconds. The thread is joined last, because it uses the members
        // that are destroyed next and a joinable std::thread must not be destroyed.
        Release();
        _server.stop();
        _thread.join();
    }
    void Release()
    {
        // The flag changes under the lock, so a handler between testing it and going to sleep
        // cannot miss the notification. It is not set back: from then on "/slow" answers at once.
        std::lock_guard lock(_mutex);
        _released = true;
        _cv.notify_all();
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _released = false;
};

// A port on which nothing listens: bound once, then closed.
std::string RefusedUrl()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Goes in as the size of the buffer and comes back as the size of the address written.
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is stored in network byte order and must be converted before it is printed.
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
}

// One line per event, logger name first, used as the failure text of the log expectations.
std::string Messages(const std::vector<VEXO::ModelSDK::Logging::LogEvent>& events)
{
    std::string out;
    for (const auto& e : events)
        out += e.loggerName + ": " + e.message + "\n";
    return out;
}

class NetworkProbeTest : public UtilsTest::UtilsFixture
{
protected:
    // Frames of `dt` with a short real pause, so the loopback server can answer.
    bool StepUntil(const Engine::Task<bool>& task, float dt = 0.05f, int maxFrames = 2000)
    {
        // Gives up after maxFrames. By default that is 2000 frames, or 100 seconds of frame time,
        // in little more than 2 seconds of sleeping. Callers assert the result, so that Result()
        // is not read from an unfinished task.
        for (int i = 0; i < maxFrames && !task.IsCompleted(); ++i)
        {
            Engine::PlayerLoop::Instance().Tick(dt);
            std::this_thread::sleep_for(1ms);
        }
        return task.IsCompleted();
    }
    // GoogleTest builds a new fixture for each test, so a released or stopped server is not
    // carried over.
    ProbeServer server;
};

// The server has no such path and replies 404. A reply of that kind still proves the connection,
// so true is expected, with nothing logged.
TEST_F(NetworkProbeTest, AnHttpErrorCountsAsConnected)
{
    auto task = NetworkUtils::HasInternetConnection(5, {}, server.Url("/configs/zorv/zorvcomponent/"));
    ASSERT_TRUE(StepUntil(task));
    EXPECT_TRUE(task.Result());
    EXPECT_TRUE(memory->Events().empty());
    // The same expectation with the last argument switched on: the other kind of request must not
    // treat the 404 differently.
    auto get = NetworkUtils::HasInternetConnection(5, {}, server.Url("/missing"), true);
    ASSERT_TRUE(StepUntil(get));
    EXPECT_TRUE(get.Result());
}

TEST_F(NetworkProbeTest, ARefusedConnectionIsNotConnectedAndLogsNothing)
{
    // Being offline is an ordinary answer here: false, with no log event.
    auto task = NetworkUtils::HasInternetConnection(5, {}, RefusedUrl());
    ASSERT_TRUE(StepUntil(task));
    EXPECT_FALSE(task.Result());
    EXPECT_TRUE(memory->Events().empty()) << Messages(memory->Events());
}

TEST_F(NetworkProbeTest, ASlowServerTimesOutInFrameTime)
{
    auto task = NetworkUtils::HasInternetConnection(1, {}, server.Url("/slow"));
    // While no frame runs, no time-out happens, however long it takes.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(task.IsCompleted());
    // At 0.1 seconds a frame, the 1 second limit is reached after about 10 frames, well within the
    // 200 allowed. The server still holds its reply then, so only the time-out can end the task.
    ASSERT_TRUE(StepUntil(task, 0.1f, 200));
    EXPECT_FALSE(task.Result());
    // Exactly one message, so the time-out is not reported a second time when the request itself
    // is abandoned.
    EXPECT_EQ(LoggedContaining("HasInternetConnection timed out after 1 seconds!").size(), 1u);
    EXPECT_EQ(LoggedContaining("timed out")[0].loggerName, "ZORVPlatform.Loaders");
}

TEST_F(NetworkProbeTest, AVeryLongTimeOutDoesNotEndAtOnce)
{
    // More seconds than fit in an int once counted in milliseconds.
    auto task = NetworkUtils::HasInternetConnection(3'000'000, {}, server.Url("/hello"));
    // 3,000,000 seconds are 3,000,000,000 milliseconds, above the int maximum of 2,147,483,647. A
    // wrapped value would be negative and could end the probe before the 404 arrives.
    ASSERT_TRUE(StepUntil(task));
    EXPECT_TRUE(task.Result());
    EXPECT_TRUE(LoggedContaining("timed out").empty()) << Messages(memory->Events());
}

TEST_F(NetworkProbeTest, CancellingTheCallersToken)
{
    Engine::CancellationTokenSource source;
    auto task = NetworkUtils::HasInternetConnection(5, source.Token(), server.Url("/slow"));
    // One frame passes first, so the cancellation meets a probe that has already been started.
    Engine::PlayerLoop::Instance().Tick(0.05f);
    source.Cancel();
    ASSERT_TRUE(StepUntil(task));
    // Cancelling shows up as a plain false and one log line; the caller gets no exception from
    // Result().
    EXPECT_FALSE(task.Result());
    EXPECT_EQ(LoggedContaining("HasInternetConnection canceled!").size(), 1u);
}

TEST_F(NetworkProbeTest, BlockingProbeNeverRunsOnTheMainThread)
{
    // The server would answer this path with 404, which counts as connected. False together with
    // the message therefore shows that the call was turned down, not that the connection failed.
    EXPECT_FALSE(NetworkUtils::HasInternetConnectionSync(3, server.Url("/hello")));
    EXPECT_EQ(LoggedContaining("would block the main thread").size(), 1u);

    // Starts as true so that the false expected below can only come from the worker's call. The
    // join comes before the read, so the two threads do not touch the variable at the same time.
    bool offThreadRefused = true;
    std::thread worker([&] { offThreadRefused = NetworkUtils::HasInternetConnectionSync(3, RefusedUrl()); });
    worker.join();
    EXPECT_FALSE(offThreadRefused);
}

TEST(CleanUrl, MakesAPlainFileName)
{
    const std::pair<std::string, std::string> cases[] = {
        {"https://cdn.example.com/images/box.png", "cdn.example.com_images_box.png"},
        {"no-scheme/a", "no-scheme_a"},
        {"https://..", "_"},
        {"file://.", "_"},
        {"", "_"},
        {"a://b://c", "b:__c"},
        {std::string("x\0y", 3), "x_y"},
    };
    for (const auto& [in, out] : cases)
    {
        EXPECT_EQ(NetworkUtils::CleanUrl(in), out) << in;
    }
    // One-byte characters can fill the limit exactly, so 300 letters are cut to 255.
    EXPECT_EQ(NetworkUtils::CleanUrl(std::string(300, 'a')).size(), 255u);
    // A long name is cut to 255 bytes, before a character that would not fit whole.
    auto repeat = [](const std::string& unit, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
        {
            text += unit;
        }
        return text;
    };
    // Two bytes in UTF-8, while the next one takes three. Mixing them with one-byte prefixes moves
    // the cut to different places inside a character.
    const std::string zhe = "\xD0\x96";
    const std::string euro = "\xE2\x82\xAC";
    // Worked sizes: "abc_" and 125 two-byte characters make 254 bytes, and one more would make
    // 256. "ab_" and 126 of them fill 255 exactly. "a" and 84 three-byte characters make 253, and
    // 85 without the prefix make 255.
    const std::pair<std::string, std::string> longCases[] = {
        {"https://abc/" + repeat(zhe, 200), "abc_" + repeat(zhe, 125)},
        {"https://ab/" + repeat(zhe, 200), "ab_" + repeat(zhe, 126)},
        {"a" + repeat(euro, 100), "a" + repeat(euro, 84)},
        {repeat(euro, 100), repeat(euro, 85)},
    };
    for (const auto& [in, out] : longCases)
    {
        EXPECT_EQ(NetworkUtils::CleanUrl(in), out) << in.size();
    }
    // The configuration service's address with the probe path.
    using Endpoints = VEXO::ModelSDK::Storage::BaseEndpoints;
    EXPECT_EQ(NetworkUtils::DefaultProbeAddress(), std::string(Endpoints::LiveConfigurationHost) + "/configs/zorv/zorvcomponent/");
}

class LoopUtilsTest : public UtilsTest::UtilsFixture
{
};

TEST_F(LoopUtilsTest, SubscribableProgressReportsInOrder)
{
    SubscribableProgress<float> progress;
    // Reported before anyone listens. It must not be replayed to later subscribers, so no entry
    // for 0.1 is expected.
    progress.Report(0.1f);
    std::vector<std::string> heard;
    progress.AddOnReport([&](float v) { heard.push_back("a" + std::to_string(static_cast<int>(v * 10))); });
    const auto b = progress.AddOnReport([&](float v)
                                        { heard.push_back("b" + std::to_string(static_cast<int>(v * 10))); });
    progress.Report(0.5f);
    // Removal goes by the value AddOnReport returned and leaves the other subscriber in place: 0.7
    // is heard by "a" alone, and 0.9 by nobody after the clear.
    progress.RemoveOnReport(b);
    progress.Report(0.7f);
    progress.ClearSubscribers();
    progress.Report(0.9f);
    EXPECT_EQ(heard, (std::vector<std::string>{"a5", "b5", "a7"}));
}

TEST_F(LoopUtilsTest, ResultWithCallbackCallsAtMostOne)
{
    std::vector<std::string> calls;
    auto onComplete = [&](int v) { calls.push_back("ok " + std::to_string(v)); };
    auto onFail = [&](std::exception_ptr e)
    {
        try
        {
            // An exception_ptr cannot be inspected directly; rethrowing it is how its type is
            // found. The cancellation clause comes first because catch clauses are tried in order.
            std::rethrow_exception(e);
        }
        catch (const Engine::OperationCanceledException&)
        {
            calls.push_back("canceled");
        }
        catch (const std::exception& ex)
        {
            calls.push_back(std::string("fail ") + ex.what());
        }
    };
    // One source per outcome: a result, an error, a cancelled task, a caller who stops listening,
    // and a result without a completion callback.
    Engine::CompletionSource<int> ok, failed, canceled, dropped, quiet;
    TaskExtensions::ResultWithCallback<int>(ok.Task(), onComplete, onFail);
    TaskExtensions::ResultWithCallback<int>(failed.Task(), onComplete, onFail);
    TaskExtensions::ResultWithCallback<int>(canceled.Task(), onComplete, onFail);
    Engine::CancellationTokenSource stop;
    TaskExtensions::ResultWithCallback<int>(dropped.Task(), onComplete, onFail, stop.Token());
    TaskExtensions::ResultWithCallback<int>(quiet.Task(), nullptr, onFail);
    ok.TrySetResult(4);
    failed.TrySetException(std::make_exception_ptr(std::runtime_error("boom")));
    canceled.TrySetCanceled();
    // Cancelled before the result is set, so "dropped" must reach neither callback, not even the
    // failure one.
    stop.Cancel();
    dropped.TrySetResult(1);
    quiet.TrySetResult(2);
    // Frames are run so that callbacks waiting for the loop get their turn before the list is
    // compared.
    Engine::PlayerLoop::Instance().RunFrames(2);
    // Three entries for five tasks: "dropped" and "quiet" leave no trace, and the rest appear in
    // the order they were completed.
    EXPECT_EQ(calls, (std::vector<std::string>{"ok 4", "fail boom", "canceled"}));
}

TEST_F(LoopUtilsTest, PlayerLoopUpdateRunsOncePerPassUntilStopped)
{
    PlayerLoopUpdate updater;
    int calls = 0;
    updater.StartUpdating(
        [&]
        {
            ++calls;
            if (calls == 2)
            {
                throw std::runtime_error("the loop goes on");
            }
        });
    updater.StartUpdating([&] { ++calls; });  // restarting does not add a second loop
    // Three frames give three calls, one per frame, although StartUpdating was called twice. A
    // second loop would give six.
    Engine::PlayerLoop::Instance().RunFrames(3);
    EXPECT_EQ(calls, 3);
    updater.StopUpdating();
    Engine::PlayerLoop::Instance().RunFrames(3);
    EXPECT_EQ(calls, 3);
    // A stopped updater can be started again, here at another phase. Adding 10 makes the new
    // action visible: one frame takes the count from 3 to 13, and after Dispose it stays there.
    updater.StartUpdating([&] { calls += 10; }, Engine::PlayerLoopTiming::LateUpdate);
    Engine::PlayerLoop::Instance().RunFrames(1);
    EXPECT_EQ(calls, 13);
    updater.Dispose();
    Engine::PlayerLoop::Instance().RunFrames(2);
    EXPECT_EQ(calls, 13);
}

TEST_F(LoopUtilsTest, PlayerLoopUpdateRestartedInTheFrameItStoppedKeepsOneLoop)
{
    PlayerLoopUpdate updater;
    int calls = 0;
    updater.StartUpdating([&] { ++calls; });
    Engine::PlayerLoop::Instance().RunFrames(1);
    // Stopped and started again before the queued pass ran: that pass carries the loop on.
    updater.StopUpdating();
    updater.StartUpdating([&] { ++calls; });
    updater.Dispose();
    updater.StartUpdating([&] { ++calls; });
    // Cleared after all the restarts, so the count covers just the three frames below. Left-over
    // loops from the stop and the dispose would push it above 3.
    calls = 0;
    Engine::PlayerLoop::Instance().RunFrames(3);
    EXPECT_EQ(calls, 3);
}

TEST_F(LoopUtilsTest, PlayerLoopUpdateRestartedAtAnotherPhaseRunsOnlyThere)
{
    // The pass still queued at the old phase must not run the action: the loop moves to the new
    // phase at once and runs there once per frame.
    struct Case
    {
        const char* name;
        bool stopFirst;
    };
    // Both ways of restarting must behave alike: directly over a running loop, and after
    // StopUpdating.
    for (const Case& c : {Case{"restarted while running", false}, Case{"restarted after a stop", true}})
    {
        SCOPED_TRACE(c.name);
        auto& loop = Engine::PlayerLoop::Instance();
        PlayerLoopUpdate updater;
        std::vector<std::pair<int, Engine::PlayerLoopTiming>> runs;
        // The starts may copy this lambda, but it captures by reference, so all copies append to
        // the same list with the frame number and the phase they ran in.
        const auto record = [&] { runs.emplace_back(Engine::Time::frameCount(), loop.CurrentTiming()); };
        updater.StartUpdating(record);
        if (c.stopFirst)
        {
            updater.StopUpdating();
        }
        updater.StartUpdating(record, Engine::PlayerLoopTiming::PostLateUpdate);
        // Read just before the frames run, so the next frame has this number. A pass at the old
        // phase would add an entry with a different timing and break the exact comparison.
        const int first = Engine::Time::frameCount() + 1;
        loop.RunFrames(2);
        const std::vector<std::pair<int, Engine::PlayerLoopTiming>> expected{
            {first, Engine::PlayerLoopTiming::PostLateUpdate},
            {first + 1, Engine::PlayerLoopTiming::PostLateUpdate}};
        EXPECT_EQ(runs, expected);
        updater.Dispose();
        // Lets a pass that is still queued come round while the updater and the list exist, before
        // the next case begins.
        loop.RunFrames(1);
    }
}

TEST_F(LoopUtilsTest, PlayerLoopUpdateKeepsWhatTheActionHoldsFromOnePassToTheNext)
{
    // An action with state of its own (a count, a "once" flag) keeps it from frame to frame.
    PlayerLoopUpdate updater;
    std::vector<int> seen;
    bool onceFired = false;
    int onceCalls = 0;
    // The count lives inside the lambda itself. If every pass ran a fresh copy, the list would
    // read 1, 1, 1 instead of 1, 2, 3.
    updater.StartUpdating([&seen, count = 0]() mutable { seen.push_back(++count); });
    Engine::PlayerLoop::Instance().RunFrames(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    // Replaces the counting action. The flag is again held by the lambda, so three frames must
    // raise onceCalls to 1 only; a copy per pass would raise it to 3.
    updater.StartUpdating(
        [&, fired = false]() mutable
        {
            if (!fired)
            {
                fired = true;
                onceFired = true;
                ++onceCalls;
            }
        });
    Engine::PlayerLoop::Instance().RunFrames(3);
    EXPECT_TRUE(onceFired);
    EXPECT_EQ(onceCalls, 1);
    updater.Dispose();
}

TEST_F(LoopUtilsTest, PlayerLoopUpdateActionThatReplacesOrDisposesItselfRunsOnWithWhatItHolds)
{
    for (const bool dispose : {false, true})
    {
        SCOPED_TRACE(dispose ? "disposes" : "replaces");
        PlayerLoopUpdate updater;
        std::vector<std::string> seen;
        // Tells whether the running lambda is still alive: the test holds one reference and the
        // lambda's copy another. A count of 1 would mean the lambda's captures were destroyed
        // during its own call.
        auto token = std::make_shared<int>(0);
        // Long enough to be kept on the heap, so the text also depends on the lambda's captured
        // string still being there.
        const std::string name = "a name longer than any short string buffer";
        updater.StartUpdating(
            [&updater, &seen, dispose, name, token]
            {
                if (dispose)
                {
                    updater.Dispose();
                }
                else
                {
                    updater.StartUpdating([&seen] { seen.push_back("next"); });
                }
                // Runs after the updater has dropped or replaced this very action, so the captures
                // must last until the call returns.
                seen.push_back(name + " " + (token.use_count() > 1 ? "held" : "lost"));
            });
        Engine::PlayerLoop::Instance().RunFrames(2);
        // The first frame runs the original action. The second runs "next" if it was replaced, and
        // nothing if it was disposed.
        const std::vector<std::string> expected = dispose ? std::vector<std::string>{name + " held"}
                                                          : std::vector<std::string>{name + " held", "next"};
        EXPECT_EQ(seen, expected);
        updater.Dispose();
    }
}

// The scene runtime is a single shared instance, so it is emptied before and after each test;
// otherwise a popup left by one test could be found by name in the next. The base fixture is set
// up first and torn down last.
class PopupBuilderTest : public UtilsTest::UtilsFixture
{
protected:
    void SetUp() override
    {
        UtilsFixture::SetUp();
        Engine::SceneRuntime::Instance().Reset();
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        UtilsFixture::TearDown();
    }
};

TEST_F(PopupBuilderTest, BuildsTheNamedTreeAboveOtherCanvases)
{
    Engine::GameObject* panel = nullptr;
    // Returns the root object and hands the inner panel back through the second argument. The
    // root's name is the title with "Popup" appended.
    Engine::GameObject* popup = DefaultPopupBuilder::CreatePopupPanel("Device Not Supported", panel);
    EXPECT_EQ(popup->name, "Device Not SupportedPopup");
    EXPECT_EQ(popup->parent(), nullptr);
    // Asserted, not just expected, because the following lines read through panel.
    ASSERT_EQ(panel->parent(), popup);
    EXPECT_EQ(panel->name, "Panel");
    ASSERT_NE(panel->FindChild("Title"), nullptr);
    EXPECT_EQ(panel->FindChild("Title")->GetComponent<Engine::Text>()->text(), "Device Not Supported");
    auto* canvas = popup->GetComponent<Engine::Canvas>();
    EXPECT_EQ(canvas->sortingOrder, 3000);
    EXPECT_EQ(canvas->renderMode, Engine::RenderMode::ScreenSpaceOverlay);
    auto* scaler = popup->GetComponent<Engine::CanvasScaler>();
    EXPECT_EQ(scaler->uiScaleMode, Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // The size belongs to RectTransform, so the general transform has to be cast first.
    auto* panelRect = dynamic_cast<Engine::RectTransform*>(panel->transform());
    EXPECT_EQ(panelRect->sizeDelta().x, 800);
    EXPECT_FLOAT_EQ(panel->GetComponent<Engine::Image>()->color.a, 0.8f);

    // The label names both objects: "Ok" gives the button "OkButton" and its child "OkText". The
    // pair is the anchored position inside the panel.
    Engine::Button* ok = DefaultPopupBuilder::CreateButton(panel, "Ok", {-100, -30});
    EXPECT_EQ(ok->gameObject()->name, "OkButton");
    EXPECT_EQ(ok->gameObject()->parent(), panel);
    ASSERT_NE(ok->gameObject()->FindChild("OkText"), nullptr);
    auto* rect = dynamic_cast<Engine::RectTransform*>(ok->gameObject()->transform());
    EXPECT_EQ(rect->anchoredPosition().x, -100);
    EXPECT_EQ(rect->sizeDelta().y, 50);
    // Gives the cleanup something to remove; without a listener the count of 0 below would prove
    // nothing.
    ok->onClick.AddListener([] {});

    DefaultPopupBuilder::CleanupPopup(popup, {ok});
    // The button is still readable here, because the objects go away only when the frame steps
    // run. After those steps neither ok nor popup may be used, so the last check searches by name.
    EXPECT_EQ(ok->onClick.GetListenerCount(), 0);
    Engine::SceneRuntime::Instance().RunFrameSteps(0.1f);
    EXPECT_EQ(Engine::GameObject::Find("Device Not SupportedPopup"), nullptr);
}

}  // namespace
