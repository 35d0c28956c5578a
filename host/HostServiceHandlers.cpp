/*
 * Carries login, photo, URL and popup requests to the host and hands its answers back to the
 * requesters. Each handler connects its answer callbacks in its constructor, records a waiter
 * before calling the host, and settles that waiter when the answer arrives. Logins and popups wait
 * on tasks, and one answer settles the whole waiting list. Photo and URL requests keep callbacks
 * in a queue, and one answer settles just the oldest. The waiting lists have no lock, so requests,
 * answers and cancelling belong on the main thread.
 */
#include "host/HostServiceHandlers.h"

#include "engine/core/Debug.h"
#include "engine/io/JsonSerializer.h"
#include "host/HostRecords.h"
#include "host/NativeBridge.h"

namespace ZORVPlatform::VEXOAuth
{
ZORV_JSON_FIELDS(UserInfo, id, nickname, age, consents, country, isAdult, isEmailVerified, isVPCVerified)
}  // namespace ZORVPlatform::VEXOAuth

namespace Tavro
{

using ZORVPlatform::Providers::DSPopupResult;
using ZORVPlatform::VEXOAuth::LoginResult;

namespace
{
/// The host's answer, taken at the frame after it came; `fallback` when no answer came within
/// `timeoutMilliseconds` of real time.
template <class T>
Engine::Task<T> AnswerAtNextFrame(Engine::InScope scope, Engine::Task<T> answer, int timeoutMilliseconds, T fallback,
                                  const char* request)
{
    auto bounded = Engine::TimeoutAfter(std::move(answer), timeoutMilliseconds, true);
    // Stays empty only when the time-out is caught below, which tells a missing answer from one
    // that reports failure. Other exceptions are not caught and leave this function.
    std::optional<T> result;
    try
    {
        result = co_await bounded;
    }
    catch (const Engine::TimeoutException&)
    {
        Engine::Debug::LogWarning(std::string("The host did not answer ") + request + " within " +
                                  std::to_string(timeoutMilliseconds) + " ms; it ends without an answer");
    }
    if (!result)
    {
        // The time-out path returns at once, without the extra frame that a real answer waits for.
        co_return fallback;
    }
    // A waiting request looks at the answer once per frame.
    co_await Engine::Yield(scope);
    co_return std::move(*result);
}

// Serves as the time-out result of both popups and as the starting point in Finish.
DSPopupResult ExitChoice()
{
    DSPopupResult result;
    result.userEvent = std::make_shared<ZORVPlatform::Providers::DSPopupUserEventExit>();
    return result;
}
}  // namespace

RNBridgeVexoAuthHandler::RNBridgeVexoAuthHandler(int answerTimeoutMilliseconds)
    : _answerTimeoutMilliseconds(answerTimeoutMilliseconds)
{
    NativeBridge::ConnectLoginCompleteCallback(
        _scope.Bind([this](const std::string& answer) { OnLoginComplete(answer); }));
}

// Each way of failing gives the same default, unsuccessful result, so a caller can't tell
// malformed text from a refused login.
LoginResult RNBridgeVexoAuthHandler::ReadAnswer(const std::string& answer)
{
    const std::optional<Engine::Json> document = Engine::TryParseJson(answer);
    if (!document || !document->is_object())
    {
        return {};
    }
    const auto success = document->find("success");
    const auto user = document->find("user");
    // The type is checked before the value is read, so "success": "true" or "success": 1 counts as
    // no success instead of raising a conversion error.
    if (success == document->end() || !success->is_boolean() || !success->get<bool>() || user == document->end() ||
        !user->is_object() || user->empty())
    {
        return {};
    }
    LoginResult result;
    try
    {
        Engine::JsonConvert::Populate(*user, result.user);
    }
    catch (const std::exception&)
    {
        // Returns a new result, because the fill may have stopped halfway and left some user
        // members set.
        return {};
    }
    // Set last, so a successful result implies that the user was read without an error.
    result.success = true;
    return result;
}

Engine::Task<LoginResult> RNBridgeVexoAuthHandler::Login()
{
    Engine::CompletionSource<LoginResult> source;
    // Queued before the host is called: an answer given on the main thread during that call runs
    // at once and would otherwise find nobody waiting. The stored source and the local one stand
    // for the same pending result.
    _waiting.push_back(source);
    NativeBridge::OnLogin();
    return AnswerAtNextFrame(_scope, source.Task(), _answerTimeoutMilliseconds, LoginResult{}, "the login");
}

void RNBridgeVexoAuthHandler::OnLoginComplete(const std::string& answer)
{
    const LoginResult result = ReadAnswer(answer);
    // The list is emptied before anyone is answered. A resumed login may ask for another one,
    // which then goes into the new list instead of changing the one being walked.
    for (auto& waiting : std::exchange(_waiting, {}))
    {
        waiting.TrySetResult(result);
    }
}

void RNBridgeVexoAuthHandler::CancelPendingLogins()
{
    for (auto& waiting : std::exchange(_waiting, {}))
    {
        // This counts as an answer and not as a time-out, so the login ends one frame later
        // without the warning.
        waiting.TrySetResult(LoginResult{});
    }
}

RNSaveToPhotoLibraryHandler::RNSaveToPhotoLibraryHandler()
{
    NativeBridge::ConnectSaveToPhotoLibraryHandlerCallback(
        _scope.Bind([this](bool saved) { OnSaveToPhotoLibraryHandled(saved); }));
}

void RNSaveToPhotoLibraryHandler::SavePhotoToLibrary(const std::string& persistentDataFilePath,
                                                     std::function<void(bool)> photoSaved)
{
    // Queued even when the callback is empty, because the host's answer still has to use up one
    // place to keep later answers matched.
    _callbacks.push_back(std::move(photoSaved));
    try
    {
        NativeBridge::OnSavePhotoToLibrary(
            Engine::JsonUtility::ToJson(SaveToPhotoLibraryEvent{persistentDataFilePath}));
    }
    catch (...)
    {
        // The host never got the request: its answers belong to the other requests.
        if (!_callbacks.empty())
            _callbacks.pop_back();
        throw;
    }
}

void RNSaveToPhotoLibraryHandler::OnSaveToPhotoLibraryHandled(bool saved)
{
    // An answer with no request left, such as one arriving after a cancel, is dropped.
    if (_callbacks.empty())
    {
        return;
    }
    auto callback = std::move(_callbacks.front());
    // Removed before the call, so a callback that starts another save finds the queue already
    // moved on.
    _callbacks.pop_front();
    if (callback)
    {
        callback(saved);
    }
}

void RNSaveToPhotoLibraryHandler::CancelPendingRequests()
{
    // Works on a detached queue: a save requested from inside one of these callbacks joins the new
    // queue and isn't cancelled with the old ones.
    for (auto& callback : std::exchange(_callbacks, {}))
    {
        if (callback)
        {
            callback(false);
        }
    }
}

ExperienceUrlHandler::ExperienceUrlHandler()
{
    NativeBridge::ConnectSetUrlPassedCallback(_scope.Bind([this](bool opened) { OnOpenUrlHandled(opened); }));
}

void ExperienceUrlHandler::OpenUrl(const std::string& url, bool useParentalGate, std::function<void(bool)> urlOpened)
{
    // Answers carry no request id, so order is the only link. If A and B are opened and the host
    // answers true, then false, A gets true and B gets false.
    _callbacks.push_back(std::move(urlOpened));
    try
    {
        NativeBridge::OnOpenUrl(Engine::JsonUtility::ToJson(OpenUrlEvent{url, useParentalGate}));
    }
    catch (...)
    {
        // The host never got the request: its answers belong to the other requests.
        if (!_callbacks.empty())
            _callbacks.pop_back();
        throw;
    }
}

void ExperienceUrlHandler::OnOpenUrlHandled(bool opened)
{
    if (_callbacks.empty())
    {
        return;
    }
    auto callback = std::move(_callbacks.front());
    _callbacks.pop_front();
    if (callback)
    {
        callback(opened);
    }
}

RNDeviceSupportPopupHandler::RNDeviceSupportPopupHandler(int answerTimeoutMilliseconds)
    : _answerTimeoutMilliseconds(answerTimeoutMilliseconds)
{
    NativeBridge::ConnectDeviceBarelySupportedPopupExitedCallback(
        _scope.Bind([this] { OnDeviceBarelySupportedPopupExited(); }));
    NativeBridge::ConnectDeviceBarelySupportedPopupContinuedCallback(
        _scope.Bind([this] { OnDeviceBarelySupportedPopupContinued(); }));
    NativeBridge::ConnectDeviceNotSupportedPopupExitedCallback(
        _scope.Bind([this] { OnDeviceNotSupportedPopupExited(); }));
}

// Settles a whole list with one result, so popups waiting together share the same event object.
void RNDeviceSupportPopupHandler::Finish(Waiters& waiters, bool exit)
{
    DSPopupResult result = ExitChoice();
    if (!exit)
        result.userEvent = std::make_shared<ZORVPlatform::Providers::DSPopupUserEventContinue>();
    for (auto& waiting : std::exchange(waiters, {}))
    {
        waiting.TrySetResult(result);
    }
}

Engine::Task<DSPopupResult> RNDeviceSupportPopupHandler::ShowDeviceBarelySupportedPopup()
{
    Engine::CompletionSource<DSPopupResult> source;
    _barelySupported.push_back(source);
    NativeBridge::OnShowDeviceBarelySupportedPopup();
    return AnswerAtNextFrame(_scope, source.Task(), _answerTimeoutMilliseconds, ExitChoice(),
                             "the device-barely-supported popup");
}

// Each way this popup can end gives the exit choice: the host's answer, the time-out and
// cancelling. No continue callback is connected for it.
Engine::Task<DSPopupResult> RNDeviceSupportPopupHandler::ShowDeviceUnsupportedPopup()
{
    Engine::CompletionSource<DSPopupResult> source;
    _notSupported.push_back(source);
    NativeBridge::OnShowDeviceNotSupportedPopup();
    return AnswerAtNextFrame(_scope, source.Task(), _answerTimeoutMilliseconds, ExitChoice(),
                             "the device-not-supported popup");
}

void RNDeviceSupportPopupHandler::OnDeviceBarelySupportedPopupExited() { Finish(_barelySupported, true); }
void RNDeviceSupportPopupHandler::OnDeviceBarelySupportedPopupContinued() { Finish(_barelySupported, false); }
void RNDeviceSupportPopupHandler::OnDeviceNotSupportedPopupExited() { Finish(_notSupported, true); }

void RNDeviceSupportPopupHandler::CancelPendingPopups()
{
    Finish(_barelySupported, true);
    Finish(_notSupported, true);
}

}  // namespace Tavro
