/*
 * Forwards each preference call to one shared KeyValueStore, which Store() creates on the first
 * call and after a Close(). The first creation also subscribes to the application's pause and quit
 * events, which save whatever store is open at that moment. The mutex guards the pointer and the
 * subscription flag, not the reads and writes made through the store.
 */
#include "engine/io/PlayerPrefs.h"

#include <memory>
#include <mutex>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"

namespace Engine
{

namespace
{
std::mutex g_mutex;
std::shared_ptr<KeyValueStore> g_store;
bool g_subscribed = false;

// Unlike Store(), this never opens a store, so a pause with none open has nothing to save. The
// copied pointer keeps the store alive through the save even if Close() runs meanwhile, and the
// lock is released before the file is written.
std::shared_ptr<KeyValueStore> Current()
{
    std::lock_guard lock(g_mutex);
    return g_store;
}

// Saving from a lifecycle event must not throw into the event's caller: a failed save keeps the
// changes in memory for the next save.
void SaveQuietly()
{
    if (auto store = Current())
    {
        try
        {
            store->Save();
        }
        catch (const std::exception& e)
        {
            Debug::LogWarning(std::string("The preferences could not be saved: ") + e.what());
        }
    }
}
}  // namespace

std::shared_ptr<KeyValueStore> PlayerPrefs::Store()
{
    std::lock_guard lock(g_mutex);
    if (!g_store)
    {
        // When the constructor throws, g_store stays null and the next call tries again.
        g_store = std::make_shared<KeyValueStore>(Application::persistentDataPath() / kFileName);
        if (!g_subscribed)
        {
            // Set once and left set by Close(), so reopening adds no second pair of handlers. The
            // handlers capture no store but ask Current(), and so serve a reopened one too.
            g_subscribed = true;
            // After every pause handler: what they wrote for a process ended while paused is kept.
            Application::pauseChangedLate.Add(
                [](bool paused)
                {
                    if (paused)
                    {
                        SaveQuietly();
                    }
                });
            Application::quitting.Add([] { SaveQuietly(); });
        }
    }
    return g_store;
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value)
{
    Store()->SetString(key, value);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue)
{
    return Store()->GetString(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, int32_t value)
{
    Store()->SetInt(key, value);
}
int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue)
{
    return Store()->GetInt(key, defaultValue);
}
void PlayerPrefs::SetFloat(std::string_view key, float value)
{
    Store()->SetFloat(key, value);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue)
{
    return Store()->GetFloat(key, defaultValue);
}
bool PlayerPrefs::HasKey(std::string_view key)
{
    return Store()->HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key)
{
    Store()->DeleteKey(key);
}
void PlayerPrefs::DeleteAll()
{
    Store()->DeleteAll();
}
void PlayerPrefs::Save()
{
    Store()->Save();
}
std::filesystem::path PlayerPrefs::FilePath()
{
    return Store()->FilePath();
}

void PlayerPrefs::Close()
{
    // A call that already holds the pointer finishes on the old store, which is destroyed with its
    // last holder.
    std::lock_guard lock(g_mutex);
    g_store.reset();
}

}  // namespace Engine
