/*
 * Runs an httplib server on its own thread, on a port the system picks, so that tests can send
 * real HTTP without agreeing on a port. The constructor registers the routes, binds, starts the
 * thread and returns once the server is running; the destructor stops the server and then joins
 * the thread.
 */
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace PipelineTest
{

// A loopback HTTP server for the pipeline's tests and benchmark:
// /asset/<n> answers a small body, /status/<code> answers that status,
// /slow answers after 300 ms.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        _server.Get(R"(/asset/(\d+))", [this](const httplib::Request& req, httplib::Response& res)
                    {
                        ++requests;
                        res.set_content("asset " + req.matches[1].str(), "application/octet-stream");
                    });
        _server.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res)
                    {
                        ++requests;
                        res.status = std::stoi(req.matches[1].str());
                        res.set_content("status", "text/plain");
                    });
        _server.Get("/slow", [this](const httplib::Request&, httplib::Response& res)
                    {
                        ++requests;
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                        res.set_content("slow", "text/plain");
                    });
        _port = _server.bind_to_any_port("127.0.0.1");
        // The port is bound before the thread starts, so _port is written once and Url() can read
        // it without a lock.
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackServer()
    {
        _server.stop();
        if (_thread.joinable())
            _thread.join();
    }

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

    // Raised by the server's threads before an answer is sent, so a client that holds its answer
    // is already counted.
    std::atomic<int> requests{0};

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

}  // namespace PipelineTest
