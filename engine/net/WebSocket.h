#pragma once

// What the websocket server and client share: how a connection ended, and the failure of a
// connection attempt. Handshake headers are `WebHeaders` (names without regard to case).

#include <stdexcept>
#include <string>

#include "engine/web/WebRequest.h"

namespace Engine
{

/// How a connection ended.
struct WebSocketClose
{
    /// The close code the peer sent (1000 normal, 1001 going away...), 1005 when its close frame
    /// carried none, or 1006 when the connection ended without a close handshake.
    int code = 1006;
    std::string reason;
    /// Whether it ended with a close handshake (started by either side).
    bool clean = false;
};

/// A connection attempt that failed: `Status()` is the HTTP status of a refused handshake (401,
/// 404...), or 0 when the server could not be reached or the connection broke during the handshake.
class WebSocketException : public std::runtime_error
{
public:
    WebSocketException(const std::string& message, int status) : std::runtime_error(message), _status(status)
    {
    }
    int Status() const { return _status; }

private:
    int _status;
};

}  // namespace Engine
