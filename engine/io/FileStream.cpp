#include "engine/io/FileStream.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/io/File.h"
#include "engine/io/IOError.h"

namespace Engine
{

ReadStream::ReadStream(const std::filesystem::path& path, bool regularFileOnly) : _path(path)
{
    RefusePathWithNul(path, "Cannot open");
    int error = 0;
    _fd = regularFileOnly ? File::OpenRegularFile(path, O_RDONLY, error) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (_fd < 0)
    {
        if (!regularFileOnly)
            error = errno;
        // Another kind of file (EINVAL), or one that fails to open as such: a link (ELOOP), a
        // socket (ENXIO): missing, as a file.
        const char* what = regularFileOnly && error == EINVAL ? "Not a file" : "Cannot open";
        struct stat st
        {
        };
        if (regularFileOnly && (error == EINVAL || (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))))
            error = ENOENT;
        throw MakeIOException(error, what, path.string());
    }
    if (::flock(_fd, LOCK_SH | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(_fd);
        _fd = -1;
        throw IOException(IOErrorKind::IO,
                          error == EWOULDBLOCK ? "The file is in use: '" + path.string() + "'"
                                               : MakeIOException(error, "Cannot lock", path.string()).what(),
                          path.string());
    }
}

ReadStream::~ReadStream()
{
    if (_fd >= 0)
    {
        ::close(_fd);
    }
}

ReadStream::ReadStream(ReadStream&& other) noexcept : _fd(other._fd), _path(std::move(other._path))
{
    other._fd = -1;
}

ReadStream& ReadStream::operator=(ReadStream&& other) noexcept
{
    if (this != &other)
    {
        if (_fd >= 0)
        {
            ::close(_fd);
        }
        _fd = other._fd;
        _path = std::move(other._path);
        other._fd = -1;
    }
    return *this;
}

size_t ReadStream::Read(std::span<uint8_t> buffer)
{
    for (;;)
    {
        const ssize_t n = ::read(_fd, buffer.data(), buffer.size());
        if (n >= 0)
        {
            return static_cast<size_t>(n);
        }
        if (errno != EINTR)
        {
            throw MakeIOException(errno, "Cannot read", _path.string());
        }
    }
}

std::vector<uint8_t> ReadStream::ReadToEnd()
{
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    while (size_t n = Read(buffer))
    {
        data.insert(data.end(), buffer, buffer + n);
    }
    return data;
}

int64_t ReadStream::Length() const
{
    struct stat st
    {
    };
    if (::fstat(_fd, &st) != 0)
    {
        throw MakeIOException(errno, "Cannot read the length of", _path.string());
    }
    return static_cast<int64_t>(st.st_size);
}

void ReadStream::Seek(int64_t position)
{
    if (::lseek(_fd, static_cast<off_t>(position), SEEK_SET) < 0)
    {
        throw MakeIOException(errno, "Cannot seek", _path.string());
    }
}

std::optional<FileLock> FileLock::TryAcquire(const std::filesystem::path& path, bool create)
{
    RefusePathWithNul(path, "Cannot open");
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0 && errno == EISDIR)
    {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // a folder is locked as a whole
    }
    if (fd < 0)
    {
        // Missing is no lock to take; any other failure (no permission to open, a link loop) is
        // said as it is, not taken for a lock someone else holds (a caller waiting for that would
        // wait for nothing and then blame another process).
        if (errno == ENOENT || errno == ENOTDIR)
        {
            return std::nullopt;
        }
        throw MakeIOException(errno, "Cannot open", path.string());
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
        {
            return std::nullopt;
        }
        throw MakeIOException(error, "Cannot lock", path.string());
    }
    return FileLock(fd);
}

FileLock::~FileLock()
{
    if (_fd >= 0)
    {
        ::close(_fd);  // releases the lock
    }
}

FileLock::FileLock(FileLock&& other) noexcept : _fd(other._fd)
{
    other._fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other)
    {
        if (_fd >= 0)
        {
            ::close(_fd);
        }
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

bool File::IsLocked(const std::filesystem::path& path)
{
    // Opened for reading only, so that a file without write permission is free when nobody holds
    // it: an exclusive flock needs no writable descriptor, and it fails while a ReadStream holds its
    // shared lock or a FileLock its exclusive one (each on its own open file). O_NONBLOCK keeps the
    // open of a FIFO from waiting for a writer. A file that cannot be opened (or is missing) counts
    // as locked.
    const int fd = HoldsNul(path) ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        return true;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

}  // namespace Engine
