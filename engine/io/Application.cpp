/*
 * Keeps the application's facts in one process-wide State behind one mutex and turns the host's
 * reports into events. The path getters return a folder set on its own, or else work out a name
 * below the root on each call. Lifecycle calls change the state under the lock and raise their
 * event after releasing it, so handlers may call back into the getters. Frame pacing is the
 * exception: it is read from and written to PlayerLoop without this mutex.
 */
#include "engine/io/Application.h"

#include "engine/core/PlayerLoop.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace Engine
{

namespace fs = std::filesystem;

namespace
{

struct State
{
    // An empty optional means "not set", which is different from a set but empty path.
    std::optional<fs::path> root;
    std::optional<fs::path> persistent;
    std::optional<fs::path> streaming;
    std::optional<fs::path> temporary;
    std::optional<fs::path> data;
    std::string version = "0.1.0";
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    bool batchMode = false;
    bool focused = true;
    bool paused = false;
    bool quitting = false;
    std::string clipboard;
};

std::mutex g_mutex;
State g_state;

// Tries the two environment variables in order, then the temporary directory. A variable that is
// set but empty counts as unset, since an empty base would make the folders relative to the
// working directory.
fs::path DefaultRoot()
{
    if (const char* root = std::getenv("ZORV_DATA_ROOT"); root != nullptr && *root != '\0')
    {
        return root;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    {
        return fs::path(home) / ".local" / "share" / "zorv";
    }
    return fs::temp_directory_path() / "zorv";
}

// The caller must hold g_mutex. It takes no lock itself because Folder calls it with the lock held
// and std::mutex is not recursive.
fs::path RootLocked()
{
    return g_state.root ? *g_state.root : DefaultRoot();
}

// The member pointer picks the field, so one function serves all four folders. With root
// "/srv/app" and nothing set, "Data" gives "/srv/app/Data"; a folder set on its own is returned as
// it stands, not joined to the root.
fs::path Folder(const std::optional<fs::path> State::*member, const char* name)
{
    std::lock_guard lock(g_mutex);
    const auto& value = g_state.*member;
    return value ? *value : RootLocked() / name;
}

void SetFolder(std::optional<fs::path> State::*member, const fs::path& path)
{
    std::lock_guard lock(g_mutex);
    g_state.*member = path;
}

}  // namespace

void Application::SetRootFolder(const fs::path& root)
{
    std::lock_guard lock(g_mutex);
    g_state.root = root;
    // Folders set on their own are dropped here, so SetRootFolder has to come before the single
    // setters or their values are lost.
    g_state.persistent.reset();
    g_state.streaming.reset();
    g_state.temporary.reset();
    g_state.data.reset();
}

fs::path Application::rootFolder()
{
    std::lock_guard lock(g_mutex);
    return RootLocked();
}

fs::path Application::persistentDataPath()
{
    return Folder(&State::persistent, "PersistentData");
}
fs::path Application::streamingAssetsPath()
{
    return Folder(&State::streaming, "StreamingAssets");
}
fs::path Application::temporaryCachePath()
{
    return Folder(&State::temporary, "TemporaryCache");
}
fs::path Application::dataPath()
{
    return Folder(&State::data, "Data");
}
void Application::SetPersistentDataPath(const fs::path& path)
{
    SetFolder(&State::persistent, path);
}
void Application::SetStreamingAssetsPath(const fs::path& path)
{
    SetFolder(&State::streaming, path);
}
void Application::SetTemporaryCachePath(const fs::path& path)
{
    SetFolder(&State::temporary, path);
}
void Application::SetDataPath(const fs::path& path)
{
    SetFolder(&State::data, path);
}

std::string Application::version()
{
    std::lock_guard lock(g_mutex);
    return g_state.version;
}

void Application::SetVersion(std::string_view version)
{
    std::lock_guard lock(g_mutex);
    g_state.version = std::string(version);
}

RuntimePlatform Application::platform()
{
    std::lock_guard lock(g_mutex);
    return g_state.platform;
}

void Application::SetPlatform(RuntimePlatform platform)
{
    std::lock_guard lock(g_mutex);
    g_state.platform = platform;
}

bool Application::isMobilePlatform()
{
    // platform() locks and unlocks by itself; holding g_mutex around this call would deadlock.
    const RuntimePlatform p = platform();
    return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

bool Application::isBatchMode()
{
    std::lock_guard lock(g_mutex);
    return g_state.batchMode;
}

void Application::SetBatchMode(bool batchMode)
{
    std::lock_guard lock(g_mutex);
    g_state.batchMode = batchMode;
}

// Frame pacing belongs to the frame loop; these are the application's names for it.
int Application::targetFrameRate()
{
    return PlayerLoop::Instance().targetFrameRate;
}

void Application::SetTargetFrameRate(int framesPerSecond)
{
    // Zero and negative rates are all stored as -1, leaving one value for "no target".
    PlayerLoop::Instance().targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond;
}

int Application::vSyncCount()
{
    return PlayerLoop::Instance().vSyncCount;
}

void Application::SetVSyncCount(int count)
{
    // Clamped to 0-4: -2 becomes 0 and 9 becomes 4.
    PlayerLoop::Instance().vSyncCount = count < 0 ? 0 : (count > 4 ? 4 : count);
}

bool Application::isFocused()
{
    std::lock_guard lock(g_mutex);
    return g_state.focused;
}

bool Application::isPaused()
{
    std::lock_guard lock(g_mutex);
    return g_state.paused;
}

bool Application::isQuitting()
{
    std::lock_guard lock(g_mutex);
    return g_state.quitting;
}

void Application::SetFocus(bool focused)
{
    {
        // The inner scope ends the lock before the event is raised. A handler calling isFocused()
        // would otherwise wait for a mutex its own thread holds.
        std::lock_guard lock(g_mutex);
        if (g_state.focused == focused)
        {
            return;
        }
        g_state.focused = focused;
    }
    focusChanged.Invoke(focused);
}

void Application::SetPaused(bool paused)
{
    {
        std::lock_guard lock(g_mutex);
        if (g_state.paused == paused)
        {
            return;
        }
        g_state.paused = paused;
    }
    // The flag is already stored, so isPaused() agrees with the argument in both rounds of
    // handlers.
    pauseChanged.Invoke(paused);
    pauseChangedLate.Invoke(paused);
}

void Application::Quit()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_state.quitting)
        {
            return;
        }
        // Set before the event, so a handler that calls Quit() again returns early instead of
        // recursing.
        g_state.quitting = true;
    }
    quitting.Invoke();
}

// Keeps no flag, unlike Quit, so every call raises the event.
void Application::Unload()
{
    unloading.Invoke();
}

void Application::OpenURL(std::string_view url)
{
    const std::string text(url);
    openURLRequested.Invoke(text);
}

std::string Application::systemCopyBuffer()
{
    std::lock_guard lock(g_mutex);
    return g_state.clipboard;
}

void Application::SetSystemCopyBuffer(std::string_view text)
{
    std::lock_guard lock(g_mutex);
    g_state.clipboard = std::string(text);
}

void Application::InstallFrameHooks()
{
    // The lambda captures nothing and reads the static event when it runs, so handlers added later
    // are reached too.
    PlayerLoop::Instance().RegisterSystem(PlayerLoopTiming::BeforeRender, 0, [] { onBeforeRender.Invoke(); });
}

void Application::ResetForTests()
{
    std::lock_guard lock(g_mutex);
    // Replacing the whole struct also resets fields added later, as long as they have a default
    // initialiser.
    g_state = State{};
}

}  // namespace Engine
