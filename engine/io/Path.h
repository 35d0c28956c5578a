#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Path
{

// Characters that may not appear in a file name on this platform: NUL and '/'.
std::string_view InvalidFileNameChars();

// `name` with every invalid file-name character replaced by `replacement`.
std::string CleanFileName(std::string_view name, char replacement = '_');

// Whether `name` is usable as one file or folder name: not empty, not "." or "..",
// no separator ('/' or '\\') and no NUL.
bool IsSafeFileName(std::string_view name);

// `base / name` for a single outside name; throws UnsafePathException unless IsSafeFileName(name).
std::filesystem::path SafeJoin(const std::filesystem::path& base, std::string_view name);

// `base / relative` for an outside relative path of '/'-separated parts (ZIP entry names, content
// paths). Rejects absolute paths, empty input, "." and ".." parts, backslashes and NUL, so the result
// always lies inside `base`. Empty parts from doubled or trailing slashes are skipped.
std::optional<std::filesystem::path> TrySafeJoinRelative(const std::filesystem::path& base,
                                                         std::string_view relative);
// As TrySafeJoinRelative, throwing UnsafePathException.
std::filesystem::path SafeJoinRelative(const std::filesystem::path& base, std::string_view relative);

// Absolute, lexically normal form of `path` (the file need not exist).
std::string GetFullPath(const std::filesystem::path& path);

// Whether `path`, once made absolute and normal, lies inside (or is) `folder`. An empty `folder`
// names none: nothing lies inside it.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace Engine::Path
