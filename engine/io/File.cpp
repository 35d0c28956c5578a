#include "engine/io/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include "engine/io/IOError.h"
#include "engine/io/TextEncoding.h"

namespace Engine::File
{

namespace fs = std::filesystem;

namespace
{

constexpr std::string_view kTempMarker = ".zorvtmp-";

std::mutex g_hookMutex;
std::shared_ptr<std::function<void(const fs::path&)>> g_beforeReplace;
std::shared_ptr<std::function<void(const fs::path&)>> g_afterSync;

void NotifySynced(const fs::path& path)
{
    std::shared_ptr<std::function<void(const fs::path&)>> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_afterSync;
    }
    if (hook)
    {
        (*hook)(path);
    }
}

class Fd
{
public:
    explicit Fd(int fd) : _fd(fd) {}
    ~Fd()
    {
        if (_fd >= 0)
        {
            ::close(_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return _fd; }
    // Closes now and reports failure (close can report a deferred write error).
    bool Close()
    {
        const int fd = _fd;
        _fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int _fd;
};

void WriteFully(int fd, const uint8_t* data, size_t size, const fs::path& path)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            throw MakeIOException(errno, "Cannot write", path.string());
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

std::string TempSuffix()
{
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}()};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d-%llx-%llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)),
                  static_cast<unsigned long long>(rng() & 0xFFFFFFu));
    return std::string(kTempMarker) + buffer;
}

void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// Whether anything is at `path` (a link is not followed). A name that cannot be looked at (too
// long, or under a folder that cannot be searched) counts as free: the write or rename that
// follows fails on it with an IOException, where the throwing std::filesystem call escaped as
// another kind of exception.
bool Taken(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

struct stat StatOrThrow(const fs::path& path, const char* what)
{
    RefusePathWithNul(path, what);
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
    {
        throw MakeIOException(errno, what, path.string());
    }
    return st;
}

}  // namespace

bool Exists(const fs::path& path)
{
    struct stat st
    {
    };
    return !path.empty() && !HoldsNul(path) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> ReadAllBytes(const fs::path& path)
{
    RefusePathWithNul(path, "Cannot open");
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
    {
        throw MakeIOException(errno, "Cannot open", path.string());
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        throw MakeIOException(EISDIR, "Cannot read", path.string());
    }
    std::vector<uint8_t> data;
    data.reserve(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
    uint8_t buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            throw MakeIOException(errno, "Cannot read", path.string());
        }
        if (n == 0)
        {
            break;
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

std::string ReadAllText(const fs::path& path)
{
    return Text::DecodeWithBom(ReadAllBytes(path));
}

namespace
{

// The permission bits of a file written by ReplaceAtomically: by default those of the regular file
// it replaces, else the default mode. A copy gives its source's bits for a file that replaces none;
// a move gives them always, as a rename would.
struct NewFileMode
{
    std::optional<mode_t> source;
    bool sourceWins = false;
};

// Writes a new file next to `path` with `fill(fd)`, flushes it and renames it over `path`. Without
// `replace`, the finished file is linked in under `path` instead, which fails when a file appeared
// there meanwhile: a check beforehand alone would let a writer that came between be replaced.
template <class Fill>
void ReplaceAtomically(const fs::path& path, Fill&& fill, bool replace = true, const NewFileMode& mode = {})
{
    RefusePathWithNul(path, "Cannot write");
    const fs::path folder = path.parent_path();
    // The temporary file's name is the target's and a mark, cut where both would not fit in one
    // name: a target of a long name the file system takes would otherwise never be written.
    const std::string suffix = TempSuffix();
    std::string tempName = path.filename().string();
    tempName.resize(std::min(tempName.size(), suffix.size() < NAME_MAX ? NAME_MAX - suffix.size() : 0));
    const fs::path temp = folder / (tempName + suffix);
    {
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd.get() < 0)
        {
            throw MakeIOException(errno, "Cannot write", path.string());
        }
        try
        {
            fill(fd.get());
            // The file it replaces keeps its permission bits (a file only its owner may read stays
            // so); a write clears set-id bits, so those are not carried over.
            struct stat replaced
            {
            };
            std::optional<mode_t> bits = mode.sourceWins ? mode.source : std::nullopt;
            if (!bits && ::lstat(path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
            {
                bits = replaced.st_mode;
            }
            if (!bits)
            {
                bits = mode.source;
            }
            if (bits && ::fchmod(fd.get(), *bits & 0777) != 0)
            {
                throw MakeIOException(errno, "Cannot write", path.string());
            }
            if (::fsync(fd.get()) != 0)
            {
                throw MakeIOException(errno, "Cannot flush", path.string());
            }
            NotifySynced(temp);
            if (!fd.Close())
            {
                throw MakeIOException(errno, "Cannot write", path.string());
            }
        }
        catch (...)
        {
            ::unlink(temp.c_str());
            throw;
        }
    }
    std::shared_ptr<std::function<void(const fs::path&)>> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_beforeReplace;
    }
    if (hook)
    {
        (*hook)(path);  // a throwing hook leaves the temporary file, as a crash would
    }
    if (!replace)
    {
        if (::link(temp.c_str(), path.c_str()) == 0)
        {
            ::unlink(temp.c_str());
            SyncFolder(folder);
            return;
        }
        const int error = errno;
        // A file system without hard links: the existence check and a rename are all there is.
        const bool noLinks = error == EPERM || error == EOPNOTSUPP;
        if (!noLinks || Taken(path))
        {
            ::unlink(temp.c_str());
            throw MakeIOException(noLinks ? EEXIST : error, "Cannot write", path.string());
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        throw MakeIOException(error, "Cannot replace", path.string());
    }
    SyncFolder(folder);
}

}  // namespace

void WriteAllBytes(const fs::path& path, std::span<const uint8_t> data)
{
    ReplaceAtomically(path, [&](int fd) { WriteFully(fd, data.data(), data.size(), path); });
}

void WriteOutputFile(const fs::path& path, std::span<const uint8_t> data)
{
    RefusePathWithNul(path, "Cannot write");
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
    {
        WriteAllBytes(path, data);
        return;
    }
    // A device, FIFO or socket that the caller named to take the bytes: written into, never
    // replaced (a rename would put a regular file in place of /dev/null, say).
    Fd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
    {
        throw MakeIOException(errno, "Cannot open", path.string());
    }
    WriteFully(fd.get(), data.data(), data.size(), path);
    if (!fd.Close())
    {
        throw MakeIOException(errno, "Cannot write", path.string());
    }
}

void WriteAllText(const fs::path& path, std::string_view utf8Text)
{
    WriteAllBytes(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(utf8Text.data()), utf8Text.size()));
}

bool WriteFilesUnder(const fs::path& root, const std::map<std::string, std::vector<uint8_t>>& files)
{
    try
    {
        for (const auto& [path, bytes] : files)
        {
            const fs::path file = root / path;
            fs::create_directories(file.parent_path());
            WriteAllBytes(file, bytes);
        }
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

int OpenRegularFile(const fs::path& path, int flags, int& error)
{
    if (HoldsNul(path))
    {
        error = EINVAL;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
    {
        error = errno;
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        error = EINVAL;
        return -1;
    }
    return fd;
}

uint64_t AppendAllText(const fs::path& path, std::string_view utf8Text)
{
    int error = 0;
    Fd fd(OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, error));
    if (fd.get() < 0)
    {
        throw MakeIOException(error, error == EINVAL ? "Not a file" : "Cannot open", path.string());
    }
    WriteFully(fd.get(), reinterpret_cast<const uint8_t*>(utf8Text.data()), utf8Text.size(), path);
    // Where the write ended on this descriptor: the file's end when it was written, whatever
    // another process did to the file before.
    const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
    if (!fd.Close())
    {
        throw MakeIOException(errno, "Cannot write", path.string());
    }
    const auto size = static_cast<uint64_t>(utf8Text.size());
    return end < 0 || static_cast<uint64_t>(end) < size ? 0 : static_cast<uint64_t>(end) - size;
}

bool TruncateRegularFile(const fs::path& path, uint64_t length)
{
    int error = 0;
    Fd fd(OpenRegularFile(path, O_WRONLY, error));
    struct stat st
    {
    };
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
    {
        return false;
    }
    // Never longer: a file found shorter than `length` (cut by someone else) is not grown back
    // with zeros, and was not cut to that length.
    if (static_cast<uint64_t>(st.st_size) <= length)
    {
        return static_cast<uint64_t>(st.st_size) == length;
    }
    return ::ftruncate(fd.get(), static_cast<off_t>(length)) == 0;
}

void Sync(const fs::path& path)
{
    RefusePathWithNul(path, "Cannot open");
    // O_NONBLOCK: a FIFO at the name fails at fsync rather than waiting in the open.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
    {
        throw MakeIOException(errno, "Cannot open", path.string());
    }
    if (::fsync(fd.get()) != 0)
    {
        throw MakeIOException(errno, "Cannot flush", path.string());
    }
    NotifySynced(path);
}

void Delete(const fs::path& path)
{
    RefusePathWithNul(path, "Cannot delete");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    {
        throw MakeIOException(errno, "Cannot delete", path.string());
    }
}

namespace
{
void CopyFile(const fs::path& from, const fs::path& to, bool overwrite, bool sourceModeWins)
{
    RefusePathWithNul(from, "Cannot copy");
    RefusePathWithNul(to, "Cannot copy to");
    if (!Exists(from))
    {
        throw MakeIOException(ENOENT, "Cannot copy", from.string());
    }
    if (!overwrite && Taken(to))
    {
        throw MakeIOException(EEXIST, "Cannot copy to", to.string());
    }
    Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
    {
        throw MakeIOException(errno, "Cannot open", from.string());
    }
    // The copy is as private as its source: made with the default mode, a copy of a file only its
    // owner could read was readable by everyone.
    struct stat st
    {
    };
    NewFileMode mode;
    mode.sourceWins = sourceModeWins;
    if (::fstat(source.get(), &st) == 0)
    {
        mode.source = st.st_mode;
    }
    // Streamed, so large files (videos) are not held in memory.
    ReplaceAtomically(
        to,
        [&](int fd)
        {
            uint8_t buffer[65536];
            for (;;)
            {
                const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
                if (n < 0)
                {
                    if (errno == EINTR)
                    {
                        continue;
                    }
                    throw MakeIOException(errno, "Cannot read", from.string());
                }
                if (n == 0)
                {
                    break;
                }
                WriteFully(fd, buffer, static_cast<size_t>(n), to);
            }
        },
        overwrite, mode);
}
}  // namespace

void Copy(const fs::path& from, const fs::path& to, bool overwrite)
{
    CopyFile(from, to, overwrite, false);
}

void Move(const fs::path& from, const fs::path& to, bool overwrite)
{
    RefusePathWithNul(from, "Cannot move");
    RefusePathWithNul(to, "Cannot move to");
    if (!Exists(from))
    {
        throw MakeIOException(ENOENT, "Cannot move", from.string());
    }
    if (!overwrite && Taken(to))
    {
        throw MakeIOException(EEXIST, "Cannot move to", to.string());
    }
    if (::rename(from.c_str(), to.c_str()) == 0)
    {
        return;
    }
    if (errno != EXDEV)
    {
        throw MakeIOException(errno, "Cannot move", from.string());
    }
    // Another file system: a copy and a delete. Without overwrite the copy is linked in, so a file
    // that appears at the target while it is written fails the move instead of being replaced.
    // The moved file keeps its permission bits, as a rename keeps them.
    CopyFile(from, to, overwrite, true);
    Delete(from);
}

int64_t Length(const fs::path& path)
{
    const struct stat st = StatOrThrow(path, "Cannot read the length of");
    if (!S_ISREG(st.st_mode))
    {
        throw MakeIOException(ENOENT, "Not a file", path.string());
    }
    return static_cast<int64_t>(st.st_size);
}

DateTime GetLastWriteTimeUtc(const fs::path& path)
{
    const struct stat st = StatOrThrow(path, "Cannot read the time of");
    const int64_t ticks =
        static_cast<int64_t>(st.st_mtim.tv_sec) * TimeSpan::TicksPerSecond + st.st_mtim.tv_nsec / 100;
    return DateTime::FromTicks(DateTime::UnixEpoch().Ticks() + ticks, DateTimeKind::Utc);
}

void SetLastWriteTimeUtc(const fs::path& path, DateTime utc)
{
    RefusePathWithNul(path, "Cannot set the time of");
    const int64_t ticks = utc.ToUniversalTime().Ticks() - DateTime::UnixEpoch().Ticks();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ticks / TimeSpan::TicksPerSecond);
    times[1].tv_nsec = static_cast<long>((ticks % TimeSpan::TicksPerSecond) * 100);
    if (times[1].tv_nsec < 0)
    {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1'000'000'000;
    }
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    {
        throw MakeIOException(errno, "Cannot set the time of", path.string());
    }
}

void SetBeforeReplaceHookForTests(std::function<void(const fs::path&)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_beforeReplace =
        hook ? std::make_shared<std::function<void(const fs::path&)>>(std::move(hook)) : nullptr;
}

void SetSyncHookForTests(std::function<void(const fs::path&)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_afterSync = hook ? std::make_shared<std::function<void(const fs::path&)>>(std::move(hook)) : nullptr;
}

bool IsAtomicWriteLeftover(const fs::path& path)
{
    return path.filename().string().find(kTempMarker) != std::string::npos;
}

}  // namespace Engine::File
