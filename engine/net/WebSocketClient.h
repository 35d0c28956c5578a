#pragma once

// A websocket client: one connection to a ws:// address, run on its own thread; what the server
// says reaches the owner on the main thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "engine/net/WebSocket.h"

namespace Engine
{

/// The message and close callbacks run on the main thread (posted with `MainThread::Post`), in the
/// order their events happened, and never after `Dispose`; a callback may set the callbacks while it
/// runs. Call every member on the main thread.
class WebSocketClient
{
public:
    WebSocketClient();
    /// Disposes.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    /// Connects to `url` ("ws://host[:port]/path[?query]", port 80 by default), sending `headers` with
    /// the handshake. The task completes (on the main thread) once the server accepted, and fails with
    /// `WebSocketException` when it refused or could not be reached. A client connects once: throws
    /// std::logic_error for a second call, std::invalid_argument for an address that is not ws:// or a
    /// header whose name is no token or whose value holds a line break or a NUL.
    Task<void> Connect(const std::string& url, const WebHeaders& headers = {});

    /// Each message of the server (text, or the bytes of a binary message).
    void OnMessage(std::function<void(const std::string&)> callback);
    /// The connection ended after it was open: either side closed it or the network failed.
    void OnClose(std::function<void(const WebSocketClose&)> callback);

    /// Whether the handshake is done and the connection hasn't ended.
    bool IsOpen() const;
    /// Queues a text message (nothing when the connection isn't open); like the server's `Send`, one
    /// that would put more than 64 MiB behind the message being written cuts the connection off.
    void Send(std::string text);
    /// Sends what is queued, then closes the connection (close code 1000; a server that has not taken
    /// it and answered within 2 s is cut off); a pending `Connect` fails.
    void Close();
    /// Ends the connection (a server that doesn't answer the close within 2 s is cut off); a pending
    /// `Connect` ends cancelled. No callback runs from here on.
    void Dispose();

private:
    class Impl;
    std::shared_ptr<Impl> _impl;
};

}  // namespace Engine
