#pragma once
// A loopback port that takes connections and never answers (the kernel completes the handshake
// for the listen queue), for tests of time-outs and of owners disposed while a request waits:
//
//   ZorvTesting::SilentServer server;   // server.Url() (one address), server.Base() (a root)
//   ... server.Connections() counts the connections made so far (each stays open, unanswered).
#include <gtest/gtest.h>

#include "testing/LoopbackListener.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ZorvTesting
{

class SilentServer
{
public:
    SilentServer()
    {
        const auto [listener, port] = ListenOnLoopback(8);
        _socket = listener;
        _base = "http://127.0.0.1:" + std::to_string(port) + "/";
        _url = _base + "never";
    }
    ~SilentServer()
    {
        for (int connection : _connections)
            ::close(connection);
        ::close(_socket);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    const std::string& Url() const { return _url; }
    /// "http://127.0.0.1:<port>/": a root whose every address runs into its time-out.
    const std::string& Base() const { return _base; }
    /// The connections made so far; each stays open, unanswered.
    int Connections()
    {
        pollfd p{_socket, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1)
            _connections.push_back(::accept(_socket, nullptr, nullptr));
        return static_cast<int>(_connections.size());
    }

private:
    int _socket = -1;
    std::string _base;
    std::string _url;
    std::vector<int> _connections;
};

}  // namespace ZorvTesting
