#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/DateTime.h"

namespace Engine::Directory
{

// Every function below throws Engine::IOException on failure.

bool Exists(const std::filesystem::path& path);
// Creates the folder and its missing parents; an existing folder is fine.
void CreateDirectory(const std::filesystem::path& path);
// Deletes the folder; `recursive` deletes its content too. A missing folder is not an error.
void Delete(const std::filesystem::path& path, bool recursive = false);
void Move(const std::filesystem::path& from, const std::filesystem::path& to);

// Entries whose file name matches `pattern` ('*' any run, '?' one character; "*" or "*.*" match
// everything), as full paths in ordinal order. Recursive listings include every level below.
std::vector<std::filesystem::path> GetFiles(const std::filesystem::path& path, std::string_view pattern = "*",
                                            bool recursive = false);
std::vector<std::filesystem::path> GetDirectories(const std::filesystem::path& path,
                                                  std::string_view pattern = "*", bool recursive = false);

DateTime GetLastWriteTimeUtc(const std::filesystem::path& path);

// A folder held open for many questions about the files directly in it: each is one status
// call on one name, without walking the folder's own path again. A folder that cannot be opened
// answers by the joined path instead.
class OpenFolder
{
public:
    explicit OpenFolder(const std::filesystem::path& folder);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The length of the regular file `name` (a name without folder parts) in the folder; none
    // when there is no such file, also when `name` is a link (a link is not followed: a folder's
    // owner reading its own files by it would read whatever it points at).
    std::optional<std::int64_t> FileLength(const std::string& name) const;

    // The names of the regular files directly in the folder (links followed, as GetFiles does),
    // in no set order: one read of the folder, with a status call only for an entry whose kind
    // the listing does not tell. With `others`, the names of every other entry (folders, links
    // to anything but a regular file, devices) are appended to it from the same read. Throws
    // Engine::IOException when the folder cannot be listed.
    std::vector<std::string> FileNames(std::vector<std::string>* others = nullptr) const;

private:
    std::filesystem::path _folder;
    int _fd = -1;
};

// The user's desktop folder ($XDG_DESKTOP_DIR, else ~/Desktop).
std::filesystem::path DesktopPath();

// Wildcard match of a file name, case-sensitive as the file system.
bool MatchesPattern(std::string_view fileName, std::string_view pattern);

}  // namespace Engine::Directory
