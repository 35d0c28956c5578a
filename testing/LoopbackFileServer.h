#pragma once
// A folder served over plain http on 127.0.0.1 for tests that need real sockets but none of the
// content services' own answers (see LoopbackContentServer.h for those):
//
//   ZorvTesting::LoopbackFileServer server(root);          // a missing file answers 404
//   ZorvTesting::LoopbackFileServer server(root, 204);     // ... or 204, as the product service does
//   load from server.Base() + "/products/...";  server.Served() / server.Requests() tell what came.
//
// A path that would leave the folder answers 404. One request per connection, so stopping the
// server never waits for an idle connection.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace ZorvTesting
{

class LoopbackFileServer
{
public:
    explicit LoopbackFileServer(std::filesystem::path root, int missingStatus = 404)
        : _root(std::move(root)), _missingStatus(missingStatus)
    {
        _server.Get(R"(/(.*))",
                    [this](const httplib::Request& req, httplib::Response& res)
                    {
                        ++_requests;
                        const std::string rest = req.matches[1].str();
                        if (rest.find("..") != std::string::npos)
                        {
                            res.status = 404;
                            return;
                        }
                        const auto path = _root / rest;
                        if (!std::filesystem::is_regular_file(path))
                        {
                            res.status = _missingStatus;
                            return;
                        }
                        std::ifstream in(path, std::ios::binary);
                        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                        ++_served;
                        res.set_content(bytes, "application/octet-stream");
                    });
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackFileServer()
    {
        _server.stop();
        _thread.join();
    }
    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    // "http://127.0.0.1:<port>", without a closing '/'.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // Every request, and the ones answered with a file.
    int Requests() const { return _requests.load(); }
    int Served() const { return _served.load(); }

private:
    std::filesystem::path _root;
    int _missingStatus;
    httplib::Server _server;
    std::atomic<int> _requests{0};
    std::atomic<int> _served{0};
    int _port = 0;
    std::thread _thread;
};

}  // namespace ZorvTesting
