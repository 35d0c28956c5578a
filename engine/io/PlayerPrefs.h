#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/KeyValueStore.h"

namespace Engine
{

// The engine's preferences: one shared KeyValueStore in "PlayerPrefs.json" under the persistent-data
// folder, opened on first use. It also saves itself when the application pauses or quits, because
// callers differ in when they flush.
class PlayerPrefs
{
public:
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int32_t value);
    static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes the file now (when anything changed). Throws IOException.
    static void Save();

    // The file of the shared store: Application::persistentDataPath() / "PlayerPrefs.json".
    static std::filesystem::path FilePath();
    // Drops the shared store without saving, so the next call reopens it from disk (after the
    // persistent-data folder changed, or to simulate a restart in tests).
    static void Close();

    static constexpr const char* kFileName = "PlayerPrefs.json";

private:
    static std::shared_ptr<KeyValueStore> Store();
};

}  // namespace Engine
