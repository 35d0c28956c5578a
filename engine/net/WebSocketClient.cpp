#include "engine/net/WebSocketClient.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <optional>
#include <string_view>

#include "engine/core/MainThread.h"
#include "engine/net/WebSocketChannel.h"
#include "engine/web/Uri.h"

namespace Engine
{

using namespace NetDetail;

namespace
{
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A handshake header goes out as it stands: a name that is no token, or a value with a line break
// (which would start another header) or a NUL, cannot be sent.
void CheckHeader(const std::string& name, const std::string& value)
{
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
    {
        throw std::invalid_argument("Invalid header name: '" + name + "'");
    }
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    {
        throw std::invalid_argument("Invalid value for header '" + name + "': line breaks are not allowed");
    }
}

std::string ClosedBeforeOpen(const std::string& address)
{
    return "The connection to " + address + " was closed before it was open";
}
}  // namespace

// The connection runs on the client's io thread; the main thread reaches it through posts.
class WebSocketClient::Impl : public std::enable_shared_from_this<WebSocketClient::Impl>
{
public:
    /// Runs `action` on the main thread unless the client is disposed by then.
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

    void Connect(std::string host, std::string port, std::string hostField, std::string target);
    void Fail(int status, const std::string& message)
    {
        channel->Abort();
        // Once disposed, the attempt ends cancelled at the next Update (see Dispose). The handlers
        // that Dispose finishes run on the main thread inside it, where completing the task would
        // resume the awaiting code there.
        if (!disposed)
        {
            connected.TrySetException(std::make_exception_ptr(WebSocketException(message, status)));
        }
    }
    void Opened();

    IoThread io;
    tcp::resolver resolver{io.Context()};
    std::shared_ptr<Channel> channel;
    websocket::response_type response;
    CompletionSource<void> connected;
    std::function<void(const std::string&)> onMessage;   // main thread
    std::function<void(const WebSocketClose&)> onClose;  // main thread
    std::atomic<bool> open{false};
    std::atomic<bool> disposed{false};
    bool closeRequested = false;  // io thread: Close was asked for; an attempt under way ends
    bool started = false;  // main thread
};

void WebSocketClient::Impl::Connect(std::string host, std::string port, std::string hostField,
                                    std::string target)
{
    const std::string address = host + ":" + port;
    resolver.async_resolve(
        host, port,
        [self = shared_from_this(), address, hostField = std::move(hostField), target = std::move(target)](
            beast::error_code ec, const tcp::resolver::results_type& endpoints)
        {
            if (ec)
            {
                self->Fail(0, "Can't resolve " + address + ": " + ec.message());
                return;
            }
            // A resolution under way when Close came is not cancelled by it: it completes as usual.
            if (self->closeRequested)
            {
                self->Fail(0, ClosedBeforeOpen(address));
                return;
            }
            asio::async_connect(
                self->channel->Ws().next_layer(), endpoints,
                [self, address, hostField, target](beast::error_code connectError, const tcp::endpoint&)
                {
                    if (connectError)
                    {
                        self->Fail(0, "Can't connect to " + address + ": " + connectError.message());
                        return;
                    }
                    // The socket that Close closed was given up for the next address of the name.
                    if (self->closeRequested)
                    {
                        self->Fail(0, ClosedBeforeOpen(address));
                        return;
                    }
                    self->channel->Ws().async_handshake(
                        self->response, hostField, target,
                        [self, address](beast::error_code handshakeError)
                        {
                            if (handshakeError == websocket::error::upgrade_declined)
                            {
                                const int status = static_cast<int>(self->response.result_int());
                                self->Fail(status, "The websocket server at " + address +
                                                       " refused the connection (" + std::to_string(status) +
                                                       ")");
                            }
                            else if (handshakeError)
                            {
                                self->Fail(0, "Websocket handshake with " + address +
                                                  " failed: " + handshakeError.message());
                            }
                            else if (self->closeRequested)
                            {
                                // Accepted just before Close closed the socket.
                                self->Fail(0, ClosedBeforeOpen(address));
                            }
                            else
                            {
                                self->Opened();
                            }
                        });
                });
        });
}

void WebSocketClient::Impl::Opened()
{
    if (disposed)
    {
        // Accepted while Dispose ends the attempt (see Fail).
        channel->Abort();
        return;
    }
    open = true;
    // Completed before the first message is read, so the awaiting code runs before the first callback.
    connected.TrySetResult();
    channel->Open(
        [this](std::string text)
        {
            ToMain(
                [this, text = std::move(text)]
                {
                    // A copy: the callback may set the callbacks while it runs.
                    if (const auto callback = onMessage)
                    {
                        callback(text);
                    }
                });
        },
        [this](const WebSocketClose& info)
        {
            open = false;
            ToMain(
                [this, info]
                {
                    if (const auto callback = onClose)
                    {
                        callback(info);
                    }
                });
        });
}

WebSocketClient::WebSocketClient() : _impl(std::make_shared<Impl>()) {}

WebSocketClient::~WebSocketClient()
{
    Dispose();
}

Task<void> WebSocketClient::Connect(const std::string& url, const WebHeaders& headers)
{
    if (_impl->started || _impl->disposed)
    {
        throw std::logic_error("A websocket client connects once.");
    }
    const std::optional<Uri> uri = Uri::TryCreate(url);
    if (!uri || uri->Scheme() != "ws" || uri->Host().empty())
    {
        throw std::invalid_argument("Not a ws:// address: " + url);
    }
    for (const auto& [name, value] : headers)
    {
        CheckHeader(name, value);
    }
    std::string host = uri->Host();
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    {
        host = host.substr(1, host.size() - 2);
    }
    const std::string port = std::to_string(uri->Port());
    std::string hostField = uri->IsDefaultPort() ? uri->Host() : uri->Host() + ":" + port;
    _impl->started = true;
    _impl->channel = std::make_shared<Channel>(tcp::socket(_impl->io.Context()));
    _impl->channel->Ws().set_option(websocket::stream_base::decorator(
        [headers](websocket::request_type& request)
        {
            for (const auto& [name, value] : headers)
            {
                request.set(name, value);
            }
        }));
    Task<void> task = _impl->connected.Task();
    _impl->io.Start();
    asio::post(_impl->io.Context(), [impl = _impl, host = std::move(host), port,
                                     hostField = std::move(hostField), target = uri->PathAndQuery()]() mutable
               { impl->Connect(std::move(host), port, std::move(hostField), std::move(target)); });
    return task;
}

void WebSocketClient::OnMessage(std::function<void(const std::string&)> callback)
{
    _impl->onMessage = std::move(callback);
}

void WebSocketClient::OnClose(std::function<void(const WebSocketClose&)> callback)
{
    _impl->onClose = std::move(callback);
}

bool WebSocketClient::IsOpen() const
{
    return _impl->open;
}

void WebSocketClient::Send(std::string text)
{
    if (!_impl->io.Running())
    {
        return;
    }
    asio::post(_impl->io.Context(),
               [impl = _impl, text = std::move(text)]() mutable { impl->channel->Send(std::move(text)); });
}

void WebSocketClient::Close()
{
    if (!_impl->io.Running())
    {
        return;
    }
    asio::post(_impl->io.Context(),
               [impl = _impl]
               {
                   impl->closeRequested = true;
                   impl->resolver.cancel();
                   impl->channel->Close(websocket::close_code::normal);
               });
}

void WebSocketClient::Dispose()
{
    Impl& impl = *_impl;
    if (impl.disposed.exchange(true))
    {
        return;
    }
    impl.io.Stop(
        [&impl]
        {
            impl.closeRequested = true;
            impl.resolver.cancel();
            impl.channel->Close(websocket::close_code::normal);
        },
        [&impl] { impl.channel->Abort(); });
    impl.open = false;
    // A pending connection attempt ends cancelled (at the next Update: not inside Dispose, where the
    // awaiting code could reach the client being destroyed).
    MainThread::Post([connected = impl.connected] { connected.TrySetCanceled(); });
}

}  // namespace Engine
