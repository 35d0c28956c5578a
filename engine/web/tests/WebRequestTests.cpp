/*
 * Exercises web requests over HTTP and file URLs by stepping a transport by hand, against a
 * loopback test server or a raw socket that the test answers itself. A test sends a request on the
 * fixture's transport, then pumps frames until it is done and checks its result, error text,
 * headers and body. The frame time given to a pump is what time-outs count, while the short sleeps
 * between pumps just let the server's thread answer. Server paths such as /hang and /slow hold
 * their answer back until the test calls Release, which makes states in the middle of a transfer
 * observable. Small download handlers defined between the tests fail, throw, stop or destroy their
 * request from inside a pump.
 */
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "WebTestServer.h"
#include "engine/core/Debug.h"
#include "engine/web/CurlLibrary.h"
#include "engine/web/Uri.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebRequestTransport.h"
#include "testing/EngineLogCapture.h"

namespace Engine
{
namespace
{

using namespace std::chrono_literals;

// A port on which nothing listens: bound once, then closed.
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port. getsockname below writes the chosen one back into
    // `address` in network byte order, which is why the return value goes through ntohs.
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Whether one of libcurl's builds is mapped into this process (without loading it).
bool CurlIsLoaded()
{
    for (const char* name : Curl::kLibraryNames)
    {
        // RTLD_NOLOAD yields a handle only for a library that is already mapped, so asking does
        // not change the answer. The handle still counts as a reference, which dlclose gives back.
        if (void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD))
        {
            dlclose(library);
            return true;
        }
    }
    return false;
}

// Read while the program starts, before any test has made a request.
const bool g_curlLoadedAtStart = CurlIsLoaded();

// Each test gets a new fixture, and with it a server and a transport of its own, so an
// activeCount() of zero speaks for the requests of that test alone.
class WebRequestTest : public ::testing::Test
{
protected:
    // Pumps frames of `dt` seconds until the request is done; the wall-clock pause between frames only
    // gives the loopback server time to answer. Returns the number of frames pumped.
    int PumpUntilDone(const WebRequest& request, double dt = 0.016, int maxFrames = 5000)
    {
        int frames = 0;
        // The frame limit keeps a stuck request from hanging the run: 5000 frames with pauses of 1
        // ms give up after 5 s or a little more, and the caller's own checks then fail. At the
        // default `dt` those frames add up to 80 s of frame time, which matters for a request with
        // a time-out.
        while (!request.isDone() && frames < maxFrames)
        {
            transport.Pump(dt);
            ++frames;
            // Asked again after the pump so that the frame that ends the request is not followed
            // by a useless pause.
            if (!request.isDone())
            {
                std::this_thread::sleep_for(1ms);
            }
        }
        return frames;
    }

    // A listening socket on a free loopback port (taking one connection at a time); `port` is set.
    static int LoopbackListener(int& port)
    {
        // The caller owns the returned descriptor and has to close it. Binding to the loopback
        // address keeps the listener off the network, and the port left at 0 is picked by the
        // system.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // EXPECT rather than ASSERT, since GoogleTest's fatal checks return without a value and so
        // do not compile in a function that returns one.
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        return listener;
    }

    // A request to a loopback listener that answers its one connection with `answer` (the bytes as
    // they stand) and closes it; pumped until done.
    std::unique_ptr<WebRequest> GetRawAnswer(const std::string& answer)
    {
        // Client and server share this thread, so neither may block: the connection is opened by
        // the pumps, and a plain accept() before them would wait for good. The loop therefore
        // alternates a pump with a short poll of the listener.
        int port = 0;
        const int listener = LoopbackListener(port);
        auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/x");
        request->SendWebRequest(transport);
        int connection = -1;
        for (int i = 0; i < 5000 && connection < 0; ++i)
        {
            transport.Pump(0.016);
            pollfd ready{listener, POLLIN, 0};
            // The time-out of 1 ms is also the pause between frames; poll returns 1 once a
            // connection is waiting, and accept then returns at once.
            if (::poll(&ready, 1, 1) == 1)
            {
                connection = ::accept(listener, nullptr, nullptr);
            }
        }
        EXPECT_GE(connection, 0);
        // Without a connection the failure is already recorded; the request is still pumped below
        // so that the caller gets an object it can inspect.
        if (connection >= 0)
        {
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
        // The bytes sit in the socket by now, so the pumps can read the answer and the close after
        // it without further help from this side.
        PumpUntilDone(*request);
        ::close(listener);
        return request;
    }

    // The request head (request line and headers) a GET made ready by `setup` sends to a loopback
    // listener, which then answers "204 No Content".
    std::string CapturedRequestHead(const std::function<void(WebRequest&)>& setup)
    {
        // Works on one thread like GetRawAnswer, but in two stages within the same loop: until a
        // connection is accepted it polls the listener, after that it polls the connection and
        // collects bytes. The blank line that ends a request head, "\r\n\r\n", ends the loop.
        int port = 0;
        const int listener = LoopbackListener(port);
        auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/x");
        // Has to come before the send: a request that has been sent refuses further headers with
        // an exception.
        setup(*request);
        request->SendWebRequest(transport);
        int connection = -1;
        std::string head;
        for (int i = 0; i < 5000 && head.find("\r\n\r\n") == std::string::npos; ++i)
        {
            transport.Pump(0.016);
            if (connection < 0)
            {
                pollfd ready{listener, POLLIN, 0};
                if (::poll(&ready, 1, 1) == 1)
                {
                    connection = ::accept(listener, nullptr, nullptr);
                }
                // Goes back to the pump before reading, because the transport sends the head from
                // its own steps.
                continue;
            }
            pollfd ready{connection, POLLIN, 0};
            char buffer[4096];
            if (::poll(&ready, 1, 1) == 1)
            {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                // Zero means that the client closed and a negative value is an error; either way
                // no more will come, and what was collected so far is returned for the caller's
                // check to judge.
                if (n <= 0)
                {
                    break;
                }
                // A read may deliver part of the head. Searching the collected text, not the last
                // buffer, finds the end even when "\r\n" arrives in one read and the second "\r\n"
                // in the next.
                head.append(buffer, static_cast<size_t>(n));
            }
        }
        EXPECT_GE(connection, 0);
        if (connection >= 0)
        {
            // A 204 has no body by definition, so the answer is complete after its blank line and
            // needs no Content-Length.
            const std::string answer = "HTTP/1.1 204 No Content\r\n\r\n";
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
        PumpUntilDone(*request);
        ::close(listener);
        return head;
    }

    // Writes `content` to a file in a directory made for the running test and returns its path.
    // The process id and the test's name in the directory keep parallel runs and other tests from
    // sharing files; a second call with the same name in one test would overwrite the first file.
    std::filesystem::path TempFile(const std::string& name, const std::string& content)
    {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("zorv_web_" + std::to_string(::getpid()) + "_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // Recorded for TearDown. Two calls in one test record the same directory twice, which does
        // no harm, as removing a directory that is gone is not an error.
        _dirs.push_back(dir);
        const auto path = dir / name;
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before a request can read it. Binary mode keeps the bytes as given,
        // which the length checks rely on.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    void TearDown() override
    {
        for (const auto& dir : _dirs)
        {
            // Takes the overload that reports through `ec`, so that a directory that cannot be
            // removed does not throw out of TearDown and fail a test that passed.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    // Declared before the transport and therefore destroyed after it: requests still running are
    // ended while the server they talk to exists.
    Testing::WebTestServer server;
    WebRequestTransport transport;

private:
    std::vector<std::filesystem::path> _dirs;
};

// A program that links the web layer does not load curl (and the libraries it brings) at start;
// the first transport (the fixture's) does, and its requests work.
TEST_F(WebRequestTest, CurlIsLoadedByTheFirstTransportNotAtStart)
{
    EXPECT_FALSE(g_curlLoadedAtStart);
    EXPECT_TRUE(CurlIsLoaded());
    auto request = WebRequest::Get(server.Url("/hello"));
    request->SendWebRequest(transport);
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
    EXPECT_EQ(request->text(), "Hello, world");
}

TEST_F(WebRequestTest, GetReturnsBodyHeadersAndStatus)
{
    auto request = WebRequest::Get(server.Url("/hello"));
    const auto operation = request->SendWebRequest(transport);
    // Even against a quick server the request is not done when the send returns; completion comes
    // from a pump, so a caller has time to subscribe to the operation.
    EXPECT_FALSE(operation.isDone());
    PumpUntilDone(*request);

    ASSERT_TRUE(operation.isDone());
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->text(), "Hello, world");
    EXPECT_EQ(request->GetResponseHeader("X-Test"), "yes");
    EXPECT_EQ(request->GetResponseHeader("x-test"), "yes");
    EXPECT_EQ(request->GetResponseHeader("CONTENT-TYPE"), "text/plain");
    // An absent header is nullopt, which differs from a header that is present with an empty
    // value.
    EXPECT_EQ(request->GetResponseHeader("X-Absent"), std::nullopt);
    EXPECT_EQ(request->downloadProgress(), 1.0f);
    EXPECT_EQ(request->uploadProgress(), 1.0f);
    // A finished request leaves the transport by itself, without being disposed first.
    EXPECT_EQ(transport.activeCount(), 0u);
}

TEST_F(WebRequestTest, MethodsSendHeadersAndBody)
{
    struct Case
    {
        std::string method;
        std::string body;
        std::string expectedContentLength;
    };
    // The expected lengths are the byte counts of the bodies: {"a":1} has 7 and "put body" has 8.
    // With no body the method decides: a POST still announces "0", while a DELETE sends no
    // Content-Length, read below as "".
    for (const Case& c : {Case{"POST", R"({"a":1})", "7"}, Case{"PUT", "put body", "8"}, Case{"DELETE", "", ""},
                          Case{"POST", "", "0"}})
    {
        WebRequest request(server.Url("/echo"), c.method);
        request.SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
        // An empty body is tested with no upload handler at all, so no content type is sent for it
        // either.
        if (!c.body.empty())
        {
            request.SetUploadHandler(
                std::make_unique<UploadHandlerRaw>(UploadHandlerRaw::FromText(c.body, "application/json")));
        }
        request.SetRequestHeader("X-Custom", "value 1");
        request.SetRequestHeader("x-custom", "value 2");  // replaces, whatever the case
        request.SendWebRequest(transport);
        PumpUntilDone(request);

        SCOPED_TRACE(c.method);
        ASSERT_EQ(request.result(), WebRequestResult::Success) << request.error();
        EXPECT_EQ(request.GetResponseHeader("X-Method"), c.method);
        EXPECT_EQ(request.GetResponseHeader("X-Custom-Echo"), "value 2");
        EXPECT_EQ(request.text(), c.body);
        // value_or makes a missing echo header and an empty one equal, as the DELETE case expects
        // no length to have reached the server.
        EXPECT_EQ(request.GetResponseHeader("X-Content-Length-Echo").value_or(""), c.expectedContentLength);
        if (!c.body.empty())
        {
            EXPECT_EQ(request.GetResponseHeader("X-Content-Type-Echo"), "application/json");
            EXPECT_EQ(request.uploadedBytes(), c.body.size());
        }
        else
        {
            EXPECT_EQ(request.GetResponseHeader("X-Content-Type-Echo").value_or(""), "");
        }
        EXPECT_EQ(request.GetResponseHeader("set-cookie"), "a=1, b=2");
    }
}

TEST_F(WebRequestTest, ExplicitContentTypeWinsOverTheUploadHandlers)
{
    auto request = WebRequest::Post(server.Url("/echo"), "<a/>", "application/octet-stream");
    // Post gives its upload handler the type application/octet-stream, which would be sent if this
    // header were not set on the request itself.
    request->SetRequestHeader("Content-Type", "application/xml");
    request->SendWebRequest(transport);
    PumpUntilDone(*request);
    EXPECT_EQ(request->GetResponseHeader("X-Content-Type-Echo"), "application/xml");
}

TEST_F(WebRequestTest, HeadGivesHeadersWithoutBody)
{
    auto request = WebRequest::Head(server.Url("/hello"));
    request->SendWebRequest(transport);
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->GetResponseHeader("X-Test"), "yes");
    EXPECT_EQ(request->text(), "");
}

// A protocol error means that the server did answer: code, headers and body are there to read,
// unlike after a connection error, where the code stays 0. The error text takes the form of the
// status line, for example "HTTP/1.1 404 Not Found" for code 404.
TEST_F(WebRequestTest, ErrorStatusesAreProtocolErrorsWithTheirCode)
{
    struct Case
    {
        std::string path;
        std::int64_t code;
        std::string error;
        std::string body;
    };
    for (const Case& c : {Case{"/missing", 404, "HTTP/1.1 404 Not Found", "no such thing"},
                          Case{"/status/403", 403, "HTTP/1.1 403 Forbidden", ""},
                          Case{"/status/500", 500, "HTTP/1.1 500 Internal Server Error", ""}})
    {
        auto request = WebRequest::Get(server.Url(c.path));
        request->SendWebRequest(transport);
        PumpUntilDone(*request);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
        EXPECT_EQ(request->responseCode(), c.code);
        // Curl's own account of the answer ("Received HTTP/0.9 when not allowed", "Unsupported
        // response code in HTTP response"), not the text of a scheme that is refused.
        EXPECT_NE(request->error(), "Unsupported protocol");
        EXPECT_THAT(request->error(), ::testing::HasSubstr("HTTP"));
        EXPECT_EQ(request->text(), c.body);  // the server's explanation stays readable
    }
}

TEST_F(WebRequestTest, NoContentIsSuccess)
{
    auto request = WebRequest::Get(server.Url("/status/204"));
    request->SendWebRequest(transport);
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 204);
}

TEST_F(WebRequestTest, RedirectsAreFollowedOnlyToHttp)
{
    auto request = WebRequest::Get(server.Url("/redirect"));
    request->SendWebRequest(transport);
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), "Hello, world");
    EXPECT_EQ(request->GetResponseHeader("X-Test"), "yes");
    EXPECT_EQ(request->GetResponseHeader("Location"), std::nullopt);  // headers of the final answer

    // A file URL is accepted when the request itself names it, but an answer from the network may
    // not send a request on to a local file. The redirect ends as a connection error and leaves no
    // text.
    auto toFile = WebRequest::Get(server.Url("/redirect-to-file"));
    toFile->SendWebRequest(transport);
    PumpUntilDone(*toFile);
    EXPECT_EQ(toFile->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(toFile->text(), "");
}

// The request's own headers (an access key, say) go only to the origin they were set for: a redirect
// to another origin is followed without them, one on the same origin keeps them.
TEST_F(WebRequestTest, RedirectToAnotherOriginDropsTheRequestsHeaders)
{
    // A second server listens on a port of its own, which is enough to make it another origin.
    Testing::WebTestServer other;
    struct Case
    {
        std::string target;
        bool keeps;
    };
    // The first target stays on the origin, the second changes the port, and the third reaches the
    // same server and port under a different host name. That last one counts as another origin
    // too, since names are compared, not the machines behind them.
    const Case cases[] = {
        {server.Url("/echo"), true},
        {other.Url("/echo"), false},
        {"http://localhost:" + std::to_string(server.port()) + "/echo", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        // The target is a whole URL inside a query value, so it is escaped; its own reserved
        // characters would otherwise be read as part of the outer URL.
        auto request = WebRequest::Get(server.Url("/redirect-to?to=" + Uri::EscapeDataString(c.target)));
        request->SetRequestHeader("X-Custom", "key-123");
        request->SetRequestHeader("Authorization", "Bearer token-456");
        request->SendWebRequest(transport);
        PumpUntilDone(*request);
        EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
        // url() goes on giving the address the request was made with, not the one the redirect led
        // to.
        EXPECT_EQ(request->url(), server.Url("/redirect-to?to=" + Uri::EscapeDataString(c.target)));
        // Comparing with "" needs the echo header to be there with an empty value; a missing one
        // would be nullopt and fail the check.
        EXPECT_EQ(request->GetResponseHeader("X-Custom-Echo"), c.keeps ? "key-123" : "");
        EXPECT_EQ(request->GetResponseHeader("X-Authorization-Echo"), c.keeps ? "Bearer token-456" : "");
        EXPECT_EQ(request->text(), "");  // the echo of a GET; the redirect's own body is not the answer
    }
}

// Codes 307 and 308 demand the same method and body at the new address, so the upload has to start
// again from its first byte for the second hop.
TEST_F(WebRequestTest, RedirectKeepingTheMethodSendsTheBodyAgain)
{
    for (const char* code : {"307", "308"})
    {
        for (const bool put : {false, true})
        {
            const std::string url = server.Url(std::string("/redirect-keeping-method/") + code);
            auto request = put ? WebRequest::Put(url, "the body", "text/plain")
                               : WebRequest::Post(url, "the body", "text/plain");
            request->SendWebRequest(transport);
            PumpUntilDone(*request);
            SCOPED_TRACE(std::string(code) + (put ? " PUT" : " POST"));
            EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
            EXPECT_EQ(request->GetResponseHeader("X-Method"), put ? "PUT" : "POST");
            EXPECT_EQ(request->text(), "the body");
            // "the body" has 8 bytes. The count covers the last sending, not the sum of both hops,
            // which would be 16.
            EXPECT_EQ(request->uploadedBytes(), 8u);
        }
    }
}

// A 303, and a 301 or 302 answer to a POST, are followed with GET and no body; a PUT keeps its
// method and body. A redirect loop ends at the redirect limit.
TEST_F(WebRequestTest, RedirectsChangeTheMethodOnlyWhereTheStatusSays)
{
    struct Case
    {
        const char* code;
        bool put;
        const char* method;
        const char* body;
    };
    // The last two rows mark the difference for a PUT: a 303 turns it into a GET with no body,
    // while a 302 leaves it a PUT and sends "the body" again. The 302 row above shows the same
    // code turning a POST into a GET.
    const Case cases[] = {
        {"301", false, "GET", ""}, {"302", false, "GET", ""},        {"303", false, "GET", ""},
        {"303", true, "GET", ""},  {"302", true, "PUT", "the body"},
    };
    for (const auto& c : cases)
    {
        const std::string url = server.Url(std::string("/redirect-keeping-method/") + c.code);
        auto request = c.put ? WebRequest::Put(url, "the body", "text/plain")
                             : WebRequest::Post(url, "the body", "text/plain");
        request->SendWebRequest(transport);
        PumpUntilDone(*request);
        SCOPED_TRACE(std::string(c.code) + (c.put ? " PUT" : " POST"));
        EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
        EXPECT_EQ(request->GetResponseHeader("X-Method"), c.method);
        EXPECT_EQ(request->text(), c.body);
    }

    // The redirects here never reach a real answer, so the limit ends them as a connection error
    // with a text of its own, and no body of a redirect is passed off as the answer.
    auto loop = WebRequest::Get(server.Url("/redirect-loop"));
    loop->SendWebRequest(transport);
    PumpUntilDone(*loop);
    EXPECT_EQ(loop->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(loop->error(), "Redirect limit exceeded");
    EXPECT_EQ(loop->text(), "");
}

TEST_F(WebRequestTest, RefusedConnectionIsConnectionError)
{
    auto request = WebRequest::Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x");
    request->SendWebRequest(transport);
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Cannot connect to destination host");
    // No answer arrived, so there is no status; 0 is the value for that.
    EXPECT_EQ(request->responseCode(), 0);
}

TEST_F(WebRequestTest, AnswerThatIsNotHttpIsNamedSo)
{
    // No status line; a status that is no HTTP status.
    for (const char* answer : {"hello there\r\n\r\n", "HTTP/1.1 000 Zero\r\nContent-Length: 0\r\n\r\n"})
    {
        SCOPED_TRACE(answer);
        // GetRawAnswer sends the bytes untouched, so malformed status lines reach the client as
        // written here.
        const auto request = GetRawAnswer(answer);
        EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
        // Curl's own account of the answer ("Received HTTP/0.9 when not allowed", "Unsupported
        // response code in HTTP response"), not the text of a scheme that is refused.
        EXPECT_NE(request->error(), "Unsupported protocol");
        EXPECT_THAT(request->error(), ::testing::HasSubstr("HTTP"));
    }
}

TEST_F(WebRequestTest, FoldedHeaderLinesContinueTheHeaderBefore)
{
    struct Case
    {
        const char* headers;
        const char* name;
        const char* value;
    };
    // The line break and the blanks or tabs after it become a single space, so "one\r\n\ttwo\r\n
    // three" reads "one two three". A value that starts on the folded line gets no space in front:
    // the third row gives "two". In the last row the fold belongs to the second X-R line, whose "2
    // more" is then joined to the first value as "1, 2 more".
    const Case cases[] = {
        {"X-Fold: one\r\n two: three\r\n", "X-Fold", "one two: three"},
        {"X-Fold: one\r\n\ttwo\r\n   three\r\n", "x-fold", "one two three"},
        {"X-Fold:\r\n two\r\n", "X-Fold", "two"},
        {"X-R: 1\r\nx-r: 2\r\n more\r\n", "X-R", "1, 2 more"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.headers);
        const auto request =
            GetRawAnswer(std::string("HTTP/1.1 200 OK\r\n") + c.headers + "Content-Length: 2\r\n\r\nok");
        EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
        EXPECT_EQ(request->GetResponseHeader(c.name), c.value);
        // The folded text "two: three" has a colon and would pass for a header if the blank at the
        // start of its line were ignored.
        EXPECT_EQ(request->GetResponseHeader("two"), std::nullopt);  // not a header of its own
        // The header after the fold has to be read as a new one, not as more of the folded value.
        EXPECT_EQ(request->GetResponseHeader("Content-Length"), "2");
        EXPECT_EQ(request->text(), "ok");
    }
}

// A redirect status whose Location is empty sends the request nowhere: it is the answer, and its body
// reaches the handler.
TEST_F(WebRequestTest, RedirectStatusWithoutATargetIsTheAnswer)
{
    // Covers no Location line, one with nothing after the colon and one with just blanks; the
    // three are treated alike.
    for (const char* location : {"", "Location:\r\n", "Location:   \r\n"})
    {
        SCOPED_TRACE(location);
        const auto request =
            GetRawAnswer(std::string("HTTP/1.1 302 Found\r\n") + location + "Content-Length: 4\r\n\r\nbody");
        // Though its code is 302, this is a success and not a protocol error: the error statuses
        // tested above start at 400.
        EXPECT_EQ(request->result(), WebRequestResult::Success) << request->error();
        EXPECT_EQ(request->responseCode(), 302);
        EXPECT_EQ(request->text(), "body");
    }
}

TEST_F(WebRequestTest, TimeoutFailsAfterItsFrameTime)
{
    auto request = WebRequest::Get(server.Url("/hang"));
    request->SetTimeout(2);
    request->SendWebRequest(transport);
    // Three frames of 0.5 s give 1.5 s, below the limit of 2 s, so the request must still run; the
    // pump after the loop brings the sum to 2.0 s and ends it. The sleeps are real time and do not
    // count.
    for (int frame = 1; frame <= 3; ++frame)
    {
        transport.Pump(0.5);
        std::this_thread::sleep_for(2ms);
        ASSERT_FALSE(request->isDone()) << "frame " << frame;
    }
    transport.Pump(0.5);  // 2.0 s of frame time
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request timeout");
}

TEST_F(WebRequestTest, TimeoutDoesNotRunWhileNoFrameTimePasses)
{
    auto request = WebRequest::Get(server.Url("/hang"));
    request->SetTimeout(1);
    request->SendWebRequest(transport);
    // Waits 1.2 s of real time, longer than the limit of 1 s, so a time-out that ran on the wall
    // clock would show up here.
    const auto until = std::chrono::steady_clock::now() + 1200ms;
    while (std::chrono::steady_clock::now() < until)
    {
        transport.Pump(0.0);  // paused frames: no frame time
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(request->isDone());
    server.Release();
    // Still pumps with 0 s, so that the wait for the released answer cannot use up the time-out.
    PumpUntilDone(*request, 0.0);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), "late");
}

TEST_F(WebRequestTest, AbortEndsTheRequestAndRunsCompletionOnce)
{
    auto request = WebRequest::Get(server.Url("/hang"));
    const auto operation = request->SendWebRequest(transport);
    int completions = 0;
    operation.OnCompleted([&] { ++completions; });
    // A few steps get the transfer going, so that the abort meets a running request and not one
    // still waiting to start.
    for (int i = 0; i < 5; ++i)
    {
        transport.Pump(0.016);
    }
    request->Abort();
    // The end is there as soon as Abort returns, with no further pump: the operation is done, its
    // completion has run and the transport has let go of the request.
    EXPECT_TRUE(operation.isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(transport.activeCount(), 0u);

    request->Abort();  // nothing more
    // A pump after the abort must not find the request again and run its completion a second time.
    transport.Pump(0.016);
    EXPECT_EQ(completions, 1);

    int late = 0;
    operation.OnCompleted([&] { ++late; });  // subscribing after the end runs at once
    EXPECT_EQ(late, 1);
}

// The completion of the first request runs while the transport is being destroyed, and sends a new
// request on that same transport. The destructor has to end that one as well, or `retry` would be
// left running on a transport that no longer exists.
TEST_F(WebRequestTest, DestroyingATransportEndsTheRequestsItsCallbacksStart)
{
    auto first = WebRequest::Get(server.Url("/hang"));
    std::unique_ptr<WebRequest> retry;
    {
        WebRequestTransport own;
        const auto operation = first->SendWebRequest(own);
        operation.OnCompleted(
            [&]
            {
                retry = WebRequest::Get(server.Url("/hang"));
                retry->SendWebRequest(own);
            });
        // One step starts the first request; /hang keeps it running until the closing brace
        // destroys the transport.
        own.Pump(0.016);
    }
    EXPECT_EQ(first->error(), "Request aborted");
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isDone());
    EXPECT_EQ(retry->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(retry->error(), "Request aborted");
    retry->Abort();  // nothing: the transport it ran on is gone
}

// The operation outlives its request here, so the outcome it reports has to be held apart from the
// request object.
TEST_F(WebRequestTest, DisposeWhileRunningAbortsAndKeepsTheOperationReadable)
{
    WebRequestAsyncOperation operation;
    {
        auto request = WebRequest::Get(server.Url("/hang"));
        operation = request->SendWebRequest(transport);
        transport.Pump(0.016);
    }  // destroyed while running
    EXPECT_TRUE(operation.isDone());
    EXPECT_EQ(operation.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(transport.activeCount(), 0u);
    // The transport must have dropped what it knew of the destroyed request; otherwise this step
    // would touch freed memory.
    transport.Pump(0.016);
}

// Goes through the three ways a request can end, with a completion that destroys the request in
// each. Whatever code runs the completion may not use the request once it returns.
TEST_F(WebRequestTest, RequestMayBeDestroyedInsideItsOwnCompletion)
{
    enum class End
    {
        Answer,
        Abort,
        Dispose,
    };
    for (End end : {End::Answer, End::Abort, End::Dispose})
    {
        auto request = WebRequest::Get(server.Url(end == End::Answer ? "/hello" : "/hang"));
        const auto operation = request->SendWebRequest(transport);
        operation.OnCompleted([&] { request.reset(); });
        if (end == End::Answer)
        {
            // PumpUntilDone will not do here: it holds a reference to the request, which is
            // destroyed during one of the pumps. The loop watches the pointer instead, which the
            // completion sets to null.
            for (int i = 0; i < 5000 && request; ++i)
            {
                transport.Pump(0.016);
                std::this_thread::sleep_for(1ms);
            }
        }
        else
        {
            transport.Pump(0.016);
            // The completion runs inside the call and destroys the request the call was made on.
            end == End::Abort ? request->Abort() : request->Dispose();
        }
        EXPECT_EQ(request, nullptr);
        EXPECT_TRUE(operation.isDone());
        EXPECT_EQ(operation.result(),
                  end == End::Answer ? WebRequestResult::Success : WebRequestResult::ConnectionError);
    }
}

TEST_F(WebRequestTest, DownloadProgressFollowsTheBody)
{
    auto request = WebRequest::Get(server.Url("/slow"));
    EXPECT_EQ(request->downloadProgress(), 0.0f);
    request->SendWebRequest(transport);
    // The server sends half of the body and holds the rest until Release, so the count comes to
    // rest at exactly this value and the progress at 0.5.
    const size_t half = Testing::WebTestServer::kSlowBodySize / 2;
    for (int i = 0; i < 5000 && request->downloadedBytes() < half; ++i)
    {
        transport.Pump(0.016);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(request->downloadedBytes(), half);
    EXPECT_FALSE(request->isDone());
    EXPECT_FLOAT_EQ(request->downloadProgress(), 0.5f);
    // An upload with nothing to send counts as finished once the answer has begun, while
    // downloadProgress was 0 before the send.
    EXPECT_EQ(request->uploadProgress(), 1.0f);  // nothing to send, and the answer has begun

    server.Release();
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->data().size(), Testing::WebTestServer::kSlowBodySize);
    EXPECT_EQ(request->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, UploadProgressFollowsTheBody)
{
    // 32 << 20 is 33,554,432 bytes. A body that fitted in the socket buffers would count as sent
    // at once, and there would be no partial progress to see.
    const size_t size = 32u << 20;  // more than the loopback socket buffers hold
    WebRequest request(server.Url("/slow-upload"), "POST");
    request.SetUploadHandler(std::make_unique<UploadHandlerRaw>(std::vector<std::uint8_t>(size, 7)));
    request.SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    EXPECT_EQ(request.uploadProgress(), 0.0f);
    request.SendWebRequest(transport);
    for (int i = 0; i < 5000 && request.uploadedBytes() == 0; ++i)
    {
        transport.Pump(0.016);
        std::this_thread::sleep_for(1ms);
    }
    // Further pumps let the buffers fill up while the server holds off reading. The count then
    // stays put between the two reads below, and the request is still not done.
    for (int i = 0; i < 50; ++i)
    {
        transport.Pump(0.016);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_FALSE(request.isDone());
    const float partway = request.uploadProgress();
    EXPECT_GT(partway, 0.0f);
    EXPECT_LT(partway, 1.0f);
    EXPECT_FLOAT_EQ(partway, static_cast<float>(request.uploadedBytes()) / static_cast<float>(size));

    server.Release();
    PumpUntilDone(request);
    EXPECT_EQ(request.result(), WebRequestResult::Success) << request.error();
    // The server answers with the number of bytes it received, so "33554432" shows that the whole
    // body arrived, not just that it was handed to the socket.
    EXPECT_EQ(request.text(), std::to_string(size));
    EXPECT_EQ(request.uploadProgress(), 1.0f);
}

// Fails in a chosen step, as a texture handler does on bytes that are no image.
class FailingHandler : public DownloadHandlerBuffer
{
public:
    explicit FailingHandler(bool failOnData) : _failOnData(failOnData) {}
    // Returning false stops the request, and the text given to SetError beforehand becomes its
    // error. With `_failOnData` unset the bytes are stored as usual, so that the failure comes
    // from CompleteContent instead.
    bool ReceiveData(std::span<const std::uint8_t> chunk) override
    {
        if (_failOnData)
        {
            SetError("Refused the data");
            return false;
        }
        return DownloadHandlerBuffer::ReceiveData(chunk);
    }
    bool CompleteContent() override
    {
        SetError("Not an image");
        return false;
    }

private:
    bool _failOnData;
};

TEST_F(WebRequestTest, HandlerFailureIsDataProcessingError)
{
    const auto file = TempFile("data.bin", "abc");
    // Network and file requests reach the handler by different ways through the transport, so both
    // are run to show that a refusal ends them alike.
    for (const std::string& url : {server.Url("/hello"), "file://" + file.string()})
    {
        for (bool failOnData : {false, true})
        {
            WebRequest request(url, "GET");
            request.SetDownloadHandler(std::make_unique<FailingHandler>(failOnData));
            request.SendWebRequest(transport);
            PumpUntilDone(request);
            SCOPED_TRACE(url + (failOnData ? " data" : " complete"));
            EXPECT_EQ(request.result(), WebRequestResult::DataProcessingError);
            EXPECT_EQ(request.error(), failOnData ? "Refused the data" : "Not an image");
        }
    }
}

// Throws when told the length of the body.
class LengthThrowingHandler : public DownloadHandlerBuffer
{
public:
    // This method returns nothing, so unlike ReceiveData it cannot refuse through its result;
    // throwing is how it fails.
    void ReceiveContentLength(std::uint64_t) override { throw std::runtime_error("length refused"); }
};

TEST_F(WebRequestTest, HandlerThrowingOnTheLengthFailsOnlyItsRequest)
{
    const auto file = TempFile("data.bin", "abc");
    for (const std::string& url : {server.Url("/hello"), "file://" + file.string()})
    {
        SCOPED_TRACE(url);
        WebRequest request(url, "GET");
        request.SetDownloadHandler(std::make_unique<LengthThrowingHandler>());
        request.SendWebRequest(transport);
        std::vector<std::string> logged;
        {
            const ZorvTesting::EngineLogCapture capture(false);
            // The exception may not leave the pump, since it would then break off the step for
            // other requests too. It is logged with its text and turned into the failure of this
            // request.
            EXPECT_NO_THROW(PumpUntilDone(request));
            logged = capture.Messages(LogType::Exception);
        }
        EXPECT_TRUE(request.isDone());
        EXPECT_EQ(request.result(), WebRequestResult::DataProcessingError);
        EXPECT_EQ(logged, std::vector<std::string>{"length refused"});

        // The transport goes on serving other requests.
        auto next = WebRequest::Get(server.Url("/hello"));
        next->SendWebRequest(transport);
        PumpUntilDone(*next);
        EXPECT_EQ(next->text(), "Hello, world");
    }
}

// Runs a callback from inside the transport's step, as handler code may do.
class CallbackHandler : public DownloadHandlerBuffer
{
public:
    explicit CallbackHandler(std::function<void()> onData) : _onData(std::move(onData)) {}
    bool ReceiveData(std::span<const std::uint8_t> chunk) override
    {
        if (_onData)
        {
            // Empties the member before the call, so the callback runs for the first chunk alone,
            // even if it leads back into this handler. The callable itself lives in a temporary
            // until the call returns.
            std::exchange(_onData, nullptr)();
        }
        return DownloadHandlerBuffer::ReceiveData(chunk);
    }

private:
    std::function<void()> _onData;
};

TEST_F(WebRequestTest, HandlerCodeMayAbortAndStartRequests)
{
    const auto file = TempFile("data.bin", "abc");
    // /slow holds back half of its body, so the abort comes with more data outstanding.
    for (const std::string& url : {server.Url("/slow"), "file://" + file.string()})
    {
        SCOPED_TRACE(url);
        WebRequest request(url, "GET");
        std::unique_ptr<WebRequest> started;
        request.SetDownloadHandler(std::make_unique<CallbackHandler>(
            [&]
            {
                started = WebRequest::Get(server.Url("/hello"));
                // Adds a request to the transport while the transport is in the middle of a step,
                // and then ends the one being stepped. Both change the set of requests it is
                // working through.
                started->SendWebRequest(transport);
                request.Abort();
            }));
        request.SendWebRequest(transport);
        PumpUntilDone(request);
        EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
        EXPECT_EQ(request.error(), "Request aborted");
        ASSERT_TRUE(started);
        PumpUntilDone(*started);
        EXPECT_EQ(started->text(), "Hello, world");
    }
    // Lets the server finish the /slow answer it is still holding for the aborted request.
    server.Release();
}

// Counts what it is handed (in a record that outlives it: a disposed request releases it), and stops
// its own request on the first chunk.
class StoppingHandler : public DownloadHandlerBuffer
{
public:
    struct Counts
    {
        int chunks = 0;
        int completions = 0;
    };
    StoppingHandler(std::shared_ptr<Counts> counts, std::function<void()> stop)
        : _counts(std::move(counts)), _stop(std::move(stop))
    {
    }
    bool ReceiveData(std::span<const std::uint8_t> chunk) override
    {
        // Counted before the stop runs, so the chunk during which the request is stopped is
        // included; the expected number is therefore 1, not 0.
        ++_counts->chunks;
        if (_stop)
        {
            std::exchange(_stop, nullptr)();
        }
        // Runs after the stop, on a handler whose request may already be disposed of, and still
        // reports success: the request has to end as stopped even though the handler accepted the
        // data.
        return DownloadHandlerBuffer::ReceiveData(chunk);
    }
    bool CompleteContent() override
    {
        ++_counts->completions;
        return true;
    }

private:
    std::shared_ptr<Counts> _counts;
    std::function<void()> _stop;
};

// Once handler code has aborted or disposed of its request, the handler is handed no further chunk
// and is not told that the content is complete: the request ends with the stop, not a success.
TEST_F(WebRequestTest, RequestStoppedByItsHandlerHandsItNothingMore)
{
    // Three chunks of a file, all read in one step; one chunk of a small answer whose end curl
    // reports in the same step.
    const auto file = TempFile("data.bin", std::string(3u << 20, 'f'));
    for (const std::string& url : {"file://" + file.string(), server.Url("/hello")})
    {
        for (bool dispose : {false, true})
        {
            SCOPED_TRACE(url + (dispose ? " disposed" : " aborted"));
            auto request = std::make_unique<WebRequest>(url, "GET");
            auto counts = std::make_shared<StoppingHandler::Counts>();
            // `dispose` is copied and `request` taken by reference. Unlike in the tests that reset
            // the pointer, the request object stays in place after Dispose, so it can still be
            // pumped and asked for its error.
            request->SetDownloadHandler(std::make_unique<StoppingHandler>(
                counts, [&, dispose] { dispose ? request->Dispose() : request->Abort(); }));
            const auto operation = request->SendWebRequest(transport);
            PumpUntilDone(*request);
            EXPECT_EQ(operation.result(), WebRequestResult::ConnectionError);
            EXPECT_EQ(request->error(), "Request aborted");
            EXPECT_EQ(counts->chunks, 1);
            // Would be 1 if the transport noticed the end of the content and ignored that the
            // handler had stopped the request before it.
            EXPECT_EQ(counts->completions, 0);
        }
    }
}

// A handler may not step the transport that is stepping it (its request's file or curl's callback is
// in the middle of a read): the pump refuses, which fails that request as a throwing handler does,
// and the others go on.
TEST_F(WebRequestTest, PumpFromHandlerCodeIsRefused)
{
    const auto file = TempFile("data.bin", std::string(1000, 'd'));
    for (const std::string& url : {server.Url("/hello"), "file://" + file.string()})
    {
        SCOPED_TRACE(url);
        WebRequest request(url, "GET");
        // The inner pump throws, and the exception passes through ReceiveData to the outer step,
        // which treats it like one thrown by the handler itself.
        request.SetDownloadHandler(std::make_unique<CallbackHandler>([&] { transport.Pump(0.016); }));
        // Shares the transport with the failing request, to show that the refused pump leaves its
        // neighbour's 1000 bytes intact.
        auto other = WebRequest::Get("file://" + file.string());
        request.SendWebRequest(transport);
        other->SendWebRequest(transport);
        std::vector<std::string> logged;
        {
            const ZorvTesting::EngineLogCapture capture(false);
            PumpUntilDone(request);
            logged = capture.Messages(LogType::Exception);
        }
        EXPECT_EQ(request.result(), WebRequestResult::DataProcessingError);
        // Exactly one message is expected: a second would mean that the handler had been called
        // again or the failure reported twice.
        EXPECT_THAT(logged, ::testing::ElementsAre(::testing::HasSubstr("Pump")));
        PumpUntilDone(*other);
        EXPECT_EQ(other->result(), WebRequestResult::Success);
        EXPECT_EQ(other->text(), std::string(1000, 'd'));
        EXPECT_EQ(transport.activeCount(), 0u);
    }
}

// Destroys its own request from inside a step, then goes on with its own state and refuses, as a
// handler that hands the bytes to code which drops the request would.
class DisposingHandler : public DownloadHandlerBuffer
{
public:
    DisposingHandler(bool onData, std::function<void()> dispose)
        : _onData(onData), _dispose(std::move(dispose))
    {
    }
    bool ReceiveData(std::span<const std::uint8_t> chunk) override
    {
        return _onData ? DisposeAndRefuse() : DownloadHandlerBuffer::ReceiveData(chunk);
    }
    bool CompleteContent() override { return DisposeAndRefuse(); }

private:
    // Runs once for a handler: the exchange leaves an empty std::function behind, and calling that
    // would throw std::bad_function_call. After the callback has destroyed the request, SetError
    // still writes to this object, so whoever calls the handler has to keep it alive until the
    // call returns.
    bool DisposeAndRefuse()
    {
        std::exchange(_dispose, nullptr)();
        SetError("Refused after disposal");
        return false;
    }

    // Chooses the step in which the request is destroyed: true for the first chunk, false for the
    // end of the content.
    bool _onData;
    std::function<void()> _dispose;
};

TEST_F(WebRequestTest, HandlerCodeMayDestroyItsOwnRequest)
{
    const auto file = TempFile("data.bin", "abc");
    for (const std::string& url : {server.Url("/hello"), "file://" + file.string()})
    {
        for (bool onData : {true, false})
        {
            SCOPED_TRACE(url + (onData ? " data" : " complete"));
            auto request = std::make_unique<WebRequest>(url, "GET");
            request->SetDownloadHandler(std::make_unique<DisposingHandler>(onData, [&] { request.reset(); }));
            const auto operation = request->SendWebRequest(transport);
            // Watches the operation, because `request` becomes null during one of the pumps and
            // can no longer be asked.
            for (int i = 0; i < 5000 && !operation.isDone(); ++i)
            {
                transport.Pump(0.016);
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_EQ(request, nullptr);
            EXPECT_TRUE(operation.isDone());
            // The destruction comes before the refusal and decides the result; had the refusal
            // counted, this would be DataProcessingError.
            EXPECT_EQ(operation.result(), WebRequestResult::ConnectionError);
            EXPECT_EQ(transport.activeCount(), 0u);
        }
    }
}

TEST_F(WebRequestTest, BufferRefusesABodyAboveItsLimit)
{
    const auto file = TempFile("data.bin", std::string(100, 'a'));
    for (const std::string& url : {server.Url("/slow"), "file://" + file.string()})
    {
        WebRequest request(url, "GET");
        // The limit is 10 bytes and the file has 100. The refused body is dropped entirely, as the
        // check on data() shows: no first part is left that could pass for the answer.
        request.SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>(10));
        request.SendWebRequest(transport);
        PumpUntilDone(request);
        SCOPED_TRACE(url);
        EXPECT_EQ(request.result(), WebRequestResult::DataProcessingError);
        EXPECT_EQ(request.error(), "Response too large");
        EXPECT_TRUE(request.data().empty());
    }

    // The limit itself is allowed: 100 bytes fit in a buffer limited to 100.
    WebRequest exact("file://" + file.string(), "GET");
    exact.SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>(100));
    exact.SendWebRequest(transport);
    PumpUntilDone(exact);
    EXPECT_EQ(exact.result(), WebRequestResult::Success);
    EXPECT_EQ(exact.data().size(), 100u);
}

TEST_F(WebRequestTest, FileUrlReadsALocalFile)
{
    const auto file = TempFile("my content.json", R"({"k":"v"})");
    // The file name has a blank in it, and it goes into the URL unescaped here; the "%20" form
    // below has to lead to the same file.
    auto request = WebRequest::Get("file://" + file.string());
    const auto operation = request->SendWebRequest(transport);
    EXPECT_FALSE(operation.isDone());  // completes at a pump, as network requests do
    PumpUntilDone(*request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), R"({"k":"v"})");
    // The content {"k":"v"} is 9 bytes long. A file has no headers of its own, so this one is made
    // up from its size, as the status 200 is from its presence.
    EXPECT_EQ(request->GetResponseHeader("content-length"), "9");

    // Escaped form of the same path.
    auto escaped = WebRequest::Get("file://" + Uri::Combine(file.parent_path().string(), "my%20content.json"));
    escaped->SendWebRequest(transport);
    PumpUntilDone(*escaped);
    EXPECT_EQ(escaped->text(), R"({"k":"v"})");

    // HEAD reports the size of the file but hands over none of its content.
    auto head = WebRequest::Head("file://" + file.string());
    head->SendWebRequest(transport);
    PumpUntilDone(*head);
    EXPECT_EQ(head->result(), WebRequestResult::Success);
    EXPECT_EQ(head->GetResponseHeader("Content-Length"), "9");
    EXPECT_EQ(head->text(), "");
}

TEST_F(WebRequestTest, FileUrlFailures)
{
    const auto file = TempFile("x.txt", "x");
    struct Case
    {
        std::string url;
        std::string method;
        WebRequestResult result;
        std::int64_t code;
        std::string error;
    };
    // Failures of a file borrow HTTP's codes: an absent file and a directory both give 404, and a
    // method that would write gives 405. A URL that names another host is no local file at all, so
    // it ends like a host that cannot be reached, with code 0.
    for (const Case& c :
         {Case{"file://" + (file.parent_path() / "absent.txt").string(), "GET",
               WebRequestResult::ProtocolError, 404, "HTTP/1.1 404 Not Found"},
          Case{"file://" + file.parent_path().string(), "GET", WebRequestResult::ProtocolError, 404,
               "HTTP/1.1 404 Not Found"},
          // No file name holds a NUL: the system would read the path cut short at it, another file.
          Case{"file://" + file.string() + "%00.png", "GET", WebRequestResult::ProtocolError, 404,
               "HTTP/1.1 404 Not Found"},
          Case{"file://" + file.string(), "POST", WebRequestResult::ProtocolError, 405,
               "HTTP/1.1 405 Method Not Allowed"},
          Case{"file://otherhost/" + file.string(), "GET", WebRequestResult::ConnectionError, 0,
               "Cannot connect to destination host"}})
    {
        WebRequest request(c.url, c.method);
        request.SetDownloadHandler(std::make_unique<DownloadHandlerBuffer>());
        request.SendWebRequest(transport);
        PumpUntilDone(request);
        SCOPED_TRACE(c.url + " " + c.method);
        EXPECT_EQ(request.result(), c.result);
        EXPECT_EQ(request.responseCode(), c.code);
        EXPECT_EQ(request.error(), c.error);
    }
}

TEST_F(WebRequestTest, LargeFileIsReadInChunksWithProgress)
{
    // Two and a half chunks at one chunk a pump: after the first pump the progress is 1 / 2.5 =
    // 0.4, after the second 2 / 2.5 = 0.8, and the third reads the remaining half and ends the
    // request in the same step.
    const size_t size = WebRequestTransport::kFileChunkBytes * 2 + WebRequestTransport::kFileChunkBytes / 2;
    const auto file = TempFile("big.bin", std::string(size, 'z'));
    auto request = WebRequest::Get("file://" + file.string());
    request->SendWebRequest(transport);
    transport.Pump(0.016);
    EXPECT_FALSE(request->isDone());
    EXPECT_FLOAT_EQ(request->downloadProgress(), 0.4f);
    transport.Pump(0.016);
    EXPECT_FLOAT_EQ(request->downloadProgress(), 0.8f);
    transport.Pump(0.016);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->data().size(), size);
}

TEST_F(WebRequestTest, BadUrlsFailAtTheFirstPump)
{
    for (const char* url : {"not a url", "ftp://127.0.0.1/file", "gopher://127.0.0.1/"})
    {
        auto request = WebRequest::Get(url);
        request->SendWebRequest(transport);
        // A bad URL does not fail in the send, so a caller can subscribe to the operation first
        // and hears of the failure in the same way as of others.
        EXPECT_FALSE(request->isDone());
        transport.Pump(0.016);
        SCOPED_TRACE(url);
        ASSERT_TRUE(request->isDone());
        EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    }
}

TEST_F(WebRequestTest, RejectsMisuse)
{
    // Bad values throw std::invalid_argument as soon as they are given. A blank in the method
    // would break up the request line, which is divided by blanks.
    EXPECT_THROW(WebRequest("http://a/", "GE T"), std::invalid_argument);
    WebRequest request(server.Url("/hello"), "GET");
    // A line break in a value would end the header and make "Host: other" a header of its own.
    EXPECT_THROW(request.SetRequestHeader("X-Evil", "a\r\nHost: other"), std::invalid_argument);
    EXPECT_THROW(request.SetRequestHeader("Bad Name", "v"), std::invalid_argument);
    EXPECT_THROW(request.SetRequestHeader("", "v"), std::invalid_argument);
    // An upload's type is sent as the Content-Type header.
    EXPECT_THROW(WebRequest::Post(server.Url("/echo"), "body", "text/plain\r\nX-Evil: 1"),
                 std::invalid_argument);
    EXPECT_THROW(WebRequest::Put(server.Url("/echo"), "body", "text/plain\nX-Evil: 1"),
                 std::invalid_argument);
    // The content type of a handler is checked when the handler is attached, and a carriage return
    // alone is enough for it to be refused.
    EXPECT_THROW(
        request.SetUploadHandler(std::make_unique<UploadHandlerRaw>(std::vector<std::uint8_t>{1}, "a\rb")),
        std::invalid_argument);
    // From here on the calls fail because of the request's state, not their arguments, hence the
    // other exception type. A request is sent once; neither its end nor its disposal makes it
    // ready for another send.
    request.SendWebRequest(transport);
    EXPECT_THROW(request.SendWebRequest(transport), WebRequestException);
    EXPECT_THROW(request.SetRequestHeader("X-Late", "v"), WebRequestException);
    PumpUntilDone(request);
    request.Dispose();
    EXPECT_THROW(request.SendWebRequest(transport), WebRequestException);
}

TEST_F(WebRequestTest, CompletionCallbacksMayStartAndDisposeRequests)
{
    auto first = WebRequest::Get(server.Url("/hello"));
    std::unique_ptr<WebRequest> second;
    bool threwAndWentOn = false;
    const auto operation = first->SendWebRequest(transport);
    // The exception of one completion is logged and must not keep the next one from running.
    operation.OnCompleted([] { throw std::runtime_error("handler failure"); });
    operation.OnCompleted(
        [&]
        {
            threwAndWentOn = true;
            second = WebRequest::Get(server.Url("/hello"));
            second->SendWebRequest(transport);
            // Disposes of the request whose completions are being run. The object itself remains,
            // so the reference held by PumpUntilDone stays valid.
            first->Dispose();
        });
    std::vector<std::string> logged;
    {
        const ZorvTesting::EngineLogCapture capture(false);
        PumpUntilDone(*first);
        logged = capture.Messages(LogType::Exception);
    }
    EXPECT_EQ(logged, std::vector<std::string>{"handler failure"});
    EXPECT_TRUE(threwAndWentOn);
    ASSERT_TRUE(second);
    PumpUntilDone(*second);
    EXPECT_EQ(second->text(), "Hello, world");
}

// Two local reads end in the same pump; the first one's completion stops the second, whose own
// completion is still to run: it ends with the stop, not as if nothing had been asked.
TEST_F(WebRequestTest, StopFromACompletionWinsOverAnEndInTheSamePump)
{
    const auto file = TempFile("body.txt", "content");
    for (const bool dispose : {false, true})
    {
        SCOPED_TRACE(dispose ? "Dispose" : "Abort");
        auto first = WebRequest::Get("file://" + file.string());
        auto second = WebRequest::Get("file://" + file.string());
        // Sent first, so that its completion runs first, at a moment when the second read has
        // ended as well but has not reported it.
        first->SendWebRequest(transport).OnCompleted([&] { dispose ? second->Dispose() : second->Abort(); });
        int completions = 0;
        const auto operation = second->SendWebRequest(transport);
        operation.OnCompleted([&] { ++completions; });
        // The content fits in one chunk, so a single pump is enough to finish both reads.
        transport.Pump(0.016);
        ASSERT_TRUE(first->isDone());
        EXPECT_TRUE(operation.isDone());
        // The read's own end and the stop both lead to the completion, which still has to run just
        // once.
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(operation.result(), WebRequestResult::ConnectionError);
        EXPECT_EQ(second->error(), "Request aborted");
    }
}

// Two local reads end in the same pump of a transport that the first one's completion destroys
// (the owner of both tears down on the first answer): the second, whose completion is still to run,
// ends with the transport as its running requests do, and may be aborted and disposed of there.
TEST_F(WebRequestTest, TransportDestroyedByACompletionEndsTheRequestsStillToComplete)
{
    const auto file = TempFile("body.txt", "content");
    auto owned = std::make_unique<WebRequestTransport>();
    auto first = WebRequest::Get("file://" + file.string());
    auto second = WebRequest::Get("file://" + file.string());
    bool secondDoneThere = false;
    first->SendWebRequest(*owned).OnCompleted(
        [&]
        {
            // Destroys the transport while its Pump is still on the stack below this callback, so
            // that Pump may not touch its own members after the completions have run.
            owned.reset();
            secondDoneThere = second->isDone();
            // The second request has already ended with the transport, so aborting and destroying
            // it here must neither reach for the transport nor run its completion again.
            second->Abort();
            second.reset();
        });
    int completions = 0;
    const auto operation = second->SendWebRequest(*owned);
    operation.OnCompleted([&] { ++completions; });
    owned->Pump(0.016);
    EXPECT_TRUE(first->isDone());
    EXPECT_FALSE(owned);
    EXPECT_TRUE(secondDoneThere);
    EXPECT_TRUE(operation.isDone());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(operation.result(), WebRequestResult::ConnectionError);
}

TEST_F(WebRequestTest, SendBlockingRunsOnTheCallingThread)
{
    auto request = WebRequest::Get(server.Url("/hello"));
    bool done = false;
    // Nothing pumps here: SendBlocking drives the request on the thread that calls it. The join
    // makes the writes of that thread, `done` included, visible to the checks after it.
    std::thread worker([&] { done = request->SendBlocking(3000ms); });
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), "Hello, world");

    auto redirected = WebRequest::Get(server.Url("/redirect"));
    EXPECT_TRUE(redirected->SendBlocking(3000ms));
    EXPECT_EQ(redirected->result(), WebRequestResult::Success) << redirected->error();
    EXPECT_EQ(redirected->text(), "Hello, world");

    auto hanging = WebRequest::Head(server.Url("/hang"));
    const auto start = std::chrono::steady_clock::now();
    // The limit is real time here, as no frames pass. The result tells whether the request ended
    // by itself within the limit, not whether it succeeded: the refused connection below returns
    // true.
    EXPECT_FALSE(hanging->SendBlocking(300ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the call did wait its 300 ms; the upper one leaves a busy machine
    // room while still catching a limit that is ignored.
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 3000ms);
    EXPECT_TRUE(hanging->isDone());
    EXPECT_EQ(hanging->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(hanging->error(), "Request timeout");

    auto refused = WebRequest::Head("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
    EXPECT_TRUE(refused->SendBlocking(3000ms));
    EXPECT_EQ(refused->result(), WebRequestResult::ConnectionError);
}

// A header whose value is blank is sent with an empty value, as one set to "" is; curl drops a
// "Name:" line with nothing but blanks after the colon, and the server saw no such header at all.
TEST_F(WebRequestTest, HeaderWithABlankValueIsSentEmpty)
{
    for (const char* value : {"", " ", "\t", "  \t "})
    {
        SCOPED_TRACE(std::string("value '") + value + "'");
        const std::string head =
            CapturedRequestHead([&](WebRequest& r) { r.SetRequestHeader("X-Blank", value); });
        // Starting the search with "\r\n" ties the match to the beginning of a header line, so the
        // name inside another value would not count. What follows the colon is left open.
        EXPECT_NE(head.find("\r\nX-Blank:"), std::string::npos) << head;
    }
}

}  // namespace
}  // namespace Engine
