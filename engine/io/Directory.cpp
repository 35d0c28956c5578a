/*
 * Lists, creates, deletes and moves folders, and reports failures as IOException. GetFiles and
 * GetDirectories share List, which filters entries by kind and name and then sorts them.
 * OpenFolder instead keeps a descriptor and asks about names relative to it, falling back to
 * joined paths when the folder could not be opened. Paths are checked for NUL bytes before use,
 * because the system calls would stop reading at the first one.
 */
#include "engine/io/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/io/File.h"
#include "engine/io/IOError.h"
#include "engine/io/TextEncoding.h"

namespace Engine::Directory
{

namespace fs = std::filesystem;

namespace
{

IOException FromErrorCode(const std::error_code& ec, const char* what, const fs::path& path)
{
    return MakeIOException(ec.value(), what, path.string());
}

std::vector<fs::path> List(const fs::path& path, std::string_view pattern, bool recursive, bool wantFolders)
{
    RefusePathWithNul(path, "Cannot list");
    std::error_code ec;
    if (!fs::is_directory(path, ec))
    {
        throw MakeIOException(ENOENT, "No such folder", path.string());
    }
    std::vector<fs::path> result;
    auto consider = [&](const fs::directory_entry& entry)
    {
        // A separate error code keeps one unreadable entry, such as a dangling link, from ending
        // the listing; it counts as neither file nor folder. Both tests follow links, so a link to
        // a file is listed as a file.
        std::error_code statEc;
        const bool isFolder = entry.is_directory(statEc);
        const bool isFile = !isFolder && entry.is_regular_file(statEc);
        if ((wantFolders ? isFolder : isFile) && MatchesPattern(entry.path().filename().string(), pattern))
        {
            result.push_back(entry.path());
        }
    };
    if (recursive)
    {
        // Links to folders are reported but not descended into, the iterator's default, so a link
        // cycle cannot make the walk endless. A folder closed to the caller yields no entries
        // instead of an error.
        for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
        {
            consider(*it);
        }
    }
    else
    {
        for (fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
        {
            consider(*it);
        }
    }
    // A failed increment also ends the loops above, so the error is checked here and a partial
    // listing is never returned.
    if (ec)
    {
        throw FromErrorCode(ec, "Cannot list", path);
    }
    // The iteration order is unspecified, hence the sort. Paths compare element by element, so
    // "a/b" comes before "a-b" although '-' sorts before '/' as a character.
    std::sort(result.begin(), result.end());
    return result;
}

// The bytes of the name's character at `at`: its UTF-8 sequence, or one byte that starts none.
size_t CharacterLength(std::string_view name, size_t at)
{
    size_t next = at;
    Text::NextCodePoint(name, next);
    return next - at;
}

// Returns whether the whole name fits the pattern. With "abcb" and "*b", the star first takes
// nothing, then "a"; the 'b' at index 1 matches but leaves "cb" over, so the star grows to "abc"
// and the last 'b' completes the match.
bool Match(std::string_view name, std::string_view pattern)
{
    // Iterative wildcard match with one backtrack point. A '*' of the pattern is a wildcard first,
    // also where the name holds a '*' of its own. '?' and the backtracking '*' step over whole
    // characters, so a '?' takes "é" (two bytes) as one character.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == '*')
        {
            // A later star replaces the earlier backtrack point. That loses no match, since the
            // later star can absorb whatever a longer earlier one would have taken.
            starP = p++;
            starN = n;
        }
        else if (p < pattern.size() && pattern[p] == '?')
        {
            n += CharacterLength(name, n);
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == name[n])
        {
            ++n;
            ++p;
        }
        else if (starP != std::string_view::npos)
        {
            p = starP + 1;
            starN += CharacterLength(name, starN);
            n = starN;
        }
        else
        {
            return false;
        }
    }
    // Stars left over match the empty rest, so "a**" accepts "a".
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool MatchesPattern(std::string_view fileName, std::string_view pattern)
{
    // "*.*" needs this special case: Match would demand a dot and reject "README". An empty
    // pattern would otherwise accept only an empty name.
    if (pattern.empty() || pattern == "*" || pattern == "*.*")
    {
        return true;
    }
    return Match(fileName, pattern);
}

bool Exists(const fs::path& path)
{
    struct stat st
    {
    };
    // stat follows links, so a link to a folder counts as an existing folder.
    return !path.empty() && !HoldsNul(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreateDirectory(const fs::path& path)
{
    RefusePathWithNul(path, "Cannot create folder");
    std::error_code ec;
    fs::create_directories(path, ec);
    // The second test catches a path that is still no folder although no error was reported; that
    // case is thrown as EEXIST.
    if (ec || !Exists(path))
    {
        throw MakeIOException(ec ? ec.value() : EEXIST, "Cannot create folder", path.string());
    }
}

void Delete(const fs::path& path, bool recursive)
{
    RefusePathWithNul(path, "Cannot delete folder");
    std::error_code ec;
    // The status is that of the path itself, so a link to a folder is refused with ENOTDIR and its
    // target is left alone.
    const auto status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
    {
        return;
    }
    if (!fs::is_directory(status))
    {
        throw MakeIOException(ENOTDIR, "Not a folder", path.string());
    }
    if (recursive)
    {
        fs::remove_all(path, ec);
    }
    else
    {
        // Removing a folder that still has content fails here and is thrown below.
        fs::remove(path, ec);
    }
    if (ec)
    {
        throw FromErrorCode(ec, "Cannot delete folder", path);
    }
}

void Move(const fs::path& from, const fs::path& to)
{
    RefusePathWithNul(from, "Cannot move folder");
    RefusePathWithNul(to, "Cannot move to");
    if (!Exists(from))
    {
        throw MakeIOException(ENOENT, "No such folder", from.string());
    }
    std::error_code ec;
    // Checked first because rename may replace an existing empty folder. The link itself is
    // examined, so even a dangling link at the destination counts as taken.
    if (fs::exists(fs::symlink_status(to, ec)))
    {
        throw MakeIOException(EEXIST, "Cannot move to", to.string());
    }
    fs::rename(from, to, ec);
    if (ec)
    {
        throw FromErrorCode(ec, "Cannot move folder", from);
    }
}

std::vector<fs::path> GetFiles(const fs::path& path, std::string_view pattern, bool recursive)
{
    return List(path, pattern, recursive, false);
}

std::vector<fs::path> GetDirectories(const fs::path& path, std::string_view pattern, bool recursive)
{
    return List(path, pattern, recursive, true);
}

DateTime GetLastWriteTimeUtc(const fs::path& path)
{
    return File::GetLastWriteTimeUtc(path);
}

fs::path DesktopPath()
{
    // A variable set to the empty string is treated like an unset one.
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop != nullptr && *desktop != '\0')
    {
        return desktop;
    }
    const char* home = std::getenv("HOME");
    return fs::path(home != nullptr ? home : ".") / "Desktop";
}

// A failed open does not throw; _fd stays -1, which sends the methods below to their path-based
// branches.
OpenFolder::OpenFolder(const fs::path& folder)
    : _folder(folder), _fd(HoldsNul(folder) ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

OpenFolder::~OpenFolder()
{
    if (_fd >= 0)
    {
        ::close(_fd);
    }
}

std::optional<std::int64_t> OpenFolder::FileLength(const std::string& name) const
{
    if (name.empty() || name.find('\0') != std::string::npos || HoldsNul(_folder))
    {
        return std::nullopt;
    }
    struct stat st
    {
    };
    // Both calls examine the entry itself, so a link fails the regular-file test below. With a
    // descriptor, the name is looked up in the folder that was opened, even if that folder has
    // since been renamed.
    const int result = _fd >= 0 ? ::fstatat(_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW)
                                : ::lstat((_folder / name).c_str(), &st);
    if (result != 0 || !S_ISREG(st.st_mode))
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(st.st_size);
}

std::vector<std::string> OpenFolder::FileNames(std::vector<std::string>* others) const
{
    std::vector<std::string> names;
    // Without a descriptor the files come from GetFiles, which throws when the folder is missing,
    // and the other entries take a second pass over the folder.
    if (_fd < 0)
    {
        for (const auto& file : GetFiles(_folder))
        {
            names.push_back(file.filename().string());
        }
        if (others != nullptr)
        {
            std::error_code error;
            for (fs::directory_iterator it(_folder, error), end; !error && it != end; it.increment(error))
            {
                std::error_code statusError;
                if (!fs::is_regular_file(it->status(statusError)))
                {
                    others->push_back(it->path().filename().string());
                }
            }
        }
        return names;
    }
    // The listing gets a descriptor of its own: closedir closes it, and reading moves its offset.
    const int listFd = ::openat(_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr)
    {
        // Saved before close, which could overwrite errno.
        const int error = errno;
        if (listFd >= 0)
        {
            ::close(listFd);
        }
        throw MakeIOException(error, "Cannot list", _folder.string());
    }
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // therefore cleared before reading and again after each handled entry, because a failed
    // fstatat in the loop also sets it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        // Skips only "." and ".."; a name such as "..a" is kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
        {
            continue;
        }
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
        {
            struct stat st
            {
            };
            // Flag 0 follows links, so a link to a regular file counts as a file, while a dangling
            // one goes to the others.
            isFile = ::fstatat(_fd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (isFile)
        {
            names.emplace_back(name);
        }
        else if (others != nullptr)
        {
            others->emplace_back(name);
        }
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
    {
        throw MakeIOException(error, "Cannot list", _folder.string());
    }
    return names;
}

}  // namespace Engine::Directory
