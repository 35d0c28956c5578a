#pragma once

// Internal to engine/net (the only folder that includes Boost): the pieces of a websocket connection
// that the server and the client share.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/net/WebSocket.h"

namespace Engine::NetDetail
{

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

/// An io context and the one thread that runs it, from `Start` until `Stop`.
class IoThread
{
public:
    asio::io_context& Context() { return _io; }
    void Start();
    bool Running() const { return _thread.joinable(); }
    /// Runs `close` on the io thread, then stops the thread and gives what `close` started up to 2 s to
    /// finish; then runs `abort` and finishes what it ended (on the calling thread, with the io thread
    /// gone), so that no handler, and nothing it holds, is left inside the context.
    void Stop(const std::function<void()>& close, const std::function<void()>& abort);

private:
    asio::io_context _io{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> _work;
    std::thread _thread;
};

/// The socket under a channel's stream: a type of its own, so that the stream's teardown is the
/// bounded one below.
class Socket : public tcp::socket
{
public:
    explicit Socket(tcp::socket socket) : tcp::socket(std::move(socket)) {}
};

/// How long the teardown after the close frames waits for the peer to close its side.
inline constexpr std::chrono::seconds TeardownTimeout{2};

/// The stream's teardown after the close frames (found by argument-dependent lookup): the socket is
/// shut down and read until the peer closes its side, as Beast does, but for at most
/// `TeardownTimeout`; then the socket is closed and the teardown counts as done. Unbounded, a peer
/// that sent a close frame, or a frame the stream refuses (a length past the message bound), and
/// then kept its socket open held its connection for good: the read that ends it never completed.
/// The teardown comes only once the close frames have crossed, so however it ends it succeeds: a
/// peer that then resets its socket (an abortive close, as a process that exits with input unread
/// does) ended a close handshake that was done, not a broken connection.
template <class Handler>
void async_teardown(beast::role_type role, Socket& socket, Handler&& handler)
{
    struct Wait
    {
        explicit Wait(const tcp::socket::executor_type& executor) : timer(executor) {}
        asio::steady_timer timer;
    };
    auto wait = std::make_shared<Wait>(socket.get_executor());
    wait->timer.expires_after(TeardownTimeout);
    wait->timer.async_wait(
        [weak = std::weak_ptr<Wait>(wait), &socket](beast::error_code ec)
        {
            const auto alive = weak.lock();
            if (ec || !alive)
            {
                return;
            }
            beast::error_code ignored;
            socket.close(ignored);
        });
    beast::websocket::async_teardown(
        role, static_cast<tcp::socket&>(socket),
        [wait, handler = std::forward<Handler>(handler)](beast::error_code) mutable
        {
            wait->timer.cancel();
            handler(beast::error_code());
        });
}

/// One websocket connection. Every member is used on the io thread only.
class Channel : public std::enable_shared_from_this<Channel>
{
public:
    using Stream = websocket::stream<Socket>;

    static constexpr std::chrono::seconds CloseTimeout{2};
    /// Bytes of messages that may wait behind the one being written: past it the peer, which takes
    /// far less than it is sent, is cut off (its messages would otherwise pile up without end).
    static constexpr std::size_t MaxQueuedOutput = std::size_t{64} << 20;

    explicit Channel(tcp::socket socket) : _ws(std::move(socket)), _closeDeadline(_ws.get_executor()) {}
    virtual ~Channel() = default;

    Stream& Ws() { return _ws; }
    bool IsOpen() const { return _open; }
    /// "address:port" of the peer ("[address]:port" for IPv6), or "?".
    std::string Peer();

    /// The handshake is done: reads messages until the connection ends. `onMessage` receives each
    /// message; `onClosed` runs once when the connection ends, after its socket was closed.
    void Open(std::function<void(std::string)> onMessage,
              std::function<void(const WebSocketClose&)> onClosed);
    /// Queues a text message; nothing when the channel isn't open or is closing. A message that
    /// would put more than `MaxQueuedOutput` behind the one being written cuts the peer off (logged
    /// as an error; the channel ends not clean).
    void Send(std::string text);
    /// Sends what is queued, then a close frame with `code`; a connection still in its handshake is
    /// dropped (its socket closed). A peer that has not taken what is queued and answered the close
    /// within `CloseTimeout` is cut off.
    void Close(websocket::close_code code);
    /// Closes the socket at once: pending operations end with an error.
    void Abort();

protected:
    /// Asked after each message handed on: true stops reading until `ResumeReading` (the owner has
    /// too much of this peer's input still waiting to be handled).
    virtual bool HoldsReading() const { return false; }
    /// Reads on after a hold, unless the owner still holds reading or the channel has ended.
    void ResumeReading();

private:
    void Read();
    void OnRead(beast::error_code ec);
    void WriteNext();
    void SendClose();
    /// The close frame the peer sent.
    WebSocketClose ReceivedClose();
    /// Ends an open channel: closes the socket and tells `onClosed`.
    void Finish(const WebSocketClose& info);

    Stream _ws;
    asio::steady_timer _closeDeadline;  // from Close until the channel ends
    beast::flat_buffer _readBuffer;
    std::deque<std::string> _outbox;
    std::size_t _outboxBytes = 0;  // of every message in _outbox
    bool _cutOff = false;          // Send cut the peer off: the errors that follow are no news
    std::function<void(std::string)> _onMessage;
    std::function<void(const WebSocketClose&)> _onClosed;
    websocket::close_code _closeCode = websocket::close_code::normal;
    bool _open = false;
    bool _closing = false;       // Close was asked for: nothing more is queued
    bool _closeStarted = false;  // the close frame is on its way
    bool _readEnded = false;
    bool _readHeld = false;  // a message was handed on and reading waits for ResumeReading
    std::optional<WebSocketClose> _closeResult;  // how our close handshake ended
};

}  // namespace Engine::NetDetail
