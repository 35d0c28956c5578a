#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ProductTestSupport.h"

namespace ProductTest
{

// The sample content served on the loopback interface; a product it does not know gets 204.
class ContentServer
{
public:
    explicit ContentServer(std::string root) : _root(std::move(root))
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
                        const std::string path = _root + "/" + rest;
                        if (!std::filesystem::is_regular_file(path))
                        {
                            res.status = 204;
                            return;
                        }
                        res.set_content(ReadFile(path), "application/octet-stream");
                    });
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ContentServer()
    {
        _server.stop();
        _thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }
    int Requests() const { return _requests.load(); }

private:
    std::string _root;
    httplib::Server _server;
    std::atomic<int> _requests{0};
    int _port = 0;
    std::thread _thread;
};

}  // namespace ProductTest
