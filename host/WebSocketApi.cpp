#include "host/WebSocketApi.h"

#include "host/HostRecords.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/MainThread.h"
#include "engine/io/JsonSerializer.h"
#include "modelsdk/Logging/LogManager.h"

namespace Tavro
{

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using VEXO::ModelSDK::Logging::LogLevel;
using VEXO::ModelSDK::Logging::LogManager;

namespace
{

void LogDebug(const std::string& text)
{
    LogManager::GetLogger("Tavro.WebSocketApi")->Log(LogLevel::Debug, text, {});
}

bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() + 0 && i + 2 <= text.size() - 1)
        {
            const std::string hex(text.substr(i + 1, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2)
            {
                out.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
    return out;
}

std::string ArgsText(const Engine::Json& args)
{
    if (args.is_string())
    {
        return args.get<std::string>();
    }
    return Engine::WriteJson(args, true);
}

bool ParseBool(const std::string& text)
{
    std::string lower;
    for (char c : text)
    {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (lower == "true")
    {
        return true;
    }
    if (lower == "false")
    {
        return false;
    }
    throw std::invalid_argument("'" + text + "' is not true or false");
}

}  // namespace

struct WebSocketApi::Callbacks
{
    std::mutex mutex;  // the exit callback is read on the server thread when a client connects
    TextCallback startVanilla;
    TextCallback startKonvo;
    VoidCallback requestExit;
    VoidCallback cancelLoading;
    TextCallback setOrientation;
    BoolCallback setUrlHandled;
    BoolCallback saveToPhotoLibraryHandled;
    TextCallback loginComplete;
    VoidCallback barelySupportedExited;
    VoidCallback barelySupportedContinued;
    VoidCallback notSupportedExited;
};

// The server: one io thread; every connection a session on it. All session state is touched on the
// io thread only; the main thread reaches it through posts.
class WebSocketApi::Server : public std::enable_shared_from_this<WebSocketApi::Server>
{
public:
    class Session;

    Server(std::string token, std::function<void(std::string)> onMessage) : _token(std::move(token)), _onMessage(std::move(onMessage)) {}

    bool Start(std::uint16_t port)
    {
        beast::error_code ec;
        const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
        _acceptor.open(endpoint.protocol(), ec);
        if (!ec)
            _acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec)
            _acceptor.bind(endpoint, ec);
        if (!ec)
            _acceptor.listen(asio::socket_base::max_listen_connections, ec);
        if (ec)
        {
            return false;
        }
        _port = _acceptor.local_endpoint().port();
        Accept();
        _thread = std::thread([this] { _io.run(); });
        return true;
    }

    void Stop();

    std::uint16_t Port() const { return _port; }
    std::size_t OpenCount() const { return _openCount.load(); }
    bool AnyConnected() const { return _anyConnected.load(); }

    /// The exit callback a new connection subscribes; set by the owner.
    std::function<VoidCallback()> exitCallbackForNewConnection;

    void Broadcast(std::string text);

    /// Unhooks the exit callback from every connection (called by Dispose, on the main thread).
    void UnhookAll()
    {
        std::lock_guard lock(_hooksMutex);
        _hooksEnabled = false;
    }

    void Closed(const std::shared_ptr<Session>& session, const VoidCallback& exitCallback, bool error);

private:
    void Accept();

    asio::io_context _io{1};
    tcp::acceptor _acceptor{_io};
    std::thread _thread;
    std::string _token;
    std::function<void(std::string)> _onMessage;
    std::set<std::shared_ptr<Session>> _sessions;
    std::atomic<std::size_t> _openCount{0};
    std::atomic<bool> _anyConnected{false};
    std::atomic<std::uint16_t> _port{0};
    std::mutex _hooksMutex;
    bool _hooksEnabled = true;

    friend class Session;
};

class WebSocketApi::Server::Session : public std::enable_shared_from_this<Session>
{
public:
    Session(std::shared_ptr<Server> server, tcp::socket socket) : _server(std::move(server)), _ws(std::move(socket)) {}

    void Start()
    {
        http::async_read(_ws.next_layer(), _buffer, _request,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRequest(ec); });
    }

    void Send(const std::string& text)
    {
        if (!_open || _closing)
        {
            return;
        }
        _outbox.push_back(text);
        if (_outbox.size() == 1)
        {
            WriteNext();
        }
    }

    /// Sends what is queued, then a close frame; a connection still in its handshake is dropped.
    /// Closes the socket at once; a pending operation then ends with an error.
    void Abort()
    {
        beast::error_code ignored;
        _ws.next_layer().close(ignored);
    }

    void Close()
    {
        if (!_open)
        {
            beast::error_code ec;
            _ws.next_layer().close(ec);
            return;
        }
        _closing = true;
        if (_outbox.empty())
        {
            SendClose();
        }
    }

private:
    void OnRequest(beast::error_code ec)
    {
        if (ec)
        {
            Drop();
            return;
        }
        const std::string target(_request.target());
        const std::string authorization(_request[http::field::authorization]);
        const bool upgrade = websocket::is_upgrade(_request);
        const std::string path = target.substr(0, target.find('?'));
        http::status status = http::status::ok;
        if (!upgrade || path != WebSocketApiPath)
        {
            status = http::status::not_found;
        }
        else if (!WebSocketApi::Authorized(target, authorization, _server->_token))
        {
            status = http::status::unauthorized;
        }
        if (status != http::status::ok)
        {
            Engine::Debug::LogWarning("WebSocket client refused: " + std::string(http::obsolete_reason(status)));
            auto response = std::make_shared<http::response<http::string_body>>(status, _request.version());
            response->set(http::field::content_type, "text/plain");
            response->body() = std::string(http::obsolete_reason(status)) + "\n";
            response->keep_alive(false);
            response->prepare_payload();
            http::async_write(_ws.next_layer(), *response,
                              [self = shared_from_this(), response](beast::error_code, std::size_t) { self->Drop(); });
            return;
        }
        _ws.async_accept(_request, [self = shared_from_this()](beast::error_code acceptError) {
            self->OnAccepted(acceptError);
        });
    }

    void OnAccepted(beast::error_code ec)
    {
        if (ec)
        {
            Drop();
            return;
        }
        _open = true;
        _server->_openCount++;
        _server->_anyConnected = true;
        if (_server->exitCallbackForNewConnection)
        {
            _exitCallback = _server->exitCallbackForNewConnection();
        }
        beast::error_code endpointError;
        const auto remote = _ws.next_layer().remote_endpoint(endpointError);
        _peer = endpointError ? std::string("?") : remote.address().to_string() + ":" + std::to_string(remote.port());
        LogDebug("Client connected: " + _peer);
        Read();
    }

    void Read()
    {
        _ws.async_read(_readBuffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->OnRead(ec);
        });
    }

    void OnRead(beast::error_code ec)
    {
        if (ec)
        {
            const bool closedByClient = ec == websocket::error::closed;
            if (closedByClient)
            {
                LogDebug("Client disconnected: " + _peer + " Reason: " + std::string(_ws.reason().reason.c_str()));
            }
            else if (_open)
            {
                Engine::Debug::LogError("WebSocket error: " + ec.message());
            }
            const bool wasOpen = _open;
            _open = false;
            if (wasOpen)
            {
                _server->_openCount--;
                _server->Closed(shared_from_this(), _exitCallback, !closedByClient);
            }
            Drop();
            return;
        }
        std::string text = beast::buffers_to_string(_readBuffer.data());
        _readBuffer.consume(_readBuffer.size());
        LogDebug("Received message from client (" + std::to_string(text.size()) + " characters)");
        if (_server->_onMessage)
        {
            _server->_onMessage(std::move(text));
        }
        Read();
    }

    void WriteNext()
    {
        _ws.text(true);
        _ws.async_write(asio::buffer(_outbox.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            self->_outbox.pop_front();
            if (ec)
            {
                return;
            }
            if (!self->_outbox.empty())
            {
                self->WriteNext();
            }
            else if (self->_closing)
            {
                self->SendClose();
            }
        });
    }

    void SendClose()
    {
        _ws.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            self->_ws.next_layer().close(ignored);
        });
    }

    void Drop()
    {
        beast::error_code ignored;
        _ws.next_layer().close(ignored);
        _server->_sessions.erase(shared_from_this());
    }

    std::shared_ptr<Server> _server;
    websocket::stream<tcp::socket> _ws;
    beast::flat_buffer _buffer;
    beast::flat_buffer _readBuffer;
    http::request<http::string_body> _request;
    std::deque<std::string> _outbox;
    VoidCallback _exitCallback;
    std::string _peer;
    bool _open = false;
    bool _closing = false;
};

void WebSocketApi::Server::Stop()
{
    if (!_thread.joinable())
    {
        return;
    }
    asio::post(_io, [self = shared_from_this()] {
        beast::error_code ec;
        self->_acceptor.close(ec);
        for (const auto& session : self->_sessions)
        {
            session->Close();
        }
    });
    // Give the closes a moment to reach the clients, then stop for good.
    asio::post(_io, [this] { _io.stop(); });
    _thread.join();
    // Finish the operations the closes aborted, so no session (which holds the server) is left
    // waiting inside the io context.
    _io.restart();
    _io.run_for(std::chrono::seconds(2));
    // Whatever still waits (a close handshake the peer never answers, a half-read request) is
    // aborted: with every socket closed the pending operations complete at once. Their handlers
    // hold the sessions and the server, so none may be left inside the io context.
    {
        beast::error_code ignored;
        _acceptor.close(ignored);
        for (const auto& session : _sessions)
        {
            session->Abort();
        }
    }
    _io.restart();
    _io.run_for(std::chrono::seconds(2));
    _sessions.clear();
}

void WebSocketApi::Server::Broadcast(std::string text)
{
    asio::post(_io, [self = shared_from_this(), text = std::move(text)] {
        if (self->_sessions.empty())
        {
            Engine::Debug::Log("No connected clients, not sending message");
            return;
        }
        for (const auto& session : self->_sessions)
        {
            session->Send(text);
        }
    });
}

void WebSocketApi::Server::Accept()
{
    _acceptor.async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
        if (ec)
        {
            return;
        }
        auto session = std::make_shared<Session>(self, std::move(socket));
        self->_sessions.insert(session);
        session->Start();
        self->Accept();
    });
}

void WebSocketApi::Server::Closed(const std::shared_ptr<Session>&, const VoidCallback& exitCallback, bool)
{
    if (!exitCallback)
    {
        return;
    }
    // The exit request runs on the main thread, and only while the server hasn't been disposed.
    Engine::MainThread::Post([self = shared_from_this(), exitCallback] {
        {
            std::lock_guard lock(self->_hooksMutex);
            if (!self->_hooksEnabled)
            {
                return;
            }
        }
        exitCallback();
    });
}

// ---- WebSocketApi ----

WebSocketApi::WebSocketApi(WebSocketApiSettings settings) : _callbacks(std::make_shared<Callbacks>())
{
    if (settings.token.empty())
    {
        throw std::invalid_argument("The websocket host API needs an access token.");
    }
    std::weak_ptr<Callbacks> callbacks = _callbacks;
    _server = std::make_shared<Server>(settings.token, [this, callbacks](std::string text) {
        Engine::MainThread::Post([this, callbacks, text = std::move(text)] {
            if (callbacks.lock())
            {
                HandleMessage(text);
            }
        });
    });
    _server->exitCallbackForNewConnection = [callbacks]() -> VoidCallback {
        if (auto c = callbacks.lock())
        {
            std::lock_guard lock(c->mutex);
            return c->requestExit;
        }
        return {};
    };
    if (_server->Start(settings.port))
    {
        Engine::Debug::Log("WebSocket server listening on port " + std::to_string(_server->Port()));
        Engine::Debug::Log(std::string("Available WebSocket path: ") + WebSocketApiPath);
    }
    else
    {
        Engine::Debug::LogError("Failed to start WebSocket server.");
        _server.reset();
    }
}

WebSocketApi::~WebSocketApi()
{
    Dispose();
}

bool WebSocketApi::IsListening() const
{
    return _server != nullptr;
}

std::uint16_t WebSocketApi::Port() const
{
    return _server ? _server->Port() : 0;
}

std::size_t WebSocketApi::ConnectionCount() const
{
    return _server ? _server->OpenCount() : 0;
}

void WebSocketApi::Dispose()
{
    if (!_server)
    {
        return;
    }
    _server->UnhookAll();
    _server->Stop();
    _server.reset();
    _callbacks = std::make_shared<Callbacks>();
}

bool WebSocketApi::Authorized(const std::string& target, const std::string& authorization, const std::string& token)
{
    if (token.empty())
    {
        return false;
    }
    static constexpr std::string_view bearer = "Bearer ";
    if (authorization.size() > bearer.size() && authorization.compare(0, bearer.size(), bearer) == 0 &&
        ConstantTimeEquals(authorization.substr(bearer.size()), token))
    {
        return true;
    }
    const std::size_t query = target.find('?');
    if (query == std::string::npos)
    {
        return false;
    }
    std::string_view rest = std::string_view(target).substr(query + 1);
    while (!rest.empty())
    {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (pair.substr(0, 6) == "token=" && ConstantTimeEquals(PercentDecode(pair.substr(6)), token))
        {
            return true;
        }
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    return false;
}

std::string WebSocketApi::GenerateToken()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
    {
        throw std::runtime_error("No random source for the websocket token.");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes)
    {
        token.push_back(digits[b >> 4]);
        token.push_back(digits[b & 15]);
    }
    return token;
}

#define ZORV_WS_CONNECT(Name, Type, field)              \
    void WebSocketApi::Name(Type callback)              \
    {                                                   \
        std::lock_guard lock(_callbacks->mutex);        \
        _callbacks->field = std::move(callback);        \
    }
ZORV_WS_CONNECT(ConnectStartVanillaExperienceCallback, TextCallback, startVanilla)
ZORV_WS_CONNECT(ConnectStartKonvoExperienceCallback, TextCallback, startKonvo)
ZORV_WS_CONNECT(ConnectRequestExperienceExitCallback, VoidCallback, requestExit)
ZORV_WS_CONNECT(ConnectCancelLoadingCallback, VoidCallback, cancelLoading)
ZORV_WS_CONNECT(ConnectSetCurrentOrientationCallback, TextCallback, setOrientation)
ZORV_WS_CONNECT(ConnectSetUrlPassedCallback, BoolCallback, setUrlHandled)
ZORV_WS_CONNECT(ConnectSaveToPhotoLibraryHandlerCallback, BoolCallback, saveToPhotoLibraryHandled)
ZORV_WS_CONNECT(ConnectLoginCompleteCallback, TextCallback, loginComplete)
ZORV_WS_CONNECT(ConnectDeviceBarelySupportedPopupExitedCallback, VoidCallback, barelySupportedExited)
ZORV_WS_CONNECT(ConnectDeviceBarelySupportedPopupContinuedCallback, VoidCallback, barelySupportedContinued)
ZORV_WS_CONNECT(ConnectDeviceNotSupportedPopupExitedCallback, VoidCallback, notSupportedExited)
#undef ZORV_WS_CONNECT

void WebSocketApi::HandleMessage(const std::string& text)
{
    WebSocketReceiveMessage message;
    const std::optional<Engine::Json> document = Engine::TryParseJson(text);
    if (!document || !document->is_object())
    {
        Engine::Debug::LogError("WebSocket message is not a JSON object.");
        return;
    }
    if (const Engine::Json* type = Engine::FindMember(*document, "type", true); type && type->is_string())
    {
        message.type = type->get<std::string>();
    }
    if (const Engine::Json* args = Engine::FindMember(*document, "args", true))
    {
        message.args = *args;
    }
    Callbacks callbacks;
    {
        std::lock_guard lock(_callbacks->mutex);
        callbacks.startVanilla = _callbacks->startVanilla;
        callbacks.startKonvo = _callbacks->startKonvo;
        callbacks.requestExit = _callbacks->requestExit;
        callbacks.cancelLoading = _callbacks->cancelLoading;
        callbacks.setOrientation = _callbacks->setOrientation;
        callbacks.setUrlHandled = _callbacks->setUrlHandled;
        callbacks.saveToPhotoLibraryHandled = _callbacks->saveToPhotoLibraryHandled;
        callbacks.loginComplete = _callbacks->loginComplete;
        callbacks.barelySupportedExited = _callbacks->barelySupportedExited;
        callbacks.barelySupportedContinued = _callbacks->barelySupportedContinued;
        callbacks.notSupportedExited = _callbacks->notSupportedExited;
    }
    const auto call = [](const auto& callback, auto&&... args) {
        if (callback)
        {
            callback(std::forward<decltype(args)>(args)...);
        }
    };
    const std::string& type = message.type;
    try
    {
        if (type == "StartVanillaExperience" || type == "StartKonvoExperience")
        {
            const std::string json = Engine::WriteJson(message.args);
            const bool vanilla = type == "StartVanillaExperience";
            LogDebug(std::string(vanilla ? "Starting vanilla experience with args: " : "Starting Konvo experience with args: ") +
                     LaunchArgs::RedactForLog(json));
            call(vanilla ? callbacks.startVanilla : callbacks.startKonvo, json);
        }
        else if (type == "RequestExperienceExit")
        {
            Engine::Debug::Log("Requesting experience exit");
            call(callbacks.requestExit);
        }
        else if (type == "CancelLoading")
        {
            call(callbacks.cancelLoading);
        }
        else if (type == "SetCurrentOrientation")
        {
            const std::string args = ArgsText(message.args);
            Engine::Debug::Log("Setting current orientation with args: " + args);
            call(callbacks.setOrientation, args);
        }
        else if (type == "setUrlPassed" || type == "saveToPhotoLibraryHandled")
        {
            const std::string args = ArgsText(message.args);
            const bool url = type == "setUrlPassed";
            Engine::Debug::Log(std::string(url ? "Setting url handled with args: " : "Save to photo library handled with args: ") + args);
            const bool value = ParseBool(args);
            call(url ? callbacks.setUrlHandled : callbacks.saveToPhotoLibraryHandled, value);
        }
        else if (type == "LoginComplete")
        {
            const std::string args = ArgsText(message.args);
            LogDebug("Login complete with args: <" + std::to_string(args.size()) + " characters>");
            call(callbacks.loginComplete, args);
        }
        else if (type == "DeviceBarelySupportedPopupExited")
        {
            Engine::Debug::Log("Device Barely Supported popup exited");
            call(callbacks.barelySupportedExited);
        }
        else if (type == "DeviceBarelySupportedPopupContinued")
        {
            Engine::Debug::Log("Device Barely Supported popup continued");
            call(callbacks.barelySupportedContinued);
        }
        else if (type == "DeviceNotSupportedPopupExited")
        {
            Engine::Debug::Log("Device Not Supported popup exited");
            call(callbacks.notSupportedExited);
        }
        else
        {
            Engine::Debug::LogError("Unknown message type: " + type);
        }
    }
    catch (const std::invalid_argument& e)
    {
        Engine::Debug::LogError(std::string("WebSocket message '") + type + "' can't be handled: " + e.what());
    }
}

void WebSocketApi::Send(const std::string& type, Engine::Json value)
{
    if (!_server || !_server->AnyConnected())
    {
        return;
    }
    Engine::Json message = Engine::Json::object();
    message["type"] = type;
    message["value"] = std::move(value);
    std::string text = Engine::WriteJson(message);
    LogDebug("Sending message to all clients: " + type);
    _server->Broadcast(std::move(text));
}

void WebSocketApi::SendJsonText(const std::string& type, const std::string& json)
{
    std::optional<Engine::Json> value = Engine::TryParseJson(json);
    if (!value)
    {
        Engine::Debug::LogError("WebSocket message '" + type + "' carries text that is not JSON; not sent.");
        return;
    }
    Send(type, std::move(*value));
}

void WebSocketApi::OnExitZorv(const std::string& json) { SendJsonText("OnExitZorv", json); }
void WebSocketApi::OnExperienceExitEnd() { Send("OnExperienceExitEnd", nullptr); }
void WebSocketApi::OnExperienceStart() { Send("OnExperienceStart", nullptr); }
void WebSocketApi::OnSkuLoaded(const std::string& productNumber) { Send("OnSkuLoaded", productNumber); }
void WebSocketApi::OnUpgradeRequiredEvent() { Send("OnUpgradeRequiredEvent", nullptr); }
void WebSocketApi::OnPluvoLoaded() { Send("OnPluvoLoaded", nullptr); }
void WebSocketApi::OnPluvoLog(const std::string&, int) {}
void WebSocketApi::OnTrackingEvent(const std::string&, const std::string&) {}
void WebSocketApi::OnUserSettingsUpdated(const std::string& json) { SendJsonText("OnUserSettingsUpdated", json); }
void WebSocketApi::OnOrientationChangeRequested(const std::string& orientation)
{
    Send("OnOrientationChangeRequested", orientation);
}
void WebSocketApi::OnSkuProgressUpdated(const std::string& json)
{
    LogDebug("OnSkuProgressUpdated: " + json);
    SendJsonText("OnSkuProgressUpdated", json);
}
void WebSocketApi::OnKVSkuProgressUpdated(const std::string& json) { SendJsonText("OnKVSkuProgressUpdated", json); }
void WebSocketApi::OnLoadingProgress(const std::string& json) { SendJsonText("OnLoadingProgress", json); }
void WebSocketApi::OnShowLoadingScreen(const std::string& json) { SendJsonText("OnShowLoadingScreen", json); }
void WebSocketApi::OnHideLoadingScreen(const std::string& json) { SendJsonText("OnHideLoadingScreen", json); }
void WebSocketApi::OnSetLoadingScreenProductId(const std::string& json)
{
    SendJsonText("OnSetLoadingScreenProductId", json);
}
void WebSocketApi::OnLoadingError(const std::string& json) { SendJsonText("OnLoadingError", json); }
void WebSocketApi::OnOpenUrl(const std::string& json) { SendJsonText("OnOpenUrl", json); }
void WebSocketApi::OnSavePhotoToLibrary(const std::string& json) { SendJsonText("OnSavePhotoToLibrary", json); }
void WebSocketApi::OnLogin() { Send("OnLogin", nullptr); }
void WebSocketApi::OnShowDeviceBarelySupportedPopup() { Send("OnShowDeviceBarelySupportedPopup", nullptr); }
void WebSocketApi::OnShowDeviceNotSupportedPopup() { Send("OnShowDeviceNotSupportedPopup", nullptr); }

}  // namespace Tavro
