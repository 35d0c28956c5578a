/*
 * Runs an HTTP server on its own thread for as long as the object lives, with routes that give
 * fixed replies, echo a request, redirect, or stall until told to go on. Routes are registered
 * before the listening thread starts, and the constructor returns once the server is running.
 * Stalling handlers share one flag, guarded by a mutex and a condition variable, which Release()
 * sets for good. A test builds its addresses with Url(), and the destructor wakes stalled handlers
 * before it stops the server and joins the thread.
 */
#pragma once

// A loopback HTTP server for the web-request tests.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace Engine::Testing
{

class WebTestServer
{
public:
    // Must stay even: "/slow" sends two chunks of kSlowBodySize / 2, and together they have to
    // fill the declared length.
    static constexpr size_t kSlowBodySize = 64 * 1024;

    WebTestServer()
    {
        _server.Get("/hello",
                    [](const httplib::Request&, httplib::Response& res)
                    {
                        res.set_header("X-Test", "yes");
                        res.set_content("Hello, world", "text/plain");
                    });
        _server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        _server.Put("/echo", [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        _server.Delete("/echo", [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        _server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) { Echo(req, res); });
        _server.Get("/missing",
                    [](const httplib::Request&, httplib::Response& res)
                    {
                        res.status = 404;
                        res.set_content("no such thing", "text/plain");
                    });
        // The capture group is the status, so "/status/503" answers 503 with no body set.
        _server.Get("/status/(\\d+)",
                    [](const httplib::Request& req, httplib::Response& res)
                    { res.status = std::stoi(req.matches[1]); });
        _server.Get("/redirect", [](const httplib::Request&, httplib::Response& res)
                    { res.set_redirect("/hello"); });
        // A redirect with the status in its path, to "/echo" (after a 307 or 308 the client sends the
        // same method and body again).
        const auto keepMethod = [](const httplib::Request& req, httplib::Response& res)
        { res.set_redirect("/echo", std::stoi(req.matches[1])); };
        _server.Post("/redirect-keeping-method/(\\d+)", keepMethod);
        _server.Put("/redirect-keeping-method/(\\d+)", keepMethod);
        // Each reply points back to the same path, so only the client's own redirect limit ends
        // the chain.
        _server.Get("/redirect-loop", [](const httplib::Request&, httplib::Response& res)
                    { res.set_redirect("/redirect-loop"); });
        // Redirects to the address in its query ("?to=..."), with a body of its own.
        _server.Get("/redirect-to",
                    [](const httplib::Request& req, httplib::Response& res)
                    {
                        res.set_redirect(req.get_param_value("to"));
                        res.set_content("moved", "text/plain");
                    });
        _server.Get("/redirect-to-file", [](const httplib::Request&, httplib::Response& res)
                    { res.set_redirect("file:///etc/hostname"); });
        _server.Get("/hang",
                    [this](const httplib::Request&, httplib::Response& res)
                    {
                        // Blocks this request's worker, not the listening thread, so other
                        // requests can still be served.
                        WaitForRelease();
                        res.set_content("late", "text/plain");
                    });
        // Sends the first half of the body, then waits for Release() before the second half.
        _server.Get("/slow",
                    [this](const httplib::Request&, httplib::Response& res)
                    {
                        res.set_content_provider(kSlowBodySize, "application/octet-stream",
                                                 [this](size_t offset, size_t, httplib::DataSink& sink)
                                                 {
                                                     const std::string half(kSlowBodySize / 2, 'x');
                                                     // The provider is called again until the whole
                                                     // length is written. The first call has offset 0 and
                                                     // writes 32768 bytes at once; the second has offset
                                                     // 32768, waits, then writes the remaining 32768.
                                                     if (offset >= kSlowBodySize / 2)
                                                     {
                                                         WaitForRelease();
                                                     }
                                                     sink.write(half.data(), half.size());
                                                     return true;
                                                 });
                    });
        // One request per connection: a client that keeps its connection cached (the default
        // transport lives across tests) must not hold up stop() for the keep-alive time.
        _server.set_keep_alive_max_count(1);
        // Reads the body only after Release(), so an upload stalls part of the way.
        _server.Post("/slow-upload",
                     [this](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& reader)
                     {
                         WaitForRelease();
                         size_t received = 0;
                         // Counts the bytes and drops them; returning true asks for the next
                         // piece. An upload of 65536 bytes is answered with the text "65536".
                         reader(
                             [&](const char*, size_t length)
                             {
                                 received += length;
                                 return true;
                             });
                         res.set_content(std::to_string(received), "text/plain");
                     });
        // The system picks a free port, so several servers can exist side by side. Binding comes
        // before the thread starts, so _port is set by the time anyone can call Url().
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~WebTestServer()
    {
        // Has to come first: stopping waits for running handlers, and a stalled one would
        // otherwise hold up the join until its wait times out.
        Release();
        _server.stop();
        // The handlers use _mutex and _cv, so the thread must end before the members are
        // destroyed.
        _thread.join();
    }

    // The path is appended unchanged and needs its leading slash.
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    int port() const { return _port; }

    // Nothing resets the flag, so after this call later requests to the stalling routes pass
    // straight through. Calling it again is harmless.
    void Release()
    {
        {
            // Setting the flag under the lock keeps a waiter from missing the wake-up between
            // testing the flag and going to sleep.
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _cv.notify_all();
    }

private:
    static void Echo(const httplib::Request& req, httplib::Response& res)
    {
        res.set_header("X-Method", req.method);
        res.set_header("X-Custom-Echo", req.get_header_value("X-Custom"));
        res.set_header("X-Authorization-Echo", req.get_header_value("Authorization"));
        res.set_header("X-Content-Type-Echo", req.get_header_value("Content-Type"));
        res.set_header("X-Content-Length-Echo", req.get_header_value("Content-Length"));
        // set_header adds a header rather than replacing one of the same name, so the client
        // receives two Set-Cookie lines.
        res.set_header("Set-Cookie", "a=1");
        res.set_header("Set-Cookie", "b=2");
        res.set_content(req.body, "application/octet-stream");
    }

    void WaitForRelease()
    {
        std::unique_lock lock(_mutex);
        // The predicate handles spurious wake-ups and a release that came earlier. The result is
        // ignored: after 30 seconds the handler carries on as if released, so a forgotten
        // Release() cannot block it forever.
        _cv.wait_for(lock, std::chrono::seconds(30), [this] { return _released; });
    }

    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _released = false;
};

}  // namespace Engine::Testing
