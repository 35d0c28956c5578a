#pragma once

// A websocket server: one listening socket on its own thread, connections to one path. Which
// request may connect is decided by the owner's hook; what connections say reaches the owner on the
// main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/WebSocket.h"

namespace Engine
{

/// Identifies a connection of one server; never reused by it.
using ConnectionId = std::uint64_t;

/// The upgrade request of a client, as the server read it.
struct WebSocketRequest
{
    /// Path and query as sent ("/Api?token=x").
    std::string target;
    /// `target` up to its '?'.
    std::string path;
    WebHeaders headers;
    /// "address:port" of the client ("[::1]:port" for IPv6), or "?".
    std::string remote;

    /// The value of the header field `name` (any case), or empty.
    std::string Header(const std::string& name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct WebSocketServerSettings
{
    /// The only path that upgrades; a request for another path, or one that is no websocket
    /// upgrade, is refused with 404.
    std::string path = "/";
    /// The address listened on, numeric ("127.0.0.1", "::1", "0.0.0.0").
    std::string bindAddress = "127.0.0.1";
    /// 0 picks a free port (see `WebSocketServer::Port`).
    std::uint16_t port = 0;
    /// A client whose upgrade handshake (request read, answer written) is not done within this time
    /// is dropped.
    std::chrono::milliseconds handshakeTimeout{10'000};
    /// Open connections at most: a further upgrade request is refused with 503 ("Service
    /// Unavailable", the body saying there are too many connections).
    std::size_t maxConnections = 64;
    /// Sockets still in their handshake at most. A further one takes the place of the oldest that
    /// has not sent its whole upgrade request yet, or is closed at once when there is none.
    std::size_t maxPendingHandshakes = 64;
    /// Decides each upgrade request for `path`, on the server's thread (so it must not touch main-thread
    /// state): 0 accepts, anything else is the HTTP status the client is refused with (401, 403...).
    /// Unset accepts every request. A hook that throws, or gives no final status (below 200, past 999),
    /// refuses the request with 500 (logged as an error).
    std::function<int(const WebSocketRequest&)> authorize;
    /// A connection was accepted.
    std::function<void(ConnectionId, const WebSocketRequest&)> onOpen;
    /// A message of a connection (text, or the bytes of a binary message).
    std::function<void(ConnectionId, const std::string&)> onMessage;
    /// An accepted connection ended, either side having closed it or the network having failed.
    std::function<void(ConnectionId, const WebSocketClose&)> onClose;
};

/// `onOpen`, `onMessage` and `onClose` run on the main thread (posted with `MainThread::Post`), in the
/// order their events happened, and never after `Dispose`. Call every member on the main thread.
/// A connection whose messages waiting for the main thread pass 16 MiB (with a small cost per
/// message) is read no further until half of that is handled, so a peer that sends faster than
/// the main thread handles cannot fill the memory (a message whose `onMessage` throws counts as
/// handled; the main thread's queue logs the failure). An upgrade request without a valid
/// "Sec-WebSocket-Key" (16 bytes in base64) is refused with 400.
/// A refused request is logged as a warning ("WebSocket client refused: Unauthorized"), a connection
/// that fails while open as an error. When accepting fails (no descriptors left), the server logs it
/// and tries again shortly, so it accepts again as soon as descriptors free up.
class WebSocketServer
{
public:
    explicit WebSocketServer(WebSocketServerSettings settings);
    /// Disposes.
    ~WebSocketServer();
    WebSocketServer(const WebSocketServer&) = delete;
    WebSocketServer& operator=(const WebSocketServer&) = delete;

    /// Binds and listens; false when the address can't be listened on (or after `Dispose`).
    bool Start();
    bool IsListening() const;
    /// The port listened on (0 when not listening).
    std::uint16_t Port() const;
    /// Connections open now.
    std::size_t ConnectionCount() const;

    /// Queues a text message for one connection (nothing when it is no longer open). A connection
    /// whose peer has taken so little that more than 64 MiB would wait behind the message being
    /// written is cut off instead (an error is logged; it closes 1006).
    void Send(ConnectionId connection, std::string text);
    /// Queues a text message for every open connection; logs "No connected clients, not sending
    /// message" when there is none.
    void Broadcast(std::string text);
    /// Sends what is queued for the connection, then closes it (close code 1001, going away); a peer
    /// that has not taken what is queued and answered the close within 2 s is cut off.
    void Close(ConnectionId connection);
    /// Stops listening and closes every connection (a peer that doesn't answer the close within 2 s
    /// is cut off). No callback runs from here on.
    void Dispose();

private:
    class Impl;
    std::shared_ptr<Impl> _impl;
};

}  // namespace Engine
