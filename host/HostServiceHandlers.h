#pragma once

// The platform's host services answered by the host app: login, photo library, URL opening and the
// device-support popups. Each request is a host call through the bridge; the host's answer comes
// back as an incoming call on the main thread. A waiting login or popup takes the answer at the
// next frame, and ends on its own after a bounded time-out of real time, so a host that never
// answers cannot hold a launch.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "platform/agents-framework/Services/Providers/Providers.h"

namespace Tavro
{

/// Login through the host: "OnLogin", answered by "OnLoginComplete". Every request starts from an
/// unsuccessful result; only an answer with "success" true and a non-empty "user" object gives a
/// user. Logins waiting together all end with the same answer.
/// Without an answer within the time-out the login ends without a user.
class RNBridgeVexoAuthHandler final : public ZORVPlatform::VEXOAuth::IVexoAuthHandler
{
public:
    /// How long a login waits for the host, in milliseconds of real time.
    static constexpr int DefaultAnswerTimeoutMilliseconds = 120000;
    explicit RNBridgeVexoAuthHandler(int answerTimeoutMilliseconds = DefaultAnswerTimeoutMilliseconds);
    Engine::Task<ZORVPlatform::VEXOAuth::LoginResult> Login() override;
    void OnLoginComplete(const std::string& answer);
    /// Ends every waiting login without a user (the experience is leaving).
    void CancelPendingLogins();

    /// The result an answer text gives.
    static ZORVPlatform::VEXOAuth::LoginResult ReadAnswer(const std::string& answer);

private:
    // The host answers stay connected in the bridge; they reach this handler only while it exists.
    Engine::TaskScope _scope;
    int _answerTimeoutMilliseconds;
    std::vector<Engine::CompletionSource<ZORVPlatform::VEXOAuth::LoginResult>> _waiting;
};

/// Photo saving through the host: "OnSavePhotoToLibrary", answered by "OnSaveToPhotoLibraryHandled".
/// Answers go to the requests in the order they were made, one each.
class RNSaveToPhotoLibraryHandler final : public ZORVPlatform::Providers::ISaveToPhotoLibraryProvider
{
public:
    RNSaveToPhotoLibraryHandler();
    void SavePhotoToLibrary(const std::string& persistentDataFilePath, std::function<void(bool)> photoSaved) override;
    void OnSaveToPhotoLibraryHandled(bool saved);
    /// Ends every waiting request as not saved (the experience is leaving): the answers of a later
    /// launch go to that launch's requests.
    void CancelPendingRequests();

private:
    // The host answers stay connected in the bridge; they reach this handler only while it exists.
    Engine::TaskScope _scope;
    std::deque<std::function<void(bool)>> _callbacks;
};

/// URL opening through the host: "OnOpenUrl", answered by "OnSetUrlPassed". Each launch makes a
/// new one, which takes over the host's answer. Answers go to the requests in order, one each.
class ExperienceUrlHandler final : public ZORVPlatform::Providers::IUrlHandlingProvider
{
public:
    ExperienceUrlHandler();
    void OpenUrl(const std::string& url, bool useParentalGate, std::function<void(bool)> urlOpened) override;
    void OnOpenUrlHandled(bool opened);

private:
    // The host answers stay connected in the bridge; they reach this handler only while it exists.
    Engine::TaskScope _scope;
    std::deque<std::function<void(bool)>> _callbacks;
};

/// The device-support warnings shown by the host. Without an answer within the time-out a popup
/// ends with the exit choice, as when the experience leaves.
class RNDeviceSupportPopupHandler final : public ZORVPlatform::Providers::IDeviceSupportPopupProvider
{
public:
    /// How long a popup waits for the host, in milliseconds of real time.
    static constexpr int DefaultAnswerTimeoutMilliseconds = 120000;
    explicit RNDeviceSupportPopupHandler(int answerTimeoutMilliseconds = DefaultAnswerTimeoutMilliseconds);
    void Initialize(std::shared_ptr<ZORVPlatform::Providers::IDebugPopupPresenter>) override {}
    Engine::Task<ZORVPlatform::Providers::DSPopupResult> ShowDeviceBarelySupportedPopup() override;
    Engine::Task<ZORVPlatform::Providers::DSPopupResult> ShowDeviceUnsupportedPopup() override;
    void OnDeviceBarelySupportedPopupExited();
    void OnDeviceBarelySupportedPopupContinued();
    void OnDeviceNotSupportedPopupExited();
    /// Ends every waiting popup with the exit choice (the experience is leaving).
    void CancelPendingPopups();

private:
    // The host answers stay connected in the bridge; they reach this handler only while it exists.
    Engine::TaskScope _scope;
    int _answerTimeoutMilliseconds;
    using Waiters = std::vector<Engine::CompletionSource<ZORVPlatform::Providers::DSPopupResult>>;
    static void Finish(Waiters& waiters, bool exit);
    Waiters _barelySupported;
    Waiters _notSupported;
};

}  // namespace Tavro
