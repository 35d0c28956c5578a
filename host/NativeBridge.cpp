/*
 * Joins the module to the Android host in both directions and forwards engine log messages to
 * subscribers. Incoming calls arrive at a Java proxy, which looks up the callback slot for that
 * event and calls what it holds; callbacks connected through NativeBridge are wrapped so that the
 * work moves to the main thread. Outgoing calls go straight to static methods of the Java bridge
 * class, on the caller's thread. The slots and both Java references live in one shared, locked
 * state. Initialize must come before any outgoing call, while callbacks may be connected before or
 * after it.
 */
#include "host/NativeBridge.h"

#include <mutex>

#include "engine/scene/device/Screen.h"

namespace Tavro
{

namespace
{

// The slots are written on the main thread and read on host threads: each one holds a callback
// replaced as a whole under the lock, and is copied out before it is called.
struct Slots
{
    std::mutex mutex;
    TextCallback startVanilla;
    TextCallback startKonvo;
    TextCallback setCurrentOrientation;
    BoolCallback setUrlPassed;
    BoolCallback saveToPhotoLibraryHandled;
    VoidCallback requestExperienceExit;
    VoidCallback cancelLoading;
    TextCallback loginComplete;
    VoidCallback deviceBarelySupportedExited;
    VoidCallback deviceBarelySupportedContinued;
    VoidCallback deviceNotSupportedExited;
    // Also marks that the callbacks have been handed to the host: while it is set,
    // InitializeAndroidBridgeObject does nothing.
    std::shared_ptr<Engine::AndroidJavaObject> bridgeObject;
    // The one that outgoing calls use; see CallStatic.
    std::shared_ptr<Engine::AndroidJavaClass> bridgeClass;
};

// A function-local static is built on first use, and C++ guarantees that this happens once even
// when a host thread and the main thread arrive together.
Slots& State()
{
    static Slots slots;
    return slots;
}

// Replaces what the slot held, so each event has one receiver and the last one connected wins. The
// old callback is destroyed under the lock, which isn't recursive, so nothing it captured may use
// Load or Store while being destroyed.
template <class F>
void Store(F Slots::*slot, F callback)
{
    Slots& s = State();
    std::lock_guard lock(s.mutex);
    s.*slot = std::move(callback);
}

// Returns a copy, so the lock is free again before the caller uses the value. A callback can
// therefore connect another callback without blocking on itself.
template <class F>
F Load(F Slots::*slot)
{
    Slots& s = State();
    std::lock_guard lock(s.mutex);
    return s.*slot;
}

// Takes the first argument as text and ignores further ones. A Java null arrives as monostate and
// reads as empty text; a missing argument or one of another type throws.
std::string TextArg(const Engine::JavaArgs& args)
{
    if (!args.empty())
    {
        if (const auto* text = std::get_if<std::string>(&args[0]))
        {
            return *text;
        }
        if (std::holds_alternative<std::monostate>(args[0]))
        {
            return {};
        }
    }
    throw Engine::JavaException("java.lang.IllegalArgumentException: a text argument was expected");
}

// Unlike TextArg, this has no reading for null: anything but a boolean in first place throws.
bool BoolArg(const Engine::JavaArgs& args)
{
    if (!args.empty())
    {
        if (const auto* b = std::get_if<bool>(&args[0]))
        {
            return *b;
        }
    }
    throw Engine::JavaException("java.lang.IllegalArgumentException: a boolean argument was expected");
}

}  // namespace

// Registers a Java method for each incoming event. The registered functions hold only a pointer to
// a slot and look it up at each call, so a callback connected or replaced later takes effect
// without touching the proxy.
AndroidNativeAPI::AndroidPluvoCallback::AndroidPluvoCallback() : AndroidJavaProxy(PluvoCallbacksInterfaceName)
{
    const auto text = [this](const char* name, TextCallback Slots::*slot) {
        AddMethod(name, [slot](const Engine::JavaArgs& args) -> Engine::JavaValue {
            // Read before the slot is looked at, so a call with a wrong argument fails even when
            // nobody is connected.
            const std::string value = TextArg(args);
            // An event with an empty slot is ignored; it is not kept for a callback connected
            // later.
            if (TextCallback callback = Load(slot))
            {
                callback(value);
            }
            return {};
        });
    };
    const auto boolean = [this](const char* name, BoolCallback Slots::*slot) {
        AddMethod(name, [slot](const Engine::JavaArgs& args) -> Engine::JavaValue {
            const bool value = BoolArg(args);
            if (BoolCallback callback = Load(slot))
            {
                callback(value);
            }
            return {};
        });
    };
    const auto none = [this](const char* name, VoidCallback Slots::*slot) {
        AddMethod(name, [slot](const Engine::JavaArgs&) -> Engine::JavaValue {
            if (VoidCallback callback = Load(slot))
            {
                callback();
            }
            return {};
        });
    };
    // The names are what the host calls on the Java interface, so renaming one here cuts that
    // event off. Each helper accepts slots of only one callback type, so pairing a text event with
    // a boolean slot doesn't compile.
    text("OnStartVanillaExperience", &Slots::startVanilla);
    text("OnStartKonvoExperience", &Slots::startKonvo);
    none("OnRequestExperienceExit", &Slots::requestExperienceExit);
    none("OnCancelLoading", &Slots::cancelLoading);
    text("OnSetCurrentOrientation", &Slots::setCurrentOrientation);
    boolean("OnSetUrlPassed", &Slots::setUrlPassed);
    boolean("OnSaveToPhotoLibraryHandled", &Slots::saveToPhotoLibraryHandled);
    text("OnLoginComplete", &Slots::loginComplete);
    none("OnDeviceBarelySupportedPopupExited", &Slots::deviceBarelySupportedExited);
    none("OnDeviceBarelySupportedPopupContinued", &Slots::deviceBarelySupportedContinued);
    none("OnDeviceNotSupportedPopupExited", &Slots::deviceNotSupportedExited);
}

// Creates the Java bridge object and gives it the callback proxy, once until Reset. The lock is
// taken twice and is free in between.
void AndroidNativeAPI::InitializeAndroidBridgeObject()
{
    Slots& s = State();
    {
        std::lock_guard lock(s.mutex);
        if (s.bridgeObject)
        {
            return;
        }
    }
    auto object = std::make_shared<Engine::AndroidJavaObject>(AndroidBridgeClassName);
    std::shared_ptr<Engine::AndroidJavaProxy> proxy = std::make_shared<AndroidPluvoCallback>();
    // Called without the lock: if the host answers from inside this call, the proxy's lookup needs
    // the same lock and would deadlock on this thread.
    object->Call("SetPluvoCallbacks", proxy);
    std::lock_guard lock(s.mutex);
    // Stored only after registration has returned. If creating the object or registering throws,
    // the mark stays unset and the next call tries again.
    s.bridgeObject = std::move(object);
}

void AndroidNativeAPI::InitializeAndroidBridgeClass()
{
    Slots& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.bridgeClass)
    {
        s.bridgeClass = std::make_shared<Engine::AndroidJavaClass>(AndroidBridgeClassName);
    }
}

// The callbacks are registered first. If that throws, the class isn't created by this call, and
// CallStatic keeps refusing unless an earlier call had set it.
void AndroidNativeAPI::Initialize()
{
    InitializeAndroidBridgeObject();
    InitializeAndroidBridgeClass();
}

// Empties the slots and drops both Java references. A proxy the host still holds keeps working but
// finds nothing to call. Afterwards Initialize must run again before outgoing calls, and callbacks
// must be connected again. A slot added to the state needs a line here too.
void AndroidNativeAPI::Reset()
{
    Slots& s = State();
    std::lock_guard lock(s.mutex);
    s.startVanilla = {};
    s.startKonvo = {};
    s.setCurrentOrientation = {};
    s.setUrlPassed = {};
    s.saveToPhotoLibraryHandled = {};
    s.requestExperienceExit = {};
    s.cancelLoading = {};
    s.loginComplete = {};
    s.deviceBarelySupportedExited = {};
    s.deviceBarelySupportedContinued = {};
    s.deviceNotSupportedExited = {};
    s.bridgeObject.reset();
    s.bridgeClass.reset();
}

// These connect functions store the callback as given, so it runs on whichever thread the host
// calls from. The NativeBridge functions of the same kind add the move to the main thread.
void AndroidNativeAPI::ConnectStartVanillaExperienceCallback(TextCallback c) { Store(&Slots::startVanilla, std::move(c)); }
void AndroidNativeAPI::ConnectStartKonvoExperienceCallback(TextCallback c) { Store(&Slots::startKonvo, std::move(c)); }
void AndroidNativeAPI::ConnectSetCurrentOrientationCallback(TextCallback c)
{
    Store(&Slots::setCurrentOrientation, std::move(c));
}
void AndroidNativeAPI::ConnectSetUrlPassedCallback(BoolCallback c) { Store(&Slots::setUrlPassed, std::move(c)); }
void AndroidNativeAPI::ConnectSaveToPhotoLibraryHandlerCallback(BoolCallback c)
{
    Store(&Slots::saveToPhotoLibraryHandled, std::move(c));
}
void AndroidNativeAPI::ConnectRequestExperienceExitCallback(VoidCallback c)
{
    Store(&Slots::requestExperienceExit, std::move(c));
}
void AndroidNativeAPI::ConnectCancelLoadingCallback(VoidCallback c) { Store(&Slots::cancelLoading, std::move(c)); }
void AndroidNativeAPI::ConnectLoginCompleteCallback(TextCallback c) { Store(&Slots::loginComplete, std::move(c)); }
void AndroidNativeAPI::ConnectDeviceBarelySupportedPopupExitedCallback(VoidCallback c)
{
    Store(&Slots::deviceBarelySupportedExited, std::move(c));
}
void AndroidNativeAPI::ConnectDeviceBarelySupportedPopupContinuedCallback(VoidCallback c)
{
    Store(&Slots::deviceBarelySupportedContinued, std::move(c));
}
void AndroidNativeAPI::ConnectDeviceNotSupportedPopupExitedCallback(VoidCallback c)
{
    Store(&Slots::deviceNotSupportedExited, std::move(c));
}

void AndroidNativeAPI::CallStatic(const std::string& method, const Engine::JavaArgs& args)
{
    // Holds its own reference, so the class stays alive through the call even if Reset runs
    // meanwhile. The Java call is made without the lock, which lets the host call back in before
    // it returns.
    std::shared_ptr<Engine::AndroidJavaClass> bridgeClass = Load(&Slots::bridgeClass);
    if (!bridgeClass)
    {
        // Reached before Initialize and after Reset. The exception goes to whoever made the
        // outgoing call.
        throw Engine::JavaException("java.lang.IllegalStateException: the host bridge class is not initialized");
    }
    // Whatever the Java method returns is dropped, so the host reports results through incoming
    // events instead.
    bridgeClass->CallStaticValue(method, args);
}

// ---- NativeBridge ----

void NativeBridge::Initialize()
{
    AndroidNativeAPI::Initialize();
}

// On the main thread the action runs at once, before the host's call returns; from another thread
// it is posted and the call returns without waiting. An answer can therefore arrive while the
// request that caused it is still inside its outgoing call.
void NativeBridge::RunOnMainThread(std::function<void()> action)
{
    if (Engine::MainThread::IsMainThread())
    {
        // A handler's failure is the module's own: it is logged as an exception, as for a call
        // that hops, and never thrown back into the host's call.
        try
        {
            action();
        }
        catch (const std::exception& e)
        {
            Engine::Debug::LogException(e);
        }
        catch (...)
        {
            // Covers things thrown that don't derive from std::exception, which would otherwise
            // pass into the host's call.
            Engine::Debug::LogException(std::current_exception());
        }
    }
    else
    {
        Engine::MainThread::Post(std::move(action));
    }
}

// Wraps the callback and passes the wrapper to the given setter, so one function serves all the
// events without arguments.
void NativeBridge::ConnectCallbackToMainThread(VoidCallback callback, const std::function<void(VoidCallback)>& connect)
{
    connect([callback = std::move(callback)]() {
        // The wrapper itself is never empty, so the slot looks filled even when an empty callback
        // was connected. This check makes such an event do nothing.
        if (callback)
        {
            // Passes a copy, since the wrapper stays in its slot and has to serve later events as
            // well.
            RunOnMainThread(callback);
        }
    });
}

namespace
{
// Lets the setter be given as a plain function address. Arg is named by the caller and has to
// match the setter's callback type exactly: const std::string& for text and bool for flags.
template <class Arg>
void Hop(std::function<void(Arg)> callback, void (*connect)(std::function<void(Arg)>))
{
    NativeBridge::ConnectCallbackToMainThread<Arg>(std::move(callback), connect);
}
}  // namespace

void NativeBridge::ConnectStartVanillaExperienceCallback(TextCallback c)
{
    Hop<const std::string&>(std::move(c), &AndroidNativeAPI::ConnectStartVanillaExperienceCallback);
}
// Fills the startKonvo slot, whatever the word Vanilla in its name suggests.
void NativeBridge::ConnectStartKonvoVanillaExperienceCallback(TextCallback c)
{
    Hop<const std::string&>(std::move(c), &AndroidNativeAPI::ConnectStartKonvoExperienceCallback);
}
void NativeBridge::ConnectRequestExperienceExitCallback(VoidCallback c)
{
    // The path of an exit request: the proxy's OnRequestExperienceExit finds this wrapper in its
    // slot, and the wrapper runs the callback now or posts it to the main thread.
    ConnectCallbackToMainThread(std::move(c), &AndroidNativeAPI::ConnectRequestExperienceExitCallback);
}
void NativeBridge::ConnectCancelLoadingCallback(VoidCallback c)
{
    ConnectCallbackToMainThread(std::move(c), &AndroidNativeAPI::ConnectCancelLoadingCallback);
}
void NativeBridge::ConnectSetCurrentOrientationCallback(TextCallback c)
{
    Hop<const std::string&>(std::move(c), &AndroidNativeAPI::ConnectSetCurrentOrientationCallback);
}
void NativeBridge::ConnectSetUrlPassedCallback(BoolCallback c)
{
    Hop<bool>(std::move(c), &AndroidNativeAPI::ConnectSetUrlPassedCallback);
}
void NativeBridge::ConnectSaveToPhotoLibraryHandlerCallback(BoolCallback c)
{
    Hop<bool>(std::move(c), &AndroidNativeAPI::ConnectSaveToPhotoLibraryHandlerCallback);
}
void NativeBridge::ConnectLoginCompleteCallback(TextCallback c)
{
    Hop<const std::string&>(std::move(c), &AndroidNativeAPI::ConnectLoginCompleteCallback);
}
void NativeBridge::ConnectDeviceBarelySupportedPopupExitedCallback(VoidCallback c)
{
    ConnectCallbackToMainThread(std::move(c), &AndroidNativeAPI::ConnectDeviceBarelySupportedPopupExitedCallback);
}
void NativeBridge::ConnectDeviceBarelySupportedPopupContinuedCallback(VoidCallback c)
{
    ConnectCallbackToMainThread(std::move(c), &AndroidNativeAPI::ConnectDeviceBarelySupportedPopupContinuedCallback);
}
void NativeBridge::ConnectDeviceNotSupportedPopupExitedCallback(VoidCallback c)
{
    ConnectCallbackToMainThread(std::move(c), &AndroidNativeAPI::ConnectDeviceNotSupportedPopupExitedCallback);
}

// The outgoing calls from here on add no thread change and no error handling. A failure reaches
// the caller, which is how the photo and URL handlers learn that they must take back a queued
// request. The quoted name selects the Java method, so it has to match the host's spelling.
void NativeBridge::OnExitZorv(const std::string& json) { AndroidNativeAPI::CallStatic("OnExitZorv", {json}); }
void NativeBridge::OnExperienceExitEnd() { AndroidNativeAPI::CallStatic("OnExperienceExitEnd", {}); }
void NativeBridge::OnExperienceStart() { AndroidNativeAPI::CallStatic("OnExperienceStart", {}); }
void NativeBridge::OnSkuLoaded(const std::string& productNumber)
{
    AndroidNativeAPI::CallStatic("OnSkuLoaded", {productNumber});
}
void NativeBridge::OnUpgradeRequiredEvent() { AndroidNativeAPI::CallStatic("OnUpgradeRequiredEvent", {}); }
void NativeBridge::OnPluvoLoaded() { AndroidNativeAPI::CallStatic("OnPluvoLoaded", {}); }
void NativeBridge::OnPluvoLog(const std::string& message, int severity)
{
    // The list is passed in the order of the Java method's parameters, here a text and then a
    // number.
    AndroidNativeAPI::CallStatic("OnPluvoLog", {message, severity});
}
void NativeBridge::OnTrackingEvent(const std::string& eventJson, const std::string& contextsJson)
{
    AndroidNativeAPI::CallStatic("OnTrackingEvent", {eventJson, contextsJson});
}
void NativeBridge::OnUserSettingsUpdated(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnUserSettingsUpdated", {json});
}
void NativeBridge::OnOrientationChangeRequested(const std::string& orientation)
{
    AndroidNativeAPI::CallStatic("OnOrientationChangeRequested", {orientation});
}
void NativeBridge::OnSkuProgressUpdated(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnSkuProgressUpdated", {json});
}
void NativeBridge::OnKVSkuProgressUpdated(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnKVSkuProgressUpdated", {json});
}
void NativeBridge::OnLoadingProgress(const std::string& json) { AndroidNativeAPI::CallStatic("OnLoadingProgress", {json}); }
void NativeBridge::OnShowLoadingScreen(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnShowLoadingScreen", {json});
}
void NativeBridge::OnHideLoadingScreen(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnHideLoadingScreen", {json});
}
void NativeBridge::OnSetLoadingScreenProductId(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnSetLoadingScreenProductId", {json});
}
void NativeBridge::OnLoadingError(const std::string& json) { AndroidNativeAPI::CallStatic("OnLoadingError", {json}); }
void NativeBridge::OnOpenUrl(const std::string& json) { AndroidNativeAPI::CallStatic("OnOpenUrl", {json}); }
void NativeBridge::OnSavePhotoToLibrary(const std::string& json)
{
    AndroidNativeAPI::CallStatic("OnSavePhotoToLibrary", {json});
}
void NativeBridge::OnLogin() { AndroidNativeAPI::CallStatic("OnLogin", {}); }
void NativeBridge::OnShowDeviceBarelySupportedPopup()
{
    AndroidNativeAPI::CallStatic("OnShowDeviceBarelySupportedPopup", {});
}
void NativeBridge::OnShowDeviceNotSupportedPopup()
{
    AndroidNativeAPI::CallStatic("OnShowDeviceNotSupportedPopup", {});
}

// The numbers come from this switch and not from the engine's enum, so reordering that enum
// wouldn't change them. An orientation outside the four fixed ones gives 0.
int NativeBridge::GetScreenOrientation()
{
    switch (Engine::Screen::orientation())
    {
    case Engine::ScreenOrientation::Portrait:
        return 1;
    case Engine::ScreenOrientation::PortraitUpsideDown:
        return 2;
    case Engine::ScreenOrientation::LandscapeLeft:
        return 3;
    case Engine::ScreenOrientation::LandscapeRight:
        return 4;
    default:
        return 0;
    }
}

void NativeBridge::RegisterOrientationCallback(std::function<void(int)>) {}
void NativeBridge::UnregisterOrientationCallback() {}

// ---- LogHandler ----

LogHandler::LogHandler()
{
    // The subscription captures this object's address, so it must be removed before the object
    // goes away; the destructor sees to that through Dispose.
    _subscription = Engine::Debug::logMessageReceived.Add(
        [this](const std::string& message, const std::string& stackTrace, Engine::LogType type, bool mainThread) {
            HandlePluvoLog(message, stackTrace, type, mainThread);
        });
    _subscribed = true;
}

LogHandler::~LogHandler()
{
    Dispose();
}

// May be called early and more than once. The flag makes sure the subscription is removed a single
// time, also when the destructor follows an explicit call.
void LogHandler::Dispose()
{
    if (_subscribed)
    {
        Engine::Debug::logMessageReceived.Remove(_subscription);
        _subscribed = false;
    }
}

// Turns an engine log type into the text and severity to forward, without using any state of the
// handler.
std::pair<std::string, int> LogHandler::Classify(const std::string& message, const std::string& stackTrace,
                                                 Engine::LogType type)
{
    switch (type)
    {
    case Engine::LogType::Error:
    case Engine::LogType::Assert:
    case Engine::LogType::Exception:
        // Only this group carries the stack trace: an exception "boom" with trace "at f" gives
        // "boom", a line break, "at f" and severity 3. The line break is added even when the trace
        // is empty.
        return {message + "\n" + stackTrace, 3};
    case Engine::LogType::Warning:
        return {message, 2};
    default:
        // Plain messages and any type not named above get the lowest severity, and their stack
        // trace is dropped.
        return {message, 1};
    }
}

void LogHandler::HandlePluvoLog(const std::string& message, const std::string& stackTrace, Engine::LogType type,
                                bool mainThread)
{
    // Messages logged on other threads are not forwarded: the host is only called on the main thread.
    if (!mainThread)
    {
        return;
    }
    const auto [text, severity] = Classify(message, stackTrace, type);
    // Subscribers run inside the engine's log call, on the main thread, so a slow one holds up the
    // code that logged.
    OnLog.Invoke(text, severity);
}

}  // namespace Tavro
