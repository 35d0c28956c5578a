/*
 * Checks the static bridge between game and host in both directions: calls the game sends out, and
 * calls the host makes by name on the proxy that Initialize hands over. An incoming call runs the
 * callback last connected to its slot, at once on the main thread or at the next player loop frame
 * when it comes from another thread. The tests connect callbacks after Initialize and then play
 * the host with Invoke. The last two tests cover LogHandler, which turns engine log messages into
 * a text and a severity for its listeners.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "host/NativeBridge.h"
#include "FakeHost.h"

using namespace Tavro;

TEST(NativeBridge, InitializeHandsTheProxyToTheHostOnce)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    NativeBridge::Initialize();
    // The second Initialize does nothing; a second proxy would raise this count to 2.
    EXPECT_EQ(host.proxiesReceived, 1);
    NativeBridge::OnPluvoLoaded();
    NativeBridge::OnPluvoLog("hello", 2);
    ASSERT_EQ(host.Names(), (std::vector<std::string>{"OnPluvoLoaded", "OnPluvoLog"}));
    EXPECT_EQ(host.Calls("OnPluvoLog")[0].Text(), "hello");
    // std::get throws when the argument holds another type, so this checks that the severity
    // travels as an int as well as its value.
    EXPECT_EQ(std::get<int>(host.Calls("OnPluvoLog")[0].args[1]), 2);
}

TEST(NativeBridge, WithoutTheHostClassInitializeFailsAndSendsNothing)
{
    // This test builds no FakeHost, so it resets the player loop and the Android layer itself; a
    // host class registered by an earlier test could otherwise let Initialize succeed.
    Engine::PlayerLoop::Reset();
    AndroidNativeAPI::Reset();
    EXPECT_THROW(NativeBridge::Initialize(), Engine::JavaException);
    EXPECT_THROW(NativeBridge::OnPluvoLoaded(), Engine::JavaException);
}

TEST(NativeBridge, CallsIntoAnEmptySlotAreDropped)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    EXPECT_NO_THROW(host.Invoke("OnStartVanillaExperience", {std::string("{}")}));
    EXPECT_NO_THROW(host.Invoke("OnRequestExperienceExit"));
    // Runs a frame as well, in case a dropped call had left work in the queue that throws later.
    EXPECT_NO_THROW(Engine::PlayerLoop::Instance().RunFrames(1));
}

TEST(NativeBridge, TheProxyAnswersEveryListedHostCall)
{
    // zorv-host refuses a script whose calls are not on the list: it must be the proxy's methods.
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    // Every name is called with one string, even where the method takes a bool or nothing. A
    // different JavaException therefore still counts as present, and only NoSuchMethodError marks
    // the name as missing.
    const auto isMissing = [&](const std::string& name)
    {
        try
        {
            host.Invoke(name, {std::string("{}")});
        }
        catch (const Engine::JavaException& e)
        {
            return std::string(e.what()).find("NoSuchMethodError") != std::string::npos;
        }
        return false;
    };
    for (const char* name : HostCallbackNames)
        EXPECT_FALSE(isMissing(name)) << name;
    // One letter too many: this shows that the probe does notice an unknown name, without which
    // the loop above would prove nothing.
    EXPECT_TRUE(isMissing("OnStartVanillaExperiences"));
}

TEST(NativeBridge, MainThreadCallsRunAtOnceOtherThreadsAtTheNextUpdate)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    std::vector<std::string> received;
    std::vector<bool> onMain;
    NativeBridge::ConnectStartVanillaExperienceCallback([&](const std::string& json) {
        received.push_back(json);
        onMain.push_back(Engine::MainThread::IsMainThread());
    });
    bool urlAnswer = false;
    NativeBridge::ConnectSetUrlPassedCallback([&](bool passed) { urlAnswer = passed; });
    int exits = 0;
    NativeBridge::ConnectRequestExperienceExitCallback([&] { ++exits; });

    host.Invoke("OnStartVanillaExperience", {std::string("main")});
    EXPECT_EQ(received, (std::vector<std::string>{"main"}));

    std::thread hostThread([&] {
        host.Invoke("OnStartVanillaExperience", {std::string("a")});
        host.Invoke("OnStartVanillaExperience", {std::string("b")});
        host.Invoke("OnSetUrlPassed", {true});
        host.Invoke("OnRequestExperienceExit");
    });
    // Joining before the checks makes it fair to read the captured variables here, and shows that
    // the host's calls return without waiting for a frame: no frame runs until the join is over.
    hostThread.join();
    // Still just "main": the calls from the other thread are queued, not run.
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(exits, 0);
    Engine::PlayerLoop::Instance().RunFrames(1);
    // Queued calls keep the order in which the host made them, and their callbacks run on the main
    // thread.
    EXPECT_EQ(received, (std::vector<std::string>{"main", "a", "b"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(urlAnswer);
    EXPECT_EQ(exits, 1);
}

TEST(NativeBridge, AHandlerThatThrowsIsLoggedAndTheHostsCallReturns)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    Engine::Debug::SetConsoleOutput(false);
    std::vector<std::string> errors;
    // The log event is static and this listener holds a reference to the local errors, so it has
    // to be removed before the test ends.
    const auto subscription = Engine::Debug::logMessageReceived.Add(
        [&](const std::string& message, const std::string&, Engine::LogType type, bool)
        {
            if (type == Engine::LogType::Exception)
                errors.push_back(message);
        });
    int calls = 0;
    NativeBridge::ConnectLoginCompleteCallback(
        [&](const std::string& answer)
        {
            ++calls;
            throw std::runtime_error("bad answer " + answer);
        });
    NativeBridge::ConnectRequestExperienceExitCallback(
        [&]
        {
            ++calls;
            throw std::runtime_error("no exit");
        });

    EXPECT_NO_THROW(host.Invoke("OnLoginComplete", {std::string("main")}));
    EXPECT_NO_THROW(host.Invoke("OnRequestExperienceExit"));
    // The worker's call only queues the handler, which throws later inside RunFrames. An exception
    // leaving the thread function would end the process, and one leaving RunFrames would fail the
    // test.
    std::thread([&] { host.Invoke("OnLoginComplete", {std::string("worker")}); }).join();
    Engine::PlayerLoop::Instance().RunFrames(1);

    Engine::Debug::logMessageReceived.Remove(subscription);
    Engine::Debug::SetConsoleOutput(true);
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("bad answer main"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("no exit"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("bad answer worker"), std::string::npos) << errors[2];
}

TEST(NativeBridge, ASecondConnectReplacesTheFirst)
{
    HostTests::FakeHost host;
    NativeBridge::Initialize();
    int first = 0;
    int second = 0;
    NativeBridge::ConnectSetUrlPassedCallback([&](bool) { ++first; });
    NativeBridge::ConnectSetUrlPassedCallback([&](bool) { ++second; });
    host.Invoke("OnSetUrlPassed", {false});
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(LogHandler, SeverityAndTextByLogType)
{
    // The three error types get severity 3 and the stack on a new line: "m" and "st" give "m\nst".
    // Warnings and plain logs keep the bare message, and a value outside the enum is treated like
    // a plain log.
    const struct
    {
        Engine::LogType type;
        int severity;
        const char* text;
    } cases[] = {{Engine::LogType::Error, 3, "m\nst"}, {Engine::LogType::Assert, 3, "m\nst"},
                 {Engine::LogType::Exception, 3, "m\nst"}, {Engine::LogType::Warning, 2, "m"},
                 {Engine::LogType::Log, 1, "m"}, {static_cast<Engine::LogType>(42), 1, "m"}};
    for (const auto& c : cases)
    {
        const auto [text, severity] = LogHandler::Classify("m", "st", c.type);
        EXPECT_EQ(severity, c.severity);
        EXPECT_EQ(text, c.text);
    }
}

TEST(LogHandler, ForwardsMainThreadMessagesUntilDisposed)
{
    Engine::PlayerLoop::Reset();
    Engine::Debug::SetConsoleOutput(false);
    std::vector<std::pair<std::string, int>> forwarded;
    {
        LogHandler handler;
        handler.OnLog.Add([&](const std::string& text, int severity) { forwarded.emplace_back(text, severity); });
        Engine::Debug::LogWarning("careful");
        std::thread([] { Engine::Debug::Log("from a worker"); }).join();
        // Disposed while the handler is still in scope, so the silence after it comes from Dispose
        // and not from the destructor.
        handler.Dispose();
        Engine::Debug::Log("after");
    }
    Engine::Debug::SetConsoleOutput(true);
    // Three messages are logged and one arrives: the worker's is skipped because of its thread,
    // and "after" comes once the handler is disposed.
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0].first, "careful");
    EXPECT_EQ(forwarded[0].second, 2);
}
