// The websocket server and client against each other over loopback sockets, driven by the frame
// loop on a virtual clock.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/WebSocketClient.h"
#include "engine/net/WebSocketServer.h"
#include "testing/EngineLogCapture.h"
#include "testing/SilentServer.h"

namespace Engine
{
namespace
{

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Steps frames until `done`, for at most 20 s of wall-clock time: the sockets run on their own
// threads, which a busy machine may leave waiting.
bool StepUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        PlayerLoop::Instance().Tick(1.0f / 60.0f);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Steps frames for a short while of wall-clock time (to see that nothing more arrives).
void StepFor(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
    {
        PlayerLoop::Instance().Tick(1.0f / 60.0f);
        std::this_thread::sleep_for(1ms);
    }
}

/// A server on a free loopback port that records what its callbacks saw ("open 1 /ws?a=1",
/// "message 1 hi", "close 1 1000 clean"), each checked to run on the main thread.
class RecordingServer
{
public:
    explicit RecordingServer(WebSocketServerSettings settings = {})
    {
        if (settings.path == "/")
        {
            settings.path = "/ws";
        }
        settings.onOpen = [this](ConnectionId id, const WebSocketRequest& request)
        {
            Note("open " + std::to_string(id) + " " + request.target);
            requests.push_back(request);
            ids.push_back(id);
        };
        settings.onMessage = [this](ConnectionId id, const std::string& text)
        {
            Note("message " + std::to_string(id) + " " + text);
            if (reply)
            {
                reply(id, text);
            }
        };
        settings.onClose = [this](ConnectionId id, const WebSocketClose& close)
        {
            Note("close " + std::to_string(id) + " " + std::to_string(close.code) +
                 (close.clean ? " clean" : " broken"));
        };
        server = std::make_unique<WebSocketServer>(std::move(settings));
        started = server->Start();
    }

    std::string Url(const std::string& rest = "") const
    {
        return "ws://127.0.0.1:" + std::to_string(server->Port()) + "/ws" + rest;
    }
    std::size_t Count(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const auto& e : events)
        {
            n += e.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<WebSocketServer> server;
    bool started = false;
    Strings events;
    std::vector<WebSocketRequest> requests;
    std::vector<ConnectionId> ids;
    bool allOnMainThread = true;
    std::function<void(ConnectionId, const std::string&)> reply;

private:
    void Note(std::string event)
    {
        allOnMainThread = allOnMainThread && MainThread::IsMainThread();
        events.push_back(std::move(event));
    }
};

/// A client that records its messages and its close ("close 1001 clean").
struct RecordingClient
{
    RecordingClient()
    {
        client.OnMessage([this](const std::string& text) { Note(text); });
        client.OnClose(
            [this](const WebSocketClose& close)
            { Note("close " + std::to_string(close.code) + (close.clean ? " clean" : " broken")); });
    }
    void Note(std::string event)
    {
        allOnMainThread = allOnMainThread && MainThread::IsMainThread();
        events.push_back(std::move(event));
    }
    /// Connects and waits for the outcome; the failure, if any, is rethrown.
    void Connect(const std::string& url, const WebHeaders& headers = {})
    {
        Task<void> connecting = client.Connect(url, headers);
        ASSERT_TRUE(StepUntil([&] { return connecting.IsCompleted(); })) << "no answer from " << url;
        if (connecting.Exception())
        {
            std::rethrow_exception(connecting.Exception());
        }
    }

    WebSocketClient client;
    Strings events;
    bool allOnMainThread = true;
};

class WebSocketTest : public ::testing::Test
{
protected:
    void SetUp() override { PlayerLoop::Reset(true); }
    void TearDown() override { PlayerLoop::Reset(true); }
};

TEST_F(WebSocketTest, MessagesGoBothWaysInOrderOnTheMainThread)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    server.reply = [&](ConnectionId id, const std::string& text) { server.server->Send(id, "echo " + text); };

    RecordingClient a;
    a.Connect(server.Url("?who=a"), {{"X-Client", "first"}});
    EXPECT_TRUE(a.client.IsOpen());
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 1; }));
    const WebSocketRequest& request = server.requests[0];
    EXPECT_EQ(request.target, "/ws?who=a");
    EXPECT_EQ(request.path, "/ws");
    EXPECT_EQ(request.Header("x-client"), "first");
    EXPECT_EQ(request.remote.rfind("127.0.0.1:", 0), 0u) << request.remote;
    EXPECT_EQ(server.server->ConnectionCount(), 1u);

    for (const char* text : {"one", "two", "three"})
    {
        a.client.Send(text);
    }
    ASSERT_TRUE(StepUntil([&] { return a.events.size() == 3; }));
    EXPECT_EQ(a.events, (Strings{"echo one", "echo two", "echo three"}));
    const std::string id = std::to_string(server.ids[0]);
    EXPECT_EQ(server.events, (Strings{"open " + id + " /ws?who=a", "message " + id + " one",
                                      "message " + id + " two", "message " + id + " three"}));

    // A broadcast reaches every open connection; a send only its own.
    RecordingClient b;
    b.Connect(server.Url());
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 2; }));
    EXPECT_NE(server.ids[0], server.ids[1]);
    server.server->Broadcast("to all");
    server.server->Send(server.ids[1], "to b");
    ASSERT_TRUE(StepUntil([&] { return a.events.size() == 4 && b.events.size() == 2; }));
    EXPECT_EQ(a.events.back(), "to all");
    EXPECT_EQ(b.events, (Strings{"to all", "to b"}));
    EXPECT_TRUE(server.allOnMainThread);
    EXPECT_TRUE(a.allOnMainThread && b.allOnMainThread);
}

// A server on an IPv6 address: clients reach it by "ws://[address]:port", and a client's remote
// address keeps its brackets, so that the port stays apart from the address ("::1:8080" is an
// address of its own).
TEST_F(WebSocketTest, AnIPv6ServerNamesItsClientsInBrackets)
{
    WebSocketServerSettings settings;
    settings.bindAddress = "::1";
    RecordingServer server(settings);
    if (!server.started)
    {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    RecordingClient client;
    client.Connect("ws://[::1]:" + std::to_string(server.server->Port()) + "/ws");
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 1; }));
    const WebSocketRequest& request = server.requests[0];
    EXPECT_EQ(request.Header("Host"), "[::1]:" + std::to_string(server.server->Port()));
    ASSERT_EQ(request.remote.rfind("[::1]:", 0), 0u) << request.remote;
    const std::string port = request.remote.substr(6);
    EXPECT_FALSE(port.empty());
    EXPECT_EQ(port.find_first_not_of("0123456789"), std::string::npos) << request.remote;
}

TEST_F(WebSocketTest, HandshakesAreRefusedWithTheStatusTheHookGives)
{
    WebSocketServerSettings settings;
    settings.authorize = [](const WebSocketRequest& request)
    {
        if (request.Header("Authorization") == "Bearer ok" || request.target == "/ws?key=ok")
        {
            return 0;
        }
        return request.Header("X-Banned").empty() ? 401 : 403;
    };
    RecordingServer server(settings);
    ASSERT_TRUE(server.started);
    const struct
    {
        std::string url;
        WebHeaders headers;
        int status;  // 0: accepted
    } cases[] = {
        {server.Url(), {{"Authorization", "Bearer ok"}}, 0},
        {server.Url("?key=ok"), {}, 0},
        {server.Url(), {}, 401},
        {server.Url(), {{"Authorization", "Bearer nope"}}, 401},
        {server.Url(), {{"X-Banned", "yes"}}, 403},
        {"ws://127.0.0.1:" + std::to_string(server.server->Port()) + "/elsewhere?key=ok", {}, 404},
    };
    ZorvTesting::EngineLogCapture log;
    int refused = 0;
    for (const auto& c : cases)
    {
        RecordingClient client;
        try
        {
            client.Connect(c.url, c.headers);
            EXPECT_EQ(c.status, 0) << c.url << " was accepted";
        }
        catch (const WebSocketException& e)
        {
            EXPECT_EQ(e.Status(), c.status) << c.url << ": " << e.what();
            EXPECT_FALSE(client.client.IsOpen());
            ++refused;
        }
    }
    EXPECT_EQ(refused, 4);
    ASSERT_TRUE(StepUntil([&] { return server.Count("close") == 2; }));
    EXPECT_EQ(server.Count("open"), 2u) << "refused requests never open";
    EXPECT_EQ(log.Messages(LogType::Warning),
              (Strings{"WebSocket client refused: Unauthorized", "WebSocket client refused: Unauthorized",
                       "WebSocket client refused: Forbidden", "WebSocket client refused: Not Found"}));
}

// A hook that throws refuses that one request (500, the failure logged as an error); the
// server goes on. Thrown on the server's thread, it ended the whole process.
TEST_F(WebSocketTest, AHookThatThrowsRefusesTheRequestAndTheServerGoesOn)
{
    WebSocketServerSettings settings;
    settings.authorize = [](const WebSocketRequest& request)
    {
        if (!request.Header("X-Fail").empty())
        {
            throw std::runtime_error("token store unreadable");
        }
        return 0;
    };
    RecordingServer server(settings);
    ASSERT_TRUE(server.started);
    ZorvTesting::EngineLogCapture log;
    {
        RecordingClient failing;
        try
        {
            failing.Connect(server.Url(), {{"X-Fail", "yes"}});
            ADD_FAILURE() << "a request whose hook threw was accepted";
        }
        catch (const WebSocketException& e)
        {
            EXPECT_EQ(e.Status(), 500) << e.what();
        }
    }
    RecordingClient next;
    ASSERT_NO_THROW(next.Connect(server.Url()));
    EXPECT_TRUE(next.client.IsOpen());
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 1; }));
    EXPECT_EQ(log.Messages(LogType::Error),
              Strings{"WebSocket server: deciding on a client failed: token store unreadable"});
    EXPECT_EQ(log.Messages(LogType::Warning), Strings{"WebSocket client refused: Internal Server Error"});
}

// Whatever status the hook gives, the client gets an answer and the server goes on: a refusal
// whose answer carries no body (204, 304) is sent without one, and a number that is no final
// status (a 1xx, which would leave the client waiting or even claim the upgrade, or one that
// needs more than three digits) refuses with 500, logged as an error. A 204 ended the process:
// the answer could not be written with its body, and the failure was thrown on the server's thread.
TEST_F(WebSocketTest, EveryStatusTheHookGivesIsAnsweredAndTheServerGoesOn)
{
    const struct
    {
        int given;
        int answered;
        bool logged;  // as an error
    } cases[] = {
        {204, 204, false}, {304, 304, false}, {418, 418, false}, {101, 500, true},
        {100, 500, true},  {99, 500, true},   {-1, 500, true},   {1000, 500, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        WebSocketServerSettings settings;
        settings.authorize = [&c](const WebSocketRequest& request)
        { return request.Header("X-Refuse").empty() ? 0 : c.given; };
        RecordingServer server(settings);
        ASSERT_TRUE(server.started);
        ZorvTesting::EngineLogCapture log;
        {
            RecordingClient refused;
            try
            {
                refused.Connect(server.Url(), {{"X-Refuse", "yes"}});
                ADD_FAILURE() << "a refused request was accepted";
            }
            catch (const WebSocketException& e)
            {
                EXPECT_EQ(e.Status(), c.answered) << e.what();
            }
        }
        RecordingClient next;
        ASSERT_NO_THROW(next.Connect(server.Url()));
        EXPECT_TRUE(next.client.IsOpen());
        EXPECT_EQ(log.Messages(LogType::Error).size(), c.logged ? 1u : 0u);
    }
}

/// A server with two clients connected, a then b.
class TwoClientsTest : public WebSocketTest
{
protected:
    void SetUp() override
    {
        WebSocketTest::SetUp();
        ASSERT_TRUE(server.started);
        a.Connect(server.Url());
        b.Connect(server.Url());
        ASSERT_TRUE(StepUntil([&] { return server.server->ConnectionCount() == 2 && server.ids.size() == 2; }));
    }

    RecordingServer server;
    RecordingClient a;
    RecordingClient b;
};

TEST_F(TwoClientsTest, EitherSideClosesCleanlyAndTheOtherIsTold)
{
    RecordingClient& leaving = a;
    RecordingClient& sent = b;
    const std::string leavingId = std::to_string(server.ids[0]);
    const std::string sentId = std::to_string(server.ids[1]);

    // The client closes (normal closure): queued messages go first.
    leaving.client.Send("last words");
    leaving.client.Close();
    ASSERT_TRUE(StepUntil([&] { return server.Count("close") == 1 && !leaving.events.empty(); }));
    EXPECT_EQ(leaving.events, (Strings{"close 1000 clean"}));
    EXPECT_FALSE(leaving.client.IsOpen());
    EXPECT_EQ(server.events[server.events.size() - 2], "message " + leavingId + " last words");
    EXPECT_EQ(server.events.back(), "close " + leavingId + " 1000 clean");

    // The server closes one connection (going away); the others stay open.
    server.server->Send(server.ids[1], "bye");
    server.server->Close(server.ids[1]);
    server.server->Close(server.ids[1]);  // a second close changes nothing
    ASSERT_TRUE(StepUntil([&] { return sent.events.size() == 2 && server.Count("close") == 2; }));
    EXPECT_EQ(sent.events, (Strings{"bye", "close 1001 clean"}));
    EXPECT_EQ(server.events.back(), "close " + sentId + " 1001 clean");
    EXPECT_EQ(server.server->ConnectionCount(), 0u);
    sent.client.Send("nobody listens");  // no longer open: dropped
    EXPECT_TRUE(server.server->IsListening());
}

TEST_F(TwoClientsTest, DisposeClosesEveryConnectionAndNoCallbackRunsAfterIt)
{
    const std::size_t seen = server.events.size();
    a.client.Send("late");

    server.server->Dispose();
    EXPECT_FALSE(server.server->IsListening());
    EXPECT_EQ(server.server->Port(), 0u);
    EXPECT_EQ(server.server->ConnectionCount(), 0u);
    ASSERT_TRUE(StepUntil([&] { return a.events.size() == 1 && b.events.size() == 1; }));
    EXPECT_EQ(a.events, (Strings{"close 1001 clean"}));
    EXPECT_EQ(b.events, (Strings{"close 1001 clean"}));
    StepFor(100ms);
    EXPECT_EQ(server.events.size(), seen) << server.events.back();
    EXPECT_FALSE(server.server->Start()) << "a disposed server stays closed";
    server.server->Broadcast("nobody");  // ignored
}

TEST_F(WebSocketTest, ADisposedClientIsGoneForTheServerAndHearsNothingMore)
{
    RecordingServer server;
    RecordingClient client;
    client.Connect(server.Url());
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 1; }));
    server.server->Broadcast("unheard");
    client.client.Dispose();
    EXPECT_FALSE(client.client.IsOpen());
    ASSERT_TRUE(StepUntil([&] { return server.Count("close") == 1; }));
    EXPECT_EQ(server.events.back(), "close " + std::to_string(server.ids[0]) + " 1000 clean");
    StepFor(50ms);
    EXPECT_TRUE(client.events.empty());
}

TEST_F(WebSocketTest, ClientMisuseAndUnreachableServers)
{
    for (const char* url : {"http://127.0.0.1:80/ws", "wss://127.0.0.1/ws", "ws:relative", "no address"})
    {
        WebSocketClient client;
        EXPECT_THROW(client.Connect(url), std::invalid_argument) << url;
    }

    // A port that nobody listens on: the port of a server that was disposed.
    std::uint16_t freePort = 0;
    {
        WebSocketServer probe(WebSocketServerSettings{});
        ASSERT_TRUE(probe.Start());
        freePort = probe.Port();
    }
    RecordingClient client;
    try
    {
        client.Connect("ws://127.0.0.1:" + std::to_string(freePort) + "/ws");
        ADD_FAILURE() << "connected to a closed port";
    }
    catch (const WebSocketException& e)
    {
        EXPECT_EQ(e.Status(), 0) << e.what();
    }
    EXPECT_THROW(client.client.Connect("ws://127.0.0.1/ws"), std::logic_error) << "a client connects once";
    EXPECT_TRUE(client.events.empty());

    // A client disposed while it connects doesn't leave its attempt waiting.
    RecordingServer server;
    WebSocketClient quick;
    Task<void> connecting = quick.Connect(server.Url());
    quick.Dispose();
    EXPECT_TRUE(StepUntil([&] { return connecting.IsCompleted(); }));
}

// Handshake headers go out as they stand: a line break in a value (a token read from a service's
// answer, say) would send headers of its own, so such a header is refused and nothing is sent.
TEST_F(WebSocketTest, HandshakeHeadersThatWouldSplitAreRefused)
{
    RecordingServer server;
    const std::pair<std::string, std::string> refused[] = {
        {"Authorization", "Bearer abc\r\nX-Injected: 1"},
        {"Authorization", "Bearer abc\nX-Injected: 1"},
        {"Authorization", "Bearer abc\rX-Injected: 1"},
        {"Authorization", "Bearer abc" + std::string(1, '\0') + "X-Injected: 1"},
        {"X-Injected: 1\r\nAuthorization", "x"},
        {"Bad Name", "x"},
        {"", "x"},
    };
    for (const auto& [name, value] : refused)
    {
        SCOPED_TRACE(name + " = " + value);
        WebSocketClient client;
        EXPECT_THROW(client.Connect(server.Url(), {{name, value}}), std::invalid_argument);
    }
    StepFor(100ms);
    EXPECT_TRUE(server.requests.empty());

    // Values that are fine reach the server as they were given.
    RecordingClient client;
    client.Connect(server.Url(), {{"Authorization", "Bearer a:b, c\t d"}, {"x-install-id", ""}});
    // The server hears of the request on the main thread, which may be a frame after the client
    // saw its answer.
    ASSERT_TRUE(StepUntil([&] { return !server.requests.empty(); }));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].Header("Authorization"), "Bearer a:b, c\t d");
    EXPECT_EQ(server.requests[0].headers.count("x-install-id"), 1u);
    EXPECT_EQ(server.requests[0].headers.count("X-Injected"), 0u);
}

TEST_F(WebSocketTest, AServerThatCannotListenSaysSo)
{
    RecordingServer first;
    ASSERT_TRUE(first.started);
    WebSocketServerSettings taken;
    taken.port = first.server->Port();
    WebSocketServer second(taken);
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.IsListening());
    EXPECT_EQ(second.Port(), 0u);

    WebSocketServerSettings unknown;
    unknown.bindAddress = "not an address";
    WebSocketServer third(unknown);
    EXPECT_FALSE(third.Start());
}

/// A bare TCP client of the loopback server, for clients that break the protocol.
class RawSocket
{
public:
    explicit RawSocket(std::uint16_t port) : _fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        if (_fd < 0)
        {
            return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        {
            Reset();
        }
    }
    ~RawSocket() { Reset(); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool Connected() const { return _fd >= 0; }
    void Send(const std::string& bytes) { (void)::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    /// What the server sends until it closes the connection, waiting at most `span` in all; nullopt
    /// when the connection is still open then.
    std::optional<std::string> ReadUntilClosed(std::chrono::milliseconds span)
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + span;
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            {
                return std::nullopt;
            }
            char buffer[4096];
            const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
            {
                return received;  // closed (or reset)
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }
    /// What the server sends up to the end of its answer's head (or until it closes), waiting at
    /// most `span`.
    std::string ReadHead(std::chrono::milliseconds span)
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + span;
        while (received.find("\r\n\r\n") == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            {
                break;
            }
            char c = 0;
            if (::recv(_fd, &c, 1, 0) <= 0)
            {
                break;
            }
            received.push_back(c);
        }
        return received;
    }
    /// Closes with a reset instead of an orderly shutdown.
    void ResetAbortively()
    {
        const linger abort{1, 0};
        (void)::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Reset();
    }
    void Reset()
    {
        if (_fd >= 0)
        {
            ::close(_fd);
        }
        _fd = -1;
    }

private:
    int _fd;
};

std::string UpgradeRequest(std::uint16_t port, const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==")
{
    return "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
           "\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// Upgrades a bare client's connection to the server at `port` to a websocket.
void Upgrade(RawSocket& client, std::uint16_t port)
{
    ASSERT_TRUE(client.Connected());
    client.Send(UpgradeRequest(port));
    ASSERT_EQ(client.ReadHead(10s).substr(0, 12), "HTTP/1.1 101");
}

// `count` bare clients of the loopback server, connected one after another, `apart` between them.
std::vector<std::unique_ptr<RawSocket>> RawClients(std::uint16_t port, int count,
                                                   std::chrono::milliseconds apart = 0ms)
{
    std::vector<std::unique_ptr<RawSocket>> clients;
    for (int i = 0; i < count; ++i)
    {
        clients.push_back(std::make_unique<RawSocket>(port));
        EXPECT_TRUE(clients.back()->Connected());
        std::this_thread::sleep_for(apart);
    }
    return clients;
}

// A client's text frame, masked as a client must (with a zero key, so the bytes stay as they are).
std::string ClientFrame(const std::string& text)
{
    std::string frame("\x81", 1);
    if (text.size() < 126)
    {
        frame.push_back(static_cast<char>(0x80 | text.size()));
    }
    else
    {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(text.size() >> 8));
        frame.push_back(static_cast<char>(text.size() & 0xff));
    }
    frame.append(4, '\0');
    return frame + text;
}

TEST_F(WebSocketTest, AnUpgradeNeedsAKeyOfSixteenBytesInBase64)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    // (the key, the answer's status)
    const std::pair<std::string, std::string> cases[] = {
        {"dGhlIHNhbXBsZSBub25jZQ==", "101"},
        {"", "400"},
        {"abc", "400"},
        {"!!!!!!!!!!!!!!!!!!!!!!!!", "400"},
        {"dGhlIHNhbXBsZSBub25j", "400"},      // 15 bytes
        {"dGhlIHNhbXBsZSBub25jZQ", "400"},    // no padding
        {"dGhlIHNhbXBsZSBub25jZQZZ", "400"},  // 18 bytes
        {"dGhlIHNhbXBsZSBub25jZQ===", "400"},
    };
    for (const auto& [key, status] : cases)
    {
        RawSocket client(port);
        ASSERT_TRUE(client.Connected());
        client.Send(UpgradeRequest(port, key));
        EXPECT_EQ(client.ReadHead(10s).substr(0, 12), "HTTP/1.1 " + status) << "key '" << key << "'";
    }
}

// Upgrade requests that arrive together are held to the bound of open connections: the ones past
// it while the first were still being answered got in too.
TEST_F(WebSocketTest, RequestsArrivingTogetherStayWithinTheBound)
{
    WebSocketServerSettings settings;
    settings.maxConnections = 16;
    RecordingServer server(settings);
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    const auto clients = RawClients(port, 40);
    std::this_thread::sleep_for(100ms);  // every socket accepted and waiting for its request
    for (const auto& client : clients)
    {
        client->Send(UpgradeRequest(port));
    }
    int accepted = 0;
    int refused = 0;
    for (const auto& client : clients)
    {
        const std::string head = client->ReadHead(10s).substr(0, 12);
        accepted += head == "HTTP/1.1 101" ? 1 : 0;
        refused += head == "HTTP/1.1 503" ? 1 : 0;
    }
    EXPECT_EQ(accepted, 16);
    EXPECT_EQ(refused, 24);
    EXPECT_TRUE(StepUntil([&] { return server.Count("open") == 16; }));
    EXPECT_EQ(server.server->ConnectionCount(), 16u);
}

// Clients that hold every handshake slot without sending a byte cannot keep others out: a new
// client takes the place of the oldest of them (it used to be closed at once, for as long as the
// silent ones stayed).
TEST_F(WebSocketTest, SilentClientsMakeRoomForANewOne)
{
    WebSocketServerSettings settings;
    settings.maxPendingHandshakes = 4;
    RecordingServer server(settings);
    ASSERT_TRUE(server.started);
    const auto silent = RawClients(server.server->Port(), 4, 20ms);  // accepted in this order
    RecordingClient client;
    client.Connect(server.Url());
    EXPECT_TRUE(client.client.IsOpen());
    EXPECT_TRUE(silent.front()->ReadUntilClosed(5s).has_value()) << "the oldest silent client stays";
    // Only the oldest made room: the newest silent client is still there.
    EXPECT_FALSE(silent.back()->ReadUntilClosed(200ms).has_value());
}

// A client that sends faster than the main thread handles is read no further once 16 MiB of its
// input waits; nothing is lost, and reading goes on as the main thread catches up.
TEST_F(WebSocketTest, InputWaitingForTheMainThreadIsBounded)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    RawSocket client(port);
    ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
    const std::string frame = ClientFrame(std::string(1000, 'x'));
    constexpr int messages = 48 * 1024;  // 48 MiB in all
    std::atomic<int> sent{0};
    std::thread writer(
        [&]
        {
            for (int i = 0; i < messages; ++i)
            {
                client.Send(frame);  // blocks while the server reads nothing
                ++sent;
            }
        });
    // The main thread does not run: the server may take in its bound and what the sockets buffer.
    std::this_thread::sleep_for(3s);
    const int before = sent.load();
    EXPECT_LT(before, 40 * 1024) << "the server read on while its messages waited";
    ASSERT_TRUE(StepUntil([&] { return server.Count("message") == static_cast<std::size_t>(messages); }));
    writer.join();
    EXPECT_EQ(sent.load(), messages);
}

// A connection held from reading (its input waiting for the main thread) with a message stuck on
// its way out (the peer reads nothing) still ends when the server is disposed: it used to keep
// itself, and with it the server, alive for good.
TEST_F(WebSocketTest, AConnectionHeldFromReadingEndsWithTheServer)
{
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> heldByServer = held;
    WebSocketServerSettings settings;
    settings.authorize = [held = std::move(held)](const WebSocketRequest&) { return 0; };
    auto server = std::make_unique<RecordingServer>(std::move(settings));
    ASSERT_TRUE(server->started);
    const std::uint16_t port = server->server->Port();
    RawSocket client(port);
    ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
    ASSERT_TRUE(StepUntil([&] { return server->ids.size() == 1; }));
    // More than the sockets buffer: the write waits for a reader that never comes.
    server->server->Send(server->ids[0], std::string(std::size_t{32} << 20, 'x'));
    // Past the bound of waiting input while the main thread handles nothing: reading stops.
    const std::string frame = ClientFrame(std::string(60000, 'y'));
    for (int i = 0; i < 285; ++i)  // 17 MB: what the server does not read fits in the socket buffers
    {
        client.Send(frame);
    }
    std::this_thread::sleep_for(500ms);
    server->server->Dispose();
    server.reset();
    // What it posted for the main thread holds it until then.
    EXPECT_TRUE(StepUntil([&] { return heldByServer.expired(); })) << "the disposed server is still alive";
}

// A server disposed from its own message callback is freed, even when the message handled then is
// the one that lets a held connection read on: the wake-up for the connection went to the stopped
// server's context, which kept it, and the server with it, alive for good.
TEST_F(WebSocketTest, AServerDisposedFromTheMessageThatResumesReadingIsFreed)
{
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> heldByServer = held;
    WebSocketServerSettings settings;
    settings.authorize = [held = std::move(held)](const WebSocketRequest&) { return 0; };
    auto server = std::make_unique<RecordingServer>(std::move(settings));
    ASSERT_TRUE(server->started);
    const std::uint16_t port = server->server->Port();
    RawSocket client(port);
    ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
    ASSERT_TRUE(StepUntil([&] { return server->ids.size() == 1; }));
    // Each message counts 60000 bytes and 256 for its post: reading holds once 279 of them wait
    // (16 MiB), and handling the 140th of those brings what waits below 8 MiB, which resumes it.
    const std::string frame = ClientFrame(std::string(60000, 'y'));
    for (int i = 0; i < 285; ++i)
    {
        client.Send(frame);
    }
    std::this_thread::sleep_for(500ms);  // the main thread handles nothing meanwhile
    int handled = 0;
    server->reply = [&](ConnectionId, const std::string&)
    {
        if (++handled == 140)
        {
            server->server->Dispose();
        }
    };
    ASSERT_TRUE(StepUntil([&] { return handled == 140; }));
    server.reset();
    EXPECT_TRUE(StepUntil([&] { return heldByServer.expired(); })) << "the disposed server is still alive";
}

// A message whose handler throws is still handled as far as reading goes: a peer whose messages
// all failed was read no further once 16 MiB of them had come, so its later messages, and its
// close, were never heard.
TEST_F(WebSocketTest, MessagesWhoseHandlerThrowsStillLetThePeerBeReadOn)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    RawSocket client(port);
    ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 1; }));
    ZorvTesting::EngineLogCapture log;
    int failed = 0;
    server.reply = [&](ConnectionId, const std::string& text)
    {
        if (text != "last")
        {
            ++failed;
            throw std::runtime_error("the handler fails");
        }
    };
    // 300 messages of 60000 bytes: past the 16 MiB that hold reading while they wait.
    const std::string frame = ClientFrame(std::string(60000, 'y'));
    for (int i = 0; i < 300; ++i)
    {
        client.Send(frame);
    }
    client.Send(ClientFrame("last"));
    EXPECT_TRUE(
        StepUntil([&] { return server.Count("message " + std::to_string(server.ids[0]) + " last") == 1; }))
        << failed << " messages failed";
    EXPECT_EQ(failed, 300);
}

// A connection the server closes ends even when the peer never answers the close, or never takes
// what was queued before it: such a peer used to keep its connection, and its place, for good.
TEST_F(WebSocketTest, APeerThatIgnoresTheCloseIsCutOff)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    const struct
    {
        const char* name;
        std::size_t queued;  // bytes sent just before the close
    } cases[] = {
        {"a peer that never answers the close", 0},
        {"a peer that reads nothing of a large message", std::size_t{32} << 20},
    };
    std::size_t opened = 0;
    for (const auto& c : cases)
    {
        RawSocket client(port);
        ASSERT_NO_FATAL_FAILURE(Upgrade(client, port)) << c.name;
        ASSERT_TRUE(StepUntil([&] { return server.ids.size() == opened + 1; })) << c.name;
        ++opened;
        const ConnectionId id = server.ids.back();
        if (c.queued > 0)
        {
            server.server->Send(id, std::string(c.queued, 'x'));
        }
        server.server->Close(id);
        EXPECT_TRUE(StepUntil([&] { return server.server->ConnectionCount() == 0; })) << c.name;
        EXPECT_TRUE(
            StepUntil([&] { return server.Count("close " + std::to_string(id) + " 1006 broken") == 1; }))
            << c.name;
    }
}

// A peer whose connection ends in the stream's own close handshake (it sent a close frame, or a
// frame the server refuses) but that keeps its socket open is let go: the server waited for it to
// close its side for good, and never told that the connection had ended.
TEST_F(WebSocketTest, APeerThatKeepsItsSocketAfterTheCloseIsLetGo)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    // A close frame with the code 1000, masked with a zero key.
    const std::string closeFrame =
        std::string("\x88\x82", 2) + std::string(4, '\0') + std::string("\x03\xe8", 2);
    // The head of a text frame of 2^62 bytes, past any message bound.
    const std::string hugeFrame =
        std::string("\x81\xff\x40", 3) + std::string(7, '\0') + std::string(4, '\0');
    const struct
    {
        const char* name;
        std::string sent;
        std::string ending;
    } cases[] = {
        {"a peer that sent a close frame", closeFrame, " 1000 clean"},
        {"a peer that announced a message past the bound", hugeFrame, " 1006 broken"},
    };
    ZorvTesting::EngineLogCapture log;
    std::vector<std::unique_ptr<RawSocket>> clients;
    std::size_t opened = 0;
    for (const auto& c : cases)
    {
        clients.push_back(std::make_unique<RawSocket>(port));
        RawSocket& client = *clients.back();
        ASSERT_NO_FATAL_FAILURE(Upgrade(client, port)) << c.name;
        ASSERT_TRUE(StepUntil([&] { return server.ids.size() == opened + 1; })) << c.name;
        ++opened;
        client.Send(c.sent);
        // The server answers with its close frame and ends its side; the peer's side stays open.
        EXPECT_TRUE(client.ReadUntilClosed(10s).has_value()) << c.name;
        EXPECT_TRUE(StepUntil(
            [&] { return server.Count("close " + std::to_string(server.ids.back()) + c.ending) == 1; }))
            << c.name;
    }
    EXPECT_EQ(server.server->ConnectionCount(), 0u);
}

// Sockets still in their handshake are no connections: a broadcast with only such a socket says
// that no client is connected.
TEST_F(WebSocketTest, ABroadcastWithOnlyAHandshakeUnderWayReachesNobody)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    RawSocket silent(port);
    ASSERT_TRUE(silent.Connected());
    RawSocket half(port);
    ASSERT_TRUE(half.Connected());
    half.Send("GET /ws HTTP/1.1\r\n");
    std::this_thread::sleep_for(100ms);  // both accepted, neither upgraded
    ZorvTesting::EngineLogCapture log;
    server.server->Broadcast("to all");
    EXPECT_TRUE(StepUntil([&] { return !log.Messages(LogType::Log).empty(); }));
    EXPECT_EQ(log.Messages(LogType::Log), (Strings{"No connected clients, not sending message"}));
}

// Messages for a peer that reads nothing no longer pile up without end: past 64 MiB waiting
// behind the one being written the peer is cut off; the other connections stay.
TEST_F(WebSocketTest, APeerThatReadsNothingIsCutOffOnceItsMessagesPileUp)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    const std::string message(std::size_t{1} << 20, 'm');
    constexpr int burst = 80;  // 80 MiB

    RecordingClient reader;
    reader.Connect(server.Url());
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 1; }));

    ZorvTesting::EngineLogCapture log;
    RawSocket silent(port);
    ASSERT_TRUE(silent.Connected());
    silent.Send(UpgradeRequest(port));
    ASSERT_EQ(silent.ReadHead(10s).substr(0, 12), "HTTP/1.1 101");
    ASSERT_TRUE(StepUntil([&] { return server.ids.size() == 2; }));
    const ConnectionId id = server.ids[1];
    for (int i = 0; i < burst; ++i)
    {
        server.server->Send(id, message);
    }
    EXPECT_TRUE(StepUntil([&] { return server.Count("close " + std::to_string(id) + " 1006 broken") == 1; }));
    EXPECT_EQ(server.server->ConnectionCount(), 1u);
    server.server->Send(server.ids[0], "still here");
    EXPECT_TRUE(StepUntil([&] { return !reader.events.empty(); }));
    EXPECT_EQ(reader.events, (Strings{"still here"}));
    const Strings errors = log.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("connection cut off"), std::string::npos) << errors[0];
}

TEST_F(WebSocketTest, ClientsThatStallInTheHandshakeAreDropped)
{
    WebSocketServerSettings settings;
    settings.handshakeTimeout = 300ms;
    RecordingServer server(settings);
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    const struct
    {
        const char* name;
        std::string sent;
    } cases[] = {
        {"silent", ""},
        {"half a request line", "GET /ws HT"},
        {"headers without their end", "GET /ws HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n"},
    };
    std::vector<std::unique_ptr<RawSocket>> clients;
    for (const auto& c : cases)
    {
        clients.push_back(std::make_unique<RawSocket>(port));
        ASSERT_TRUE(clients.back()->Connected()) << c.name;
        clients.back()->Send(c.sent);
    }
    for (std::size_t i = 0; i < clients.size(); ++i)
    {
        EXPECT_TRUE(clients[i]->ReadUntilClosed(10s).has_value()) << cases[i].name << " was never dropped";
    }
    // A client that completes its handshake in time stays.
    RecordingClient good;
    good.Connect(server.Url());
    StepFor(600ms);
    EXPECT_TRUE(good.client.IsOpen());
    EXPECT_EQ(server.server->ConnectionCount(), 1u);
}

TEST_F(WebSocketTest, ConnectionsAboveTheBoundAreRefusedUntilOneCloses)
{
    WebSocketServerSettings settings;
    settings.maxConnections = 2;
    RecordingServer server(settings);
    ASSERT_TRUE(server.started);
    ZorvTesting::EngineLogCapture log;
    RecordingClient a;
    RecordingClient b;
    a.Connect(server.Url());
    b.Connect(server.Url());
    ASSERT_TRUE(StepUntil([&] { return server.server->ConnectionCount() == 2; }));

    RawSocket third(server.server->Port());
    ASSERT_TRUE(third.Connected());
    third.Send(UpgradeRequest(server.server->Port()));
    const auto answer = third.ReadUntilClosed(10s);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->rfind("HTTP/1.1 503", 0), 0u) << *answer;
    EXPECT_NE(answer->find("too many connections"), std::string::npos) << *answer;
    EXPECT_EQ(log.Messages(LogType::Warning),
              (Strings{"WebSocket client refused: Service Unavailable (too many connections)"}));

    a.client.Dispose();
    ASSERT_TRUE(StepUntil([&] { return server.server->ConnectionCount() == 1; }));
    RecordingClient c;
    c.Connect(server.Url());
    EXPECT_TRUE(c.client.IsOpen());
    ASSERT_TRUE(StepUntil([&] { return server.Count("open") == 3; }));
}

TEST_F(WebSocketTest, AcceptingGoesOnOnceDescriptorsFreeUp)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own checks open a pipe to probe memory (UBSan's vptr check does on a cache
    // miss); with every descriptor taken they report a false "invalid vptr". The release pass runs it.
    GTEST_SKIP() << "needs descriptors the sanitizer runtime also needs";
#endif
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    {
        // Leave a handful of descriptors, then fill them with clients: the server's accepts fail.
        const int probe = ::dup(0);
        ASSERT_GE(probe, 0);
        ::close(probe);
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(probe) + 8;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<std::unique_ptr<RawSocket>> silent;
        for (int i = 0; i < 32; ++i)
        {
            silent.push_back(std::make_unique<RawSocket>(port));
        }
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    }
    const auto reply = [&]
    {
        RecordingClient client;
        client.Connect(server.Url());
        return client.client.IsOpen();
    };
    EXPECT_TRUE(reply()) << "the server stopped accepting";
}

// Awaits the client's connection and notes how it ended, and whether that was while `disposing`.
Task<void> AwaitConnection(Task<void> connecting, std::string& outcome, const bool& disposing)
{
    try
    {
        co_await connecting;
        outcome = "connected";
    }
    catch (const OperationCanceledException&)
    {
        outcome = "cancelled";
    }
    catch (const WebSocketException&)
    {
        outcome = "failed";
    }
    if (disposing)
    {
        outcome += " inside Dispose";
    }
}

// The code awaiting a connection may own the client: when the client is disposed (or destroyed)
// while it connects, the attempt ends cancelled at a later Update, never from inside Dispose.
TEST_F(WebSocketTest, AConnectionAttemptEndsCancelledAfterDispose)
{
    ZorvTesting::SilentServer silent;  // takes the connection, never answers the handshake
    const std::string url = "ws" + silent.Url().substr(4);
    for (const bool handshakeSent : {false, true})
    {
        SCOPED_TRACE(handshakeSent ? "handshake sent" : "just started");
        auto client = std::make_unique<WebSocketClient>();
        bool disposing = false;
        std::string outcome;
        Task<void> awaiting = AwaitConnection(client->Connect(url), outcome, disposing);
        if (handshakeSent)
        {
            const int before = silent.Connections();
            ASSERT_TRUE(StepUntil([&] { return silent.Connections() > before; }));
            StepFor(50ms);
        }
        disposing = true;
        client.reset();
        disposing = false;
        EXPECT_EQ(outcome, "");
        ASSERT_TRUE(StepUntil([&] { return awaiting.IsCompleted(); }));
        EXPECT_EQ(outcome, "cancelled");
    }
}

// A close asked for while the client connects ends the attempt, whichever step it is at: one that
// came while the address was being resolved used to be lost, and the connection opened and stayed
// open. A name (not a numeric address) takes the resolver a while; the short waits move the close
// across the steps of the attempt.
TEST_F(WebSocketTest, ACloseWhileConnectingIsNeverLost)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::string url = "ws://localhost:" + std::to_string(server.server->Port()) + "/ws";
    std::vector<int> leftOpen;
    for (int i = 0; i < 300; ++i)
    {
        WebSocketClient client;
        Task<void> connecting = client.Connect(url);
        std::this_thread::sleep_for(std::chrono::microseconds(i % 8 * 10));
        client.Close();
        ASSERT_TRUE(StepUntil([&] { return connecting.IsCompleted(); }));
        // Either the attempt failed, or it had opened and the close ends the connection.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (client.IsOpen() && std::chrono::steady_clock::now() < deadline)
        {
            PlayerLoop::Instance().Tick(1.0f / 60.0f);
            std::this_thread::sleep_for(1ms);
        }
        if (client.IsOpen())
        {
            leftOpen.push_back(i);
        }
    }
    ASSERT_TRUE(leftOpen.empty()) << leftOpen.size()
                                  << " connections stayed open after Close, the first in round "
                                  << leftOpen.front();
}

// A close frame may carry no status code; the connection's close code is then 1005 (no status
// received), as the protocol has it, not a 0 that is no close code at all.
TEST_F(WebSocketTest, ACloseWithoutStatusCodeIsReportedAs1005)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    // (the close frame's payload, what the server reports)
    const std::pair<std::string, std::string> cases[] = {
        {"", "1005 clean"},
        {"\x0f\xa0", "4000 clean"},
        {"\x03\xe8"
         "bye",
         "1000 clean"},
    };
    for (const auto& [payload, reported] : cases)
    {
        SCOPED_TRACE(reported);
        RawSocket client(port);
        ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
        const std::size_t closes = server.Count("close");
        // A masked close frame (zero key).
        client.Send(std::string("\x88", 1) + static_cast<char>(0x80 | payload.size()) + std::string(4, '\0') +
                    payload);
        client.ReadUntilClosed(300ms);  // the server's answer to the close
        client.Reset();                 // so that the server's teardown need not wait
        ASSERT_TRUE(StepUntil([&] { return server.Count("close") == closes + 1; }));
        const std::string& last = server.events.back();
        EXPECT_EQ(last.substr(last.find(' ', 6) + 1), reported) << last;
    }
}

// The reason of a peer's close frame reaches `onClose` whole, also when it holds a NUL (valid
// UTF-8): read as a C string it ended at the NUL.
TEST_F(WebSocketTest, ACloseReasonArrivesWhole)
{
    std::vector<std::string> reasons;
    WebSocketServerSettings settings;
    settings.path = "/ws";
    settings.onClose = [&](ConnectionId, const WebSocketClose& close) { reasons.push_back(close.reason); };
    WebSocketServer server(settings);
    ASSERT_TRUE(server.Start());
    const std::uint16_t port = server.Port();
    const std::string reasonSent("done\0for today", 14);
    RawSocket client(port);
    ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
    // A masked close frame (zero key): code 1000, then the reason.
    const std::string payload = std::string("\x03\xe8", 2) + reasonSent;
    client.Send(std::string("\x88", 1) + static_cast<char>(0x80 | payload.size()) + std::string(4, '\0') +
                payload);
    client.ReadUntilClosed(300ms);
    client.Reset();
    ASSERT_TRUE(StepUntil([&] { return reasons.size() == 1; }));
    EXPECT_EQ(reasons[0], reasonSent);
}

// A peer that resets its socket once the close frames have crossed (an abortive close, as a
// process that exits does with input still unread) ended a finished close handshake: the server
// reports its code, clean. The reset in the teardown that follows the handshake was taken for a
// broken connection (1006, and logged as an error).
TEST_F(WebSocketTest, AResetAfterTheCloseFramesStillEndsClean)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    const std::uint16_t port = server.server->Port();
    ZorvTesting::EngineLogCapture log;
    RawSocket client(port);
    ASSERT_NO_FATAL_FAILURE(Upgrade(client, port));
    // A masked close frame (zero key), code 4000.
    client.Send(std::string("\x88\x82\0\0\0\0\x0f\xa0", 8));
    // The server's answer to the close: the handshake is done.
    ASSERT_EQ(client.ReadHead(2s).substr(0, 2), std::string("\x88\x02", 2));
    client.ResetAbortively();
    ASSERT_TRUE(StepUntil([&] { return server.Count("close") == 1; }));
    EXPECT_EQ(server.events.back(), "close " + std::to_string(server.ids[0]) + " 4000 clean");
    EXPECT_EQ(log.Messages(LogType::Error), Strings{});
}

// A callback may set the client's callbacks while it runs (to stop listening, or to hand on to
// other code): the callback running goes on with what it captured. Called in place, the running
// callback was destroyed under itself, its captures freed while it still used them.
TEST_F(WebSocketTest, AClientCallbackMaySetTheCallbacksWhileItRuns)
{
    RecordingServer server;
    ASSERT_TRUE(server.started);
    server.reply = [&](ConnectionId id, const std::string&)
    {
        server.server->Send(id, "first");
        server.server->Send(id, "second");
        server.server->Close(id);
    };
    WebSocketClient client;
    Task<void> connecting = client.Connect(server.Url());
    ASSERT_TRUE(StepUntil([&] { return connecting.IsCompleted(); }));
    ASSERT_FALSE(connecting.Exception());

    Strings seen;
    // Alive as long as a callback that holds it.
    auto messageCapture = std::make_shared<std::string>("message callback");
    auto closeCapture = std::make_shared<std::string>("close callback");
    const std::weak_ptr<std::string> messageAlive = messageCapture;
    const std::weak_ptr<std::string> closeAlive = closeCapture;
    client.OnMessage(
        [&client, &seen, &messageAlive, capture = std::move(messageCapture)](const std::string& text)
        {
            Strings& out = seen;
            const std::weak_ptr<std::string>& alive = messageAlive;
            client.OnMessage([&out](const std::string& later) { out.push_back("then " + later); });
            out.push_back(text + (alive.expired() ? " (callback gone)" : " (callback alive)"));
        });
    client.OnClose(
        [&client, &seen, &closeAlive, capture = std::move(closeCapture)](const WebSocketClose& close)
        {
            Strings& out = seen;
            const std::weak_ptr<std::string>& alive = closeAlive;
            client.OnClose(nullptr);
            out.push_back("close " + std::to_string(close.code) +
                          (alive.expired() ? " (callback gone)" : " (callback alive)"));
        });
    client.Send("go");
    ASSERT_TRUE(StepUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (Strings{"first (callback alive)", "then second", "close 1001 (callback alive)"}));
    EXPECT_TRUE(messageAlive.expired() && closeAlive.expired()) << "replaced callbacks are released";
}

}  // namespace
}  // namespace Engine
