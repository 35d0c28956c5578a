#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Engine
{

// A file opened for reading that lets other readers in: it holds a shared advisory lock, so an
// exclusive lock (FileLock) cannot be taken while it is open. Throws IOException when the file
// cannot be opened or is held exclusively.
class ReadStream
{
public:
    // With `regularFileOnly`, a link is not followed and anything but a regular file (a folder, a
    // FIFO, a device) fails as a missing file does (NotFound), without waiting on a FIFO.
    explicit ReadStream(const std::filesystem::path& path, bool regularFileOnly = false);
    ~ReadStream();
    ReadStream(ReadStream&& other) noexcept;
    ReadStream& operator=(ReadStream&& other) noexcept;
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;

    // Reads up to buffer.size() bytes; 0 at the end of the file.
    size_t Read(std::span<uint8_t> buffer);
    std::vector<uint8_t> ReadToEnd();
    int64_t Length() const;
    void Seek(int64_t position);

private:
    int _fd = -1;
    std::filesystem::path _path;
};

// An exclusive advisory lock on a file, held for the lifetime of the object: the stand-in for
// opening a file with no sharing. Readers (ReadStream) and other FileLocks are kept out.
class FileLock
{
public:
    // Opens (creating when `create`) and locks the file; nullopt when it is missing or already
    // locked, an IOException when it cannot be opened or locked for another reason (no
    // permission, say). A folder can be locked too (it is never created); the lock then covers
    // the folder as a whole.
    static std::optional<FileLock> TryAcquire(const std::filesystem::path& path, bool create = false);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // The locked file, writable while held.
    int NativeHandle() const { return _fd; }

private:
    explicit FileLock(int fd) : _fd(fd) {}
    int _fd = -1;
};

namespace File
{
// The lock test: true when the file cannot be opened for reading with no sharing right now (a
// reader or a FileLock holds it). Write permission is not needed. A missing file, or one that
// cannot be opened for reading, counts as locked.
bool IsLocked(const std::filesystem::path& path);
}  // namespace File

}  // namespace Engine
