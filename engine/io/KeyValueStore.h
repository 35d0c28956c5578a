#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace Engine
{

// Text, integer and float values by key, kept in one JSON file. Keys are data: they are stored inside
// the file and never become file names. A key holds one value; a key read with the other type gives
// the default. Save() replaces the file atomically (temporary file, flush, rename), so a crash leaves
// the old or the new content, never a torn file. Safe to call from several threads.
class KeyValueStore
{
public:
    // Loads the file when it exists. A damaged file is moved aside (".corrupt") and the store starts
    // empty, so nothing is overwritten unseen; a file with entries (or sections) of a type the store
    // doesn't hold, sections of other names among them, keeps the rest, and a copy of it as it was is
    // kept there too, with a warning. A file that cannot be put aside now (a full disk) is put aside by
    // the next save, which fails while it cannot.
    explicit KeyValueStore(std::filesystem::path file);

    void SetString(std::string_view key, std::string_view value);
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetInt(std::string_view key, int32_t value);
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file when anything changed since the last save. Throws IOException.
    void Save();
    bool HasUnsavedChanges() const;

    const std::filesystem::path& FilePath() const { return _file; }

private:
    using Value = std::variant<std::string, int32_t, float>;
    enum class Aside
    {
        None,
        Move,
        Copy
    };
    void Load();
    bool KeepAside(Aside how);

    std::filesystem::path _file;
    mutable std::mutex _mutex;
    std::map<std::string, Value, std::less<>> _values;
    bool _dirty = false;
    Aside _aside = Aside::None;  // the file as it was, still to be put beside it before a save
};

}  // namespace Engine
