#pragma once

// Every call between the host app and the module passes here. `AndroidNativeAPI` talks to the Java
// side through the engine's Java interop: one bridge object (which receives the callback proxy),
// one class handle for the static outgoing calls, one callback slot per incoming call.
// `NativeBridge` is the facade the module uses: every handler it connects runs on the main thread.

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Debug.h"
#include "engine/core/Event.h"
#include "engine/core/MainThread.h"
#include "engine/scene/java/JavaInterop.h"

namespace Tavro
{

inline constexpr const char* AndroidBridgeClassName = "com.vexopluvointegration.AndroidBridge";
inline constexpr const char* PluvoCallbacksInterfaceName = "com.vexopluvointegration.IPluvoCallbacks";

/// Every static method the system calls on the host's bridge class (what a host must answer).
inline constexpr auto HostBridgeCallNames = std::to_array<const char*>({
    "OnExitZorv", "OnExperienceExitEnd", "OnExperienceStart", "OnSkuLoaded", "OnUpgradeRequiredEvent",
    "OnPluvoLoaded", "OnPluvoLog", "OnTrackingEvent", "OnUserSettingsUpdated",
    "OnOrientationChangeRequested", "OnSkuProgressUpdated", "OnKVSkuProgressUpdated", "OnLoadingProgress",
    "OnShowLoadingScreen", "OnHideLoadingScreen", "OnSetLoadingScreenProductId", "OnLoadingError",
    "OnOpenUrl", "OnSavePhotoToLibrary", "OnLogin", "OnShowDeviceBarelySupportedPopup",
    "OnShowDeviceNotSupportedPopup"});

/// Every method of the callback proxy the module hands the host (what a host may call).
inline constexpr auto HostCallbackNames = std::to_array<const char*>(
    {"OnStartVanillaExperience", "OnStartKonvoExperience", "OnRequestExperienceExit", "OnCancelLoading",
     "OnSetCurrentOrientation", "OnSetUrlPassed", "OnSaveToPhotoLibraryHandled", "OnLoginComplete",
     "OnDeviceBarelySupportedPopupExited", "OnDeviceBarelySupportedPopupContinued",
     "OnDeviceNotSupportedPopupExited"});

using TextCallback = std::function<void(const std::string&)>;
using BoolCallback = std::function<void(bool)>;
using VoidCallback = std::function<void()>;

class AndroidNativeAPI
{
public:
    /// The host's callback interface, forwarding each method to its slot; an empty slot drops the call.
    class AndroidPluvoCallback : public Engine::AndroidJavaProxy
    {
    public:
        AndroidPluvoCallback();
    };

    /// Creates the bridge object and hands it the callback proxy, once per process.
    static void InitializeAndroidBridgeObject();
    /// Creates the class handle for static calls, once per process.
    static void InitializeAndroidBridgeClass();
    static void Initialize();
    /// Forgets the bridge object, the class handle and every slot (tests and the host's shutdown).
    static void Reset();

    static void ConnectStartVanillaExperienceCallback(TextCallback callback);
    static void ConnectStartKonvoExperienceCallback(TextCallback callback);
    static void ConnectSetCurrentOrientationCallback(TextCallback callback);
    static void ConnectSetUrlPassedCallback(BoolCallback callback);
    static void ConnectSaveToPhotoLibraryHandlerCallback(BoolCallback callback);
    static void ConnectRequestExperienceExitCallback(VoidCallback callback);
    static void ConnectCancelLoadingCallback(VoidCallback callback);
    static void ConnectLoginCompleteCallback(TextCallback callback);
    static void ConnectDeviceBarelySupportedPopupExitedCallback(VoidCallback callback);
    static void ConnectDeviceBarelySupportedPopupContinuedCallback(VoidCallback callback);
    static void ConnectDeviceNotSupportedPopupExitedCallback(VoidCallback callback);

    /// One static Java call on the bridge class. Throws JavaException before `InitializeAndroidBridgeClass`.
    static void CallStatic(const std::string& method, const Engine::JavaArgs& args);
};

/// The module's side of the bridge. Outgoing operations are called on the main thread.
class NativeBridge
{
public:
    static void Initialize();

    static void ConnectStartVanillaExperienceCallback(TextCallback callback);
    static void ConnectStartKonvoVanillaExperienceCallback(TextCallback callback);
    static void ConnectRequestExperienceExitCallback(VoidCallback callback);
    static void ConnectCancelLoadingCallback(VoidCallback callback);
    static void ConnectSetCurrentOrientationCallback(TextCallback callback);
    static void ConnectSetUrlPassedCallback(BoolCallback callback);
    static void ConnectSaveToPhotoLibraryHandlerCallback(BoolCallback callback);
    static void ConnectLoginCompleteCallback(TextCallback callback);
    static void ConnectDeviceBarelySupportedPopupExitedCallback(VoidCallback callback);
    static void ConnectDeviceBarelySupportedPopupContinuedCallback(VoidCallback callback);
    static void ConnectDeviceNotSupportedPopupExitedCallback(VoidCallback callback);

    /// Wraps `callback` so that each host call, on whatever thread it arrives, runs it on the main
    /// thread (at once when already there, else at the next Update), then hands the wrapper to `connect`.
    template <class Arg>
    static void ConnectCallbackToMainThread(std::function<void(Arg)> callback,
                                            const std::function<void(std::function<void(Arg)>)>& connect)
    {
        connect([callback = std::move(callback)](Arg value) {
            if (!callback)
            {
                return;
            }
            using Value = std::decay_t<Arg>;
            RunOnMainThread([callback, v = Value(value)]() { callback(v); });
        });
    }
    static void ConnectCallbackToMainThread(VoidCallback callback, const std::function<void(VoidCallback)>& connect);

    static void OnExitZorv(const std::string& json);
    static void OnExperienceExitEnd();
    static void OnExperienceStart();
    static void OnSkuLoaded(const std::string& productNumber);
    static void OnUpgradeRequiredEvent();
    static void OnPluvoLoaded();
    static void OnPluvoLog(const std::string& message, int severity);
    static void OnTrackingEvent(const std::string& eventJson, const std::string& contextsJson);
    static void OnUserSettingsUpdated(const std::string& json);
    static void OnOrientationChangeRequested(const std::string& orientation);
    static void OnSkuProgressUpdated(const std::string& json);
    static void OnKVSkuProgressUpdated(const std::string& json);
    static void OnLoadingProgress(const std::string& json);
    static void OnShowLoadingScreen(const std::string& json);
    static void OnHideLoadingScreen(const std::string& json);
    static void OnSetLoadingScreenProductId(const std::string& json);
    static void OnLoadingError(const std::string& json);
    static void OnOpenUrl(const std::string& json);
    static void OnSavePhotoToLibrary(const std::string& json);
    static void OnLogin();
    static void OnShowDeviceBarelySupportedPopup();
    static void OnShowDeviceNotSupportedPopup();

    /// The engine's screen orientation as the host numbers it: portrait 1, portrait upside down 2,
    /// landscape left 3, landscape right 4, anything else 0.
    static int GetScreenOrientation();
    static void RegisterOrientationCallback(std::function<void(int)> callback);
    static void UnregisterOrientationCallback();

private:
    static void RunOnMainThread(std::function<void()> action);
};

/// Takes every message the engine logs on its main thread and raises `OnLog` with its text and a
/// severity: errors, asserts and exceptions 3 (message, "\n", stack trace), warnings 2, the rest 1.
class LogHandler
{
public:
    LogHandler();
    ~LogHandler();
    LogHandler(const LogHandler&) = delete;
    LogHandler& operator=(const LogHandler&) = delete;

    Engine::Event<const std::string&, int> OnLog;

    void Dispose();

    /// The severity and text forwarded for one engine message.
    static std::pair<std::string, int> Classify(const std::string& message, const std::string& stackTrace,
                                                Engine::LogType type);

private:
    void HandlePluvoLog(const std::string& message, const std::string& stackTrace, Engine::LogType type,
                        bool mainThread);

    Engine::EventHandle _subscription{};
    bool _subscribed = false;
};

}  // namespace Tavro
