/*
 * Keeps one process-wide record of the running module and takes it from boot to unload. Setup
 * builds the launcher from the installed factory, connects it to the host's callbacks and
 * subscribes to the engine's unloading event, whose handler runs the clean-up. The factory is read
 * only after Setup's delay, so it must be installed by then. The record's list holds a shared
 * reference to the launcher, while the host callbacks hold weak ones.
 */
#include "host/EntryPoint.h"

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/tween/Tween.h"

namespace Tavro
{

namespace
{

// Each event handle here means something only alongside its partner: logSubscription while
// logHandler is set, unloadSubscription while unloadSubscribed is true.
struct EntryState
{
    EntryPoint::LauncherFactory factory;
    std::unique_ptr<LogHandler> logHandler;
    Engine::EventHandle logSubscription{};
    std::vector<std::shared_ptr<IExperience>> experiences;
    Engine::EventHandle unloadSubscription{};
    bool unloadSubscribed = false;
    bool loaded = false;
};

EntryState& State()
{
    static EntryState state;
    return state;
}

void UnsubscribeUnload()
{
    EntryState& s = State();
    // The flag makes repeated calls harmless, so Setup, OnUnload and Reset can each call this
    // without knowing whether a subscription exists.
    if (s.unloadSubscribed)
    {
        Engine::Application::unloading.Remove(s.unloadSubscription);
        s.unloadSubscribed = false;
    }
}

void RemoveLogHandler()
{
    EntryState& s = State();
    if (s.logHandler)
    {
        // The subscription belongs to the handler's own event, so it must be removed before the
        // handler is destroyed.
        s.logHandler->OnLog.Remove(s.logSubscription);
        s.logHandler->Dispose();
        s.logHandler.reset();
    }
}

// Runs one clean-up step; a failure is logged and the next step still runs.
template <class F>
void Step(const char* name, F&& step)
{
    try
    {
        step();
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("Pluvo clean-up step '") + name + "' failed: " + e.what());
    }
}

}  // namespace

ZorvRNCallbackBridge::ZorvRNCallbackBridge(const std::shared_ptr<IZorvExperience>& experience)
{
    // The callbacks stay connected after this constructor returns. A shared capture would keep the
    // launcher alive after the entry state lets go of it; with a weak one, a late host call does
    // nothing.
    std::weak_ptr<IZorvExperience> weak = experience;
    NativeBridge::ConnectStartVanillaExperienceCallback([weak](const std::string& json) {
        if (auto e = weak.lock())
            e->StartVanillaExperience(json);
    });
    NativeBridge::ConnectStartKonvoVanillaExperienceCallback([weak](const std::string& json) {
        if (auto e = weak.lock())
            e->StartKonvoExperience(json);
    });
    NativeBridge::ConnectRequestExperienceExitCallback([weak] {
        if (auto e = weak.lock())
            e->RequestExperienceExit();
    });
    NativeBridge::ConnectCancelLoadingCallback([weak] {
        if (auto e = weak.lock())
            e->CancelLoading();
    });
}

void EntryPoint::SetLauncherFactory(LauncherFactory factory)
{
    State().factory = std::move(factory);
}

void EntryPoint::OnInitialized()
{
    Engine::Debug::Log("Pluvo initialized");
    Setup().Forget();
}

Engine::Task<void> EntryPoint::Setup()
{
    EntryState& s = State();
    try
    {
        AndroidNativeAPI::InitializeAndroidBridgeObject();
        AndroidNativeAPI::InitializeAndroidBridgeClass();
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("Pluvo setup failed: the host bridge is not available: ") + e.what());
        // Without the bridge nothing else is set up: no log forwarder, no launcher and no loaded
        // notification.
        co_return;
    }
    RemoveLogHandler();
    s.logHandler = std::make_unique<LogHandler>();
    s.logSubscription = s.logHandler->OnLog.Add([](const std::string& message, int severity) { OnPluvoLog(message, severity); });

    co_await Engine::Delay(100);

    for (auto& experience : InitializeExperiences())
    {
        s.experiences.push_back(std::move(experience));
    }
    // A repeated Setup first drops the earlier subscription, so one unload does not start two
    // clean-ups.
    UnsubscribeUnload();
    s.unloadSubscription = Engine::Application::unloading.Add([] { OnUnload().Forget(); });
    s.unloadSubscribed = true;
    NativeBridge::OnPluvoLoaded();
    s.loaded = true;
    Engine::Debug::Log("Pluvo integration setup complete");
}

std::vector<std::shared_ptr<IExperience>> EntryPoint::InitializeExperiences()
{
    std::vector<std::shared_ptr<IExperience>> list;
    const LauncherFactory& factory = State().factory;
    // Calling an empty std::function would throw, hence the test. A missing factory and one that
    // returns null end the same way: an empty list, after which Setup still reports loaded.
    std::shared_ptr<IZorvExperience> launcher = factory ? factory() : nullptr;
    if (!launcher)
    {
        Engine::Debug::LogWarning("No experience launcher is installed: start requests are dropped.");
        return list;
    }
    list.push_back(launcher);
    // The braces matter: with parentheses this would declare a variable named launcher instead of
    // building a temporary from it.
    ZorvRNCallbackBridge{launcher};
    return list;
}

void EntryPoint::OnPluvoLog(const std::string& message, int severity)
{
    try
    {
        NativeBridge::OnPluvoLog(message, severity);
    }
    catch (const std::exception&)
    {
        // Never log from here: the line would come straight back to this forwarder.
    }
}

Engine::Task<void> EntryPoint::OnUnload()
{
    Engine::Debug::Log("Pluvo unloading");
    UnsubscribeUnload();
    co_await CleanUp();
}

Engine::Task<void> EntryPoint::CleanUp()
{
    EntryState& s = State();
    for (const auto& experience : s.experiences)
    {
        Step("dispose experience", [&] { experience->Dispose(); });
    }
    Step("kill tweens", [] { Engine::Tweens::KillAll(false); });
    // Declared outside the step so the loop below can see it; if the step throws, it stays null
    // and the wait is skipped.
    std::shared_ptr<Engine::AsyncOperation> unload;
    Step("release unused assets", [&] { unload = Engine::Resources::UnloadUnusedAssets(); });
    // Waits at most 600 yields, so an unload that never finishes cannot block the remaining steps.
    for (int frame = 0; unload && !unload->isDone() && frame < 600; ++frame)
    {
        co_await Engine::Yield();
    }
    Step("load first scene", [] { Engine::SceneManager::LoadScene(0, Engine::LoadSceneMode::Single); });
    Engine::Debug::Log("Pluvo cleaned up");
    s.loaded = false;
    // Removed last, so that messages from the steps above can still be forwarded.
    RemoveLogHandler();
}

bool EntryPoint::IsLoaded()
{
    return State().loaded;
}

ZORVPlatform::PAC::DebugResponsePtr EntryPoint::HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& request)
{
    for (const auto& experience : State().experiences)
        if (auto* launcher = dynamic_cast<IZorvExperience*>(experience.get()))
            if (auto answer = launcher->HandleDebugRequest(request))
                return answer;
    return nullptr;
}

const std::vector<std::shared_ptr<IExperience>>& EntryPoint::Experiences()
{
    return State().experiences;
}

void EntryPoint::Reset()
{
    UnsubscribeUnload();
    RemoveLogHandler();
    EntryState& s = State();
    // Drops the references without calling Dispose, which only CleanUp does.
    s.experiences.clear();
    s.factory = {};
    s.loaded = false;
}

}  // namespace Tavro
