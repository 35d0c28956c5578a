/*
 * Exercises the web socket API from both ends: the handshake's token check, messages in, reports
 * out, and closing. Where a real connection is wanted, a Python script or the engine's own client
 * talks to a port on the local machine while the test's thread runs player-loop frames, since the
 * callbacks are delivered as those frames run. The scripts run on a second thread, and what they
 * print is compared with the expected text. The player loop is shared by the whole process, so
 * each test that opens an API resets it first. The tests of the token rules and of bad messages
 * call the API directly and need no client.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Json.h"
#include "engine/net/WebSocketClient.h"
#include "host/WebSocketApi.h"

using namespace Tavro;

namespace
{

// Runs a python websockets client script while the main thread runs frames; returns its stdout.
std::string RunClient(const std::string& script, const std::function<void()>& eachFrame = {})
{
    // The name joins the run's random seed with a hash of the thread id, so one call after another
    // on the same thread reuses the same path. That works because each call removes its script
    // before it returns.
    const auto path = std::filesystem::temp_directory_path() /
                      ("zorv_ws_client_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) + ".py");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before the client thread hands it to Python.
    std::ofstream(path) << script;
    // Atomic because the client thread sets it while this thread polls it. `output` needs no lock:
    // only the client thread touches it until the join.
    std::atomic<bool> done{false};
    std::string output;
    std::thread client([&] {
        // Standard error is merged into the pipe, so a Python traceback ends up in the returned
        // text, where the tests' failure messages show it.
        FILE* pipe = ::popen(("/usr/bin/python3 " + path.string() + " 2>&1").c_str(), "r");
        if (pipe)
        {
            // fgets takes at most 511 characters at a time; a longer line arrives in pieces that
            // are appended in order, so nothing is cut.
            char buffer[512];
            while (std::fgets(buffer, sizeof(buffer), pipe))
            {
                output += buffer;
            }
            ::pclose(pipe);
        }
        // Set outside the pipe check, so that a failed popen also ends the frame loop at once,
        // with empty output.
        done = true;
    });
    // The deadline bounds the frame loop only; the join below still waits for the script to end.
    // Waits inside a script should therefore stay under 30 seconds, as the 20 seconds of the
    // dispose test do.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < deadline)
    {
        Engine::PlayerLoop::Instance().RunFrames(1);
        if (eachFrame)
        {
            // Called between frames on the test's own thread, so it may use the API without a lock
            // of its own.
            eachFrame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    client.join();
    // The script's last act is often to close its connection. These two frames let what that set
    // off reach the callbacks before the test checks its counters.
    Engine::PlayerLoop::Instance().RunFrames(2);
    std::filesystem::remove(path);
    return output;
}

// The body becomes the inside of `async def main()`, so its lines must come already indented by
// four spaces. URI carries no token: each script adds one as a query or a header, or leaves it out
// on purpose.
std::string ClientScript(std::uint16_t port, const std::string& body)
{
    return "import asyncio, json, websockets\n"
           "URI = 'ws://127.0.0.1:" + std::to_string(port) + "/TavroWebsocketApi'\n"
           "async def main():\n" + body + "\n"
           "asyncio.run(main())\n";
}

bool PythonWebsocketsAvailable()
{
    return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0;
}

class WebSocketApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test's body from running, so a machine
        // without the Python package reports a skip, not a failure.
        if (!PythonWebsocketsAvailable())
        {
            GTEST_SKIP() << "python3-websockets is not installed";
        }
        Engine::PlayerLoop::Reset();
    }
};

}  // namespace

TEST(WebSocketApiHandshake, TokenIsRequired)
{
    // The token can come as a query parameter, in any position, or as a Bearer header. The rows
    // with "s3cre" and "s3cretX" are one character short and one too long, so a comparison of
    // prefixes would fail here. A bare "s3cret" without a scheme is refused too.
    const struct
    {
        const char* target;
        const char* authorization;
        bool expected;
    } cases[] = {{"/TavroWebsocketApi", "", false},
                 {"/TavroWebsocketApi?token=s3cret", "", true},
                 {"/TavroWebsocketApi?x=1&token=s3cret", "", true},
                 {"/TavroWebsocketApi?token=s3cre", "", false},
                 {"/TavroWebsocketApi?token=s3cretX", "", false},
                 {"/TavroWebsocketApi", "Bearer s3cret", true},
                 {"/TavroWebsocketApi", "Bearer wrong", false},
                 {"/TavroWebsocketApi", "s3cret", false},
                 // The scheme's name is case-insensitive in HTTP: clients that write it otherwise
                 // were refused with the right token.
                 {"/TavroWebsocketApi", "bearer s3cret", true},
                 {"/TavroWebsocketApi", "BEARER s3cret", true},
                 {"/TavroWebsocketApi", "Basic s3cret", false},
                 {"/TavroWebsocketApi", "bearer wrong", false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(WebSocketApi::Authorized(c.target, c.authorization, "s3cret"), c.expected) << c.target << " " << c.authorization;
    }
    // An empty expected token authorizes nobody, not even a request whose own token is empty and
    // so equal to it. The constructor refuses such a setting outright.
    EXPECT_FALSE(WebSocketApi::Authorized("/TavroWebsocketApi?token=", "", ""));
    EXPECT_THROW(WebSocketApi(WebSocketApiSettings{0, ""}), std::invalid_argument);
    EXPECT_EQ(WebSocketApi::GenerateToken().size(), 32u);
    EXPECT_NE(WebSocketApi::GenerateToken(), WebSocketApi::GenerateToken());
}

TEST_F(WebSocketApiTest, ClientStartsAnExperienceAndReceivesReports)
{
    // Port 0 lets the system pick a free port, so runs don't collide; `api.Port()` tells the
    // script which one it became.
    WebSocketApi api(WebSocketApiSettings{0, "tok"});
    ASSERT_TRUE(api.IsListening());
    // Reported before anyone is connected, so it must be dropped, not kept for the first client.
    // The check for "ignored" in the output proves that.
    api.OnSkuLoaded("ignored: no client yet");

    std::vector<std::string> starts;
    std::vector<bool> onMain;
    bool urlAnswer = false;
    std::string orientation;
    int exits = 0;
    // Answers from inside the callback. The two reports must reach the client that sent the start,
    // and the script's two `recv` calls print them.
    api.ConnectStartVanillaExperienceCallback([&](const std::string& json) {
        starts.push_back(json);
        onMain.push_back(Engine::MainThread::IsMainThread());
        api.OnSkuLoaded("60337");
        api.OnLoadingProgress(R"({"progress":0.5})");
    });
    api.ConnectSetUrlPassedCallback([&](bool value) { urlAnswer = value; });
    api.ConnectSetCurrentOrientationCallback([&](const std::string& o) { orientation = o; });
    api.ConnectRequestExperienceExitCallback([&] {
        EXPECT_TRUE(Engine::MainThread::IsMainThread());
        ++exits;
    });

    // The orientation and the URL answer go out before the start, so they are handled by the time
    // a reply comes back. The URL answer is the text 'True', which must arrive as the boolean
    // true. Leaving the `async with` block closes the connection, and that close is what raises
    // `exits` to 1.
    const std::string out = RunClient(ClientScript(api.Port(), R"(
    async with websockets.connect(URI + '?token=tok') as ws:
        await ws.send(json.dumps({'type': 'SetCurrentOrientation', 'args': 'portrait'}))
        await ws.send(json.dumps({'type': 'setUrlPassed', 'args': 'True'}))
        await ws.send(json.dumps({'type': 'StartVanillaExperience', 'args': {'productNumber': '60337'}}))
        print(await ws.recv())
        print(await ws.recv())
)"));
    // An assertion that stops the test, because the next lines index the first element.
    ASSERT_EQ(starts.size(), 1u) << out;
    // Python's json.dumps puts a space after each colon, but the callback gets the arguments
    // without one: they are written anew from the parsed message, not cut out of its text.
    EXPECT_EQ(starts[0], R"({"productNumber":"60337"})");
    EXPECT_TRUE(onMain[0]);
    EXPECT_TRUE(urlAnswer);
    EXPECT_EQ(orientation, "portrait");
    // A SKU travels as a JSON string, while the progress below, itself JSON text, is embedded as
    // an object and not quoted.
    EXPECT_NE(out.find(R"({"type":"OnSkuLoaded","value":"60337"})"), std::string::npos) << out;
    EXPECT_NE(out.find(R"({"type":"OnLoadingProgress","value":{"progress":0.5}})"), std::string::npos) << out;
    EXPECT_EQ(out.find("ignored"), std::string::npos);
    EXPECT_EQ(exits, 1) << "closing the connection requests the exit";
}

TEST_F(WebSocketApiTest, ClientWithoutTheTokenIsRefused)
{
    WebSocketApi api(WebSocketApiSettings{0, "tok"});
    int starts = 0;
    api.ConnectStartVanillaExperienceCallback([&](const std::string&) { ++starts; });
    // No token, a wrong query token and a wrong header must each fail in the handshake, before the
    // client can send its start. The last connection shows that the right header alone is enough.
    const std::string out = RunClient(ClientScript(api.Port(), R"(
    for uri, headers in ((URI, {}), (URI + '?token=nope', {}), (URI, {'Authorization': 'Bearer nope'})):
        try:
            async with websockets.connect(uri, extra_headers=headers) as ws:
                await ws.send(json.dumps({'type': 'StartVanillaExperience', 'args': {}}))
                print('accepted')
        except websockets.exceptions.InvalidStatusCode as e:
            print('refused', e.status_code)
    async with websockets.connect(URI, extra_headers={'Authorization': 'Bearer tok'}) as ws:
        print('accepted with header')
)"));
    // The exact comparison also catches a stray traceback, as errors share this output.
    EXPECT_EQ(out, "refused 401\nrefused 401\nrefused 401\naccepted with header\n");
    EXPECT_EQ(starts, 0);
}

TEST_F(WebSocketApiTest, DisposeClosesEveryConnectionAndUnhooksTheExit)
{
    auto api = std::make_unique<WebSocketApi>(WebSocketApiSettings{0, "tok"});
    int exits = 0;
    api->ConnectRequestExperienceExitCallback([&] { ++exits; });
    bool disposed = false;
    const std::string out = RunClient(ClientScript(api->Port(), R"(
    a = await websockets.connect(URI + '?token=tok')
    b = await websockets.connect(URI + '?token=tok')
    print('open')
    for ws in (a, b):
        try:
            await asyncio.wait_for(ws.recv(), 20)
        except websockets.exceptions.ConnectionClosed:
            print('closed')
)"),
                                      [&] {
                                          // Waits until the server counts both connections;
                                          // disposing earlier could make the second connect fail.
                                          // The flag keeps Dispose to a single call.
                                          if (!disposed && api->ConnectionCount() == 2)
                                          {
                                              api->Dispose();
                                              disposed = true;
                                          }
                                      });
    EXPECT_TRUE(disposed);
    EXPECT_EQ(out, "open\nclosed\nclosed\n");
    // A close made by Dispose requests no exit, unlike a close made by the client, which the first
    // connection test counts as one.
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(api->IsListening());
}

TEST(WebSocketApiMessages, BadMessagesCallNothing)
{
    Engine::PlayerLoop::Reset();
    Engine::Debug::SetConsoleOutput(false);
    WebSocketApi api(WebSocketApiSettings{0, "tok"});
    bool called = false;
    // All three callbacks set the same flag, so one check at the end covers every message.
    api.ConnectSetUrlPassedCallback([&](bool) { called = true; });
    api.ConnectStartVanillaExperienceCallback([&](const std::string&) { called = true; });
    api.ConnectLoginCompleteCallback([&](const std::string&) { called = true; });
    // A login of 400,000 zeros 250 lists deep: 0.8 MB as sent, past 16 MiB as indented text.
    std::string deep = R"({"type":"LoginComplete","args":)" + std::string(250, '[');
    // Only the first zero goes without a comma: 400,000 zeros and 399,999 commas make 799,999
    // characters.
    for (int i = 0; i < 400000; ++i)
        deep += i == 0 ? "0" : ",0";
    deep += std::string(250, ']') + "}";
    // In order: no JSON, JSON that is no object, no type, a value that is no boolean, a type
    // spelled with a small first letter, and the deep login. They go straight to HandleMessage,
    // without a socket.
    for (const std::string& text :
         {std::string("not json"), std::string("[]"), std::string(R"({"args":true})"),
          std::string(R"({"type":"setUrlPassed","args":"maybe"})"),
          std::string(R"({"type":"startVanillaExperience","args":{}})"), deep})
    {
        api.HandleMessage(text);
    }
    Engine::Debug::SetConsoleOutput(true);
    EXPECT_FALSE(called);
}

// A connected callback that fails ends that message's handling only: the connection is still read.
// The failures escaped to the server, which then never counted those messages as handled, and past
// 16 MiB of them held the connection's reading for good, so not even its close was seen.
TEST(WebSocketApiMessages, ACallbackThatFailsLeavesTheConnectionRead)
{
    Engine::PlayerLoop::Reset();
    Engine::Debug::SetConsoleOutput(false);
    WebSocketApi api(WebSocketApiSettings{0, "tok"});
    ASSERT_TRUE(api.IsListening());
    int starts = 0;
    int exits = 0;
    // Counts before it throws, so `starts` tells how many launches were delivered, not how many
    // succeeded.
    api.ConnectStartVanillaExperienceCallback(
        [&](const std::string&)
        {
            ++starts;
            throw std::runtime_error("the launcher can't take this launch");
        });
    api.ConnectRequestExperienceExitCallback([&] { ++exits; });

    Engine::WebSocketClient client;
    Engine::Task<void> connecting =
        client.Connect("ws://127.0.0.1:" + std::to_string(api.Port()) + "/TavroWebsocketApi?token=tok");
    // The client lives in this process, so its own progress needs frames too. The condition is
    // asked once more after the loop, so one met by the very last frame still counts.
    const auto stepUntil = [](const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline)
        {
            Engine::PlayerLoop::Instance().RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(stepUntil([&] { return connecting.IsCompleted(); }));
    // A completed task may have completed by failing; only an empty exception means that the
    // connection stands.
    ASSERT_FALSE(connecting.Exception());
    // Three launches of 6 MB each, then the exit.
    const std::string start = R"({"type":"StartVanillaExperience","args":{"productNumber":"1","userId":")" +
                              std::string(6u << 20, '7') + R"("}})";
    // Each message holds 6 x 1,048,576 = 6,291,456 digits. Two stay below 16 MiB (16,777,216
    // bytes), the third brings the sum to 18,874,368, so the exit sent after them lies beyond that
    // mark.
    for (int i = 0; i < 3; ++i)
        client.Send(start);
    client.Send(R"({"type":"RequestExperienceExit"})");
    // Kept before the client is disposed, because closing a connection can request an exit as well
    // and would blur the count.
    const bool exited = stepUntil([&] { return exits == 1; });
    client.Dispose();
    Engine::PlayerLoop::Instance().RunFrames(2);
    Engine::Debug::SetConsoleOutput(true);
    EXPECT_EQ(starts, 3);
    EXPECT_TRUE(exited) << "the exit message was never read";
}
