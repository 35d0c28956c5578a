#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace Engine
{

// The platforms the engine reports, with their fixed numbers.
enum class RuntimePlatform
{
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
    LinuxEditor = 16,
};

// The application's facts, folders and lifecycle. The folders all lie under one root, set by the host
// (or by a test) before first use; each can also be set on its own. Main thread, except the getters.
class Application
{
public:
    // Sets every folder below `root`: "PersistentData", "StreamingAssets", "TemporaryCache", "Data".
    // The default root is $ZORV_DATA_ROOT, else ~/.local/share/zorv.
    static void SetRootFolder(const std::filesystem::path& root);
    static std::filesystem::path rootFolder();

    static std::filesystem::path persistentDataPath();
    static std::filesystem::path streamingAssetsPath();
    static std::filesystem::path temporaryCachePath();
    static std::filesystem::path dataPath();
    static void SetPersistentDataPath(const std::filesystem::path& path);
    static void SetStreamingAssetsPath(const std::filesystem::path& path);
    static void SetTemporaryCachePath(const std::filesystem::path& path);
    static void SetDataPath(const std::filesystem::path& path);

    static std::string version();
    static void SetVersion(std::string_view version);

    // The desktop host reports LinuxPlayer and not mobile; a host may report others.
    static RuntimePlatform platform();
    static void SetPlatform(RuntimePlatform platform);
    static bool isMobilePlatform();

    // Headless: no graphics device.
    static bool isBatchMode();
    static void SetBatchMode(bool batchMode);

    // Frame pacing of the real-time frame driver (PlayerLoop's targetFrameRate and vSyncCount); main
    // thread. A target of -1 means the platform default; vSyncCount 1-4 overrides the target.
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    static int vSyncCount();
    static void SetVSyncCount(int count);

    static bool isFocused();
    static bool isPaused();
    static bool isQuitting();

    // Lifecycle: the host (or a test) reports what happens; each call raises its event once per change.
    static void SetFocus(bool focused);  // raises focusChanged
    static void SetPaused(bool paused);  // raises pauseChanged; the key-value store saves on pause
    static void Quit();                  // raises quitting once; the key-value store saves
    static void Unload();                // raises unloading

    // Asks the host to open a URL in the system browser (the desktop host prints it as a host event).
    static void OpenURL(std::string_view url);

    // The system clipboard (kept in memory on the desktop host).
    static std::string systemCopyBuffer();
    static void SetSystemCopyBuffer(std::string_view text);

    static inline Event<bool> focusChanged;
    static inline Event<bool> pauseChanged;
    // Raised right after pauseChanged with the same flag, for the stores that put on disk what the
    // pause handlers wrote (the key-value store saves here), whatever order those subscribed in.
    static inline Event<bool> pauseChangedLate;
    static inline Event<> quitting;
    static inline Event<> unloading;
    static inline Event<const std::string&> openURLRequested;
    // Raised every frame in the BeforeRender phase, once InstallFrameHooks() has run.
    static inline Event<> onBeforeRender;

    // Registers the application's part of the frame loop (onBeforeRender). Call once after the frame
    // loop is set up, and again after PlayerLoop::Reset. Main thread.
    static void InstallFrameHooks();

    // Restores every fact to its default and clears the quitting state (handlers and frame pacing
    // stay). For tests.
    static void ResetForTests();
};

}  // namespace Engine
