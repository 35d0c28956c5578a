#pragma once

// The host API over a websocket server instead of the Android bridge: a client drives the module
// with JSON messages ({"type": ..., "args": ...}) and the module reports to every connected client
// ({"type": ..., "value": ...}). The server listens on the loopback interface only and accepts a
// client only when its handshake carries the access token, either as "Authorization: Bearer <token>"
// or as the query parameter "token" of the path "/TavroWebsocketApi".

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/io/Json.h"
#include "engine/net/WebSocketServer.h"
#include "host/NativeBridge.h"

namespace Tavro
{

inline constexpr const char* WebSocketApiPath = "/TavroWebsocketApi";
inline constexpr std::uint16_t DefaultWebSocketApiPort = 8080;

struct WebSocketApiSettings
{
    /// The loopback port; 0 picks a free one (see `Port`).
    std::uint16_t port = DefaultWebSocketApiPort;
    /// Required: a client without it is refused in the handshake.
    std::string token;
    /// A client that has not finished its handshake within this time is dropped.
    std::chrono::milliseconds handshakeTimeout{10'000};
    /// Open connections at most; further clients are refused with 503 ("too many connections").
    std::size_t maxConnections = 16;
};

/// A message from a client.
struct WebSocketReceiveMessage
{
    std::string type;
    Engine::Json args;
};

class WebSocketApi
{
public:
    /// Starts listening; a server that can't listen logs "Failed to start WebSocket server." and stays
    /// without clients. Throws std::invalid_argument for an empty token.
    explicit WebSocketApi(WebSocketApiSettings settings);
    ~WebSocketApi();
    WebSocketApi(const WebSocketApi&) = delete;
    WebSocketApi& operator=(const WebSocketApi&) = delete;

    bool IsListening() const;
    /// The port the server listens on (0 when it isn't listening).
    std::uint16_t Port() const;
    /// Connections open now.
    std::size_t ConnectionCount() const;

    /// Stops the server, closes every connection and unhooks the exit callback from all of them.
    void Dispose();

    // Host callbacks; all of them run on the main thread. Call on the main thread.
    void ConnectStartVanillaExperienceCallback(TextCallback callback);
    void ConnectStartKonvoExperienceCallback(TextCallback callback);
    void ConnectRequestExperienceExitCallback(VoidCallback callback);
    void ConnectCancelLoadingCallback(VoidCallback callback);
    void ConnectSetCurrentOrientationCallback(TextCallback callback);
    void ConnectSetUrlPassedCallback(BoolCallback callback);
    void ConnectSaveToPhotoLibraryHandlerCallback(BoolCallback callback);
    void ConnectLoginCompleteCallback(TextCallback callback);
    void ConnectDeviceBarelySupportedPopupExitedCallback(VoidCallback callback);
    void ConnectDeviceBarelySupportedPopupContinuedCallback(VoidCallback callback);
    void ConnectDeviceNotSupportedPopupExitedCallback(VoidCallback callback);

    // Outgoing calls, sent to every open connection; nothing before the first client connected.
    void OnExitZorv(const std::string& json);
    void OnExperienceExitEnd();
    void OnExperienceStart();
    void OnSkuLoaded(const std::string& productNumber);
    void OnUpgradeRequiredEvent();
    void OnPluvoLoaded();
    void OnPluvoLog(const std::string& message, int severity);
    void OnTrackingEvent(const std::string& eventJson, const std::string& contextsJson);
    void OnUserSettingsUpdated(const std::string& json);
    void OnOrientationChangeRequested(const std::string& orientation);
    void OnSkuProgressUpdated(const std::string& json);
    void OnKVSkuProgressUpdated(const std::string& json);
    void OnLoadingProgress(const std::string& json);
    void OnShowLoadingScreen(const std::string& json);
    void OnHideLoadingScreen(const std::string& json);
    void OnSetLoadingScreenProductId(const std::string& json);
    void OnLoadingError(const std::string& json);
    void OnOpenUrl(const std::string& json);
    void OnSavePhotoToLibrary(const std::string& json);
    void OnLogin();
    void OnShowDeviceBarelySupportedPopup();
    void OnShowDeviceNotSupportedPopup();

    /// Handles one client message (on the main thread): reads it and calls the matching callback.
    void HandleMessage(const std::string& text);

    /// Whether the handshake of a request for `target` with the given Authorization header passes.
    static bool Authorized(const std::string& target, const std::string& authorization, const std::string& token);
    /// A random token of 32 hex digits.
    static std::string GenerateToken();

private:
    struct Callbacks;
    /// What a connection subscribed when it opened.
    struct Connection
    {
        std::string peer;
        VoidCallback exit;
    };

    void Send(const std::string& type, Engine::Json value);
    void SendJsonText(const std::string& type, const std::string& json);
    void Opened(Engine::ConnectionId id, const Engine::WebSocketRequest& request);
    void Closed(Engine::ConnectionId id, const Engine::WebSocketClose& close);

    std::unique_ptr<Callbacks> _callbacks;
    std::unique_ptr<Engine::WebSocketServer> _server;
    std::map<Engine::ConnectionId, Connection> _connections;
    bool _anyConnected = false;
};

}  // namespace Tavro
