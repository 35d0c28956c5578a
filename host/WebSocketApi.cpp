/*
 * Lets websocket clients drive the host API: their messages become calls of the connected
 * callbacks, and the module's events become JSON messages broadcast to them. The constructor gives
 * the server its handlers, so a handshake goes through Authorized, an accepted client through
 * Opened, its messages through HandleMessage and its end through Closed. Outgoing events meet in
 * Send, those that arrive as JSON text by way of SendJsonText. A null _server is the shared sign
 * for not listening. The exit callback should be connected before clients open, because each
 * connection keeps the one it found then.
 */
#include "host/WebSocketApi.h"

#include "host/HostRecords.h"

#include <algorithm>
#include <cctype>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "engine/core/Debug.h"
#include "engine/io/JsonSerializer.h"
#include "engine/web/Uri.h"
#include "modelsdk/Logging/LogManager.h"

namespace Tavro
{

using VEXO::ModelSDK::Logging::LogLevel;
using VEXO::ModelSDK::Logging::LogManager;

namespace
{

void LogDebug(const std::string& text)
{
    LogManager::GetLogger("Tavro.WebSocketApi")->Log(LogLevel::Debug, text, {});
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, so the timing doesn't tell how much
// of a token matched. It reads a.size() bytes from both buffers, which is why the sizes are
// compared first.
bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// At most as long as a whole message may be (the server reads no longer one).
constexpr size_t MaxArgsText = size_t{16} << 20;

// The text of a message's args, indented; refused past MaxArgsText. Indented, a small message of
// deep lists grew by its depth at every value: 1.2 MB of zeros 250 lists deep made 302 MB.
std::string ArgsText(const Engine::Json& args)
{
    // A string is passed on bare, without JSON quotes, so the args "true" and true both reach
    // ParseBool as the text true.
    if (args.is_string())
    {
        return args.get<std::string>();
    }
    // The limit is handed to the writer instead of being checked on the finished text, so an
    // oversized result ends as an empty optional. The exception below is caught in HandleMessage
    // and costs the client only this message.
    auto text = Engine::WriteJsonWithin(args, true, MaxArgsText);
    if (!text)
    {
        throw std::invalid_argument("its args take more than " + std::to_string(MaxArgsText >> 20) +
                                    " MiB as indented text");
    }
    return std::move(*text);
}

// Accepts true and false in any letter case, but nothing around them: "True" gives true, while "
// true" or "1" throws. HandleMessage logs the exception and leaves the callback uncalled.
bool ParseBool(const std::string& text)
{
    std::string lower;
    for (char c : text)
    {
        // std::tolower is undefined for negative values other than EOF, and a char above 127 may
        // be negative, hence the cast to unsigned char first.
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

// The header only declares this type, so the constructor and destructor must be defined where it
// is complete, as they are below. A field may be empty; callers test it before the call.
struct WebSocketApi::Callbacks
{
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

WebSocketApi::WebSocketApi(WebSocketApiSettings settings) : _callbacks(std::make_unique<Callbacks>())
{
    // Refused before the server exists: Authorized turns every client away when the token is
    // empty, so such a server could serve nobody.
    if (settings.token.empty())
    {
        throw std::invalid_argument("The websocket host API needs an access token.");
    }
    Engine::WebSocketServerSettings server;
    server.path = WebSocketApiPath;
    server.bindAddress = "127.0.0.1";
    server.port = settings.port;
    server.handshakeTimeout = settings.handshakeTimeout;
    server.maxConnections = settings.maxConnections;
    // The token is copied into the handler, which outlives the settings parameter. Returning 0
    // accepts the handshake; 401 is the HTTP status of a refusal.
    server.authorize = [token = settings.token](const Engine::WebSocketRequest& request)
    { return Authorized(request.target, request.Header("Authorization"), token) ? 0 : 401; };
    // The server runs these on the main thread and never after its Dispose, which the destructor calls.
    server.onOpen = [this](Engine::ConnectionId id, const Engine::WebSocketRequest& request) { Opened(id, request); };
    server.onMessage = [this](Engine::ConnectionId, const std::string& text)
    {
        // Only the size is logged, because the text can hold launch args, which are redacted
        // further down, or login args, which are never written out.
        LogDebug("Received message from client (" + std::to_string(text.size()) + " characters)");
        HandleMessage(text);
    };
    server.onClose = [this](Engine::ConnectionId id, const Engine::WebSocketClose& close) { Closed(id, close); };
    _server = std::make_unique<Engine::WebSocketServer>(std::move(server));
    if (_server->Start())
    {
        // The port is asked of the server, not taken from the settings, where 0 stands for any
        // free port.
        Engine::Debug::Log("WebSocket server listening on port " + std::to_string(_server->Port()));
        Engine::Debug::Log(std::string("Available WebSocket path: ") + WebSocketApiPath);
    }
    else
    {
        Engine::Debug::LogError("Failed to start WebSocket server.");
        // From here on the object acts as not listening: Port and ConnectionCount give 0 and Send
        // drops its messages, while callbacks can still be connected.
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
    return _server ? _server->ConnectionCount() : 0;
}

// Without a server this returns at once, so the destructor may run it again after an explicit
// call.
void WebSocketApi::Dispose()
{
    if (!_server)
    {
        return;
    }
    // The server goes first, so that no handler can run while the connections and callbacks it
    // uses are being cleared. The callbacks struct itself stays allocated, which keeps the Connect
    // methods and HandleMessage usable afterwards.
    _server->Dispose();
    _server.reset();
    _connections.clear();
    *_callbacks = Callbacks{};
}

// The exit callback is copied into the connection. One connected later serves
// RequestExperienceExit messages at once, but not the closing of connections that are already
// open.
void WebSocketApi::Opened(Engine::ConnectionId id, const Engine::WebSocketRequest& request)
{
    // Stays true after the last client has left; it only holds back what Send would broadcast
    // before the first one came.
    _anyConnected = true;
    LogDebug("Client connected: " + request.remote);
    // A connection subscribes the exit callback set when it opens.
    _connections[id] = Connection{request.remote, _callbacks->requestExit};
}

// The end of any connection requests the experience's exit, whether it closed cleanly or broke
// off. With two clients open, the first to leave already triggers it.
void WebSocketApi::Closed(Engine::ConnectionId id, const Engine::WebSocketClose& close)
{
    const auto it = _connections.find(id);
    if (it == _connections.end())
    {
        return;
    }
    // The entry is taken out of the map before the callback runs, since the callback may call
    // Dispose, which clears the map and would destroy the function being executed.
    const Connection connection = std::move(it->second);
    _connections.erase(it);
    if (close.clean)
    {
        LogDebug("Client disconnected: " + connection.peer + " Reason: " + close.reason);
    }
    if (connection.exit)
    {
        connection.exit();
    }
}

// Tries the header first and then the query, so a header that doesn't match still leaves a
// matching query token to let the client in.
bool WebSocketApi::Authorized(const std::string& target, const std::string& authorization, const std::string& token)
{
    // Without this check an empty token would equal the empty value of "?token=", as two empty
    // strings compare equal.
    if (token.empty())
    {
        return false;
    }
    // The scheme's name is case-insensitive ("bearer" is the same scheme); the token is not.
    static constexpr std::string_view bearer = "bearer ";
    // Reads the first 7 characters of the header without a length check of its own, so it may only
    // be called once the size is known to suffice.
    const auto isBearer = [&authorization]
    {
        return std::equal(bearer.begin(), bearer.end(), authorization.begin(),
                          [](char scheme, char given)
                          { return scheme == std::tolower(static_cast<unsigned char>(given)); });
    };
    // The order of the conditions matters: the size test guards isBearer. For "Bearer abc", 10 is
    // more than 7, the first 7 characters match the scheme and "abc" is compared with the token;
    // "Bearer " alone fails the size test.
    if (authorization.size() > bearer.size() && isBearer() &&
        ConstantTimeEquals(authorization.substr(bearer.size()), token))
    {
        return true;
    }
    const std::size_t query = target.find('?');
    if (query == std::string::npos)
    {
        return false;
    }
    // Every parameter is looked at, so a wrong "token" doesn't hide a matching one after it.
    for (const auto& [name, value] : Engine::Uri::ParseQuery(std::string_view(target).substr(query)))
    {
        if (name == "token" && ConstantTimeEquals(value, token))
        {
            return true;
        }
    }
    return false;
}

std::string WebSocketApi::GenerateToken()
{
    unsigned char bytes[16];
    // RAND_bytes returns 1 only on success. Anything else leaves the bytes unusable, so no token
    // is made from them.
    if (RAND_bytes(bytes, sizeof(bytes)) != 1)
    {
        throw std::runtime_error("No random source for the websocket token.");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes)
    {
        // High half first, two digits a byte: 0xA7 gives 10 and 7, hence "a7", and 16 bytes give
        // 32 digits.
        token.push_back(digits[b >> 4]);
        token.push_back(digits[b & 15]);
    }
    return token;
}

// Each use defines one Connect method. A new callback replaces the former one, and an empty one
// disconnects it.
#define ZORV_WS_CONNECT(Name, Type, field)       \
    void WebSocketApi::Name(Type callback)       \
    {                                            \
        _callbacks->field = std::move(callback); \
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
    // A missing type, or one that isn't a string, leaves message.type empty, and the message ends
    // in the unknown-type branch.
    if (const Engine::Json* type = Engine::FindMember(*document, "type", true); type && type->is_string())
    {
        message.type = type->get<std::string>();
    }
    if (const Engine::Json* args = Engine::FindMember(*document, "args", true))
    {
        message.args = *args;
    }
    // A copy: a callback may connect other callbacks while it runs.
    const Callbacks callbacks = *_callbacks;
    // Skips a callback the host hasn't connected; the message then has no effect beyond its log
    // line.
    const auto call = [](const auto& callback, auto&&... args) {
        if (callback)
        {
            callback(std::forward<decltype(args)>(args)...);
        }
    };
    const std::string& type = message.type;
    try
    {
        // Types are compared exactly, letter case included. Note that "setUrlPassed" and
        // "saveToPhotoLibraryHandled" begin with a small letter, unlike the others.
        if (type == "StartVanillaExperience" || type == "StartKonvoExperience")
        {
            // Launch args stay JSON whatever their kind, so a string keeps its quotes here, unlike
            // in ArgsText. The callback gets the full text; only the log gets the redacted one.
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
            // Parsed before the call, so that text which is neither true nor false throws and the
            // host is never told a made-up value.
            const bool value = ParseBool(args);
            call(url ? callbacks.setUrlHandled : callbacks.saveToPhotoLibraryHandled, value);
        }
        else if (type == "LoginComplete")
        {
            const std::string args = ArgsText(message.args);
            // Login args are logged by size only, to keep their content out of the log.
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
        // This handler must stand before the one for std::exception, its base class, which would
        // otherwise take these too. It also receives an std::invalid_argument thrown by a
        // callback.
        Engine::Debug::LogError(std::string("WebSocket message '") + type + "' can't be handled: " + e.what());
    }
    catch (const std::exception& e)
    {
        // A callback's failure ends this message only: thrown on, the server would not count the
        // message as handled, and enough of them would stop it reading the client at all.
        Engine::Debug::LogError(std::string("WebSocket message '") + type + "' failed: " + e.what());
    }
}

void WebSocketApi::Send(const std::string& type, Engine::Json value)
{
    // Messages are dropped here, not queued: a client that connects later never learns of earlier
    // events.
    if (!_server || !_anyConnected)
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

// The text is parsed so that it nests as a value: {"a":1} is sent as "value":{"a":1}, not as a
// quoted string the client would have to parse again.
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
// A product number is plain text and goes to Send directly. Through SendJsonText, "123" would turn
// into a number and a text such as "12a" would be rejected.
void WebSocketApi::OnSkuLoaded(const std::string& productNumber) { Send("OnSkuLoaded", productNumber); }
void WebSocketApi::OnUpgradeRequiredEvent() { Send("OnUpgradeRequiredEvent", nullptr); }
void WebSocketApi::OnPluvoLoaded() { Send("OnPluvoLoaded", nullptr); }
// Log lines and tracking events are not forwarded to websocket clients; both methods do nothing.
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
