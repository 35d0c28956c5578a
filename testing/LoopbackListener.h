#pragma once
// A listening socket on a free loopback port, for the tests' small hand-written servers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <utility>

namespace ZorvTesting
{

/// A socket listening on a free loopback port, and that port (a test failure when none can be made).
inline std::pair<int, int> ListenOnLoopback(int backlog)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ADD_FAILURE() << "no loopback socket";
    }
    return {listener, ntohs(address.sin_port)};
}

}  // namespace ZorvTesting
