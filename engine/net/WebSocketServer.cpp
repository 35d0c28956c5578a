#include "engine/net/WebSocketServer.h"

#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>
#include <exception>
#include <map>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/MainThread.h"
#include "engine/core/ScopeExit.h"
#include "engine/net/WebSocketChannel.h"

namespace Engine
{

using namespace NetDetail;
namespace http = beast::http;

namespace
{
// Input of one connection that may wait for the main thread: past it the connection is read no
// further until the main thread has handled half of it. Each message counts its bytes and what
// its post costs besides.
constexpr std::size_t MaxWaitingInput = std::size_t{16} << 20;
constexpr std::size_t ResumeBelowInput = MaxWaitingInput / 2;
constexpr std::size_t CostPerMessage = 256;

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// A "Sec-WebSocket-Key" as a client must send it: 16 bytes in base64, 24 characters.
bool IsWebSocketKey(std::string_view key)
{
    if (key.size() != 24 || key.substr(22) != "==")
    {
        return false;
    }
    for (std::size_t i = 0; i < 22; ++i)
    {
        if (!IsBase64Character(key[i]))
        {
            return false;
        }
    }
    return true;
}
}  // namespace

// The server: one io thread; every connection a session on it. The sessions and the acceptor are
// touched on the io thread only; the main thread reaches them through posts.
class WebSocketServer::Impl : public std::enable_shared_from_this<WebSocketServer::Impl>
{
public:
    class Session;

    explicit Impl(WebSocketServerSettings s) : settings(std::move(s)) {}

    void Accept();
    void AcceptLater();
    void Stop();

    /// Runs `action` on the main thread unless the server is disposed by then.
    void ToMain(std::function<void()> action)
    {
        MainThread::Post(
            [self = shared_from_this(), action = std::move(action)]
            {
                if (!self->disposed)
                {
                    action();
                }
            });
    }

    /// Runs `f` on the io thread with the session `id`, if it is still there. Nothing once the
    /// server has stopped: a handler left in the stopped context would hold the server for good.
    template <class F>
    void WithSession(ConnectionId id, F f)
    {
        if (!io.Running())
        {
            return;
        }
        asio::post(io.Context(),
                   [self = shared_from_this(), id, f = std::move(f)]() mutable
                   {
                       if (auto it = self->sessions.find(id); it != self->sessions.end())
                       {
                           f(*it->second);
                       }
                   });
    }

    const WebSocketServerSettings settings;
    IoThread io;
    tcp::acceptor acceptor{io.Context()};
    asio::steady_timer acceptRetry{io.Context()};
    bool acceptFailureLogged = false;
    std::map<ConnectionId, std::shared_ptr<Session>> sessions;
    std::size_t pendingHandshakes = 0;
    // Requests accepted whose upgrade is still being answered: they count against the bound of
    // open connections already.
    std::size_t upgrading = 0;
    ConnectionId nextId = 1;
    std::atomic<std::size_t> openCount{0};
    std::atomic<std::uint16_t> port{0};
    std::atomic<bool> disposed{false};
};

class WebSocketServer::Impl::Session : public Channel
{
public:
    Session(std::shared_ptr<Impl> server, tcp::socket socket, ConnectionId id)
        : Channel(std::move(socket)), _server(std::move(server)), _id(id), _deadline(_server->io.Context())
    {
    }

    void Start()
    {
        _server->pendingHandshakes++;
        _pending = true;
        _readingRequest = true;
        _deadline.expires_after(_server->settings.handshakeTimeout);
        _deadline.async_wait(
            [self = Self()](beast::error_code ec)
            {
                if (!ec && self->_pending)
                {
                    self->Drop();  // the handshake took too long
                }
            });
        http::async_read(Ws().next_layer(), _buffer, _request,
                         [self = Self()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
    }

    /// The handshake deadline no longer applies (the server is stopping).
    void StopDeadline() { EndHandshake(); }

    /// Still waiting for its upgrade request (a client that sent nothing yet, or not all of it).
    bool ReadingRequest() const { return _readingRequest; }

    void Drop()
    {
        EndHandshake();
        EndUpgrade();
        Abort();
        _server->sessions.erase(_id);
    }

    /// The main thread has handled enough of this peer's input to read on.
    void ResumeIfDrained() { ResumeReading(); }

protected:
    bool HoldsReading() const override { return *_waiting >= MaxWaitingInput; }

private:
    std::shared_ptr<Session> Self() { return std::static_pointer_cast<Session>(shared_from_this()); }

    void OnRequest(beast::error_code ec)
    {
        _readingRequest = false;
        if (ec)
        {
            Drop();
            return;
        }
        WebSocketRequest request;
        request.target = std::string(_request.target());
        request.path = request.target.substr(0, request.target.find('?'));
        for (const auto& field : _request)
        {
            request.headers.emplace(std::string(field.name_string()), std::string(field.value()));
        }
        request.remote = Peer();
        const auto& settings = _server->settings;
        int status = 0;
        if (!websocket::is_upgrade(_request) || request.path != settings.path)
        {
            status = static_cast<int>(http::status::not_found);
        }
        else if (const auto key = _request[http::field::sec_websocket_key];
                 !IsWebSocketKey({key.data(), key.size()}))
        {
            status = static_cast<int>(http::status::bad_request);
        }
        else if (_server->openCount + _server->upgrading >= settings.maxConnections)
        {
            status = static_cast<int>(http::status::service_unavailable);
        }
        else if (settings.authorize)
        {
            // The hook runs on this thread: thrown on, its failure would end the process.
            try
            {
                status = settings.authorize(request);
            }
            catch (const std::exception& e)
            {
                Debug::LogError(std::string("WebSocket server: deciding on a client failed: ") + e.what());
                status = static_cast<int>(http::status::internal_server_error);
            }
            catch (...)
            {
                Debug::LogError("WebSocket server: deciding on a client failed");
                status = static_cast<int>(http::status::internal_server_error);
            }
        }
        if (status != 0 && (status < 200 || status > 999))
        {
            // No final status of a refusal: a 1xx is no answer at all (101 would even claim the
            // upgrade), and a code past three digits can't be written.
            Debug::LogError("WebSocket server: deciding on a client gave no refusal status (" +
                            std::to_string(status) + ")");
            status = static_cast<int>(http::status::internal_server_error);
        }
        if (status != 0)
        {
            Refuse(static_cast<http::status>(status));
            return;
        }
        _upgrading = true;
        _server->upgrading++;
        Ws().async_accept(_request,
                          [self = Self(), request = std::move(request)](beast::error_code acceptError) mutable
                          { self->OnAccepted(acceptError, std::move(request)); });
    }

    void Refuse(http::status status)
    {
        const std::string reason(http::obsolete_reason(status));
        const bool full = status == http::status::service_unavailable;
        Debug::LogWarning("WebSocket client refused: " + reason + (full ? " (too many connections)" : ""));
        auto response = std::make_shared<http::response<http::string_body>>(status, _request.version());
        response->set(http::field::content_type, "text/plain");
        // These answers carry no body (the response could not be written with one).
        if (status != http::status::no_content && status != http::status::not_modified)
        {
            response->body() = reason + (full ? ": too many connections" : "") + "\n";
        }
        response->keep_alive(false);
        response->prepare_payload();
        http::async_write(Ws().next_layer(), *response,
                          [self = Self(), response](beast::error_code, std::size_t) { self->Drop(); });
    }

    void OnAccepted(beast::error_code ec, WebSocketRequest request)
    {
        if (ec || !_pending)
        {
            Drop();
            return;
        }
        EndHandshake();
        EndUpgrade();
        _server->openCount++;
        const ConnectionId id = _id;
        _server->ToMain(
            [server = _server.get(), id, request = std::move(request)]
            {
                if (server->settings.onOpen)
                {
                    server->settings.onOpen(id, request);
                }
            });
        Open(
            [server = _server.get(), id, waiting = _waiting](std::string text)
            {
                // Counted until the main thread has handled it: a peer that sends faster than the
                // main thread handles is read no further meanwhile (HoldsReading).
                const std::size_t cost = text.size() + CostPerMessage;
                *waiting += cost;
                server->ToMain(
                    [server, id, waiting, cost, text = std::move(text)]
                    {
                        // Handled also when the handler throws (the main thread's queue logs it):
                        // left counted, such messages would hold the peer's reading for good.
                        const Engine::ScopeExit handled(
                            [&]
                            {
                                const std::size_t before = waiting->fetch_sub(cost);
                                if (before >= ResumeBelowInput && before - cost < ResumeBelowInput)
                                {
                                    server->WithSession(id,
                                                        [](Session& session) { session.ResumeIfDrained(); });
                                }
                            });
                        if (server->settings.onMessage)
                        {
                            server->settings.onMessage(id, text);
                        }
                    });
            },
            [self = Self()](const WebSocketClose& info)
            {
                self->_server->openCount--;
                self->_server->ToMain(
                    [server = self->_server.get(), id = self->_id, info]
                    {
                        if (server->settings.onClose)
                        {
                            server->settings.onClose(id, info);
                        }
                    });
                self->Drop();
            });
    }

    void EndHandshake()
    {
        if (_pending)
        {
            _pending = false;
            _server->pendingHandshakes--;
            _deadline.cancel();
        }
    }

    void EndUpgrade()
    {
        if (_upgrading)
        {
            _upgrading = false;
            _server->upgrading--;
        }
    }

    std::shared_ptr<Impl> _server;
    const ConnectionId _id;
    asio::steady_timer _deadline;
    bool _pending = false;  // counted in the server's pendingHandshakes
    bool _readingRequest = false;
    bool _upgrading = false;  // counted in the server's upgrading
    // This peer's input posted to the main thread and not handled yet (see MaxWaitingInput).
    std::shared_ptr<std::atomic<std::size_t>> _waiting = std::make_shared<std::atomic<std::size_t>>(0);
    beast::flat_buffer _buffer;
    http::request<http::string_body> _request;
};

void WebSocketServer::Impl::Accept()
{
    acceptor.async_accept(
        [self = shared_from_this()](beast::error_code ec, tcp::socket socket)
        {
            if (ec == asio::error::operation_aborted || !self->acceptor.is_open())
            {
                return;  // stopping
            }
            if (ec)
            {
                // Most often no descriptor is left (EMFILE); the waiting client stays queued.
                if (!self->acceptFailureLogged)
                {
                    self->acceptFailureLogged = true;
                    Debug::LogWarning("WebSocket server cannot accept a connection: " + ec.message() +
                                      "; trying again.");
                }
                self->AcceptLater();
                return;
            }
            self->acceptFailureLogged = false;
            // Every handshake slot taken: the oldest client that has not sent its whole request
            // makes room, so that clients which never send a byte cannot keep others out.
            if (self->pendingHandshakes >= self->settings.maxPendingHandshakes)
            {
                for (const auto& [id, session] : self->sessions)
                {
                    if (session->ReadingRequest())
                    {
                        std::shared_ptr<Session> oldest = session;
                        oldest->Drop();
                        break;
                    }
                }
            }
            if (self->pendingHandshakes >= self->settings.maxPendingHandshakes)
            {
                beast::error_code ignored;
                socket.close(ignored);
                self->Accept();
                return;
            }
            const ConnectionId id = self->nextId++;
            auto session = std::make_shared<Session>(self, std::move(socket), id);
            self->sessions.emplace(id, session);
            session->Start();
            self->Accept();
        });
}

void WebSocketServer::Impl::AcceptLater()
{
    acceptRetry.expires_after(std::chrono::milliseconds(50));
    acceptRetry.async_wait(
        [self = shared_from_this()](beast::error_code ec)
        {
            if (!ec && self->acceptor.is_open())
            {
                self->Accept();
            }
        });
}

void WebSocketServer::Impl::Stop()
{
    io.Stop(
        [this]
        {
            beast::error_code ignored;
            acceptor.close(ignored);
            acceptRetry.cancel();
            for (const auto& [id, session] : sessions)
            {
                session->StopDeadline();
                session->Close(websocket::close_code::going_away);
            }
        },
        [this]
        {
            beast::error_code ignored;
            acceptor.close(ignored);
            acceptRetry.cancel();
            for (const auto& [id, session] : sessions)
            {
                session->StopDeadline();
                session->Abort();
            }
        });
    // The sessions hold the server.
    sessions.clear();
    openCount = 0;
    port = 0;
}

WebSocketServer::WebSocketServer(WebSocketServerSettings settings)
    : _impl(std::make_shared<Impl>(std::move(settings)))
{
}

WebSocketServer::~WebSocketServer()
{
    Dispose();
}

bool WebSocketServer::Start()
{
    Impl& impl = *_impl;
    if (impl.disposed || impl.io.Running())
    {
        return false;
    }
    beast::error_code ec;
    const auto address = asio::ip::make_address(impl.settings.bindAddress, ec);
    if (ec)
    {
        return false;
    }
    const tcp::endpoint endpoint(address, impl.settings.port);
    impl.acceptor.open(endpoint.protocol(), ec);
    if (!ec)
    {
        impl.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec)
    {
        impl.acceptor.bind(endpoint, ec);
    }
    if (!ec)
    {
        impl.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec)
    {
        beast::error_code ignored;
        impl.acceptor.close(ignored);
        return false;
    }
    impl.port = impl.acceptor.local_endpoint().port();
    impl.Accept();
    impl.io.Start();
    return true;
}

bool WebSocketServer::IsListening() const
{
    return _impl->io.Running();
}

std::uint16_t WebSocketServer::Port() const
{
    return _impl->port;
}

std::size_t WebSocketServer::ConnectionCount() const
{
    return _impl->openCount;
}

void WebSocketServer::Send(ConnectionId connection, std::string text)
{
    if (!_impl->io.Running())
    {
        return;
    }
    _impl->WithSession(connection, [text = std::move(text)](Impl::Session& session) mutable
                       { session.Send(std::move(text)); });
}

void WebSocketServer::Broadcast(std::string text)
{
    if (!_impl->io.Running())
    {
        return;
    }
    asio::post(_impl->io.Context(),
               [impl = _impl, text = std::move(text)]
               {
                   // Sockets still in their handshake are sessions too, but no connection.
                   bool anyOpen = false;
                   for (const auto& [id, session] : impl->sessions)
                   {
                       if (session->IsOpen())
                       {
                           anyOpen = true;
                           session->Send(text);
                       }
                   }
                   if (!anyOpen)
                   {
                       Debug::Log("No connected clients, not sending message");
                   }
               });
}

void WebSocketServer::Close(ConnectionId connection)
{
    if (!_impl->io.Running())
    {
        return;
    }
    _impl->WithSession(connection,
                       [](Impl::Session& session) { session.Close(websocket::close_code::going_away); });
}

void WebSocketServer::Dispose()
{
    _impl->disposed = true;
    _impl->Stop();
}

}  // namespace Engine
