#pragma once

// Where the module starts and ends: the boot hook installs the host bridge and its log forwarder,
// waits 100 ms of frame time, builds the launcher with its host callbacks connected, and only then
// tells the host "OnPluvoLoaded". The engine's unloading notification disposes everything again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "host/NativeBridge.h"
#include "platform/agents-framework/PAC/Debug/DebugRequest.h"

namespace Tavro
{

/// A host-facing experience; disposed when the engine unloads.
class IExperience
{
public:
    virtual ~IExperience() = default;
    virtual void Dispose() = 0;
};

/// The launcher the host drives (start single-device, start co-build, exit, cancel).
class IZorvExperience : public virtual IExperience
{
public:
    virtual void StartVanillaExperience(const std::string& launchArgsJson) = 0;
    virtual void StartKonvoExperience(const std::string& launchArgsJson) = 0;
    virtual void RequestExperienceExit() = 0;
    virtual void CancelLoading() = 0;
    /// A debug request for the running experience (the popup on screen, ...); none when nothing
    /// runs or nothing answers it.
    virtual ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& /*request*/)
    {
        return nullptr;
    }
};

/// Connects the launcher's four host callbacks: start, start, exit, cancel. Keeps nothing.
class ZorvRNCallbackBridge
{
public:
    explicit ZorvRNCallbackBridge(const std::shared_ptr<IZorvExperience>& experience);
};

class EntryPoint
{
public:
    /// Builds the launcher with its listeners and host handlers (which connect their own host
    /// answers). Installed by whoever composes the module (the desktop host, tests).
    using LauncherFactory = std::function<std::shared_ptr<IZorvExperience>()>;
    static void SetLauncherFactory(LauncherFactory factory);

    /// The engine hook, run once after the first scene has loaded: starts `Setup` without waiting.
    static void OnInitialized();
    static Engine::Task<void> Setup();
    static std::vector<std::shared_ptr<IExperience>> InitializeExperiences();
    static void OnPluvoLog(const std::string& message, int severity);
    static Engine::Task<void> OnUnload();
    /// Each step runs even when an earlier one fails; failures are logged.
    static Engine::Task<void> CleanUp();

    /// Whether the last setup reached "OnPluvoLoaded".
    static bool IsLoaded();
    /// Hands a debug request to the launchers in turn (the desktop host answers popups with it).
    static ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest& request);
    static const std::vector<std::shared_ptr<IExperience>>& Experiences();
    /// Forgets all state (tests).
    static void Reset();
};

}  // namespace Tavro
